// countlines(file) -> [count, message]
#include <mex.h>
#define TRK_HAVE_MXARRAY 1
#include "trk.h"

extern "C" TRK_API void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  str_print(err_msg, 1, "");
  use_matlab = 1;

  bool inputs_ok = nrhs == 1;
  if (!inputs_ok) str_cpy(err_msg, "One input argument required.", MAX_STRLEN);
  if (nlhs >= 3) {
    str_cpy(err_msg, "One or two output arguments required.", MAX_STRLEN);
    return;
  }
  if (!inputs_ok) return;
  if (!mxIsChar(prhs[0])) {
    str_cpy(err_msg, "Filename argument required.", MAX_STRLEN);
    return;
  }
  char name[MAX_STRLEN + 1];
  if (get_string_arg(name, MAX_STRLEN, prhs[0]) != 0) return;

  plhs[0] = create_int(countlines(name));
  if (nlhs == 2) plhs[1] = mxCreateString(err_msg);
}
