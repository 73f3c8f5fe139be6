// proxyfind: the web proxy the network prescribes (WPAD).
//   [proxy, msg] = proxyfind()
// proxy is "host:port", or empty after a DIRECT answer or a failure; msg
// is empty, "DIRECT" or the reason of the failure. The lookup runs in the
// probe proxyfind32 beside the module, never in the host's process.
#include <mex.h>
#define TRK_HAVE_MXARRAY 1
#include "proxy_answer.h"
#include "proxyfind.h"

namespace {

// Every requested output is assigned (one even without outputs: ans), the
// message last, so a refused call still tells why.
void put_outputs(int nlhs, mxArray* plhs[], const char* answer) {
  const int slots = nlhs < 1 ? 1 : nlhs;
  plhs[0] = mxCreateString(answer);
  for (int i = 1; i < slots - 1; ++i) plhs[i] = mxCreateDoubleMatrix(0, 0, mxREAL);
  if (slots > 1) plhs[slots - 1] = mxCreateString(err_msg);
}

}  // namespace

extern "C" TRK_API void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  str_cpy(err_msg, "", MAX_STRLEN);
  use_matlab = 1;
  char answer[limn::proxy::kAnswerSize] = "";
  if (nrhs > 0) {
    str_cpy(err_msg, "No input arguments expected.", MAX_STRLEN);
  } else if (nlhs >= 3) {
    str_cpy(err_msg, "One or two output arguments required.", MAX_STRLEN);
  } else if (detect_proxy(answer) != 0) {
    answer[0] = '\0';
    mexPrintf("detect_proxy() failed: %s\n", err_msg);
  }
  put_outputs(nlhs, plhs, answer);
}
