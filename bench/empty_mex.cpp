// A MEX module that does nothing but answer 0: the price of calling any
// module at all, against which the benchmarks set the calls they measure.
#include <mex.h>

extern "C" __attribute__((visibility("default"))) void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                                                   const mxArray* prhs[]) {
  (void)nrhs;
  (void)prhs;
  if (nlhs >= 1) plhs[0] = mxCreateDoubleScalar(0);
}
