#include "limn/shared_open.h"

#include "limn/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace limn {

namespace {

// One byte per claim, at the top of the offset range where no data lives.
constexpr off_t kClaimBase = kShareClaimOffset;
static_assert(kShareClaimOffset + 8 == std::numeric_limits<off_t>::max());
enum Claim : off_t { kReads = 0, kWrites = 1, kDeniesRead = 2, kDeniesWrite = 3 };

struct OpenMode {
  int flags = 0;
  bool truncate = false;
  bool reads = false;
  bool writes = false;
};

std::optional<OpenMode> parse_mode(const char* mode) {
  if (!mode || !*mode) return std::nullopt;
  OpenMode m;
  const bool plus = std::strchr(mode + 1, '+') != nullptr;
  for (const char* c = mode + 1; *c; ++c)
    if (!std::strchr("+bt", *c)) return std::nullopt;
  switch (mode[0]) {
    case 'r': m.flags = plus ? O_RDWR : O_RDONLY; break;
    case 'w':
      m.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT;
      m.truncate = true;
      break;
    case 'a': m.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: return std::nullopt;
  }
  m.reads = mode[0] == 'r' || plus;
  m.writes = mode[0] != 'r' || plus;
  return m;
}

struct Denies {
  bool read = false;
  bool write = false;
};

std::optional<Denies> parse_share(int flag) {
  switch (flag) {
    case kShareDenyReadWrite: return Denies{true, true};
    case kShareDenyWrite: return Denies{false, true};
    case kShareDenyRead: return Denies{true, false};
    case kShareDenyNone: return Denies{false, false};
    default: return std::nullopt;
  }
}

flock claim_range(Claim claim, short type) {
  flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kClaimBase + claim;
  lock.l_len = 1;
  return lock;
}

bool take(int fd, Claim claim) {
  flock lock = claim_range(claim, F_RDLCK);
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether another description holds the claim (a shared lock there would
// keep an exclusive one out).
bool held_elsewhere(int fd, Claim claim) {
  flock lock = claim_range(claim, F_WRLCK);
  if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return true;
  return lock.l_type != F_UNLCK;
}

// Claims first, then the look at the others: two conflicting opens racing
// each see the other's claim, so at worst both fail.
bool claim_and_check(int fd, const OpenMode& m, const Denies& d) {
  if (m.reads && !take(fd, kReads)) return false;
  if (m.writes && !take(fd, kWrites)) return false;
  if (d.read && !take(fd, kDeniesRead)) return false;
  if (d.write && !take(fd, kDeniesWrite)) return false;
  if (m.reads && held_elsewhere(fd, kDeniesRead)) return false;
  if (m.writes && held_elsewhere(fd, kDeniesWrite)) return false;
  if (d.read && held_elsewhere(fd, kReads)) return false;
  if (d.write && held_elsewhere(fd, kWrites)) return false;
  return true;
}

std::string self_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// `path` opened with `flags` when its final name is a symbolic link. The
// object checked is the object opened: its magic link is reopened, never
// the path. Nothing is created through a link.
FileHandle open_through_link(const char* path, int flags, bool* foreign_link) {
  const FileHandle target = open_path_trusted(path);
  if (!target) {
    if (foreign_link && errno == foreign_owner_error) *foreign_link = true;
    return {};
  }
  return FileHandle(::open(self_path(target.get()).c_str(), flags & ~O_CREAT));
}

}  // namespace

SharedFile::~SharedFile() { close(); }

SharedFile::SharedFile(SharedFile&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)), lock_fd_(std::move(other.lock_fd_)) {}

SharedFile& SharedFile::operator=(SharedFile&& other) noexcept {
  if (this != &other) {
    close();
    stream_ = std::exchange(other.stream_, nullptr);
    lock_fd_ = std::move(other.lock_fd_);
  }
  return *this;
}

int SharedFile::descriptor() const { return stream_ ? ::fileno(stream_) : -1; }

int SharedFile::close() {
  int rc = 0;
  if (stream_ && std::fclose(std::exchange(stream_, nullptr)) != 0) rc = errno ? errno : EIO;
  lock_fd_.reset();
  return rc;
}

SharedFile SharedFile::open(const char* path, const char* mode, int share_flag, bool* foreign_link) {
  if (foreign_link) *foreign_link = false;
  const auto m = parse_mode(mode);
  const auto d = parse_share(share_flag);
  if (!path || !m || !d) {
    errno = EINVAL;
    return {};
  }
  // Non-blocking, so that a FIFO without a peer cannot hold the open. A
  // final link fails here (ELOOP), also where creating would follow it.
  const int flags = m->flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  FileHandle fd(::open(path, flags | O_NOFOLLOW, 0666));
  if (!fd && errno == ELOOP) fd = open_through_link(path, flags, foreign_link);
  if (!fd) return {};
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return {};
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : not_regular_error;
    return {};
  }
  const int status = ::fcntl(fd.get(), F_GETFL);
  if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return {};

  // Shared locks need a readable description.
  FileHandle lock_fd;
  if (!m->reads) {
    lock_fd = FileHandle(::open(self_path(fd.get()).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!lock_fd) return {};
  }
  const int claims = lock_fd ? lock_fd.get() : fd.get();
  if (!claim_and_check(claims, *m, *d)) {
    errno = EACCES;
    return {};
  }
  if (m->truncate && ::ftruncate(fd.get(), 0) != 0) return {};

  std::string fmode = mode[0] == 'r' ? "r" : mode[0] == 'w' ? "w" : "a";
  if (std::strchr(mode, '+')) fmode += '+';
  FILE* stream = ::fdopen(fd.get(), fmode.c_str());
  if (!stream) return {};
  fd.release();
  SharedFile file;
  file.stream_ = stream;
  file.lock_fd_ = std::move(lock_fd);
  return file;
}

}  // namespace limn
