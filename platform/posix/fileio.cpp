#include "limn/fileio.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace limn {
namespace {

int copy_bytes(int in, int out) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += w;
    }
  }
}

// Copy into a hidden sibling of `to`, then rename it into place, so a reader
// of `to` never sees half a file.
int copy_then_replace(const char* from, const char* to) {
  // Only a regular file is copied; anything else keeps rename's answer.
  RegularFile in = open_regular(from);
  if (!in) return errno == EISDIR || errno == ENXIO || errno == not_regular_error ? EXDEV : errno;
  struct stat st {};
  if (fstat(in.fd.get(), &st) != 0) return errno;

  std::string target(to);
  size_t slash = target.rfind('/');
  std::string sibling =
      (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".limn_move_XXXXXX";
  int raw = mkostemp(sibling.data(), O_CLOEXEC);
  if (raw < 0) return errno;
  FileHandle out(raw);
  int rc = copy_bytes(in.fd.get(), out.get());
  if (rc == 0 && fchmod(out.get(), st.st_mode & 07777) != 0) rc = errno;
  if (rc == 0 && fsync(out.get()) != 0) rc = errno;
  if (out.reset() != 0 && rc == 0) rc = errno;
  if (rc == 0 && ::rename(sibling.c_str(), to) != 0) rc = errno;
  if (rc != 0) {
    ::unlink(sibling.c_str());
    return rc;
  }
  ::unlink(from);
  return 0;
}

// The refusal of anything that is not a regular file, as an errno value; a
// socket gives what opening it gives.
int refusal(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return EISDIR;
  return S_ISSOCK(st.st_mode) ? ENXIO : not_regular_error;
}

}  // namespace

int FileHandle::reset() {
  if (handle_ < 0) return 0;
  // Linux frees the descriptor even when close reports EINTR: never retry.
  return ::close(static_cast<int>(release()));
}

RegularFile open_regular(const char* path) {
  if (path == nullptr) {
    errno = EINVAL;
    return {};
  }
  // Opening some devices acts by itself (a serial line raises its modem
  // lines, a tape rewinds): refuse what is known not to be a file unopened.
  struct stat st {};
  if (::stat(path, &st) != 0) return {};
  if (!S_ISREG(st.st_mode)) {
    errno = refusal(st);
    return {};
  }
  // The path may have been swapped since: O_NONBLOCK keeps a FIFO from
  // blocking the open, and the descriptor's own type decides.
  FileHandle fd(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return {};
  if (fstat(fd.get(), &st) != 0) return {};
  if (!S_ISREG(st.st_mode)) {
    errno = refusal(st);
    return {};
  }
  const int flags = fcntl(fd.get(), F_GETFL);
  if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return {};
  return RegularFile{std::move(fd), static_cast<std::uint64_t>(st.st_size)};
}

FILE* open_regular_stream(const char* path) {
  RegularFile file = open_regular(path);
  if (!file) return nullptr;
  FILE* f = fdopen(file.fd.get(), "rb");
  if (f != nullptr) file.fd.release();
  return f;
}

std::optional<std::size_t> read_at(const FileHandle& file, std::uint64_t pos, void* out, std::size_t n) {
  const int fd = static_cast<int>(file.get());
  auto* to = static_cast<unsigned char*>(out);
  std::size_t done = 0;
  while (done < n) {
    if (pos + done > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
      errno = EOVERFLOW;
      return std::nullopt;
    }
    const ssize_t got = ::pread(fd, to + done, n - done, static_cast<off_t>(pos + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool path_exists(const char* path) {
  struct stat st {};
  return path != nullptr && ::stat(path, &st) == 0;
}

bool is_regular_file(const char* path) {
  struct stat st {};
  return path != nullptr && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

FILE* open_shared(const char* path, const char* mode) {
  std::string with_cloexec(mode);
  with_cloexec += 'e';
  FILE* f = std::fopen(path, with_cloexec.c_str());
  // A folder opens for reading here but not on the system's runtime.
  struct stat st {};
  if (f != nullptr && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    errno = EISDIR;
    return nullptr;
  }
  return f;
}

FILE* open_descriptor(int fd, const char* mode) {
  std::string wanted(mode);
  if (wanted.find('a') != std::string::npos && wanted.find('+') != std::string::npos) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return nullptr;
    if ((flags & O_ACCMODE) == O_WRONLY) wanted.erase(wanted.find('+'), 1);
  }
  return fdopen(fd, wanted.c_str());
}

int move_file(const char* from, const char* to) {
  if (::rename(from, to) == 0) return 0;
  if (errno != EXDEV) return errno;
  return copy_then_replace(from, to);
}

}  // namespace limn
