/*
 * Thin wrappers over stat, access, mkdir, getcwd and write. Queries return an empty optional or
 * false on failure, leaving errno as the system call set it or EINVAL for a null argument.
 */
#include "limn/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace limn {

std::optional<unsigned> file_type_bits(const char* path) {
  struct stat st {};
  if (path == nullptr) {
    errno = EINVAL;
    return std::nullopt;
  }
  if (::stat(path, &st) != 0) return std::nullopt;
  // Only the S_IFMT bits of the mode are kept, so permission bits never appear in the result.
  return static_cast<unsigned>(st.st_mode & S_IFMT);
}

std::optional<std::uint64_t> file_size(const char* path) {
  struct stat st {};
  if (path == nullptr) {
    errno = EINVAL;
    return std::nullopt;
  }
  if (::stat(path, &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::uint64_t> stream_size(FILE* stream) {
  struct stat st {};
  if (stream == nullptr) {
    errno = EINVAL;
    return std::nullopt;
  }
  if (::fstat(::fileno(stream), &st) != 0) return std::nullopt;
  // Sizes are given only for regular files; pipes, sockets and devices are refused with EINVAL.
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(st.st_size);
}

bool may_write(const char* path) { return path != nullptr && ::access(path, W_OK) == 0; }

// This returns mkdir's own result, 0 or -1 with errno set, not an errno value; the 0777 mode is
// narrowed by the umask.
int make_folder(const char* path) { return ::mkdir(path, 0777); }

std::optional<std::string> working_folder() {
  std::vector<char> buf(PATH_MAX);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    // The buffer starts at PATH_MAX and doubles on ERANGE, stopping once it exceeds 1 MiB.
    if (errno != ERANGE || buf.size() > (1u << 20)) return std::nullopt;
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data());
}

bool write_whole(const FileHandle& file, const char* data, std::size_t n) {
  while (n > 0) {
    // A short write advances the data pointer and loops until all n bytes are written, retrying
    // after EINTR.
    const ssize_t w = ::write(file.get(), data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace limn
