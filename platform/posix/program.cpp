/*
 * Finds the folder holding the running program and prints warnings to standard error. program_dir
 * prefers the /proc/self/exe link and otherwise asks the dynamic loader which object contains its
 * own code.
 */
#include "limn/program.h"

#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

namespace limn {
namespace {

// Keeps the trailing slash; returns empty when the path has no slash.
std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return path.substr(0, slash + 1);
}

}  // namespace

std::optional<std::string> program_dir() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  // A result that fills the whole buffer may be truncated, so it is rejected.
  if (n > 0 && static_cast<std::size_t>(n) < sizeof buf) {
    std::string dir = folder_of(std::string(buf, static_cast<std::size_t>(n)));
    if (!dir.empty()) return dir;
  }
  Dl_info info{};
  // The address of this function locates the file that contains it, which can be a shared library
  // rather than the executable. Only absolute names are accepted.
  if (dladdr(reinterpret_cast<const void*>(&program_dir), &info) != 0 && info.dli_fname != nullptr &&
      info.dli_fname[0] == '/') {
    std::string dir = folder_of(info.dli_fname);
    if (!dir.empty()) return dir;
  }
  return std::nullopt;
}

void show_warning_box(std::string_view title, std::string_view text) {
  // The precision arguments bound the output, because string_view data need not be
  // null-terminated. The flush makes the line appear at once.
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
               static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
}

}  // namespace limn
