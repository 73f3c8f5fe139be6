/*
 * Provides memory hints for the current process. prefault asks the kernel to populate the pages of
 * a buffer ahead of use, and keep_freed_memory sets glibc's trim threshold. Both return an errno
 * value, 0 on success, and ENOSYS where the platform lacks the feature.
 */
#include "limn/prefault.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>

namespace limn {

int prefault(void* data, std::size_t size, PageUse use) noexcept {
#if defined(MADV_POPULATE_READ) && defined(MADV_POPULATE_WRITE)
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (data == nullptr || page_size <= 0) return EINVAL;
  const auto page = static_cast<std::uintptr_t>(page_size);
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // Rejects ranges whose end would wrap around the address space.
  if (size > UINTPTR_MAX - begin) return EINVAL;
  // Rounds the start up and the end down, so only pages lying wholly inside the buffer are
  // touched. With 4096-byte pages, data at 0x1010 and size 0x3000 give 0x2000 to 0x4000, which is
  // two pages.
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = (begin + size) / page * page;
  // A buffer that contains no whole page succeeds without any call.
  if (last <= first) return 0;
  const int advice = use == PageUse::kWrite ? MADV_POPULATE_WRITE : MADV_POPULATE_READ;
  return ::madvise(reinterpret_cast<void*>(first), last - first, advice) == 0 ? 0 : errno;
#else
  (void)data;
  (void)size;
  (void)use;
  return ENOSYS;
#endif
}

int keep_freed_memory(std::size_t bytes) noexcept {
#if defined(__GLIBC__) && defined(M_TRIM_THRESHOLD)
  // mallopt takes an int, so larger requests are clamped to INT_MAX. A return of 1 means the
  // setting was accepted.
  const int limit = bytes > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(bytes);
  return ::mallopt(M_TRIM_THRESHOLD, limit) == 1 ? 0 : EINVAL;
#else
  (void)bytes;
  return ENOSYS;
#endif
}

}  // namespace limn
