/*
 * Returns the calling thread's kernel id and the process id, narrowed to 32 bits.
 */
#include "limn/thread_id.h"

#include <unistd.h>

namespace limn {

std::uint32_t current_thread_id() noexcept { return static_cast<std::uint32_t>(::gettid()); }

std::uint32_t current_process_id() noexcept { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace limn
