// Files and folders by their paths through the C runtime's own calls
// (_stat64, _fstat64, _access, _mkdir, _getcwd, _write), as the system
// makes them on Windows.
#include "limn/file_system.h"

#include <direct.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace limn {

namespace {

// A null path sets EINVAL, as a failed _stat64 would set errno, so callers read errno the same way
// for both; true only when _stat64 has filled st.
bool stat_path(const char* path, struct _stat64& st) {
  if (path == nullptr) {
    errno = EINVAL;
    return false;
  }
  return ::_stat64(path, &st) == 0;
}

}  // namespace

std::optional<unsigned> file_type_bits(const char* path) {
  struct _stat64 st {};
  if (!stat_path(path, st)) return std::nullopt;
  // Only the type bits under _S_IFMT are kept, such as _S_IFDIR or _S_IFREG; permission bits are
  // dropped.
  return static_cast<unsigned>(st.st_mode & _S_IFMT);
}

std::optional<std::uint64_t> file_size(const char* path) {
  struct _stat64 st {};
  if (!stat_path(path, st)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::uint64_t> stream_size(FILE* stream) {
  struct _stat64 st {};
  if (stream == nullptr) {
    errno = EINVAL;
    return std::nullopt;
  }
  if (::_fstat64(::_fileno(stream), &st) != 0) return std::nullopt;
  // Only a regular file reports a size: a stream on a pipe or the console fails with EINVAL.
  if ((st.st_mode & _S_IFMT) != _S_IFREG) {
    errno = EINVAL;
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(st.st_size);
}

// The runtime's write check reads the read-only attribute only.
bool may_write(const char* path) { return path != nullptr && ::_access(path, 2) == 0; }

int make_folder(const char* path) { return ::_mkdir(path); }

std::optional<std::string> working_folder() {
  std::vector<char> buf(260);
  // _getcwd fails with ERANGE while the buffer is too small, so the size doubles 260, 520, …
  // 66560; once a buffer over 65536 bytes still fails, or any other error occurs, the result is
  // nullopt.
  while (::_getcwd(buf.data(), static_cast<int>(buf.size())) == nullptr) {
    if (errno != ERANGE || buf.size() > (1u << 16)) return std::nullopt;
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data());
}

bool write_whole(const FileHandle& file, const char* data, std::size_t n) {
  while (n > 0) {
    // _write takes an unsigned count but returns an int, so each call is capped at INT_MAX; a
    // partial write advances data by what was written and the loop sends the rest.
    const unsigned chunk = n > INT_MAX ? INT_MAX : static_cast<unsigned>(n);
    const int w = ::_write(static_cast<int>(file.get()), data, chunk);
    if (w < 0) return false;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace limn
