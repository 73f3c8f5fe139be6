// MATLAB argument and result conversion: one set of checks and messages for
// every module.
#include "mex_host.h"
#include "trk.h"

#include "limn/system_text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#ifdef TRK_HOST_HYBRID
TRK_HOST_WEAK(mxCreateNumericArray)
TRK_HOST_WEAK(mxGetNumberOfFields)
TRK_HOST_WEAK(mxIsCell)
TRK_HOST_WEAK(mxGetCell)
TRK_HOST_WEAK(mxGetChars)
#endif

namespace {

int fail(const char *text) {
  str_cpy(err_msg, text, MAX_STRLEN);
  return -1;
}

// libtrk64.so in a console program has no MATLAB to create or read arrays:
// every conversion then fails with this message instead of calling a null
// host function.
constexpr const char *kNoHost = "No MATLAB host: MATLAB arrays are not available.";

// A double outside the 32-bit range (or NaN) has no truncated int value.
bool truncate_to_int(double x, int *value) {
  if (std::isnan(x) || x <= static_cast<double>(INT_MIN) - 1.0 || x >= static_cast<double>(INT_MAX) + 1.0)
    return false;
  *value = static_cast<int>(x);
  return true;
}

int numeric_value(int *value, const mxArray *arg) {
  if (mxGetM(arg) * mxGetN(arg) != 1) return fail("Input must be a scalar.");
  if (mxIsComplex(arg)) return fail("Input must not be complex.");
  const void *data = mxGetData(arg);
  if (data == nullptr) return fail("Input data not found.");
  switch (mxGetClassID(arg)) {
    case mxDOUBLE_CLASS:
      if (!truncate_to_int(*static_cast<const double *>(data), value)) return fail("Input must be a number.");
      return 0;
    case mxSINGLE_CLASS:
      if (!truncate_to_int(*static_cast<const float *>(data), value)) return fail("Input must be a number.");
      return 0;
    case mxINT8_CLASS: *value = *static_cast<const int8_t *>(data); return 0;
    case mxUINT8_CLASS: *value = *static_cast<const uint8_t *>(data); return 0;
    case mxINT16_CLASS: *value = *static_cast<const int16_t *>(data); return 0;
    case mxUINT16_CLASS: *value = *static_cast<const uint16_t *>(data); return 0;
    case mxINT32_CLASS: *value = *static_cast<const int32_t *>(data); return 0;
    case mxUINT32_CLASS: *value = static_cast<int>(*static_cast<const uint32_t *>(data)); return 0;
    default: return fail("Input must have numeric type.");
  }
}

// strtol as a 32-bit runtime does it: out-of-range text saturates at the
// 32-bit limits, which the caller takes as overflow.
int strtol32(const char *text) {
  long v = std::strtol(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

int text_value(int *value, const mxArray *arg) {
  char text[MAX_STRLEN + 1];
  int rc = get_string_arg(text, sizeof text, arg);
  if (rc == -1) return fail("Input must be a number.");
  *value = strtol32(text);
  if (*value == INT_MAX || *value == INT_MIN) return fail("Input must be a number.");
  return rc;
}

bool valid_field(const mxArray *s, int index, int field_number) {
  return s != nullptr && mxIsStruct(s) && index >= 0 &&
         static_cast<size_t>(index) < mxGetNumberOfElements(s) && field_number >= 0 &&
         field_number < mxGetNumberOfFields(s);
}

int set_field(mxArray *s, int index, int field_number, mxArray *value, const char *create_failure) {
  if (value == nullptr) return fail(create_failure);
  if (!valid_field(s, index, field_number)) {
    mxDestroyArray(value);
    return fail("Invalid structure field.");
  }
  mxSetFieldByNumber(s, static_cast<mwIndex>(index), field_number, value);
  return 0;
}

int parse_bool_text(const char *text, int *value) {
  static const char *const yes[] = {"1", "true", "on", "yes"};
  static const char *const no[] = {"0", "false", "off", "no"};
  for (const char *w : yes)
    if (limn::compare_ignoring_case(text, w) == 0) return *value = 1, 0;
  for (const char *w : no)
    if (limn::compare_ignoring_case(text, w) == 0) return *value = 0, 0;
  return fail("Input must be a logical value.");
}

}  // namespace

extern "C" {

TRK_API int get_int_arg(int *value, const mxArray *arg) {
  if (!trk_host_has_mex()) return fail(kNoHost);
  if (arg == nullptr || mxIsEmpty(arg)) return fail("Input must not be empty.");
  if (mxIsNumeric(arg)) return numeric_value(value, arg);
  if (mxIsChar(arg)) return text_value(value, arg);
  return fail("Input must be a number.");
}

TRK_API int get_string_arg(char *buf, size_t len, const mxArray *arg) {
  if (!trk_host_has_mex()) return fail(kNoHost);
  if (arg == nullptr || mxIsEmpty(arg)) return fail("Input must not be empty.");
  if (!mxIsChar(arg)) return fail("Input must be a string.");
  if (mxGetM(arg) != 1) return fail("Input must be a row vector.");
  size_t n = mxGetM(arg) * mxGetN(arg);
  if (n + 1 > len) {
    str_print(err_msg, MAX_STRLEN, "Input data too long (max. %0d B).", static_cast<int>(len));
    return -1;
  }
  // The copy would end at a NUL and silently name something shorter.
  const mxChar *chars = mxGetChars(arg);
  if (std::find(chars, chars + n, mxChar{0}) != chars + n)
    return fail("Input must not contain NUL characters.");
  int rc = mxGetString(arg, buf, static_cast<mwSize>(n + 1));
  if (rc != 0) str_cpy(err_msg, "Not enough space. String is truncated.", MAX_STRLEN);
  return rc;
}

TRK_API mxArray *create_int(int value) {
  if (!trk_host_has_mex()) {
    fail(kNoHost);
    return nullptr;
  }
  const mwSize dims[2] = {1, 1};
  mxArray *a = mxCreateNumericArray(2, dims, mxINT32_CLASS, mxREAL);
  if (a != nullptr) *static_cast<int32_t *>(mxGetData(a)) = value;
  return a;
}

TRK_API int insert_num_field(mxArray *s, int index, int field_number, double value) {
  if (!trk_host_has_mex()) return fail(kNoHost);
  mxArray *a = mxCreateDoubleMatrix(1, 1, mxREAL);
  if (a != nullptr) *mxGetPr(a) = value;
  return set_field(s, index, field_number, a, "mxCreateDoubleMatrix() failed.");
}

TRK_API int insert_int_field(mxArray *s, int index, int field_number, int value) {
  if (!trk_host_has_mex()) return fail(kNoHost);
  const mwSize dims[2] = {1, 1};
  mxArray *a = mxCreateNumericArray(2, dims, mxUINT32_CLASS, mxREAL);
  if (a != nullptr) *static_cast<uint32_t *>(mxGetData(a)) = static_cast<uint32_t>(value);
  return set_field(s, index, field_number, a, "mxCreateNumericArray() failed.");
}

TRK_API int insert_bool_field(mxArray *s, int index, int field_number, int value) {
  if (!trk_host_has_mex()) return fail(kNoHost);
  mxArray *a = mxCreateLogicalScalar(value != 0);
  return set_field(s, index, field_number, a, "mxCreateLogicalScalar() failed.");
}

TRK_API int insert_string_field(mxArray *s, int index, int field_number, const char *text) {
  if (!trk_host_has_mex()) return fail(kNoHost);
  mxArray *a = mxCreateString(text != nullptr ? text : "");
  return set_field(s, index, field_number, a, "mxCreateString() failed.");
}

// Logical options arrive as logical, numeric, text ("on", "true", "1"...) or
// a cell holding one of those.
TRK_API int get_bool_arg(int *value, const mxArray *arg) {
  if (!trk_host_has_mex()) return fail(kNoHost);
  if (arg == nullptr || mxIsEmpty(arg)) return fail("Input must not be empty.");
  if (mxIsCell(arg)) {
    if (mxGetNumberOfElements(arg) != 1) return fail("Input must be a scalar.");
    return get_bool_arg(value, mxGetCell(arg, 0));
  }
  if (mxIsLogical(arg)) {
    if (mxGetNumberOfElements(arg) != 1) return fail("Input must be a scalar.");
    *value = mxGetLogicals(arg)[0] ? 1 : 0;
    return 0;
  }
  if (mxIsChar(arg)) {
    char text[MAX_STRLEN + 1];
    if (get_string_arg(text, sizeof text, arg) != 0) return -1;
    return parse_bool_text(text, value);
  }
  int n = 0;
  if (get_int_arg(&n, arg) != 0) return -1;
  *value = n != 0;
  return 0;
}

}  // extern "C"
