#include "limn/fileio.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace limn {
namespace {

// Owns a descriptor for the copy fallback of move_file.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release_close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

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
  Fd in(::open(from, O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return errno;
  struct stat st {};
  if (fstat(in.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EXDEV;

  std::string target(to);
  size_t slash = target.rfind('/');
  std::string sibling = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
                        ".limn_move_XXXXXX";
  int raw = mkostemp(sibling.data(), O_CLOEXEC);
  if (raw < 0) return errno;
  Fd out(raw);
  int rc = copy_bytes(in.get(), out.get());
  if (rc == 0 && fchmod(out.get(), st.st_mode & 07777) != 0) rc = errno;
  if (rc == 0 && fsync(out.get()) != 0) rc = errno;
  if (out.release_close() != 0 && rc == 0) rc = errno;
  if (rc == 0 && ::rename(sibling.c_str(), to) != 0) rc = errno;
  if (rc != 0) {
    ::unlink(sibling.c_str());
    return rc;
  }
  ::unlink(from);
  return 0;
}

}  // namespace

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
