// The module's side of an agent link: CreatePipe, CreateProcessA with
// STARTF_USESTDHANDLES and DETACHED_PROCESS, GetExitCodeProcess.
#include "limn/child_link.h"

#include "win_errors.h"
#include "win_handle.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "limn/folders.h"

namespace limn {

namespace {

// ---- process handles by id ------------------------------------------------------
//
// The link's record holds the agent's id only; its process handle is kept
// here until the agent is reaped, which also keeps the id from going to
// another process meanwhile. Fixed storage without a destructor: the last
// link may close while the module's statics are being destroyed.

constexpr int kSlots = 128;
struct Agent {
  ProcessId pid = 0;
  HANDLE process = nullptr;
  bool closed = false;  // its link has closed; reaped by reap_closed_agents
};
Agent agents[kSlots];
std::mutex agents_lock;
// How many slots hold a closed agent: with none, a poll asks no lock.
std::atomic<int> closed_count{0};

// Raw handles keep the table without a destructor (see above); a slot's
// handle is let go here alone.
void clear(Agent& slot) {
  detail::UniqueHandle(slot.process).reset();
  slot = {};
}

// With every slot taken, the agent's handle is closed: its state is then
// unknown (kLost) and it is left to end by itself.
void remember(ProcessId pid, detail::UniqueHandle process) {
  const std::lock_guard<std::mutex> hold(agents_lock);
  for (Agent& slot : agents) {
    if (slot.pid == 0) {
      slot = {pid, process.release(), false};
      return;
    }
  }
}

HANDLE handle_of(ProcessId pid) {
  const std::lock_guard<std::mutex> hold(agents_lock);
  for (const Agent& slot : agents) {
    if (slot.pid == pid) return slot.process;
  }
  return nullptr;
}

void forget(ProcessId pid) {
  const std::lock_guard<std::mutex> hold(agents_lock);
  for (Agent& slot : agents) {
    if (slot.pid != pid) continue;
    if (slot.closed) closed_count.fetch_sub(1);
    clear(slot);
    return;
  }
}

void mark_closed(ProcessId pid) {
  const std::lock_guard<std::mutex> hold(agents_lock);
  for (Agent& slot : agents) {
    if (slot.pid == pid && !slot.closed) {
      slot.closed = true;
      closed_count.fetch_add(1);
      return;
    }
  }
}

// The agent's state after waiting up to `wait` for it to end.
AgentStatus state_of(HANDLE process, DWORD wait) {
  if (process == nullptr) return {AgentState::kLost, 0};
  const DWORD waited = WaitForSingleObject(process, wait);
  if (waited == WAIT_TIMEOUT) return {AgentState::kRunning, 0};
  DWORD code = 0;
  if (waited != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &code)) return {AgentState::kLost, 0};
  return {AgentState::kExited, static_cast<int>(code)};
}

// ---- the start ------------------------------------------------------------------

// One argument as the runtime's command-line parser reads it back.
void append_argument(std::string& line, const std::string& argument) {
  if (!line.empty()) line += ' ';
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    line += argument;
    return;
  }
  line += '"';
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes double only before a quote.
    line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, '\\');
  line += '"';
}

bool same_name(const char* entry, const std::string& name) {
  return _strnicmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=';
}

// This process's environment with `name` set to its id, as a block for
// CreateProcessA; the process's own environment is left as it is.
std::string child_environment(const std::string& name) {
  std::string block;
  const detail::UniqueEnvironment strings(GetEnvironmentStrings());
  if (strings) {
    for (const char* entry = strings.get(); *entry != '\0'; entry += std::strlen(entry) + 1) {
      if (name.empty() || !same_name(entry, name)) {
        block += entry;
        block += '\0';
      }
    }
  }
  if (!name.empty()) {
    block += name + "=" + std::to_string(GetCurrentProcessId());
    block += '\0';
  }
  block += '\0';
  return block;
}

HANDLE os_handle(const FileHandle& end) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(static_cast<int>(end.get())));
}

// The attribute list that names the only handles the agent inherits.
class InheritList {
 public:
  explicit InheritList(std::span<HANDLE> handles) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
      error_ = detail::set_errno_from_last_error();
      return;
    }
    list_.reset(list);
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                   handles.size_bytes(), nullptr, nullptr)) {
      error_ = detail::set_errno_from_last_error();
    }
  }
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;
  int error() const { return error_; }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_.get(); }

 private:
  std::vector<unsigned char> storage_;
  detail::UniqueAttributeList list_;  // after storage_: deleted before its memory goes
  int error_ = 0;
};

// A pipe's two ends, each with its owner; the errno value (also set) when
// the pipe cannot be made.
int make_pipe(detail::UniqueHandle& read_end, detail::UniqueHandle& write_end) {
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, nullptr, 0)) return detail::set_errno_from_last_error();
  read_end.reset(read);
  write_end.reset(write);
  return 0;
}

// A pipe end as a runtime file number, so FileHandle and the streams own it.
int file_number(detail::UniqueHandle end, int flags, FileHandle& out) {
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(end.get()), flags | _O_BINARY);
  if (fd < 0) return EMFILE;
  end.release();
  out = FileHandle(fd);
  return 0;
}

}  // namespace

std::size_t reap_closed_agents() {
  if (closed_count.load() == 0) return 0;
  const std::lock_guard<std::mutex> hold(agents_lock);
  std::size_t running = 0;
  for (Agent& slot : agents) {
    if (!slot.closed) continue;
    if (state_of(slot.process, 0).state == AgentState::kRunning) {
      ++running;
    } else {
      clear(slot);
      closed_count.fetch_sub(1);
    }
  }
  return running;
}

ChildLink::~ChildLink() { close(kUnloadGrace); }

LinkResult ChildLink::open_pipes() {
  reap_closed_agents();
  if (to_agent_ || from_agent_ || agent_in_ || agent_out_ || pid_ > 0) return {LinkStep::kPipe, EALREADY};
  // Without security attributes neither end is inheritable; only the
  // agent's two ends become so, for its start alone.
  detail::UniqueHandle request_read, request_write;
  if (int error = make_pipe(request_read, request_write); error != 0) return {LinkStep::kPipe, error};
  FileHandle agent_in, module_out;
  if (int error = file_number(std::move(request_read), _O_RDONLY, agent_in); error != 0)
    return {LinkStep::kStream, error};
  if (int error = file_number(std::move(request_write), _O_WRONLY, module_out); error != 0)
    return {LinkStep::kStream, error};
  detail::UniqueHandle reply_read, reply_write;
  if (int error = make_pipe(reply_read, reply_write); error != 0) return {LinkStep::kPipe, error};
  FileHandle module_in, agent_out;
  if (int error = file_number(std::move(reply_write), _O_WRONLY, agent_out); error != 0)
    return {LinkStep::kStream, error};
  if (int error = file_number(std::move(reply_read), _O_RDONLY, module_in); error != 0)
    return {LinkStep::kStream, error};
  return take_pipes(std::move(agent_in), std::move(module_out), std::move(module_in), std::move(agent_out));
}

LinkResult ChildLink::spawn(const AgentCommand& command) {
  if (pid_ > 0) return {LinkStep::kSpawn, EALREADY};
  if (!agent_in_ || !agent_out_) return {LinkStep::kSpawn, EBADF};
  const DWORD attributes = GetFileAttributesA(command.program.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return {LinkStep::kAgentMissing, detail::set_errno_from_last_error()};
  if (command.parent_variable.find('=') != std::string::npos) return {LinkStep::kEnvironment, EINVAL};

  std::string line;
  append_argument(line, command.program);
  for (const std::string& argument : command.arguments) append_argument(line, argument);
  std::string environment = child_environment(command.parent_variable);

  HANDLE ends[2] = {os_handle(agent_in_), os_handle(agent_out_)};
  for (HANDLE end : ends) {
    if (!SetHandleInformation(end, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
      return {LinkStep::kSpawn, detail::set_errno_from_last_error()};
    }
  }
  InheritList inherit(ends);
  if (inherit.error() != 0) return {LinkStep::kSpawn, inherit.error()};

  STARTUPINFOEXA startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = ends[0];
  startup.StartupInfo.hStdOutput = ends[1];
  startup.StartupInfo.hStdError = ends[1];
  startup.lpAttributeList = inherit.get();
  PROCESS_INFORMATION started{};
  // No console of its own and none of the host's: the pipes are its only
  // standard handles. The system's error mode, not the host's: a host
  // that hides error boxes does not pass that on.
  if (!CreateProcessA(command.program.c_str(), line.data(), nullptr, nullptr, TRUE,
                      CREATE_DEFAULT_ERROR_MODE | DETACHED_PROCESS | EXTENDED_STARTUPINFO_PRESENT,
                      environment.data(), nullptr, &startup.StartupInfo, &started)) {
    return {LinkStep::kSpawn, detail::set_errno_from_last_error()};
  }
  // Only the process is waited for; its first thread's handle goes now.
  detail::UniqueHandle(started.hThread).reset();
  pid_ = started.dwProcessId;
  remember(pid_, detail::UniqueHandle(started.hProcess));
  status_ = {AgentState::kRunning, 0};
  return {};
}

int ChildLink::pin_to_last_processor(int& cpu) {
  cpu = -1;
  if (pid_ <= 0 || status_.state != AgentState::kRunning) return ESRCH;
  const HANDLE process = handle_of(pid_);
  if (process == nullptr) return ESRCH;
  DWORD_PTR own = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &own, &system)) return detail::set_errno_from_last_error();
  cpu = highest_bit(own);
  if (cpu < 0) return EINVAL;
  const DWORD_PTR one = DWORD_PTR{1} << cpu;
  return SetProcessAffinityMask(process, one) ? 0 : detail::set_errno_from_last_error();
}

AgentStatus ChildLink::poll() {
  reap_closed_agents();
  if (pid_ > 0 && status_.state == AgentState::kRunning) {
    status_ = state_of(handle_of(pid_), 0);
    if (status_.state != AgentState::kRunning) forget(pid_);
  }
  return status_;
}

AgentStatus ChildLink::close(std::chrono::milliseconds grace) {
  // The to-agent stream first: its end of file is what tells the agent to go.
  to_agent_.reset();
  agent_in_.reset();
  agent_out_.reset();
  AgentStatus ended = status_;
  if (pid_ > 0 && status_.state == AgentState::kRunning) {
    const auto wait = static_cast<DWORD>(std::clamp<long long>(grace.count(), 0, INFINITE - 1));
    ended = state_of(handle_of(pid_), wait);
    if (ended.state == AgentState::kRunning) {
      mark_closed(pid_);
    } else {
      forget(pid_);
    }
  } else if (pid_ > 0) {
    forget(pid_);
  }
  // Only now: an agent still writing its answer to the last line gets it
  // out, and so leaves by its end of file.
  from_agent_.reset();
  pid_ = 0;
  status_ = {};
  reap_closed_agents();
  return ended;
}

}  // namespace limn
