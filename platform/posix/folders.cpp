/*
 * Finds the user's folders, the temporary folder and the files of loaded modules. Home comes from
 * HOME before the password database, the profile folder the other way round, and both lose any
 * trailing slashes. A module is found by base name, first in the object holding a given code
 * address, then among all objects the dynamic linker lists.
 */
#include "limn/folders.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

namespace limn {
namespace {

std::string without_trailing_slash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::optional<std::string> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return without_trailing_slash(value);
}

std::optional<std::string> account_dir() {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(hint > 0 ? static_cast<size_t>(hint) : 4096);
  struct passwd entry {};
  struct passwd* found = nullptr;
  for (;;) {
    int rc = getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found);
    // ERANGE means the record did not fit; the buffer doubles from the sysconf hint or 4096 bytes,
    // up to 1 MiB, after which the error ends the search.
    if (rc == ERANGE && buf.size() < (1u << 20)) {
      buf.resize(buf.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
      return std::nullopt;
    }
    return without_trailing_slash(found->pw_dir);
  }
}

std::string base_name(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string resolved(const char* path) {
  char* real = realpath(path, nullptr);
  if (real == nullptr) return path;
  std::string out(real);
  std::free(real);
  return out;
}

struct ModuleSearch {
  const std::string* file_name;
  std::optional<std::string> found;
};

int match_loaded(struct dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<ModuleSearch*>(data);
  // The main program is listed with an empty name and is skipped; returning 1 stops the walk at
  // the first match.
  if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') return 0;
  if (base_name(info->dlpi_name) != *search->file_name) return 0;
  search->found = resolved(info->dlpi_name);
  return 1;
}

}  // namespace

std::string temp_dir() {
  const char* value = std::getenv("TMPDIR");
  if (value == nullptr || value[0] == '\0') return "/tmp/";
  std::string dir(value);
  if (dir.back() != '/') dir += '/';
  return dir;
}

std::optional<std::string> home_dir() {
  if (auto home = absolute_env("HOME")) return home;
  return account_dir();
}

std::optional<std::string> profile_dir() {
  if (auto own = account_dir()) return own;
  return absolute_env("HOME");
}

std::optional<std::string> user_config_dir() {
  if (auto config = absolute_env("XDG_CONFIG_HOME")) return config;
  auto home = home_dir();
  if (!home) return std::nullopt;
  // A home of "/" gives "/.config" rather than "//.config".
  return (*home == "/" ? std::string() : *home) + "/.config";
}

int create_temp_file(const std::string& dir, std::string& name) {
  // GetTempFileName's naming: three prefix letters, hex digits, ".tmp".
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint32_t number = 0;
    if (getrandom(&number, sizeof number, 0) != sizeof number) return errno ? errno : EIO;
    char leaf[32];
    std::snprintf(leaf, sizeof leaf, "lim%08X.tmp", number);
    std::string candidate = dir + leaf;
    // O_EXCL makes creation fail with EEXIST when the name is taken, so a file made here is always
    // new; other errors end the search with their errno, and 100 collisions give EEXIST.
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      name = candidate;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

std::optional<std::string> loaded_module(const std::string& file_name, const void* own_code) {
  Dl_info info{};
  // dladdr names the object holding own_code directly; the full walk runs only when that object's
  // file has another name.
  if (own_code != nullptr && dladdr(own_code, &info) != 0 && info.dli_fname != nullptr &&
      base_name(info.dli_fname) == file_name) {
    return resolved(info.dli_fname);
  }
  ModuleSearch search{&file_name, std::nullopt};
  dl_iterate_phdr(match_loaded, &search);
  return search.found;
}

std::string module_file_name(std::string_view base) { return std::string(base) + ".mex"; }

std::string program_file_name(std::string_view name) { return std::string(name); }

}  // namespace limn
