// wslagent32: imports one In-Situ WSL log file.
//
//   wslagent32                 test mode: asks for a file name, imports it
//                              and prints the reply lines
//   wslagent32 <in> <out>      child mode (started by the import module)
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "agent_child.h"
#include "agent_import.h"
#include "limn/timezone.h"
#include "trk.h"

namespace {

using limn::agent::agent_log;

// Imports `path` into `result` and prints the reply. The block stays with
// `result`, as the mapping handle stays with the program until it ends.
// -1 when standard output is gone: no one is left to read or to press a key.
int test_import(const char* path, limn::agent::ImportResult& result) {
  int status = 0;
  if (limn::agent::import_log_file(path, result) == 0) {
    std::printf("Downloaded %d bytes to %s \n", static_cast<int>(result.size), result.block_name.c_str());
    if (limn::agent::write_reply(stdout, result) != 0) {
      agent_log("Cannot write the reply: standard output is closed.\n");
      status = -1;
    }
  } else {
    agent_log("Failed to import WSL file: %s\n", err_msg);
  }
  agent_log("End of In-Situ WSL file import test program. \n");
  return status;
}

// Reads the file name; false (with err_msg set for a refused name) when
// there is none to import.
bool read_file_name(std::string& name) {
  std::fputs("File name:", stdout);
  switch (limn::agent::read_request_line(stdin, name, MAX_STRLEN)) {
    case limn::agent::LineRead::kLine: return true;
    case limn::agent::LineRead::kEnd: return false;
    case limn::agent::LineRead::kTooLong:
      str_print(err_msg, MAX_STRLEN, "File name too long: more than %d characters.", MAX_STRLEN);
      break;
    case limn::agent::LineRead::kHasNul:
      str_cpy(err_msg, "File name holds a NUL character.", MAX_STRLEN);
      break;
  }
  agent_log("Failed to import WSL file: %s\n", err_msg);
  return false;
}

int test_mode() {
  std::printf("\n\t\t In-Situ Troll WSL file import program\n");
  std::printf("\n");
  flush();
  agent_log("\n");
  agent_log("Starting In-Situ WSL file import test program. \n");
  limn::agent::ImportResult result;
  std::string name;
  if (read_file_name(name)) {
    std::printf("\n");
    if (test_import(name.c_str(), result) != 0) return 1;
  }
  any_key();
  std::printf(">> %s\n", err_msg);
  std::fflush(stdout);
  return 0;
}

int child_mode(const char* input, const char* output) {
  agent_log("Child started (%s, %s) \n", input, output);
  const int status = limn::agent::serve_request(std::atoi(input), std::atoi(output));
  agent_log("Child terminating with status %d (%s) \n", status, err_msg);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  limn::reload();
  // Dates of notes follow the user's locale, as the desktop tools show them.
  std::setlocale(LC_TIME, "");
  use_matlab = 0;
  str_cpy(err_msg, "", MAX_STRLEN);
  init_log(limn::agent::agent_log_path, "limnotrace.log", MAX_STRLEN);
  // init_log may leave a warning behind even when it succeeds.
  str_cpy(err_msg, "", MAX_STRLEN);

  if (argc == 1) return test_mode();
  if (argc == 3) return child_mode(argv[1], argv[2]);
  std::fprintf(stderr, "Usage: %s <std input> <std output>! \n", argv[0]);
  return 2;
}
