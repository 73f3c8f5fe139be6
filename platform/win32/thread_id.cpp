/*
 * Reports the calling thread's and process's ids as the system numbers them.
 */
#include "limn/thread_id.h"

#include <windows.h>

namespace limn {

std::uint32_t current_thread_id() noexcept { return GetCurrentThreadId(); }

std::uint32_t current_process_id() noexcept { return GetCurrentProcessId(); }

}  // namespace limn
