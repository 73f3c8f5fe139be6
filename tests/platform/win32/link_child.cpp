// The agent the Win32 link tests start: one role per first argument.
//   echo VARIABLE   prints "parent <lookup> <alive>", then answers each line
//                   with "reply <line>" until its input ends
//   exit CODE       ends at once with CODE
//   stall MS        ignores its input's end for MS milliseconds, exits 7
//   block NAME      prints the size and first byte of block NAME, writes 0x5A
//                   to its second byte and says "done"
//   handle VALUE    says whether the handle VALUE (decimal) is open here
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "limn/line_io.h"
#include "limn/parent_link.h"
#include "limn/shared_block.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string role = argv[1];
  if (role == "echo") {
    limn::ProcessId parent = 0;
    const limn::ParentLookup lookup = limn::parent_from_environment(argv[2], parent);
    std::printf("parent %d %d\n", static_cast<int>(lookup), limn::parent_alive(parent) ? 1 : 0);
    std::fflush(stdout);
    std::string line;
    while (limn::read_line(stdin, line, 200) != limn::LineRead::kEnd) {
      if (limn::write_line(stdout, "reply " + line) != 0) return 3;
    }
    return 0;
  }
  if (role == "exit") return std::atoi(argv[2]);
  if (role == "stall") {
    Sleep(static_cast<DWORD>(std::atoi(argv[2])));
    return 7;
  }
  if (role == "block") {
    limn::SharedBlock block;
    const int error = limn::SharedBlock::open(argv[2], true, block);
    if (error != 0) {
      std::printf("error %d\n", error);
      return 4;
    }
    const auto* bytes = static_cast<unsigned char*>(block.data());
    std::printf("size %zu first %d\n", block.size(), bytes[0]);
    const unsigned char mark = 0x5A;
    std::printf("%s\n", block.write_at(1, &mark, 1) == 0 ? "done" : "failed");
    return 0;
  }
  if (role == "handle") {
    DWORD flags = 0;
    const auto handle = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(std::atoll(argv[2])));
    std::printf("%s\n", GetHandleInformation(handle, &flags) ? "open" : "closed");
    return 0;
  }
  return 2;
}
