#include "limn/prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace limn {

int prefault(void* data, std::size_t size, PageUse use) noexcept {
#if defined(MADV_POPULATE_READ) && defined(MADV_POPULATE_WRITE)
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (data == nullptr || page_size <= 0) return EINVAL;
  const auto page = static_cast<std::uintptr_t>(page_size);
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  if (size > UINTPTR_MAX - begin) return EINVAL;
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = (begin + size) / page * page;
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

}  // namespace limn
