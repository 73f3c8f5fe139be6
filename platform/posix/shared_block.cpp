// POSIX shared memory behind limn::SharedBlock: files on a memory file
// system, in a folder of the account's own.
#include "limn/shared_block.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace limn {

namespace {

// Closes a descriptor on every failing path out of create/open; the
// mapping stays valid after the descriptor is gone.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

constexpr std::size_t kMaxName = 250;
// Room for a folder from $XDG_RUNTIME_DIR and a name.
constexpr std::size_t kMaxPath = 1024;

bool valid_name(const std::string& name) {
  // One path component, as a Windows object name in a session is one.
  return !name.empty() && name.size() < kMaxName && name.find('/') == std::string::npos && name != "." &&
         name != "..";
}

// ---- the account's folder ------------------------------------------------------
//
// /dev/shm is open to every account (sticky, world-writable), so a name
// there can be taken first by anyone. A folder of our own that no other
// account may enter cannot: nothing appears in it but what this account
// (or root) puts there. Once ours, it stays ours: the sticky bit keeps
// others from removing or renaming it.

constexpr const char kMemoryRoot[] = "/dev/shm/limn-";

std::string own_memory_folder() { return kMemoryRoot + std::to_string(::geteuid()); }

// 0 when `path` (never followed if a symlink) is a folder of this account
// closed to everyone else; `close_own` closes an own folder that is not.
int private_folder(const std::string& path, bool close_own) {
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return errno == ELOOP || errno == ENOTDIR ? EPERM : errno;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (st.st_uid != ::geteuid()) return EPERM;
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) == 0) return 0;
  if (!close_own) return EPERM;
  return ::fchmod(fd.get(), S_IRWXU) == 0 ? 0 : errno;
}

// 0 with the folder, EPERM when neither place is this account's own, or
// the errno value of the failing call.
int account_folder(std::string& folder) {
  folder = own_memory_folder();
  int error = 0;
  if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) error = errno;
  if (error == 0) error = private_folder(folder, true);
  if (error == 0) return 0;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && std::strlen(runtime) < kMaxPath - kMaxName - 2 &&
      private_folder(runtime, false) == 0) {
    folder = runtime;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return 0;
  }
  folder.clear();
  return error;
}

// The path of `name`, or the folder's error.
int block_path(const std::string& name, std::string& path) {
  std::string folder;
  if (const int error = account_folder(folder); error != 0) return error;
  path = folder + "/" + name;
  return 0;
}

// 0 when `fd` is a regular file of this account.
int own_file(int fd, struct stat& st) {
  if (::fstat(fd, &st) != 0) return errno;
  if (st.st_uid != ::geteuid()) return EPERM;
  return S_ISREG(st.st_mode) ? 0 : EINVAL;
}

// ---- the names this process created -----------------------------------------
//
// A signal handler may read the registry at any moment, so it is fixed
// storage read through lock-free atomics: a slot is filled while marked
// busy and published as live with a release store. Creators serialise
// through a mutex the handler never takes.

constexpr int kSlots = 64;
enum SlotState : int { kFree = 0, kBusy = 1, kLive = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  pid_t owner = 0;  // a forked child must not remove its parent's names
  char path[kMaxPath] = {};
};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads slot states");

Slot registry[kSlots];
std::mutex registry_writers;

// Async-signal-safe: atomics, getpid and unlink only.
void remove_registered_names() noexcept {
  const pid_t self = ::getpid();
  for (Slot& slot : registry) {
    if (slot.state.load(std::memory_order_acquire) == kLive && slot.owner == self) ::unlink(slot.path);
  }
}

// ---- ending by a signal -----------------------------------------------------

// The signals whose default action ends the process and that arrive from
// outside: a user's Ctrl-C, a kill, a closed terminal, a reader that left.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int kSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

bool handled[kSignalCount] = {};

extern "C" void end_by_signal(int signal_number) {
  const int saved_errno = errno;
  remove_registered_names();
  // Die of the same signal, as the parent expects: the default action, raised
  // again; it is delivered when this handler returns and unblocks it.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  ::raise(signal_number);
  errno = saved_errno;
}

// Only a signal left at its default takes the handler: an ignored one stays
// ignored (SIGPIPE ignored gives EPIPE, and the writer ends by its error
// path), and a host's own handler (an interpreter's Ctrl-C) stays in charge;
// if that handler ends the process through exit(), the exit cleanup below
// still removes the names.
void take_ending_signals() {
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction current {};
    if (::sigaction(kEndingSignals[i], nullptr, &current) != 0) continue;
    const bool at_default = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
    if (!at_default) continue;
    struct sigaction action {};
    action.sa_handler = end_by_signal;
    // No second ending signal runs the handler while the first does.
    sigemptyset(&action.sa_mask);
    for (int other : kEndingSignals) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESTART;
    handled[i] = ::sigaction(kEndingSignals[i], &action, nullptr) == 0;
  }
}

// Runs at exit() and when a module holding this layer is unloaded: the names
// go, and no handler is left pointing into code about to be unmapped.
struct ExitCleanup {
  ExitCleanup() { take_ending_signals(); }
  ~ExitCleanup() {
    remove_registered_names();
    for (int i = 0; i < kSignalCount; ++i) {
      if (!handled[i]) continue;
      struct sigaction current {};
      if (::sigaction(kEndingSignals[i], nullptr, &current) != 0) continue;
      if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != end_by_signal) continue;
      struct sigaction default_action {};
      default_action.sa_handler = SIG_DFL;
      sigemptyset(&default_action.sa_mask);
      ::sigaction(kEndingSignals[i], &default_action, nullptr);
    }
  }
  ExitCleanup(const ExitCleanup&) = delete;
  ExitCleanup& operator=(const ExitCleanup&) = delete;
};

void ensure_cleanup() {
  // Built once, on the first block; destroyed at exit or unload.
  static ExitCleanup cleanup;
}

// Caller holds registry_writers.
bool held_here(const std::string& path) {
  const pid_t self = ::getpid();
  for (const Slot& slot : registry) {
    if (slot.state.load(std::memory_order_acquire) == kLive && slot.owner == self && path == slot.path)
      return true;
  }
  return false;
}

// Caller holds registry_writers. Returns the slot, or -1 when all are taken.
int register_name(const std::string& path) {
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = registry[i];
    if (slot.state.load(std::memory_order_relaxed) != kFree) continue;
    slot.state.store(kBusy, std::memory_order_relaxed);
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.owner = ::getpid();
    slot.state.store(kLive, std::memory_order_release);
    return i;
  }
  return -1;
}

// Only the slot's holder frees it, and a free slot is only ever claimed under
// the mutex, so freeing needs no lock.
void release_slot(int index) noexcept { registry[index].state.store(kFree, std::memory_order_release); }

// The name is ours (registered) from before it exists until after it is
// gone, so no moment leaves a created name unprotected.
int make_block(const std::string& path, std::size_t size, int& slot, void*& view, int& descriptor) {
  {
    std::lock_guard<std::mutex> lock(registry_writers);
    if (held_here(path)) return EEXIST;
    ensure_cleanup();
    slot = register_name(path);
  }
  if (slot < 0) return EMFILE;
  auto fail = [&slot](int error) {
    release_slot(slot);
    slot = -1;
    return error;
  };
  // A stale block of our own goes first; one of another account is never
  // removed or used. A racing creator of the same name can only make the
  // exclusive create fail again, a few times at most.
  int fd = -1;
  for (int attempt = 0; attempt < 4 && fd < 0; ++attempt) {
    struct stat left {};
    if (::lstat(path.c_str(), &left) == 0) {
      if (left.st_uid != ::geteuid()) return fail(EPERM);
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail(errno);
    } else if (errno != ENOENT) {
      return fail(errno);
    }
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0 && errno != EEXIST) return fail(errno);
  }
  if (fd < 0) return fail(EEXIST);
  Descriptor owned(fd);
  // From here on the block is ours: remove it again on any failure.
  auto remove = [&path, &fail](int error) {
    ::unlink(path.c_str());
    return fail(error);
  };
  struct stat made {};
  if (const int error = own_file(fd, made); error != 0) return remove(error);
  // The mode given to open is filtered by the umask; make it exact.
  if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) return remove(errno);
  if (static_cast<unsigned long long>(size) > static_cast<unsigned long long>(INT64_MAX))
    return remove(EFBIG);
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return remove(errno);
  view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) {
    view = nullptr;
    return remove(errno);
  }
  descriptor = owned.release();
  return 0;
}

}  // namespace

std::string shared_block_name(std::uint32_t id) {
  char name[32];
  std::snprintf(name, sizeof name, "LIMN_MEMORY_%08X", static_cast<unsigned>(id));
  return name;
}

int shared_block_folder(std::string& folder) { return account_folder(folder); }

std::string shared_block_path(const std::string& name) {
  std::string path;
  return block_path(name, path) == 0 ? path : std::string();
}

std::string shared_block_refusal(int error, const std::string& name) {
  if (error != EPERM) return "";
  std::string path;
  if (block_path(name, path) != 0)
    return "Shared memory folder " + own_memory_folder() +
           " belongs to another account and XDG_RUNTIME_DIR names no private folder. ";
  return "Shared block " + path + " belongs to another account. ";
}

int SharedBlock::create(const std::string& name, std::size_t size, SharedBlock& out) {
  out.reset();
  if (!valid_name(name) || size == 0) return EINVAL;
  std::string path;
  if (const int error = block_path(name, path); error != 0) return error;
  int slot = -1;
  void* view = nullptr;
  int descriptor = -1;
  if (const int error = make_block(path, size, slot, view, descriptor); error != 0) return error;
  out.fd_ = descriptor;
  out.name_ = name;
  out.view_ = view;
  out.size_ = size;
  out.creator_ = true;
  out.slot_ = slot;
  return 0;
}

int SharedBlock::open(const std::string& name, bool writable, SharedBlock& out) {
  out.reset();
  if (!valid_name(name)) return EINVAL;
  std::string path;
  if (const int error = block_path(name, path); error != 0) return error;
  // Not blocking on a FIFO planted under the name: it is refused below.
  Descriptor fd(::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return errno == ELOOP ? EPERM : errno;
  struct stat st {};
  if (const int error = own_file(fd.get(), st); error != 0) return error;
  if (st.st_size <= 0) return EINVAL;
  const auto size = static_cast<std::size_t>(st.st_size);
  void* view = ::mmap(nullptr, size, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd.get(), 0);
  if (view == MAP_FAILED) return errno;
  out.name_ = name;
  out.view_ = view;
  out.size_ = size;
  out.creator_ = false;
  out.fd_ = fd.release();
  return 0;
}

int SharedBlock::read_at(std::size_t offset, void* out, std::size_t size) const {
  if (fd_ < 0) return EBADF;
  if (offset > size_ || size > size_ - offset) return EINVAL;
  auto* to = static_cast<char*>(out);
  while (size > 0) {
    const ssize_t got = ::pread(fd_, to, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return EIO;  // the block was cut behind its holder's back
    to += got;
    offset += static_cast<std::size_t>(got);
    size -= static_cast<std::size_t>(got);
  }
  return 0;
}

int SharedBlock::write_at(std::size_t offset, const void* data, std::size_t size) const {
  if (fd_ < 0) return EBADF;
  if (offset > size_ || size > size_ - offset) return EINVAL;
  const auto* from = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = ::pwrite(fd_, from, size, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    from += put;
    offset += static_cast<std::size_t>(put);
    size -= static_cast<std::size_t>(put);
  }
  return 0;
}

int SharedBlock::remove_left(const std::string& name) {
  if (!valid_name(name)) return EINVAL;
  std::string path;
  if (const int error = block_path(name, path); error != 0) return error;
  std::lock_guard<std::mutex> lock(registry_writers);
  if (held_here(path)) return EBUSY;
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int SharedBlock::remove_name() const {
  if (fd_ < 0) return EBADF;
  std::string path;
  if (const int error = block_path(name_, path); error != 0) return error;
  struct stat mine {};
  struct stat named {};
  if (::fstat(fd_, &mine) != 0) return errno;
  if (::lstat(path.c_str(), &named) != 0) return errno;
  if (named.st_dev != mine.st_dev || named.st_ino != mine.st_ino) return ENOENT;
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

void SharedBlock::unmap() noexcept {
  if (view_ != nullptr) ::munmap(view_, size_);
  view_ = nullptr;
}

void SharedBlock::reset() noexcept {
  unmap();
  if (creator_ && slot_ >= 0) {
    // Removed before the slot is freed: a signal in between removes it once
    // more, harmlessly, instead of leaving it. A forked child that inherited
    // the owner leaves its parent's name alone.
    if (registry[slot_].owner == ::getpid()) ::unlink(registry[slot_].path);
    release_slot(slot_);
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  slot_ = -1;
  creator_ = false;
  size_ = 0;
  name_.clear();
}

}  // namespace limn
