#include "limn/private_files.h"

#include "limn/folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <optional>

namespace limn {

namespace {

// The text of the symbolic link open as `fd` (O_PATH | O_NOFOLLOW).
std::optional<std::string> link_text(int fd) {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(fd, "", text.data(), text.size());
    if (n < 0) return std::nullopt;
    if (static_cast<size_t>(n) < text.size()) {
      text.resize(static_cast<size_t>(n));
      return text;
    }
    if (text.size() > PATH_MAX) {
      errno = ENAMETOOLONG;
      return std::nullopt;
    }
    text.resize(text.size() * 2);
  }
}

}  // namespace

int private_temp_dir(const char* name, std::string& dir) {
  dir = temp_dir() + (name ? name : "") + "-" + std::to_string(::geteuid()) + "/";
  const std::string folder = dir.substr(0, dir.size() - 1);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  // Made now or found: either way only a folder of ours will do. O_PATH
  // needs no right on the folder, so a foreign one shows as foreign.
  FileHandle fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return errno = (errno == ELOOP ? ENOTDIR : errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return errno = ENOTDIR;
  if (st.st_uid != ::geteuid()) return errno = foreign_owner_error;
  // The umask or an earlier run may have left other rights; the magic link
  // reaches the folder just checked, whatever its name now leads to.
  if ((st.st_mode & 07777) != 0700) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    if (::chmod(self.c_str(), 0700) != 0) return errno;
  }
  return 0;
}

FileHandle open_own(const char* path, OwnOpen how) {
  if (path == nullptr) {
    errno = EINVAL;
    return {};
  }
  // O_NONBLOCK: a FIFO without a reader must not hold the caller.
  const int flags = how == OwnOpen::append ? O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY : O_PATH;
  FileHandle fd(::open(path, flags | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return {};
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return {};
  // With O_PATH a final link is opened as itself instead of failing.
  if (S_ISLNK(st.st_mode)) {
    errno = ELOOP;
    return {};
  }
  if (st.st_uid != ::geteuid()) {
    errno = foreign_owner_error;
    return {};
  }
  if (how == OwnOpen::append) {
    const int now = ::fcntl(fd.get(), F_GETFL);
    if (now < 0 || ::fcntl(fd.get(), F_SETFL, now & ~O_NONBLOCK) != 0) return {};
  }
  return fd;
}

FileHandle open_path_trusted(const char* path) {
  if (path == nullptr || path[0] == '\0') {
    errno = path ? ENOENT : EINVAL;
    return {};
  }
  std::string p(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  if (name.empty()) name = ".";

  FileHandle dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return {};
  FileHandle last(::openat(dir.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat final_link {};
  if (!last || ::fstat(last.get(), &final_link) != 0) return {};
  if (!S_ISLNK(final_link.st_mode)) return last;

  const auto text = link_text(last.get());
  if (!text) return {};
  FileHandle target(::openat(dir.get(), text->c_str(), O_PATH | O_CLOEXEC));
  struct stat named {};
  if (!target || ::fstat(target.get(), &named) != 0) return {};
  if (named.st_uid != final_link.st_uid) {
    errno = foreign_owner_error;
    return {};
  }
  return target;
}

}  // namespace limn
