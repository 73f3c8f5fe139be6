// countlines(file) -> [count, message]
// After an argument error every requested output is assigned: -1, then []
// for any between, the message last.
#include <mex.h>
#define TRK_HAVE_MXARRAY 1
#include "trk.h"

#include "mex_front_end.h"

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
  limn::module::front_end(nlhs, plhs, {[] { return create_int(-1); }}, [&] {
    char name[MAX_STRLEN + 1];
    if (read_arguments(nlhs, nrhs, prhs, name) != 0) {
      limn::module::fill_outputs(nlhs, plhs, create_int(-1));
      return;
    }
    limn::module::fill_outputs(nlhs, plhs, create_int(countlines(name)));
  });
}
