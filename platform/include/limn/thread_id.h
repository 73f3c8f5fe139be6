// The calling thread's id: the stand-in for GetCurrentThreadId.
//
// Block names and log lines carry it. It is the kernel's id of the thread,
// unique among the threads alive on the machine; for a process's main
// thread it equals the process id.
#ifndef LIMN_PLATFORM_THREAD_ID_H
#define LIMN_PLATFORM_THREAD_ID_H

#include <cstdint>

namespace limn {

std::uint32_t current_thread_id() noexcept;

// The calling process's id: the stand-in for GetCurrentProcessId. The
// transfer pair's block name and the agents' log lines carry it.
std::uint32_t current_process_id() noexcept;

}  // namespace limn

#endif
