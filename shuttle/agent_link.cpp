#include "agent_link.h"

#include <cerrno>
#include <cstring>

#include "limn/agent_session.h"
#include "limn/shared_block.h"
#include "limn/thread_id.h"
#include "shuttle_request.h"
#include "transfer_link.h"
#include "transfer_vocab.h"
#include "trk_log.h"

namespace limn::module {

namespace {

// The link state of the loaded module: one agent, its streams and the block.
AgentSession agent_link;
SharedBlock request_block;
char log_path[MAX_STRLEN + 1] = "";

// Longest reply line read: the rest of a longer line is dropped.
constexpr std::size_t kReplyChars = 1019;

// report_err takes its reason from errno.
int report(int error, const char* call) {
  errno = error;
  return report_err(error, call);
}

int link_failure(const LinkResult& result) {
  if (result.step == LinkStep::kAgentMissing) {  // gone since it was found
    str_cpy(err_msg, agent_link.failure_text(result).c_str(), MAX_STRLEN);
    return -1;
  }
  str_cpy(err_msg, "", MAX_STRLEN);
  return report(result.error, agent_link.failure_text(result).c_str());
}

int broken_link(const char* message) {
  limn::log_line(log_path, "Parent reached end of file.\n");
  str_cpy(err_msg, message, MAX_STRLEN);
  close_agent_link();
  return 1;
}

// The checks before a request, and the start of an agent when none is
// recorded: 0, or kLinkLost with the reason in err_msg.
int ready_agent() {
  if (agent_link.started()) {
    const AgentStatus state = agent_link.poll();
    // An agent that left with status 0 is not caught here: the request then
    // finds the pipe broken while awaiting its reply.
    if (state.ended() && state.exit_code() != 0) {
      limn::log_line(log_path, "Parent: child process exited with status %04x \n", state.exit_code());
      str_print(err_msg, MAX_STRLEN, "Shuttle program terminated with status %04x \n", state.exit_code());
      close_agent_link();
      return kLinkLost;
    }
    if (!agent_link.streams_ok()) {
      limn::log_line(log_path, "Parent reached end of file.\n");
      str_cpy(err_msg, "Connection to Shuttle program lost.\n", MAX_STRLEN);
      close_agent_link();
      return kLinkLost;
    }
    return 0;
  }
  if (open_agent_pipes() != 0 || start_agent() != 0) {
    close_agent_link();
    return kLinkLost;
  }
  return 0;
}

}  // namespace

int open_agent_pipes() {
  const LinkResult result = agent_link.open_pipes();
  return result.ok() ? 0 : link_failure(result);
}

int create_request_table(unsigned id) {
  const std::string name = link::transfer::table_block_name(id);
  const int rc = SharedBlock::create(name, kTableBytes, request_block);
  if (rc != 0) {
    str_cat(err_msg, shared_block_refusal(rc, name).c_str(), MAX_STRLEN);
    return report(rc, "CreateFileMapping");
  }
  shared_requests = static_cast<link::request_table*>(request_block.data());
  return 0;
}

int start_agent() {
  const unsigned id = current_process_id();
  char path[MAX_STRLEN + 1] = "";
  if (find_module(link::transfer::kAgentBase, get_ptr_bits(), path, MAX_STRLEN) != 0) return -1;
  if (std::strchr(path, '/') == nullptr) return -1;
  str_cpy(err_msg, "", MAX_STRLEN);
  if (create_request_table(id) != 0) return -1;
  const LinkResult result =
      agent_link.start(agent_command(path, link::transfer::kAgentArguments, link::transfer::kParentVariable));
  if (!result.ok()) return link_failure(result);
  int cpu = -1;
  if (agent_link.pin_to_last_processor(cpu) != 0) {
    limn::log_line(log_path, "SetProcessAffinityMask( %d) failed.\n", cpu >= 0 && cpu < 31 ? 1 << cpu : 0);
  }
  return 0;
}

int send_agent_line(int opcode, const std::string& line, std::string& reply) {
  reply.clear();
  if (agent_link.send_line(line) != 0) return broken_link("Connection to Shuttle program lost");
  if (opcode == link::kOpFinished) return 0;
  if (agent_link.read_reply(reply, kReplyChars) != ReplyRead::kReply)
    return broken_link("Connection to Shuttle program lost");
  limn::log_line(log_path, "Parent read: %s\n", reply.c_str());
  return 0;
}

void close_agent_link(std::chrono::milliseconds grace) {
  agent_link.close(grace);
  shared_requests = nullptr;
  request_block.reset();
}

void unload_agent_link() {
  close_agent_link(kUnloadGrace);
  init_log(log_path, "limnotrace.log", MAX_STRLEN);
  limn::log_line(log_path, "Parent mex-file unloaded.\n");
}

int agent_pid() { return static_cast<int>(agent_link.id()); }

bool agent_ended() { return agent_link.started() && agent_link.poll().ended(); }

}  // namespace limn::module

extern "C" {

int curl_request(int opcode, const char* line, char* message, int* progress) {
  using namespace limn::module;
  init_log(log_path, "limnotrace.log", MAX_STRLEN);
  // The reasons of the failures are in err_msg; a caller's own buffer gets them too.
  auto failed = [message](int rc) {
    if (message != nullptr && message != err_msg) str_cpy(message, err_msg, MAX_STRLEN);
    return rc;
  };
  if (const int rc = ready_agent(); rc != 0) return failed(rc);
  std::string reply;
  if (send_agent_line(opcode, line ? line : "", reply) != 0) return failed(1);
  if (opcode == limn::link::kOpFinished) {
    close_agent_link(kFinishedGrace);
    return 0;
  }
  return parse_reply(reply.c_str(), message, MAX_STRLEN + 1, progress);
}

int curl_status(const char* name, char* message, int* progress) {
  using namespace limn::link;
  // Agents that "finished" left running are reaped here too (one atomic
  // load when there are none).
  limn::reap_closed_agents();
  const int status = get_status(name, message, 400, progress);
  // A killed agent's table still shows its transfers running; one
  // waitpid tells (and reaps), no request needed.
  if ((status == kRunning || status == kStarting) && limn::module::agent_ended()) {
    if (message != nullptr) str_cpy(message, limn::module::kAgentEnded, 399);
    if (progress != nullptr) *progress = 0;
    return kFailed;
  }
  return status;
}

}  // extern "C"
