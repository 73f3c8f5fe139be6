// Faulting a large buffer's pages in before it is filled.
//
// A buffer of many megabytes that is filled page by page takes one page
// fault per page, and under a hypervisor each fault is dear: a 20 MB data
// block took three to four times as long to fill as it does with its pages
// made present beforehand in one call. The hint never changes what the
// buffer holds.
#ifndef LIMN_PLATFORM_PREFAULT_H
#define LIMN_PLATFORM_PREFAULT_H

#include <cstddef>

namespace limn {

enum class PageUse { kRead, kWrite };

// Makes the whole pages inside [data, data + size) present for `use`
// (a partial page at either end is left to fault as usual). Only a hint:
// returns 0, or the errno value of a refusal (an old kernel, memory short),
// after which the buffer works as before. A read-only mapping takes kRead.
int prefault(void* data, std::size_t size, PageUse use) noexcept;

// Lets the C library keep up to `bytes` of freed memory at the top of each
// of its heaps for the next allocations instead of handing it back to the
// system at once. A thread that allocates and frees a few hundred KiB per
// step otherwise takes fresh pages, one fault each, every step. 0, or the
// errno value of a refusal (ENOSYS where the library has no such setting).
int keep_freed_memory(std::size_t bytes) noexcept;

}  // namespace limn

#endif
