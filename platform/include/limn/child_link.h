// The module's side of the link to its agent: the stand-in for CreatePipe,
// SetHandleInformation, _open_osfhandle, SetEnvironmentVariableA,
// CreateProcessA with STARTF_USESTDHANDLES and DETACHED_PROCESS,
// GetExitCodeProcess and SetProcessAffinityMask.
//
// One ChildLink holds one agent: two pipes, the module's two streams on
// them, and the agent's process id. The agent's standard input is the
// request pipe; its standard output and standard error are both the reply
// pipe, so anything it or its libraries print arrives among the replies.
//
// The host is a foreign program (Octave): nothing here installs a signal
// handler, changes a signal disposition or the host's environment, or
// copies the host's memory (posix_spawn, never fork). The module never
// kills its agent: closing the to-agent stream is how an agent is told to
// leave.
#ifndef LIMN_PLATFORM_CHILD_LINK_H
#define LIMN_PLATFORM_CHILD_LINK_H

#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "limn/fileio.h"
#include "limn/line_io.h"
#include "limn/process_id.h"

namespace limn {

// Index of the highest set bit; -1 for 0.
constexpr int highest_bit(std::uint64_t mask) { return static_cast<int>(std::bit_width(mask)) - 1; }

// The path of `agent_name` in the folder of `module_path` (the text after
// the last '/' replaced); `agent_name` alone when the path has no folder.
std::string sibling_path(const std::string& module_path, const std::string& agent_name);

// The agent `agent_name` beside the loaded module whose file is named
// `module_file` (see loaded_module in limn/folders.h). Nothing when no such
// module is loaded. Whether the agent's file exists is the start's concern.
std::optional<std::string> agent_beside_module(const std::string& module_file, const void* own_code,
                                               const std::string& agent_name);

// How one pair starts its agent.
struct AgentCommand {
  std::string program;                 // full path of the agent file
  std::vector<std::string> arguments;  // after the program: "0" "1" (transfer, WSL), "1" (probe)
  std::string parent_variable;         // "parent", "limn_pid"; empty: no variable
};

// The step of opening a link that failed, so that the caller can name the
// call as the system names it.
enum class LinkStep {
  kNone,          // no failure
  kPipe,          // creating a pipe ("CreatePipe")
  kStream,        // a stream on the module's end ("_open_osfHandle")
  kAgentMissing,  // nothing at the agent's path ("File not found: %s")
  kEnvironment,   // the child's environment ("SetEnvironmentVariable")
  kSpawn,         // starting the agent ("CreateProcess")
  kClose,         // closing this process's copies of the agent's ends ("CloseHandle")
};

struct LinkResult {
  LinkStep step = LinkStep::kNone;
  int error = 0;  // errno of the failing call
  bool ok() const { return step == LinkStep::kNone; }
};

enum class AgentState {
  kNone,     // no agent recorded
  kRunning,  // still running (STILL_ACTIVE)
  kExited,   // ended with an exit status (`code`); reaped
  kKilled,   // ended by a signal (`code`); reaped
  kLost,     // gone, status unknown: something else reaped it (a host that reaps every child)
};

struct AgentStatus {
  AgentState state = AgentState::kNone;
  int code = 0;  // exit status (kExited) or signal number (kKilled)

  bool ended() const {
    return state == AgentState::kExited || state == AgentState::kKilled || state == AgentState::kLost;
  }
  // The number a log shows for an ended agent ("%04x"): the exit status;
  // 128 + the signal number for a signal, as a shell shows it; -1 when lost.
  int exit_code() const;
};

// Grace the destructor gives an agent to leave after its input ended,
// before it is left to be reaped later.
inline constexpr std::chrono::milliseconds kUnloadGrace{1000};

// Used from one thread at a time (a module's calling thread); different
// links may live on different threads.
class ChildLink {
 public:
  ChildLink() = default;
  // close(kUnloadGrace): a module's link ends when the module is unloaded.
  ~ChildLink();
  ChildLink(const ChildLink&) = delete;
  ChildLink& operator=(const ChildLink&) = delete;

  // Creates both pipes (close-on-exec, so no other child inherits them) and
  // opens the module's two streams. Fails with EALREADY while pipes or an
  // agent are held.
  LinkResult open_pipes();

  // Starts the agent on the pipes' far ends: argv is the program and the
  // command's arguments (no shell), standard input the request pipe,
  // standard output and standard error the reply pipe, every other
  // descriptor closed, signals at their defaults and none blocked, in a
  // session of its own. The parent variable holds this process's id in
  // the child's environment only. This process's copies of the agent's ends
  // are closed in every case, so end of file reaches each side. After a
  // failure the module's streams stay open until close().
  LinkResult start(const AgentCommand& command);

  // open_pipes, then start; on failure nothing is held.
  LinkResult open(const AgentCommand& command);

  // Pins the agent to the highest-numbered processor this process may run
  // on. Returns 0 or errno (callers only log a failure); `cpu` is the
  // processor chosen, -1 when none was found.
  int pin_to_last_processor(int& cpu);

  // The agent's state, reaping it once it has ended (the status is kept
  // until close). Also reaps agents of earlier closes that have ended since.
  AgentStatus poll();

  ProcessId pid() const { return pid_; }
  // Whether an agent is recorded (started and not yet closed).
  bool started() const { return pid_ > 0; }

  // Both streams open, neither at end of file nor in error.
  bool streams_ok() const;

  // One request line and its flush. 0, or errno (EPIPE when the agent has
  // left, EBADF without a stream).
  int send_line(std::string_view line);

  // The next reply line (see read_reply in limn/line_io.h); kBroke at once
  // when either stream is at end of file or in error.
  ReplyRead read_reply(std::string& line, std::size_t capacity);

  // The next line, whatever it holds (a reply of several lines); kEnd at
  // once when either stream is at end of file or in error.
  LineRead read_line(std::string& line, std::size_t capacity);

  // send_line, then read_reply. kBroke when either fails.
  ReplyRead exchange(std::string_view request, std::string& reply, std::size_t capacity);

  FILE* to_agent() const { return to_agent_.get(); }
  FILE* from_agent() const { return from_agent_.get(); }

  // Ends the link: closes the to-agent stream (the agent reads end of
  // file and leaves by itself), waits for it within `grace`, then closes the
  // from-agent stream (so a last reply still goes out) and forgets the
  // agent. An agent that has ended within `grace` is reaped and its status
  // returned; one still running is reaped later, by the next poll, open or
  // close of any link in this process (never waited for without bound, so
  // the host does not block and no zombie piles up). Safe when nothing is
  // held (returns kNone).
  AgentStatus close(std::chrono::milliseconds grace = std::chrono::milliseconds{0});

 private:
  struct StreamCloser {
    void operator()(FILE* f) const { std::fclose(f); }
  };
  using Stream = std::unique_ptr<FILE, StreamCloser>;

  // The platform's part of start: the agent started on its pipe ends.
  LinkResult spawn(const AgentCommand& command);

  // Takes the four ends of a new pair of pipes: the module's two as
  // streams, the agent's two until it is started.
  LinkResult take_pipes(FileHandle agent_in, FileHandle module_out, FileHandle module_in,
                        FileHandle agent_out);

  Stream to_agent_;       // module's write end of the request pipe
  Stream from_agent_;     // module's read end of the reply pipe
  FileHandle agent_in_;   // agent's read end of the request pipe, until it is started
  FileHandle agent_out_;  // agent's write end of the reply pipe, until it is started
  ProcessId pid_ = 0;
  AgentStatus status_;
};

// Reaps the agents of earlier closes that have ended. Returns how many are
// still running.
std::size_t reap_closed_agents();

}  // namespace limn

#endif
