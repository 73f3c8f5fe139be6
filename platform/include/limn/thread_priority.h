// The stand-in for SetThreadPriority(THREAD_PRIORITY_BELOW_NORMAL): the
// transfer agent runs each transfer one step below its command loop, so
// many transfers at once keep the loop responsive.
#ifndef LIMN_PLATFORM_THREAD_PRIORITY_H
#define LIMN_PLATFORM_THREAD_PRIORITY_H

namespace limn {

// How far a lowered thread's nice value lies above the process's.
inline constexpr int kBelowNormalSteps = 2;

// Lowers the calling thread's priority (its own nice value, which Linux
// keeps per thread). 0 or errno.
int lower_thread_priority() noexcept;

}  // namespace limn

#endif
