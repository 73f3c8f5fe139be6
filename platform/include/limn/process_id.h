// Process ids of our own: wide enough for every system's (POSIX's pid_t,
// Windows' DWORD), so no system type reaches the platform's interface.
#ifndef LIMN_PLATFORM_PROCESS_ID_H
#define LIMN_PLATFORM_PROCESS_ID_H

#include <cstdint>

namespace limn {

using ProcessId = std::int64_t;

}  // namespace limn

#endif
