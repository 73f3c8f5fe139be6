// The agent session: no system calls of its own, only ChildLink's.
#include "limn/agent_session.h"

namespace limn {

// Maps a failed link step to the system call named in failure messages; kAgentMissing and kNone
// name no call and give the empty text.
const char* link_step_call(LinkStep step) {
  switch (step) {
    case LinkStep::kPipe: return "CreatePipe";
    case LinkStep::kStream: return "_open_osfHandle";
    case LinkStep::kEnvironment: return "SetEnvironmentVariable";
    case LinkStep::kSpawn: return "CreateProcess";
    case LinkStep::kClose: return "CloseHandle";
    case LinkStep::kAgentMissing:
    case LinkStep::kNone: break;
  }
  return "";
}

// Each C-string argument is copied into an owned string, so the command stays valid after the
// caller's argument array is gone; the program and parent variable are moved in.
AgentCommand agent_command(std::string program, std::span<const char* const> arguments,
                           std::string parent_variable) {
  AgentCommand command;
  command.program = std::move(program);
  for (const char* argument : arguments) command.arguments.emplace_back(argument);
  command.parent_variable = std::move(parent_variable);
  return command;
}

std::optional<std::string> AgentSession::beside_module(const std::string& module_file, const void* own_code,
                                                       const std::string& agent_name) {
  return agent_beside_module(module_file, own_code, agent_name);
}

LinkResult AgentSession::open_pipes() { return link_.open_pipes(); }

// program_ is recorded before the start, so failure_text can name the missing agent even when the
// start fails.
LinkResult AgentSession::start(const AgentCommand& command) {
  program_ = command.program;
  return link_.start(command);
}

LinkResult AgentSession::open(const AgentCommand& command) {
  program_ = command.program;
  return link_.open(command);
}

// With no stream from the agent, kEnd is reported at once without reading, and the line is left
// empty.
LineRead AgentSession::read_output_line(std::string& line, std::size_t capacity) {
  line.clear();
  if (link_.from_agent() == nullptr) return LineRead::kEnd;
  return limn::read_line(link_.from_agent(), line, capacity);
}

std::string AgentSession::failure_text(const LinkResult& result) const {
  // A missing agent is reported by the program path kept by start or open; every other step is
  // reported by its call's name.
  if (result.step == LinkStep::kAgentMissing) return "File not found: " + program_;
  return link_step_call(result.step);
}

}  // namespace limn
