#include "limn/download_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
  return 022;
}

}  // namespace

FILE* create_temp_stream(const std::string& dir, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint32_t number = 0;
    if (::getrandom(&number, sizeof number, 0) != sizeof number) {
      if (errno == 0) errno = EIO;
      return nullptr;
    }
    char leaf[32];
    std::snprintf(leaf, sizeof leaf, "lim%08X.tmp", number);
    const std::string candidate = dir + leaf;
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    FILE* stream = ::fdopen(fd, "wb");
    if (stream == nullptr) {
      const int saved = errno;
      ::close(fd);
      ::unlink(candidate.c_str());
      errno = saved;
      return nullptr;
    }
    name = candidate;
    return stream;
  }
  errno = EEXIST;
  return nullptr;
}

int use_default_mode(FILE* file) {
  if (file == nullptr) return EBADF;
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
