// The MEX host calls proxyfind.mex makes, for a program that loads the
// module outside Octave (the probe proxyfind32, the tests). Output goes to
// standard output, memory comes from the C library, and there are no
// MATLAB arrays: every array call answers as for an empty or failed one.
// The names are exported by the program, so the module binds to them.
#include <mex.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#define LIMN_HOST_CALL extern "C" __attribute__((visibility("default")))

LIMN_HOST_CALL int mexPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = std::vprintf(format, args);
  va_end(args);
  return n;
}

// No MATLAB to run commands: both fail as a failed command does.
LIMN_HOST_CALL int mexEvalString(const char*) { return 1; }
LIMN_HOST_CALL int mexCallMATLAB(int, mxArray*[], int, mxArray*[], const char*) { return 1; }

LIMN_HOST_CALL void* mxMalloc(std::size_t n) { return std::malloc(n); }
LIMN_HOST_CALL void mxFree(void* p) { std::free(p); }

LIMN_HOST_CALL mxArray* mxCreateDoubleMatrix(mwSize, mwSize, mxComplexity) { return nullptr; }
LIMN_HOST_CALL mxArray* mxCreateLogicalScalar(mxLogical) { return nullptr; }
LIMN_HOST_CALL mxArray* mxCreateNumericArray(mwSize, const mwSize*, mxClassID, mxComplexity) {
  return nullptr;
}
LIMN_HOST_CALL mxArray* mxCreateString(const char*) { return nullptr; }
LIMN_HOST_CALL void mxDestroyArray(mxArray*) {}
LIMN_HOST_CALL mxArray* mxGetCell(const mxArray*, mwIndex) { return nullptr; }
LIMN_HOST_CALL mxChar* mxGetChars(const mxArray*) { return nullptr; }
LIMN_HOST_CALL mxClassID mxGetClassID(const mxArray*) { return mxUNKNOWN_CLASS; }
LIMN_HOST_CALL void* mxGetData(const mxArray*) { return nullptr; }
LIMN_HOST_CALL mxLogical* mxGetLogicals(const mxArray*) { return nullptr; }
LIMN_HOST_CALL std::size_t mxGetM(const mxArray*) { return 0; }
LIMN_HOST_CALL std::size_t mxGetN(const mxArray*) { return 0; }
LIMN_HOST_CALL std::size_t mxGetNumberOfElements(const mxArray*) { return 0; }
LIMN_HOST_CALL int mxGetNumberOfFields(const mxArray*) { return 0; }
LIMN_HOST_CALL double* mxGetPr(const mxArray*) { return nullptr; }
LIMN_HOST_CALL int mxGetString(const mxArray*, char*, mwSize) { return 1; }
LIMN_HOST_CALL bool mxIsCell(const mxArray*) { return false; }
LIMN_HOST_CALL bool mxIsChar(const mxArray*) { return false; }
LIMN_HOST_CALL bool mxIsComplex(const mxArray*) { return false; }
LIMN_HOST_CALL bool mxIsEmpty(const mxArray*) { return true; }
LIMN_HOST_CALL bool mxIsLogical(const mxArray*) { return false; }
LIMN_HOST_CALL bool mxIsNumeric(const mxArray*) { return false; }
LIMN_HOST_CALL bool mxIsStruct(const mxArray*) { return false; }
LIMN_HOST_CALL void mxSetFieldByNumber(mxArray*, mwIndex, int, mxArray*) {}
