// charcells(cell) -> cell safe for display. Raises MATLAB errors, from this
// frame only, with nothing owning alive when it does; one of our exceptions
// becomes one too.
#include <mex.h>

#include "charcells.h"
#include "mex_guard.h"

extern "C" __attribute__((visibility("default"))) void mexFunction(int nlhs, mxArray *plhs[], int nrhs,
                                                                   const mxArray *prhs[]) {
  if (nrhs < 1) mexErrMsgIdAndTxt("MATLAB:isCharCell:TooFewInputs", "Too few inputs.");
  if (nrhs > 1) mexErrMsgIdAndTxt("MATLAB:isCharCell:TooManyInputs", "Too many inputs.");
  if (!mxIsCell(prhs[0]))
    mexErrMsgIdAndTxt("MATLAB:isCharCell:InvalidSecondInput", "cellfun works only on cells.");

  limn::module::run_guarded(
      [&] {
        plhs[0] = mxDuplicateArray(prhs[0]);
        tidy_cell_entries(prhs[0], plhs[0]);
      },
      [](const char *message) { mexErrMsgTxt(message); });
}
