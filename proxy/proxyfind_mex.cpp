// proxyfind: the web proxy the network prescribes (WPAD).
//   [proxy, msg] = proxyfind()
// proxy is "host:port", or empty after a DIRECT answer or a failure; msg
// is empty, "DIRECT" or the reason of the failure. The lookup runs in the
// probe proxyfind32 beside the module, never in the host's process.
#include <mex.h>
#define TRK_HAVE_MXARRAY 1
#include "mex_front_end.h"
#include "proxy_answer.h"
#include "proxyfind.h"

extern "C" TRK_API void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  limn::module::front_end(nlhs, plhs, {[] { return mxCreateString(""); }}, [&] {
    char answer[limn::link::kAnswerSize] = "";
    if (nrhs > 0) {
      str_cpy(err_msg, "No input arguments expected.", MAX_STRLEN);
    } else if (nlhs >= 3) {
      str_cpy(err_msg, "One or two output arguments required.", MAX_STRLEN);
    } else if (detect_proxy(answer) != 0) {
      answer[0] = '\0';
      mexPrintf("detect_proxy() failed: %s\n", err_msg);
    }
    // Every requested output is assigned, the message last, so a refused
    // call still tells why.
    limn::module::fill_outputs(nlhs, plhs, mxCreateString(answer));
  });
}
