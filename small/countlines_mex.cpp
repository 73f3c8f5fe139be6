// countlines(file) -> [count, message]
// After an argument error every requested output is assigned: -1, then []
// for any between, the message last.
#include <mex.h>
#define TRK_HAVE_MXARRAY 1
#include "trk.h"

namespace {

// The file name from the arguments; -1 with the message of the first failing
// check.
int read_arguments(int nlhs, int nrhs, const mxArray *prhs[], char (&name)[MAX_STRLEN + 1]) {
  const bool inputs_ok = nrhs == 1;
  if (!inputs_ok) str_cpy(err_msg, "One input argument required.", MAX_STRLEN);
  if (nlhs >= 3) {
    str_cpy(err_msg, "One or two output arguments required.", MAX_STRLEN);
    return -1;
  }
  if (!inputs_ok) return -1;
  if (!mxIsChar(prhs[0])) {
    str_cpy(err_msg, "Filename argument required.", MAX_STRLEN);
    return -1;
  }
  return get_string_arg(name, MAX_STRLEN, prhs[0]) == 0 ? 0 : -1;
}

}  // namespace

extern "C" TRK_API void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  str_print(err_msg, 1, "");
  use_matlab = 1;

  char name[MAX_STRLEN + 1];
  if (read_arguments(nlhs, nrhs, prhs, name) != 0) {
    fill_failed_outputs(nlhs, plhs, create_int(-1));
    return;
  }
  plhs[0] = create_int(countlines(name));
  if (nlhs == 2) plhs[1] = mxCreateString(err_msg);
}
