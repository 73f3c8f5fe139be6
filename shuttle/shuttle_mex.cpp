// shuttle: background file transfers through the transfer agent.
//   [status, progress, msg] = shuttle(operation, name_or_option, value_or_local_name)
// One output: the status; two: status and message; three: status, progress
// (0..100) and message. No MATLAB error is raised: after an argument error
// every requested output is assigned, -1 first, progress 0 second of three,
// [] for any other between, the message last.
#include <mex.h>
#define TRK_HAVE_MXARRAY 1
#include "trk.h"

#include <string>

#include "agent_link.h"
#include "mex_front_end.h"
#include "shuttle_request.h"
#include "transfer_vocab.h"

namespace {

namespace transfer = limn::link;
using namespace limn::module;

struct Request {
  int opcode = -1;
  char name[MAX_STRLEN + 1] = "";  // remote name, or the option word
  std::string line;                // what the agent is sent
};

int fail(const char *text) {
  str_cpy(err_msg, text, MAX_STRLEN);
  return -1;
}

int fail_with(const char *format, const char *text) {
  str_print(err_msg, MAX_STRLEN, format, text);
  return -1;
}

bool is_text(const mxArray *a) { return mxIsChar(a) || mxIsCell(a); }

// get_string_arg leaves its reason in err_msg.
int read_text(char (&buf)[MAX_STRLEN + 1], const mxArray *a) {
  return get_string_arg(buf, sizeof buf, a) == 0 ? 0 : -1;
}

int read_names(int nrhs, const mxArray *prhs[], Request &r) {
  if (!valid_file_name(r.name)) return fail_with("Invalid file name %s", r.name);
  char local[MAX_STRLEN + 1] = "";
  if (nrhs == 3) {
    if (!is_text(prhs[2]) && !mxIsEmpty(prhs[2])) return fail("third argument invalid");
    if (read_text(local, prhs[2]) != 0) return -1;
    if (!valid_file_name(local)) return fail_with("Invalid file name %s", local);
  }
  r.line = names_line(r.opcode, r.name, local);
  return 0;
}

// The value by the option's kind; a missing one is a value of the wrong kind.
int read_option(int nrhs, const mxArray *prhs[], Request &r) {
  const int option = get_option(r.name);
  if (option < 0) return fail_with("option %s not recognised", r.name);
  const mxArray *value = nrhs == 3 ? prhs[2] : nullptr;
  switch (transfer::option_kind(option)) {
    case transfer::OptionKind::kNumber: {
      if (value == nullptr || !(mxIsNumeric(value) || is_text(value))) return fail("numeric value expected");
      int number = 0;
      if (get_int_arg(&number, value) != 0) return -1;
      r.line = option_line(option, number);
      return 0;
    }
    case transfer::OptionKind::kLogical: {
      if (value == nullptr || !(mxIsLogical(value) || mxIsNumeric(value) || is_text(value)))
        return fail("logical value expected");
      int flag = 0;
      if (get_bool_arg(&flag, value) != 0) return -1;
      r.line = option_line(option, flag);
      return 0;
    }
    case transfer::OptionKind::kString: break;
  }
  if (value == nullptr || !is_text(value)) return fail("string value required");
  char text[MAX_STRLEN + 1];
  if (read_text(text, value) != 0) return -1;
  // A line end would split the request in two.
  if (!valid_option_text(text)) return fail("string value required");
  r.line = option_line(option, text);
  return 0;
}

// -1 with the message of the failing check.
int read_arguments(int nlhs, int nrhs, const mxArray *prhs[], Request &r) {
  if (const char *message = count_error(nrhs, nlhs)) return fail(message);
  if (!mxIsChar(prhs[0])) return fail("opcode argument required");
  char word[MAX_STRLEN + 1];
  if (read_text(word, prhs[0]) != 0) return -1;
  r.opcode = get_opcode(word);
  if (r.opcode < 0) return fail_with("opcode %s not recognised", word);
  if (!is_text(prhs[1])) return fail("second argument invalidd");
  if (read_text(r.name, prhs[1]) != 0) return -1;
  switch (r.opcode) {
    case transfer::kOpOption: return read_option(nrhs, prhs, r);
    case transfer::kOpUpload:
    case transfer::kOpDownload:
    case transfer::kOpClear: return read_names(nrhs, prhs, r);
    case transfer::kOpFinished: r.line = finished_line(); return 0;
    default: return 0;  // progress: answered from the table
  }
}

// Progress second of three outputs, [] for any other between the status
// and the message.
limn::module::OutputRule output_rule(const int &progress) {
  return {[&progress](int slots) {
    return slots == 3 ? create_int(progress) : mxCreateDoubleMatrix(0, 0, mxREAL);
  }};
}

int run(const Request &r, int *progress) {
  if (r.opcode == transfer::kOpProgress) return curl_status(r.name, err_msg, progress);
  int status = curl_request(r.opcode, r.line.c_str(), err_msg, progress);
  // A lost link is met with a fresh agent and an empty table, once.
  if (status == kLinkLost) status = curl_request(r.opcode, r.line.c_str(), err_msg, progress);
  return status;
}

void at_unload() { unload_agent_link(); }

}  // namespace

extern "C" TRK_API void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  int progress = 0;
  const limn::module::OutputRule rule = output_rule(progress);
  limn::module::front_end(nlhs, plhs, {[] { return create_int(1); }, rule}, [&] {
    mexAtExit(at_unload);
    int status = kArgumentError;
    Request request;
    if (read_arguments(nlhs, nrhs, prhs, request) == 0) status = run(request, &progress);
    limn::module::fill_outputs(nlhs, plhs, create_int(status), rule);
  });
}
