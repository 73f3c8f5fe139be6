#include "limn/page_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

namespace limn {

namespace {

// The transparent huge page size on x86-64 and arm64 with 4 KiB pages.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void PageBuffer::reset() noexcept {
  if (data_ != nullptr) ::munmap(data_, mapped_);
  data_ = nullptr;
  size_ = 0;
  mapped_ = 0;
}

int PageBuffer::allocate(std::size_t size) noexcept {
  reset();
  if (size == 0) return 0;
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (page_size <= 0) return EINVAL;
  const auto page = static_cast<std::size_t>(page_size);
  if (size > SIZE_MAX - kHugePage - page) return ENOMEM;
  const std::size_t length = (size + page - 1) / page * page;
  // Small buffers gain nothing from alignment; large ones are mapped one
  // huge page longer and trimmed to start on a huge-page boundary.
  const bool huge = length >= kHugePage;
  const std::size_t span = huge ? length + kHugePage : length;
  void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return errno;
  auto* begin = static_cast<std::uint8_t*>(raw);
  if (huge) {
    const auto at = reinterpret_cast<std::uintptr_t>(begin);
    const std::size_t head = (kHugePage - at % kHugePage) % kHugePage;
    if (head > 0) ::munmap(begin, head);
    const std::size_t tail = span - head - length;
    if (tail > 0) ::munmap(begin + head + length, tail);
    begin += head;
#ifdef MADV_HUGEPAGE
    // Only a hint: refused where huge pages are off, and the buffer then
    // works with small ones.
    ::madvise(begin, length, MADV_HUGEPAGE);
#endif
  }
  data_ = begin;
  size_ = size;
  mapped_ = length;
  return 0;
}

}  // namespace limn
