// The agent's side of an agent link: whether the parent lives.
#include "limn/parent_link.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace limn {

bool parent_alive(ProcessId parent) {
  // 0 and negative ids name process groups, never one process.
  if (parent <= 0 || parent != static_cast<pid_t>(parent)) return false;
  const bool exists = ::kill(static_cast<pid_t>(parent), 0) == 0 || errno == EPERM;
  return exists && ::getppid() == parent;
}

bool parent_gone_within(ProcessId parent, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (parent_alive(parent)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace limn
