// POSIX shared memory behind limn::SharedBlock.
#include "limn/shared_block.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace limn {

namespace {

// Closes a descriptor on every path out of create/open; the mapping stays
// valid after the descriptor is gone.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool valid_name(const std::string& name) {
  // One path component: shm_open's portable form.
  return !name.empty() && name.size() < 250 && name.find('/') == std::string::npos;
}

}  // namespace

std::string shared_block_path(const std::string& name) { return "/" + name; }

SharedBlock::~SharedBlock() { reset(); }

SharedBlock::SharedBlock(SharedBlock&& other) noexcept
    : name_(std::move(other.name_)),
      view_(std::exchange(other.view_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      creator_(std::exchange(other.creator_, false)) {
  other.name_.clear();
}

SharedBlock& SharedBlock::operator=(SharedBlock&& other) noexcept {
  if (this != &other) {
    reset();
    name_ = std::move(other.name_);
    other.name_.clear();
    view_ = std::exchange(other.view_, nullptr);
    size_ = std::exchange(other.size_, 0);
    creator_ = std::exchange(other.creator_, false);
  }
  return *this;
}

int SharedBlock::create(const std::string& name, std::size_t size, SharedBlock& out) {
  out.reset();
  if (!valid_name(name) || size == 0) return EINVAL;
  const std::string path = shared_block_path(name);
  Descriptor fd(::shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
  if (fd.get() < 0) return errno;
  // From here on the name is ours: remove it again on any failure.
  auto fail = [&path](int error) {
    ::shm_unlink(path.c_str());
    return error;
  };
  // The mode given to shm_open is filtered by the umask; make it exact.
  if (::fchmod(fd.get(), S_IRUSR | S_IWUSR) != 0) return fail(errno);
  if (static_cast<unsigned long long>(size) > static_cast<unsigned long long>(INT64_MAX)) return fail(EFBIG);
  if (::ftruncate(fd.get(), static_cast<off_t>(size)) != 0) return fail(errno);
  void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (view == MAP_FAILED) return fail(errno);
  out.name_ = name;
  out.view_ = view;
  out.size_ = size;
  out.creator_ = true;
  return 0;
}

int SharedBlock::open(const std::string& name, bool writable, SharedBlock& out) {
  out.reset();
  if (!valid_name(name)) return EINVAL;
  const std::string path = shared_block_path(name);
  Descriptor fd(::shm_open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC, 0));
  if (fd.get() < 0) return errno;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (st.st_size <= 0) return EINVAL;
  const auto size = static_cast<std::size_t>(st.st_size);
  void* view = ::mmap(nullptr, size, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd.get(), 0);
  if (view == MAP_FAILED) return errno;
  out.name_ = name;
  out.view_ = view;
  out.size_ = size;
  out.creator_ = false;
  return 0;
}

void SharedBlock::unmap() noexcept {
  if (view_ != nullptr) ::munmap(view_, size_);
  view_ = nullptr;
}

void SharedBlock::reset() noexcept {
  unmap();
  if (creator_ && !name_.empty()) ::shm_unlink(shared_block_path(name_).c_str());
  creator_ = false;
  size_ = 0;
  name_.clear();
}

}  // namespace limn
