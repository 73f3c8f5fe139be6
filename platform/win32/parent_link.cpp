// The agent's side of an agent link: OpenProcess on the parent,
// WaitForSingleObject on its handle, and the parent's id from a Toolhelp
// snapshot.
#include "limn/parent_link.h"

#include "win_handle.h"

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace limn {

namespace {

// The id of the process that started this one; 0 when unknown.
DWORD own_parent_id() {
  const detail::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;
  DWORD parent = 0;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  const DWORD self = GetCurrentProcessId();
  for (BOOL more = Process32First(snapshot.get(), &entry); more;
       more = Process32Next(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == self) {
      parent = entry.th32ParentProcessID;
      break;
    }
  }
  return parent;
}

// The parent's handle, opened once: while it is held, the parent's id
// cannot go to another process, so a later check asks the handle only.
class ParentHandle {
 public:
  // The handle of `parent` when it is this process's parent; null else.
  HANDLE get(ProcessId parent) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (process_) return pid_ == parent ? process_.get() : nullptr;
    if (parent <= 0 || parent > static_cast<ProcessId>(MAXDWORD)) return nullptr;
    detail::UniqueHandle process(
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(parent)));
    if (!process) return nullptr;
    // Opened before the id is compared: the process compared is the one held.
    if (own_parent_id() != parent) return nullptr;
    pid_ = parent;
    process_ = std::move(process);
    return process_.get();
  }

 private:
  std::mutex lock_;
  ProcessId pid_ = 0;
  detail::UniqueHandle process_;
};

ParentHandle parent_handle;

}  // namespace

bool parent_alive(ProcessId parent) {
  const HANDLE process = parent_handle.get(parent);
  return process != nullptr && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

bool parent_gone_within(ProcessId parent, std::chrono::milliseconds bound) {
  const HANDLE process = parent_handle.get(parent);
  if (process == nullptr) return true;
  const auto wait = static_cast<DWORD>(std::clamp<long long>(bound.count(), 0, INFINITE - 1));
  return WaitForSingleObject(process, wait) != WAIT_TIMEOUT;
}

}  // namespace limn
