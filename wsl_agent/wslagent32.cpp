// wslagent32: imports one In-Situ WSL log file.
//
//   wslagent32                 test mode: asks for a file name, imports it
//                              and prints the reply lines
//   wslagent32 <in> <out>      child mode (started by the import module)
#include <clocale>
#include <cstdio>
#include <ctime>

#include "agent_import.h"
#include "trk.h"

namespace {

using wslagent::agent_log;

void test_import(const char* path) {
  wslagent::ImportResult result;
  if (wslagent::import_log_file(path, result) == 0) {
    std::printf("Downloaded %d bytes to %s \n", static_cast<int>(result.size), result.block_name.c_str());
    wslagent::write_reply(stdout, result);
  } else {
    agent_log("Failed to import WSL file: %s\n", err_msg);
  }
  agent_log("End of In-Situ WSL file import test program. \n");
  // The result's destructor unmaps and removes the shared block.
}

int test_mode() {
  std::printf("\n\t\t In-Situ Troll WSL file import program\n");
  std::printf("\n");
  flush();
  agent_log("\n");
  agent_log("Starting In-Situ WSL file import test program. \n");
  char name[MAX_STRLEN + 1] = "";
  if (get_string(stdin, name, "File name:") == 0) {
    std::printf("\n");
    test_import(name);
  }
  any_key();
  std::printf(">> %s\n", err_msg);
  std::fflush(stdout);
  return 0;
}

int child_mode(const char* input, const char* output) {
  agent_log("Child started (%s, %s) \n", input, output);
  str_cpy(err_msg, "Child mode is not available in this build.", MAX_STRLEN);
  std::fprintf(stderr, "%s\n", err_msg);
  agent_log("Child terminating with status %d (%s) \n", -1, err_msg);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  tzset();
  // Dates of notes follow the user's locale, as the desktop tools show them.
  std::setlocale(LC_TIME, "");
  use_matlab = 0;
  str_cpy(err_msg, "", MAX_STRLEN);
  init_log(wslagent::agent_log_path, "limnotrace.log", MAX_STRLEN);
  // init_log may leave a warning behind even when it succeeds.
  str_cpy(err_msg, "", MAX_STRLEN);

  if (argc == 1) return test_mode();
  if (argc == 3) return child_mode(argv[1], argv[2]);
  std::fprintf(stderr, "Usage: %s <std input> <std output>! \n", argv[0]);
  return 2;
}
