// A large buffer of its own pages, for data of many megabytes that is
// written once and read a few times (a log's records).
//
// Taken straight from the system rather than the heap, aligned and advised
// for huge pages where the system offers them: under a hypervisor each
// page fault is dear, and a buffer of 2 MiB pages takes a few hundred
// faults fewer per megabyte than one of 4 KiB pages. Fresh pages read as
// zero; nothing is written before the caller writes.
#ifndef LIMN_PLATFORM_PAGE_BUFFER_H
#define LIMN_PLATFORM_PAGE_BUFFER_H

#include <cstddef>
#include <cstdint>

namespace limn {

class PageBuffer {
 public:
  PageBuffer() = default;
  ~PageBuffer();
  PageBuffer(PageBuffer&& other) noexcept;
  PageBuffer& operator=(PageBuffer&& other) noexcept;
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  // Replaces the buffer by `size` zero bytes (none for 0). 0, or the errno
  // value of the failure, after which the buffer is empty.
  int allocate(std::size_t size) noexcept;
  void reset() noexcept;

  std::uint8_t* data() noexcept { return data_; }
  const std::uint8_t* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // bytes mapped from data_ on
};

}  // namespace limn

#endif
