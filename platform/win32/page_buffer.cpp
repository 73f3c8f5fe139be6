// A buffer of its own pages from VirtualAlloc: committed pages read as zero.
// Large pages need a privilege an ordinary account lacks, so none are asked.
#include "limn/page_buffer.h"

#include "win_errors.h"

#include <windows.h>

#include <utility>

namespace limn {

void PageBuffer::reset() noexcept {
  if (data_ != nullptr) VirtualFree(data_, 0, MEM_RELEASE);
  data_ = nullptr;
  size_ = 0;
  mapped_ = 0;
}

int PageBuffer::allocate(std::size_t size) noexcept {
  reset();
  if (size == 0) return 0;
  void* raw = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (raw == nullptr) return detail::set_errno_from_last_error();
  data_ = static_cast<std::uint8_t*>(raw);
  size_ = size;
  mapped_ = size;
  return 0;
}

}  // namespace limn
