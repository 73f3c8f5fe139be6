/* The MEX interface as the modules use it, for the Windows test host: our
 * own declarations of the calls a MATLAB module imports from libmx.dll and
 * libmex.dll. A build against a real MATLAB installation uses its
 * extern/include instead (LIMN_MATLAB_ROOT). Characters are 16-bit as in
 * MATLAB. */
#ifndef LIMN_WINMEX_MEX_H
#define LIMN_WINMEX_MEX_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef LIMN_MX_BUILD
/* mx_array.cpp defines LIMN_MX_BUILD before including this header, so libmx exports these calls
   and every other includer imports them. */
#define LIMN_MX_API __declspec(dllexport)
#else
#define LIMN_MX_API __declspec(dllimport)
#endif
#ifdef LIMN_MEX_BUILD
/* The same switch for libmex, which mex_calls.cpp turns on with LIMN_MEX_BUILD. */
#define LIMN_MEX_API __declspec(dllexport)
#else
#define LIMN_MEX_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Modules only hold pointers to mxArray. Its layout is defined in mx_array.cpp and is reached only
   through these calls. */
typedef struct mxArray_tag mxArray;
typedef size_t mwSize;
typedef size_t mwIndex;
typedef char16_t mxChar;
typedef bool mxLogical;

/* The order matters: mx_array.cpp treats the range mxDOUBLE_CLASS..mxUINT64_CLASS as numeric, so
   an entry inserted inside that range would change which classes count as numeric. */
typedef enum {
  mxUNKNOWN_CLASS = 0,
  mxCELL_CLASS,
  mxSTRUCT_CLASS,
  mxLOGICAL_CLASS,
  mxCHAR_CLASS,
  mxVOID_CLASS,
  mxDOUBLE_CLASS,
  mxSINGLE_CLASS,
  mxINT8_CLASS,
  mxUINT8_CLASS,
  mxINT16_CLASS,
  mxUINT16_CLASS,
  mxINT32_CLASS,
  mxUINT32_CLASS,
  mxINT64_CLASS,
  mxUINT64_CLASS,
  mxFUNCTION_CLASS
} mxClassID;

/* The test host models only mxREAL. Asking for mxCOMPLEX makes the create calls return null. */
typedef enum { mxREAL = 0, mxCOMPLEX } mxComplexity;

/* libmx */
LIMN_MX_API void *mxMalloc(size_t n);
/* The test host turns a zero count or size into 1, so a zero request still returns a non-null
   block. */
LIMN_MX_API void *mxCalloc(size_t count, size_t size);
LIMN_MX_API void *mxRealloc(void *p, size_t n);
LIMN_MX_API void mxFree(void *p);

/* A created array belongs to the caller until mxDestroyArray, or until it is passed to mxSetCell
   or mxSetFieldByNumber, which take it over. */
LIMN_MX_API mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity);
LIMN_MX_API mxArray *mxCreateDoubleScalar(double value);
LIMN_MX_API mxArray *mxCreateLogicalScalar(mxLogical value);
LIMN_MX_API mxArray *mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID class_id, mxComplexity complexity);
/* In the test host this is zero-filled like mxCreateNumericMatrix. */
LIMN_MX_API mxArray *mxCreateUninitNumericMatrix(size_t m, size_t n, mxClassID class_id,
                                                 mxComplexity complexity);
LIMN_MX_API mxArray *mxCreateNumericArray(mwSize ndim, const mwSize *dims, mxClassID class_id,
                                          mxComplexity complexity);
LIMN_MX_API mxArray *mxCreateString(const char *text);
LIMN_MX_API mxArray *mxCreateCharArray(mwSize ndim, const mwSize *dims);
LIMN_MX_API mxArray *mxCreateCellMatrix(mwSize m, mwSize n);
LIMN_MX_API mxArray *mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char **field_names);
/* Copies all child arrays deeply; children that were never set stay unset in the copy. */
LIMN_MX_API mxArray *mxDuplicateArray(const mxArray *array);
LIMN_MX_API void mxDestroyArray(mxArray *array);

/* The queries below read the array directly, so they need a valid array. mxGetN is the product of
   all dimensions after the first: 2x3x4 gives 12. */
LIMN_MX_API mxClassID mxGetClassID(const mxArray *array);
LIMN_MX_API size_t mxGetM(const mxArray *array);
LIMN_MX_API size_t mxGetN(const mxArray *array);
LIMN_MX_API size_t mxGetNumberOfElements(const mxArray *array);
LIMN_MX_API bool mxIsChar(const mxArray *array);
LIMN_MX_API bool mxIsNumeric(const mxArray *array);
LIMN_MX_API bool mxIsLogical(const mxArray *array);
LIMN_MX_API bool mxIsDouble(const mxArray *array);
LIMN_MX_API bool mxIsEmpty(const mxArray *array);
LIMN_MX_API bool mxIsStruct(const mxArray *array);
LIMN_MX_API bool mxIsCell(const mxArray *array);
LIMN_MX_API bool mxIsComplex(const mxArray *array);
LIMN_MX_API bool mxIsSparse(const mxArray *array);

/* mxGetScalar returns the first element as a double, and 0 for an empty array. */
LIMN_MX_API double mxGetScalar(const mxArray *array);
LIMN_MX_API double *mxGetPr(const mxArray *array);
LIMN_MX_API void *mxGetData(const mxArray *array);
LIMN_MX_API mxLogical *mxGetLogicals(const mxArray *array);
LIMN_MX_API mxChar *mxGetChars(const mxArray *array);
/* mxGetString returns 0 only when the whole text fit in buf with its terminator. */
LIMN_MX_API int mxGetString(const mxArray *array, char *buf, mwSize len);
/* The result is allocated with mxMalloc and must be released with mxFree, as text_of in
   mex_calls.cpp does. */
LIMN_MX_API char *mxArrayToString(const mxArray *array);

/* mxGetCell and mxGetFieldByNumber return pointers still owned by the container. Do not destroy
   them. */
LIMN_MX_API mxArray *mxGetCell(const mxArray *array, mwIndex index);
LIMN_MX_API void mxSetCell(mxArray *array, mwIndex index, mxArray *value);
LIMN_MX_API int mxGetNumberOfFields(const mxArray *array);
LIMN_MX_API const char *mxGetFieldNameByNumber(const mxArray *array, int field);
LIMN_MX_API int mxAddField(mxArray *array, const char *name);
LIMN_MX_API mxArray *mxGetFieldByNumber(const mxArray *array, mwIndex index, int field);
LIMN_MX_API void mxSetFieldByNumber(mxArray *array, mwIndex index, int field, mxArray *value);

/* libmex */
LIMN_MEX_API int mexPrintf(const char *format, ...);
/* In the test host both error calls print "error: ID: TEXT" and exit with status 3, so they never
   return to the module. */
LIMN_MEX_API void mexErrMsgTxt(const char *text);
LIMN_MEX_API void mexErrMsgIdAndTxt(const char *id, const char *format, ...);
LIMN_MEX_API void mexWarnMsgTxt(const char *text);
/* The test host returns 0 only for "pause". */
LIMN_MEX_API int mexEvalString(const char *command);
/* The test host succeeds (0) only for "msgbox" with at least one input and no outputs, and returns
   1 for anything else. */
LIMN_MEX_API int mexCallMATLAB(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[], const char *name);
/* Returns null when the call succeeded. Otherwise it returns a new char array holding the message,
   which the caller owns. */
LIMN_MEX_API mxArray *mexCallMATLABWithTrap(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[],
                                            const char *name);

#ifdef __cplusplus
}
#endif

#endif
