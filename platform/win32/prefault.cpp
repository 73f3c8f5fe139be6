// PrefetchVirtualMemory: the whole pages of the range brought in with one
// call. Windows offers no write-populating variant; the read one saves the
// faults that bring pages in, and a write then only marks them dirty.
#include "limn/prefault.h"

#include "win_errors.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>

namespace limn {

int prefault(void* data, std::size_t size, PageUse /*use*/) noexcept {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  const auto page = static_cast<std::uintptr_t>(info.dwPageSize);
  if (data == nullptr || page == 0) return EINVAL;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  if (size > UINTPTR_MAX - begin) return EINVAL;
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = (begin + size) / page * page;
  if (last <= first) return 0;
  WIN32_MEMORY_RANGE_ENTRY range{reinterpret_cast<void*>(first), last - first};
  return PrefetchVirtualMemory(GetCurrentProcess(), 1, &range, 0) ? 0 : detail::set_errno_from_last_error();
}

}  // namespace limn
