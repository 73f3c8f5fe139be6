/*
 * Checks the call's argument counts and names and builds each request line the agent is sent: the
 * vocabulary's word in capitals, then the option value or the names between backslashes. An index
 * outside its table gives an empty word instead of a read beyond the table.
 */
#include "shuttle_request.h"

#include "transfer_vocab.h"
#include "trk.h"

namespace limn::module {

namespace {

std::string upper(const char* word) {
  std::string text(word);
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string option_head(int option) {
  const bool known = option >= 0 && option < link::kOptionCount;
  // The head ends in a blank, so the value follows at once; an unknown index still gives "OPTION",
  // two blanks, then the value.
  return "OPTION " + (known ? upper(link::kOptionWords[option]) : std::string()) + " ";
}

// Names travel between backslashes, so that they may hold blanks.
std::string quoted(std::string_view name) { return "\\" + std::string(name) + "\\"; }

bool has_line_end(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

const char* count_error(int inputs, int outputs) {
  const char* message = nullptr;
  if (inputs < 2) message = "At least two input arguments required.";
  if (inputs > 3) message = "At most three input arguments expected.";
  // Checked last, so it wins: one input and no outputs give the output message.
  if (outputs < 1 || outputs > 3) message = "One, two three output arguments required.";
  return message;
}

bool valid_file_name(std::string_view name) {
  return name.find_first_of("/\\") == std::string_view::npos && !has_line_end(name);
}

bool valid_option_text(std::string_view value) { return !has_line_end(value); }

std::string option_line(int option, std::string_view value) {
  return option_head(option) + std::string(value);
}

std::string option_line(int option, int value) { return option_head(option) + std::to_string(value); }

std::string names_line(int opcode, std::string_view remote, std::string_view local) {
  const bool known = opcode >= 0 && opcode < link::kOpcodeCount;
  std::string line = (known ? upper(link::kOpcodeWords[opcode]) : std::string()) + " " + quoted(remote);
  // An empty local name adds nothing, so the line ends after the remote name.
  if (!local.empty()) line += " " + quoted(local);
  return line;
}

std::string finished_line() { return upper(link::kOpcodeWords[link::kOpFinished]); }

}  // namespace limn::module
