#include "agent_child.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <string_view>

#include "limn/parent_link.h"
#include "limn/thread_id.h"
#include "trk.h"
#include "wsl_grammar.h"

namespace limn::agent {

namespace {

struct StreamCloser {
  void operator()(FILE* f) const { close_file(f); }
};
using Stream = std::unique_ptr<FILE, StreamCloser>;

// The module waits for END whatever happened, so a failure still answers.
void write_failure(FILE* output) {
  std::fprintf(output, "%s %s\n", limn::link::wsl::kErrorWord, one_line(err_msg).c_str());
  std::fprintf(output, "%s \n", limn::link::wsl::kEndWord);
  std::fflush(output);
}

// A request the agent cannot take as it came: answered like a failed import.
int refuse_request(FILE* output, LineRead read) {
  if (read == LineRead::kTooLong)
    str_print(err_msg, MAX_STRLEN, "Request too long: more than %d characters.",
              static_cast<int>(kRequestChars));
  else
    str_cpy(err_msg, "Request holds a NUL character.", MAX_STRLEN);
  agent_log("Child Error: %s.\n", err_msg);
  write_failure(output);
  return -1;
}

}  // namespace

int handle_request(const std::string& line, FILE* output, ImportResult& result) {
  char word[21] = "";
  if (str_scan(line.c_str(), nullptr, " %20s", word, static_cast<unsigned>(sizeof word)) < 1) {
    char again[21] = "";
    const int scanned = str_scan(line.c_str(), nullptr, "%20s", again, static_cast<unsigned>(sizeof again));
    str_print(err_msg, MAX_STRLEN, "Invalid input: '%s' (%d)", line.c_str(), scanned);
    return -1;
  }
  const bool request =
      std::ranges::equal(std::string_view(word), std::string_view(limn::link::wsl::kRequestWord),
                         [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
  if (!request) return 0;
  char path[MAX_STRLEN + 1] = "";
  // The path starts after the word and one blank.
  constexpr std::size_t kPathStart = sizeof limn::link::wsl::kRequestWord;
  if (line.size() > kPathStart) str_cpy(path, line.c_str() + kPathStart, MAX_STRLEN);
  if (import_log_file(path, result) == 0) return write_reply(output, result) == 0 ? 0 : -1;
  write_failure(output);
  return -1;
}

int serve_request(int input_descriptor, int output_descriptor) {
  str_cpy(err_msg, "", MAX_STRLEN);
  limn::ProcessId parent = 0;
  const limn::ParentLookup lookup = limn::parent_from_environment(limn::link::wsl::kParentVariable, parent);
  if (lookup != limn::ParentLookup::kFound) {
    str_cpy(err_msg, limn::parent_lookup_text(lookup), MAX_STRLEN);
    return -1;
  }
  agent_log("Child process %0d started by %0d. \n", static_cast<int>(limn::current_process_id()),
            static_cast<int>(parent));
  const Stream in(reset_descriptor(input_descriptor));
  const Stream out(append_descriptor(output_descriptor));
  if (!in || !out) {
    str_cpy(err_msg, "Fdopen() failed.", MAX_STRLEN);
    return -1;
  }
  if (!limn::parent_alive(parent)) {
    agent_log("Child: parent exited with status %d \n", -1);
    return -1;
  }

  // Declared before the wait below: the block lives until the module is done.
  ImportResult result;
  std::string line;
  const LineRead read = read_request_line(in.get(), line, kRequestChars);
  if (read == LineRead::kEnd) {
    if (std::ferror(in.get())) report_err(errno, "fGetS");
    agent_log("Child reached end of file\n");
    return -1;
  }
  agent_log("Child read: %s \n", line.c_str());
  const int status =
      read == LineRead::kLine ? handle_request(line, out.get(), result) : refuse_request(out.get(), read);
  result.log.reset();
  if (status == 0) {
    // The module's end of the link closing is the sign that it has copied
    // the block; lines after the request are never interpreted.
    std::string rest;
    while (!std::ferror(out.get()) && limn::read_line(in.get(), rest, kRequestChars) != LineRead::kEnd) {
    }
  }
  return status;
}

}  // namespace limn::agent
