#include "limn/download_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace limn {

namespace {

// The process's umask from /proc, since umask() itself changes it and so
// cannot be asked while other threads create files.
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
  }
  // 022 is assumed when /proc gives no Umask line.
  return 022;
}

// "<dir>lim<8 hex digits>.tmp" with random digits.
int temp_candidate(const std::string& dir, std::string& candidate) {
  std::uint32_t number = 0;
  if (::getrandom(&number, sizeof number, 0) != sizeof number) return errno != 0 ? errno : EIO;
  char leaf[32];
  std::snprintf(leaf, sizeof leaf, "lim%08X.tmp", number);
  candidate = dir + leaf;
  return 0;
}

FILE* open_stream(int fd, const std::string& name) {
  FILE* stream = ::fdopen(fd, "wb");
  if (stream == nullptr) {
    const int saved = errno;
    ::close(fd);
    if (!name.empty()) ::unlink(name.c_str());
    errno = saved;
  }
  return stream;
}

}  // namespace

FILE* create_temp_stream(const std::string& dir, std::string& name) {
  // dir names the folder itself; the file has no directory entry until name_temp_stream links it.
  const int nameless = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (nameless >= 0) {
    name.clear();
    return open_stream(nameless, name);
  }
  // Only a file system without nameless files falls back to names.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return nullptr;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate;
    if (const int rc = temp_candidate(dir, candidate); rc != 0) {
      errno = rc;
      return nullptr;
    }
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      // A name that already exists is tried again with new random digits, up to 100 times; after
      // that, EEXIST is reported.
      if (errno == EEXIST) continue;
      return nullptr;
    }
    FILE* stream = open_stream(fd, candidate);
    if (stream != nullptr) name = candidate;
    return stream;
  }
  errno = EEXIST;
  return nullptr;
}

int name_temp_stream(FILE* file, const std::string& dir, std::string& name) {
  if (file == nullptr) return EBADF;
  // A non-empty name means the file already has a name, so there is nothing to do.
  if (!name.empty()) return 0;
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", ::fileno(file));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate;
    if (const int rc = temp_candidate(dir, candidate); rc != 0) return rc;
    // AT_SYMLINK_FOLLOW makes linkat link the open file that the /proc descriptor entry refers to,
    // giving the nameless file a name.
    if (::linkat(AT_FDCWD, self, AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      name = candidate;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int use_default_mode(FILE* file) {
  if (file == nullptr) return EBADF;
  // The mode is the one a plain create would give, for example 0666 with umask 022 gives 0644,
  // replacing the 0600 used at creation.
  return ::fchmod(::fileno(file), 0666 & ~current_umask()) == 0 ? 0 : errno;
}

int set_file_times(const char* path, std::int64_t seconds) {
  if (path == nullptr) return EINVAL;
  const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  return ::utimensat(AT_FDCWD, path, times, 0) == 0 ? 0 : errno;
}

int remove_file(const char* path) {
  if (path == nullptr) return EINVAL;
  return ::unlink(path) == 0 ? 0 : errno;
}

}  // namespace limn
