// Folders through the shell and the kernel: SHGetFolderPathA, GetTempPathA,
// GetTempFileNameA, GetModuleHandleExA and GetModuleFileNameA. Paths are in
// the ANSI code page with '\' separators.
#include "limn/folders.h"

#include "win_errors.h"

#include <windows.h>

#include <shlobj.h>

#include <cerrno>
#include <cstring>

namespace limn {
namespace {

std::optional<std::string> shell_folder(int csidl) {
  char buf[MAX_PATH];
  if (SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf) != S_OK) return std::nullopt;
  return std::string(buf);
}

std::optional<std::string> module_file(HMODULE module) {
  char buf[MAX_PATH];
  const DWORD n = GetModuleFileNameA(module, buf, sizeof buf);
  if (n == 0 || n >= sizeof buf) return std::nullopt;
  return std::string(buf, n);
}

bool same_base_name(const std::string& path, const std::string& file_name) {
  const size_t cut = path.find_last_of("\\/");
  const std::string base = cut == std::string::npos ? path : path.substr(cut + 1);
  return lstrcmpiA(base.c_str(), file_name.c_str()) == 0;
}

}  // namespace

std::string temp_dir() {
  char buf[MAX_PATH + 1];
  const DWORD n = GetTempPathA(sizeof buf, buf);
  std::string dir = n == 0 || n >= sizeof buf ? std::string(".\\") : std::string(buf, n);
  if (dir.back() != '\\') dir += '\\';
  return dir;
}

std::optional<std::string> user_config_dir() { return shell_folder(CSIDL_APPDATA); }

std::optional<std::string> home_dir() { return shell_folder(CSIDL_PROFILE); }

std::optional<std::string> profile_dir() { return shell_folder(CSIDL_PROFILE); }

// GetTempFileNameA's own name: "<dir>lim<4 hex digits>.tmp", created empty.
int create_temp_file(const std::string& dir, std::string& name) {
  char buf[MAX_PATH];
  if (dir.size() + 12 >= sizeof buf) return errno = ENAMETOOLONG;
  if (GetTempFileNameA(dir.c_str(), "lim", 0, buf) == 0) return detail::set_errno_from_last_error();
  name = buf;
  return 0;
}

// The module holding `own_code` first (a module with its own copy of the
// library), then any module of that name in the process.
std::optional<std::string> loaded_module(const std::string& file_name, const void* own_code) {
  HMODULE own = nullptr;
  if (own_code != nullptr && GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                    GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                                static_cast<const char*>(own_code), &own)) {
    if (auto path = module_file(own); path && same_base_name(*path, file_name)) return path;
  }
  if (HMODULE named = GetModuleHandleA(file_name.c_str())) return module_file(named);
  return std::nullopt;
}

std::string module_file_name(std::string_view base) {
  return std::string(base) + (sizeof(void*) == 8 ? ".mexw64" : ".mexw32");
}

std::string program_file_name(std::string_view name) { return std::string(name) + ".exe"; }

}  // namespace limn
