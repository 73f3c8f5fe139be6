// Test-only module: one agent link held by a module inside Octave, to the
// test agent (link_test_agent) that lies beside this module's file.
//   [pid, step, err]   = linkprobe('open', variable)  step 0 and the agent's pid, or the failing step
//   [status, reply]    = linkprobe('ask', line)       0 and the reply, or 1 when the link broke
//   [state, code, ec]  = linkprobe('poll')            'none' | 'running' | 'exited' | 'killed' | 'lost'
//   [state, code]      = linkprobe('close')           the agent's state when it was let go
// The link ends with the module: `clear linkprobe` closes it as the
// transfer module's unload does.
#include <mex.h>

#include <cstring>
#include <string>

#include "limn/child_link.h"

namespace {

limn::ChildLink agent_link;

constexpr std::size_t kCapacity = 1019;

struct Text {
  char text[1024];
  bool is(const char* s) const { return std::strcmp(text, s) == 0; }
};

Text text_of(const mxArray* a) {
  Text t{};
  if (!mxIsChar(a) || mxGetString(a, t.text, sizeof t.text) != 0) t.text[0] = '\0';
  return t;
}

const char* state_name(limn::AgentState state) {
  switch (state) {
    case limn::AgentState::kRunning: return "running";
    case limn::AgentState::kExited: return "exited";
    case limn::AgentState::kKilled: return "killed";
    case limn::AgentState::kLost: return "lost";
    case limn::AgentState::kNone: break;
  }
  return "none";
}

void put_status(int nlhs, mxArray* plhs[], const limn::AgentStatus& status) {
  plhs[0] = mxCreateString(state_name(status.state));
  if (nlhs > 1) plhs[1] = mxCreateDoubleScalar(status.code);
  if (nlhs > 2) plhs[2] = mxCreateDoubleScalar(status.exit_code());
}

void open_link(int nlhs, mxArray* plhs[], const Text& variable) {
  limn::LinkResult result{limn::LinkStep::kAgentMissing, ENOENT};
  if (const auto agent = limn::agent_beside_module("linkprobe.mex", reinterpret_cast<const void*>(&open_link),
                                                   "link_test_agent")) {
    result = agent_link.open({*agent, {"0", "1"}, variable.text});
  }
  plhs[0] = mxCreateDoubleScalar(result.ok() ? agent_link.pid() : 0);
  if (nlhs > 1) plhs[1] = mxCreateDoubleScalar(static_cast<int>(result.step));
  if (nlhs > 2) plhs[2] = mxCreateDoubleScalar(result.error);
}

void ask(int nlhs, mxArray* plhs[], const Text& line) {
  std::string reply;
  const limn::ReplyRead read = agent_link.exchange(line.text, reply, kCapacity);
  plhs[0] = mxCreateDoubleScalar(read == limn::ReplyRead::kReply ? 0 : 1);
  if (nlhs > 1) plhs[1] = mxCreateString(reply.c_str());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                                                   const mxArray* prhs[]) {
  if (nrhs < 1) mexErrMsgIdAndTxt("linkprobe:args", "operation expected");
  const Text op = text_of(prhs[0]);
  const Text arg = nrhs > 1 ? text_of(prhs[1]) : Text{};
  if (op.is("open")) {
    open_link(nlhs, plhs, arg);
  } else if (op.is("ask")) {
    ask(nlhs, plhs, arg);
  } else if (op.is("poll")) {
    put_status(nlhs, plhs, agent_link.poll());
  } else if (op.is("close")) {
    put_status(nlhs, plhs, agent_link.close());
  } else {
    mexErrMsgIdAndTxt("linkprobe:args", "unknown operation");
  }
}
