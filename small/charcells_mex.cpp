// charcells(cell) -> cell safe for display. Raises MATLAB errors; nothing
// owning is alive when it does.
#include <mex.h>

#include "charcells.h"

extern "C" __attribute__((visibility("default"))) void mexFunction(int nlhs, mxArray *plhs[], int nrhs,
                                                                   const mxArray *prhs[]) {
  if (nrhs < 1) mexErrMsgIdAndTxt("MATLAB:isCharCell:TooFewInputs", "Too few inputs.");
  if (nrhs > 1) mexErrMsgIdAndTxt("MATLAB:isCharCell:TooManyInputs", "Too many inputs.");
  if (!mxIsCell(prhs[0]))
    mexErrMsgIdAndTxt("MATLAB:isCharCell:InvalidSecondInput", "cellfun works only on cells.");

  plhs[0] = mxDuplicateArray(prhs[0]);
  tidy_cell_entries(prhs[0], plhs[0]);
}
