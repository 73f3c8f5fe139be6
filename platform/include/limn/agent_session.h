// One module's conversation with its agent, on top of ChildLink: the
// agent's file beside the module, its start on the link's pipes with the
// variable that carries this process's id, the lines both ways, its end
// with a grace period, and a failing step named as the system names it
// (the Windows call, or "File not found: <path>").
//
// Each module/agent pair says in its link folder (links/) which agent, with
// which arguments and which variable; the session is the same for all.
#ifndef LIMN_PLATFORM_AGENT_SESSION_H
#define LIMN_PLATFORM_AGENT_SESSION_H

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "limn/child_link.h"
#include "limn/line_io.h"

namespace limn {

// The Windows call the system names when `step` fails: "CreatePipe",
// "_open_osfHandle", "SetEnvironmentVariable", "CreateProcess",
// "CloseHandle"; empty for kNone and kAgentMissing (see failure_text).
const char* link_step_call(LinkStep step);

// The agent's command: its program, arguments and parent variable.
AgentCommand agent_command(std::string program, std::span<const char* const> arguments,
                           std::string parent_variable);

class AgentSession {
 public:
  AgentSession() = default;
  AgentSession(const AgentSession&) = delete;
  AgentSession& operator=(const AgentSession&) = delete;

  // The agent `agent_name` beside the loaded module file `module_file`
  // (own_code: an address inside the module); nothing when no such module
  // is loaded. Whether the file exists is the start's concern.
  static std::optional<std::string> beside_module(const std::string& module_file, const void* own_code,
                                                  const std::string& agent_name);

  // The pipes alone (a module that prepares more before the start), then
  // the start on them; or both at once, holding nothing after a failure.
  LinkResult open_pipes();
  LinkResult start(const AgentCommand& command);
  LinkResult open(const AgentCommand& command);

  // How the system names the failed step of `result`: "File not found: "
  // and the agent's path for a missing agent, else the Windows call.
  std::string failure_text(const LinkResult& result) const;

  int send_line(std::string_view line) { return link_.send_line(line); }
  ReplyRead read_reply(std::string& line, std::size_t capacity) { return link_.read_reply(line, capacity); }
  LineRead read_line(std::string& line, std::size_t capacity) { return link_.read_line(line, capacity); }
  // The next line of the agent's output, whatever became of the request:
  // an agent that refused it and left has still said all it had to say.
  // kEnd without an output stream.
  LineRead read_output_line(std::string& line, std::size_t capacity);

  int pin_to_last_processor(int& cpu) { return link_.pin_to_last_processor(cpu); }
  AgentStatus poll() { return link_.poll(); }
  bool started() const { return link_.started(); }
  bool streams_ok() const { return link_.streams_ok(); }
  // The agent's process id while one is recorded, else 0.
  auto id() const { return link_.pid(); }

  // Ends the session: the agent reads end of file and is given `grace` to
  // leave (see ChildLink::close).
  AgentStatus close(std::chrono::milliseconds grace = std::chrono::milliseconds{0}) {
    return link_.close(grace);
  }

 private:
  ChildLink link_;
  std::string program_;  // of the last start, for the failure text
};

}  // namespace limn

#endif
