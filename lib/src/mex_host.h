// The library's one way to reach its MEX host (output, memory, arrays).
//
//   TRK_HOST_MEX      the copy lives inside a module: mex.h is used directly.
//   TRK_HOST_HYBRID   libtrk64.so: the mx*/mex* functions below are weak
//                     references, bound at load time when Octave provides them
//                     and null in a console program, so trk_host_has_mex()
//                     decides at run time. libtrk64.dll: PE has no weak
//                     imports, so the calls go through a table looked up in
//                     the libmx.dll and libmex.dll the host process has
//                     loaded (none in a console program).
//   TRK_HOST_CONSOLE  no host: stdio and malloc.
//
// Include this header BEFORE trk.h: mex.h defines its own mxArray type and
// trk.h only declares an opaque one when TRK_HAVE_MXARRAY is not set.
// A file that needs an mx* function not listed here adds TRK_HOST_WEAK(name)
// after including this header, and the name to TRK_MEX_CALLS below.
#ifndef LIMN_LIB_MEX_HOST_H
#define LIMN_LIB_MEX_HOST_H

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>

#if defined(TRK_HOST_MEX) || defined(TRK_HOST_HYBRID)
#ifdef LIMNOTRACE_TRK_H
#error "include mex_host.h before trk.h"
#endif
#define TRK_HAVE_MXARRAY 1
#include <mex.h>
#endif

#include "trk_format.h"

#if defined(TRK_MEX_LOOKUP)
#define TRK_HOST_WEAK(sym)
// Every MEX call the library makes: X(library, name).
#define TRK_MEX_CALLS(X)       \
  X(mex, mexPrintf)            \
  X(mex, mexEvalString)        \
  X(mex, mexCallMATLAB)        \
  X(mx, mxMalloc)              \
  X(mx, mxCalloc)              \
  X(mx, mxFree)                \
  X(mx, mxDestroyArray)        \
  X(mx, mxCreateDoubleMatrix)  \
  X(mx, mxCreateLogicalScalar) \
  X(mx, mxCreateNumericArray)  \
  X(mx, mxCreateString)        \
  X(mx, mxSetFieldByNumber)    \
  X(mx, mxGetCell)             \
  X(mx, mxGetChars)            \
  X(mx, mxGetClassID)          \
  X(mx, mxGetData)             \
  X(mx, mxGetLogicals)         \
  X(mx, mxGetM)                \
  X(mx, mxGetN)                \
  X(mx, mxGetNumberOfElements) \
  X(mx, mxGetNumberOfFields)   \
  X(mx, mxGetPr)               \
  X(mx, mxGetString)           \
  X(mx, mxIsCell)              \
  X(mx, mxIsChar)              \
  X(mx, mxIsComplex)           \
  X(mx, mxIsEmpty)             \
  X(mx, mxIsLogical)           \
  X(mx, mxIsNumeric)           \
  X(mx, mxIsStruct)
#define TRK_MEX_STR_(sym) #sym
#define TRK_MEX_STR(sym) TRK_MEX_STR_(sym)

namespace limn::detail {

// Member types and looked-up names are those of mex.h after its own
// renaming of API entries; members keep the plain names.
struct MexCalls {
#define TRK_MEX_MEMBER(lib, sym) decltype(&::sym) fn_##sym;
  TRK_MEX_CALLS(TRK_MEX_MEMBER)
#undef TRK_MEX_MEMBER
};

// Fills `calls` through find(library, name); false when one is missing.
template <typename Find>
bool fill_mex_calls(MexCalls &calls, Find find) {
#define TRK_MEX_FILL(lib, sym)                                                               \
  calls.fn_##sym = reinterpret_cast<decltype(calls.fn_##sym)>(find(#lib, TRK_MEX_STR(sym))); \
  if (!calls.fn_##sym) return false;
  TRK_MEX_CALLS(TRK_MEX_FILL)
#undef TRK_MEX_FILL
  return true;
}

// The host's calls; null when the process has no MATLAB host.
const MexCalls *mex_calls();

}  // namespace limn::detail

#undef mexPrintf
#define mexPrintf(...) (limn::detail::mex_calls()->fn_mexPrintf(__VA_ARGS__))
#undef mexEvalString
#define mexEvalString(...) (limn::detail::mex_calls()->fn_mexEvalString(__VA_ARGS__))
#undef mexCallMATLAB
#define mexCallMATLAB(...) (limn::detail::mex_calls()->fn_mexCallMATLAB(__VA_ARGS__))
#undef mxMalloc
#define mxMalloc(...) (limn::detail::mex_calls()->fn_mxMalloc(__VA_ARGS__))
#undef mxCalloc
#define mxCalloc(...) (limn::detail::mex_calls()->fn_mxCalloc(__VA_ARGS__))
#undef mxFree
#define mxFree(...) (limn::detail::mex_calls()->fn_mxFree(__VA_ARGS__))
#undef mxDestroyArray
#define mxDestroyArray(...) (limn::detail::mex_calls()->fn_mxDestroyArray(__VA_ARGS__))
#undef mxCreateDoubleMatrix
#define mxCreateDoubleMatrix(...) (limn::detail::mex_calls()->fn_mxCreateDoubleMatrix(__VA_ARGS__))
#undef mxCreateLogicalScalar
#define mxCreateLogicalScalar(...) (limn::detail::mex_calls()->fn_mxCreateLogicalScalar(__VA_ARGS__))
#undef mxCreateNumericArray
#define mxCreateNumericArray(...) (limn::detail::mex_calls()->fn_mxCreateNumericArray(__VA_ARGS__))
#undef mxCreateString
#define mxCreateString(...) (limn::detail::mex_calls()->fn_mxCreateString(__VA_ARGS__))
#undef mxSetFieldByNumber
#define mxSetFieldByNumber(...) (limn::detail::mex_calls()->fn_mxSetFieldByNumber(__VA_ARGS__))
#undef mxGetCell
#define mxGetCell(...) (limn::detail::mex_calls()->fn_mxGetCell(__VA_ARGS__))
#undef mxGetChars
#define mxGetChars(...) (limn::detail::mex_calls()->fn_mxGetChars(__VA_ARGS__))
#undef mxGetClassID
#define mxGetClassID(...) (limn::detail::mex_calls()->fn_mxGetClassID(__VA_ARGS__))
#undef mxGetData
#define mxGetData(...) (limn::detail::mex_calls()->fn_mxGetData(__VA_ARGS__))
#undef mxGetLogicals
#define mxGetLogicals(...) (limn::detail::mex_calls()->fn_mxGetLogicals(__VA_ARGS__))
#undef mxGetM
#define mxGetM(...) (limn::detail::mex_calls()->fn_mxGetM(__VA_ARGS__))
#undef mxGetN
#define mxGetN(...) (limn::detail::mex_calls()->fn_mxGetN(__VA_ARGS__))
#undef mxGetNumberOfElements
#define mxGetNumberOfElements(...) (limn::detail::mex_calls()->fn_mxGetNumberOfElements(__VA_ARGS__))
#undef mxGetNumberOfFields
#define mxGetNumberOfFields(...) (limn::detail::mex_calls()->fn_mxGetNumberOfFields(__VA_ARGS__))
#undef mxGetPr
#define mxGetPr(...) (limn::detail::mex_calls()->fn_mxGetPr(__VA_ARGS__))
#undef mxGetString
#define mxGetString(...) (limn::detail::mex_calls()->fn_mxGetString(__VA_ARGS__))
#undef mxIsCell
#define mxIsCell(...) (limn::detail::mex_calls()->fn_mxIsCell(__VA_ARGS__))
#undef mxIsChar
#define mxIsChar(...) (limn::detail::mex_calls()->fn_mxIsChar(__VA_ARGS__))
#undef mxIsComplex
#define mxIsComplex(...) (limn::detail::mex_calls()->fn_mxIsComplex(__VA_ARGS__))
#undef mxIsEmpty
#define mxIsEmpty(...) (limn::detail::mex_calls()->fn_mxIsEmpty(__VA_ARGS__))
#undef mxIsLogical
#define mxIsLogical(...) (limn::detail::mex_calls()->fn_mxIsLogical(__VA_ARGS__))
#undef mxIsNumeric
#define mxIsNumeric(...) (limn::detail::mex_calls()->fn_mxIsNumeric(__VA_ARGS__))
#undef mxIsStruct
#define mxIsStruct(...) (limn::detail::mex_calls()->fn_mxIsStruct(__VA_ARGS__))
#else
// Arguments are macro-expanded first so renamed API entries (interleaved
// complex builds) get the real symbol marked.
#define TRK_HOST_PRAGMA_(text) _Pragma(#text)
#define TRK_HOST_WEAK(sym) TRK_HOST_PRAGMA_(weak sym)
#endif

#if defined(TRK_HOST_HYBRID) && !defined(TRK_MEX_LOOKUP)
TRK_HOST_WEAK(mexPrintf)
TRK_HOST_WEAK(mexErrMsgTxt)
TRK_HOST_WEAK(mexErrMsgIdAndTxt)
TRK_HOST_WEAK(mexWarnMsgTxt)
TRK_HOST_WEAK(mexEvalString)
TRK_HOST_WEAK(mexCallMATLAB)
TRK_HOST_WEAK(mxMalloc)
TRK_HOST_WEAK(mxCalloc)
TRK_HOST_WEAK(mxRealloc)
TRK_HOST_WEAK(mxFree)
TRK_HOST_WEAK(mxDestroyArray)
TRK_HOST_WEAK(mxCreateDoubleScalar)
TRK_HOST_WEAK(mxCreateDoubleMatrix)
TRK_HOST_WEAK(mxCreateLogicalScalar)
TRK_HOST_WEAK(mxCreateNumericMatrix)
TRK_HOST_WEAK(mxCreateString)
TRK_HOST_WEAK(mxCreateStructMatrix)
TRK_HOST_WEAK(mxCreateCellMatrix)
TRK_HOST_WEAK(mxSetFieldByNumber)
TRK_HOST_WEAK(mxGetFieldByNumber)
TRK_HOST_WEAK(mxSetCell)
TRK_HOST_WEAK(mxAddField)
TRK_HOST_WEAK(mxGetScalar)
TRK_HOST_WEAK(mxGetString)
TRK_HOST_WEAK(mxArrayToString)
TRK_HOST_WEAK(mxGetPr)
TRK_HOST_WEAK(mxGetData)
TRK_HOST_WEAK(mxGetLogicals)
TRK_HOST_WEAK(mxGetM)
TRK_HOST_WEAK(mxGetN)
TRK_HOST_WEAK(mxGetNumberOfElements)
TRK_HOST_WEAK(mxGetClassID)
TRK_HOST_WEAK(mxIsChar)
TRK_HOST_WEAK(mxIsNumeric)
TRK_HOST_WEAK(mxIsLogical)
TRK_HOST_WEAK(mxIsDouble)
TRK_HOST_WEAK(mxIsEmpty)
TRK_HOST_WEAK(mxIsStruct)
TRK_HOST_WEAK(mxIsComplex)
#endif

// True when MATLAB/Octave functions can be called from this copy.
static inline int trk_host_has_mex(void) {
#if defined(TRK_HOST_MEX)
  return 1;
#elif defined(TRK_MEX_LOOKUP)
  return limn::detail::mex_calls() != NULL;
#elif defined(TRK_HOST_HYBRID)
  return &mexPrintf != NULL;
#else
  return 0;
#endif
}

// Text to the host's command window, else to stdout (flushed: prompts must
// show before a read).
static inline void trk_host_print(const char *text) {
#if defined(TRK_HOST_MEX) || defined(TRK_HOST_HYBRID)
  if (trk_host_has_mex()) {
    mexPrintf("%s", text);
    return;
  }
#endif
  fputs(text, stdout);
  fflush(stdout);
}

static inline void trk_host_vprintf(const char *format, va_list args) {
  char stack_buf[1024];
  va_list again;
  va_copy(again, args);
  int n = vsnprintf(stack_buf, sizeof stack_buf, format, args);
  if (n < 0) {
    va_end(again);
    return;
  }
  if ((size_t)n < sizeof stack_buf) {
    trk_host_print(stack_buf);
  } else {
    char *big = (char *)malloc((size_t)n + 1);
    if (big) {
      vsnprintf(big, (size_t)n + 1, format, again);
      trk_host_print(big);
      free(big);
    }
  }
  va_end(again);
}

static inline void trk_host_printf(const char *format, ...) TRK_PRINTF(1, 2);
static inline void trk_host_printf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  trk_host_vprintf(format, args);
  va_end(args);
}

// Memory handed to or shared with the host comes from mxMalloc when there is
// one; release it with trk_host_free only. (Inside a module, mxMalloc'd
// memory not made persistent is reclaimed when the MEX call returns.)
static inline void *trk_host_alloc(size_t n) {
#if defined(TRK_HOST_MEX) || defined(TRK_HOST_HYBRID)
  if (trk_host_has_mex()) return mxMalloc(n);
#endif
  return malloc(n);
}

static inline void *trk_host_calloc(size_t count, size_t size) {
#if defined(TRK_HOST_MEX) || defined(TRK_HOST_HYBRID)
  if (trk_host_has_mex()) return mxCalloc(count, size);
#endif
  return calloc(count, size);
}

static inline void trk_host_free(void *p) {
  if (!p) return;
#if defined(TRK_HOST_MEX) || defined(TRK_HOST_HYBRID)
  if (trk_host_has_mex()) {
    mxFree(p);
    return;
  }
#endif
  free(p);
}

#endif
