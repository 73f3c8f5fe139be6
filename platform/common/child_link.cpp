// The parts of an agent link that are the same on every platform: the
// agent's path, the line exchange over the link's streams, and the open.
#include "limn/child_link.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "limn/fileio.h"
#include "limn/folders.h"
#include "limn/line_io.h"

namespace limn {

// A killed agent gives 128 plus its code, so a code of 9 gives 137; any state other than exited or
// killed gives -1.
int AgentStatus::exit_code() const {
  switch (state) {
    case AgentState::kExited: return code;
    case AgentState::kKilled: return 128 + code;
    default: return -1;
  }
}

// Keeps everything up to and including the last folder separator and appends the agent name:
// "/opt/app/lib.so" with "agent" gives "/opt/app/agent". A path with no separator gives the bare
// agent name.
std::string sibling_path(const std::string& module_path, const std::string& agent_name) {
  const auto separator = std::find_if(module_path.rbegin(), module_path.rend(), is_folder_separator);
  if (separator == module_path.rend()) return agent_name;
  return std::string(module_path.begin(), separator.base()) + agent_name;
}

std::optional<std::string> agent_beside_module(const std::string& module_file, const void* own_code,
                                               const std::string& agent_name) {
  // Nullopt when the module's own file cannot be found; otherwise the agent is looked for in that
  // module's folder.
  const std::optional<std::string> module = loaded_module(module_file, own_code);
  if (!module) return std::nullopt;
  return sibling_path(*module, agent_name);
}

LinkResult ChildLink::start(const AgentCommand& command) {
  const LinkResult result = spawn(command);
  // The agent holds its own copies now; ours would keep each side from
  // ever seeing end of file.
  const bool in_closed = agent_in_.reset() == 0;
  // errno is saved here because the second reset may change it before it is reported.
  const int in_error = errno;
  const bool out_closed = agent_out_.reset() == 0;
  // A spawn failure is reported in preference to a close failure, and the agent-in close failure
  // in preference to the agent-out one.
  if (result.ok() && !in_closed) return {LinkStep::kClose, in_error};
  if (result.ok() && !out_closed) return {LinkStep::kClose, errno};
  return result;
}

LinkResult ChildLink::open(const AgentCommand& command) {
  LinkResult result = open_pipes();
  if (result.ok()) result = start(command);
  // A failed open closes the link, except when the failure was itself a close.
  if (!result.ok() && result.step != LinkStep::kClose) close();
  return result;
}

LinkResult ChildLink::take_pipes(FileHandle agent_in, FileHandle module_out, FileHandle module_in,
                                 FileHandle agent_out) {
  // Each descriptor is released from its FileHandle only after its stream holds it, so a failed
  // stream leaves the descriptor with its handle.
  Stream to(open_descriptor(module_out.get(), "wb"));
  if (!to) return {LinkStep::kStream, errno};
  module_out.release();
  Stream from(open_descriptor(module_in.get(), "rb"));
  if (!from) return {LinkStep::kStream, errno};
  module_in.release();

  to_agent_ = std::move(to);
  from_agent_ = std::move(from);
  agent_in_ = std::move(agent_in);
  agent_out_ = std::move(agent_out);
  // The status is cleared, so the status of an earlier agent does not carry over to this link.
  status_ = {};
  return {};
}

// Both streams must exist and be free of end of file and error; otherwise the reads report end or
// a broken link without touching the streams.
bool ChildLink::streams_ok() const {
  for (FILE* f : {to_agent_.get(), from_agent_.get()}) {
    if (f == nullptr || std::feof(f) || std::ferror(f)) return false;
  }
  return true;
}

int ChildLink::send_line(std::string_view line) { return write_line(to_agent_.get(), line); }

ReplyRead ChildLink::read_reply(std::string& line, std::size_t capacity) {
  line.clear();
  if (!streams_ok()) return ReplyRead::kBroke;
  return limn::read_reply(from_agent_.get(), line, capacity);
}

LineRead ChildLink::read_line(std::string& line, std::size_t capacity) {
  line.clear();
  if (!streams_ok()) return LineRead::kEnd;
  return limn::read_line(from_agent_.get(), line, capacity);
}

// A failed send clears the reply and reports kBroke without reading; otherwise lines are read
// until one carries the reply mark.
ReplyRead ChildLink::exchange(std::string_view request, std::string& reply, std::size_t capacity) {
  if (send_line(request) != 0) {
    reply.clear();
    return ReplyRead::kBroke;
  }
  return read_reply(reply, capacity);
}

}  // namespace limn
