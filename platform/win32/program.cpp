// The running program's folder from GetModuleFileNameA(NULL) and notices in
// a warning message box without owner.
#include "limn/program.h"

#include <windows.h>

#include <string>

namespace limn {

std::optional<std::string> program_dir() {
  char buf[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  if (n == 0 || n >= sizeof buf) return std::nullopt;
  const std::string path(buf, n);
  const size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos) return std::nullopt;
  return path.substr(0, cut + 1);
}

void show_warning_box(std::string_view title, std::string_view text) {
  const std::string title_z(title);
  const std::string text_z(text);
  MessageBoxA(nullptr, text_z.c_str(), title_z.c_str(), MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
}

}  // namespace limn
