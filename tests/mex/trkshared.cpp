// Test-only module linked against libtrk64.so, as a module that uses the
// shared library rather than a copy of its own is:
//   msg = trkshared(path)   reset_file(path) on a missing file; the err_msg
//                           this module then reads
#include <mex.h>
#define TRK_HAVE_MXARRAY 1
#include "trk.h"

extern "C" TRK_API void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  char path[MAX_STRLEN + 1] = "";
  if (nrhs == 1 && mxIsChar(prhs[0])) mxGetString(prhs[0], path, sizeof path);
  str_cpy(err_msg, "", MAX_STRLEN);
  FILE *f = reset_file(path);
  if (f != nullptr) close_file(f);
  plhs[0] = mxCreateString(err_msg);
}
