// proxyfind32: runs the proxy lookup of proxyfind.mex outside the host.
//   proxyfind32 1   machine mode: two lines on descriptor 1, the proxy and
//                   the message (the module reads them)
//   proxyfind32     interactive mode: the answer between two banners, then
//                   a key
// Loads the module beside it as a library; probe_host.cpp stands in for
// the MEX host calls the module's library copy makes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "limn/fileio.h"
#include "limn/program.h"
#include "limn/shared_library.h"
#include "probe_link.h"

namespace {

// What the probe takes from the module.
struct Module {
  int (*get_proxy)(char*) = nullptr;
  char* err_msg = nullptr;
  FILE* (*append_descriptor)(int) = nullptr;
  int (*close_file)(FILE*) = nullptr;
  int (*str_print)(char*, std::size_t, const char*, ...) = nullptr;
  int (*popup)(const char*) = nullptr;
  void (*any_key)() = nullptr;
};

template <typename T>
bool bind(limn::SharedLibrary& library, const char* name, T& target) {
  target = reinterpret_cast<T>(library.symbol(name));
  return target != nullptr;
}

bool load(limn::SharedLibrary& library, Module& m, std::string& reason) {
  const std::string path = limn::program_dir().value_or("./") + "proxyfind.mex";
  if (!library.open(path)) {
    reason = "Cannot load " + path + ": " + library.error();
    return false;
  }
  if (!(bind(library, "get_proxy", m.get_proxy) && bind(library, "err_msg", m.err_msg) &&
        bind(library, "append_descriptor", m.append_descriptor) &&
        bind(library, "close_file", m.close_file) && bind(library, "str_print", m.str_print) &&
        bind(library, "popup", m.popup) && bind(library, "any_key", m.any_key))) {
    reason = "Cannot load " + path + ": " + library.error();
    return false;
  }
  return true;
}

// A descriptor number as the C runtime's atoi reads it.
int machine_mode(const char* descriptor) {
  limn::SharedLibrary library;
  Module m;
  std::string reason;
  const bool loaded = load(library, m, reason);
  FILE* out =
      loaded ? m.append_descriptor(std::atoi(descriptor)) : limn::open_descriptor(std::atoi(descriptor), "a");
  if (out == nullptr) return 1;
  if (!loaded) {
    // The module still learns why there is no answer.
    std::fprintf(out, "%s", limn::link::probe::answer_lines("", reason).c_str());
    std::fclose(out);
    return 0;
  }
  char answer[limn::link::kAnswerSize] = "";
  m.get_proxy(answer);
  if (std::fprintf(out, "%s", limn::link::probe::answer_lines(answer, m.err_msg).c_str()) > 0) {
    m.close_file(out);
  } else {
    m.str_print(m.err_msg, limn::link::kAnswerSize - 1, "%s", "fPrintF() failed.");
  }
  return 0;
}

int interactive_mode() {
  limn::SharedLibrary library;
  Module m;
  std::string reason;
  if (!load(library, m, reason)) {
    std::printf("%s\n", reason.c_str());
    return 0;
  }
  m.popup("\nWinINet Proxy Test Program output:");
  char answer[limn::link::kAnswerSize] = "";
  if (m.get_proxy(answer) == 0) {
    std::printf("%s\n", answer);
  } else {
    std::printf("%s\n", m.err_msg);
  }
  std::fflush(stdout);
  m.popup("\n...end of test program!\n");
  m.any_key();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) return machine_mode(argv[1]);
  if (argc == 1) return interactive_mode();
  return 0;
}
