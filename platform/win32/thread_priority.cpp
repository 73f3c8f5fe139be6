/*
 * Lowers the calling thread's priority one step below normal and reports a failure as an errno
 * value.
 */
#include "limn/thread_priority.h"

#include "win_errors.h"

#include <windows.h>

namespace limn {

int lower_thread_priority() noexcept {
  return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL)
             ? 0
             : detail::set_errno_from_last_error();
}

}  // namespace limn
