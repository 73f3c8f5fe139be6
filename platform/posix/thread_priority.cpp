/*
 * Raises the calling thread's nice value by kBelowNormalSteps, returning 0 or the errno value.
 */
#include "limn/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace limn {

int lower_thread_priority() noexcept {
  const id_t self = static_cast<id_t>(::gettid());
  // Cleared because -1 is also a valid nice value.
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, self);
  if (nice == -1 && errno != 0) return errno;
  return ::setpriority(PRIO_PROCESS, self, nice + kBelowNormalSteps) == 0 ? 0 : errno;
}

}  // namespace limn
