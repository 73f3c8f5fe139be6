// libmx.dll for the Windows test host: the array model. An array is a class,
// its dimensions and either raw element bytes (numbers, logicals,
// characters) or owned child arrays (cell entries; struct fields, element by
// element). Memory from mxMalloc lives until mxFree or the end of the
// process: the host makes one call per run.
#define LIMN_MX_BUILD 1
#include "mex.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Numbers, logicals and characters keep their elements in `bytes`. A cell keeps one child per
// element. A struct keeps count() times the number of fields children, element by element: element
// e, field f sits at e * fields.size() + f.
struct mxArray_tag {
  mxClassID class_id = mxDOUBLE_CLASS;
  // A default array is a 0x0 double. make always leaves at least two dimensions.
  std::vector<size_t> dims{0, 0};
  std::vector<unsigned char> bytes;
  std::vector<std::unique_ptr<mxArray>> children;
  std::vector<std::string> fields;

  // count() is the product of the dimensions, so any zero dimension gives 0 elements.
  size_t count() const {
    size_t n = 1;
    for (size_t d : dims) n *= d;
    return n;
  }
};

namespace limn::test {
namespace {

// Byte width of one element. Cell, struct and the other non-data classes give 0, so make allocates
// no bytes for them and mxGetData returns null.
size_t element_size(mxClassID id) {
  switch (id) {
    case mxLOGICAL_CLASS:
    case mxINT8_CLASS:
    case mxUINT8_CLASS: return 1;
    case mxCHAR_CLASS:
    case mxINT16_CLASS:
    case mxUINT16_CLASS: return 2;
    case mxSINGLE_CLASS:
    case mxINT32_CLASS:
    case mxUINT32_CLASS: return 4;
    case mxDOUBLE_CLASS:
    case mxINT64_CLASS:
    case mxUINT64_CLASS: return 8;
    default: return 0;
  }
}

// This relies on the mxClassID order. Logical and char fall outside the range.
bool is_numeric(mxClassID id) { return id >= mxDOUBLE_CLASS && id <= mxUINT64_CLASS; }

// Complex arrays are not modelled: asking for one gives null, as an
// allocation failure would.
mxArray *make(mxClassID id, std::vector<size_t> dims, mxComplexity complexity = mxREAL) {
  // This check comes first so that nothing is allocated for a complex request.
  if (complexity != mxREAL) return nullptr;
  auto a = std::make_unique<mxArray>();
  a->class_id = id;
  // Pads to two dimensions: {5} becomes {5, 1} and {} becomes {1, 1}.
  if (dims.size() < 2) dims.resize(2, 1);
  a->dims = std::move(dims);
  // A cell gets count() empty children. Other classes get zeroed bytes, which is none for a
  // struct; mxCreateStructMatrix sizes the struct's children once it knows the fields.
  if (id == mxCELL_CLASS)
    a->children.resize(a->count());
  else
    a->bytes.assign(a->count() * element_size(id), 0);
  // The caller now owns the raw pointer, and mxDestroyArray frees it.
  return a.release();
}

// Copies recursively, keeping unset children as null.
std::unique_ptr<mxArray> copy_of(const mxArray &from) {
  auto to = std::make_unique<mxArray>();
  to->class_id = from.class_id;
  to->dims = from.dims;
  to->bytes = from.bytes;
  to->fields = from.fields;
  for (const auto &child : from.children) to->children.push_back(child ? copy_of(*child) : nullptr);
  return to;
}

// memcpy reads the first element without alignment assumptions. The caller must make sure the
// array has an element, as mxGetScalar does.
template <typename T>
double value_at(const mxArray *a) {
  T v;
  std::memcpy(&v, a->bytes.data(), sizeof v);
  return static_cast<double>(v);
}

}  // namespace
}  // namespace limn::test

using namespace limn::test;

extern "C" {

// A zero size becomes 1 byte, so a null return means only failure.
void *mxMalloc(size_t n) { return std::malloc(n ? n : 1); }
void *mxCalloc(size_t count, size_t size) { return std::calloc(count ? count : 1, size ? size : 1); }
// With n == 0 this reallocates to 1 byte rather than freeing p.
void *mxRealloc(void *p, size_t n) { return std::realloc(p, n ? n : 1); }
void mxFree(void *p) { std::free(p); }

mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity) {
  return make(mxDOUBLE_CLASS, {m, n}, complexity);
}

mxArray *mxCreateDoubleScalar(double value) {
  mxArray *a = make(mxDOUBLE_CLASS, {1, 1});
  // make returns 8 zeroed bytes, and the value is copied over them.
  std::memcpy(a->bytes.data(), &value, sizeof value);
  return a;
}

mxArray *mxCreateLogicalScalar(mxLogical value) {
  mxArray *a = make(mxLOGICAL_CLASS, {1, 1});
  // A logical is stored as a single byte, 0 or 1.
  a->bytes[0] = value ? 1 : 0;
  return a;
}

mxArray *mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID class_id, mxComplexity complexity) {
  // Only numeric and logical classes are accepted; char, cell and struct give null.
  if (!is_numeric(class_id) && class_id != mxLOGICAL_CLASS) return nullptr;
  return make(class_id, {m, n}, complexity);
}

mxArray *mxCreateUninitNumericMatrix(size_t m, size_t n, mxClassID class_id, mxComplexity complexity) {
  return mxCreateNumericMatrix(m, n, class_id, complexity);
}

mxArray *mxCreateNumericArray(mwSize ndim, const mwSize *dims, mxClassID class_id, mxComplexity complexity) {
  if (!is_numeric(class_id) && class_id != mxLOGICAL_CLASS) return nullptr;
  // The dimensions are copied as given. ndim 0 gives a 1x1 array and ndim 1 gets a trailing 1.
  return make(class_id, std::vector<size_t>(dims, dims + ndim), complexity);
}

// Bytes of the ANSI code page become characters of the same value.
mxArray *mxCreateString(const char *text) {
  // Null text counts as empty. Empty text gives 0x0, and other text gives 1xn: "ab" becomes 1x2.
  const size_t n = text ? std::strlen(text) : 0;
  mxArray *a = make(mxCHAR_CLASS, {n ? size_t{1} : size_t{0}, n});
  auto *chars = reinterpret_cast<mxChar *>(a->bytes.data());
  // Going through unsigned char keeps byte 0xE9 as character 0x00E9 instead of sign-extending it.
  for (size_t i = 0; i < n; ++i) chars[i] = static_cast<unsigned char>(text[i]);
  return a;
}

mxArray *mxCreateCharArray(mwSize ndim, const mwSize *dims) {
  return make(mxCHAR_CLASS, std::vector<size_t>(dims, dims + ndim));
}

mxArray *mxCreateCellMatrix(mwSize m, mwSize n) { return make(mxCELL_CLASS, {m, n}); }

mxArray *mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char **field_names) {
  mxArray *a = make(mxSTRUCT_CLASS, {m, n});
  for (int f = 0; f < nfields; ++f) a->fields.emplace_back(field_names[f]);
  // One null slot per element and field, which mexhost shows as [].
  a->children.resize(a->count() * a->fields.size());
  return a;
}

mxArray *mxDuplicateArray(const mxArray *array) { return array ? copy_of(*array).release() : nullptr; }

// The unique_ptr deletes the array and, through it, all of its children. Null is a no-op.
void mxDestroyArray(mxArray *array) { std::unique_ptr<mxArray> gone(array); }

mxClassID mxGetClassID(const mxArray *array) { return array->class_id; }
size_t mxGetM(const mxArray *array) { return array->dims[0]; }
// Folds every trailing dimension into N, so M * N always equals count().
size_t mxGetN(const mxArray *array) {
  size_t n = 1;
  for (size_t i = 1; i < array->dims.size(); ++i) n *= array->dims[i];
  return n;
}
size_t mxGetNumberOfElements(const mxArray *array) { return array->count(); }
bool mxIsChar(const mxArray *array) { return array->class_id == mxCHAR_CLASS; }
bool mxIsNumeric(const mxArray *array) { return is_numeric(array->class_id); }
bool mxIsLogical(const mxArray *array) { return array->class_id == mxLOGICAL_CLASS; }
bool mxIsDouble(const mxArray *array) { return array->class_id == mxDOUBLE_CLASS; }
// An array is empty when any of its dimensions is 0.
bool mxIsEmpty(const mxArray *array) { return array->count() == 0; }
bool mxIsStruct(const mxArray *array) { return array->class_id == mxSTRUCT_CLASS; }
bool mxIsCell(const mxArray *array) { return array->class_id == mxCELL_CLASS; }
// make refuses complex, and nothing here builds sparse arrays, so both are always false.
bool mxIsComplex(const mxArray *) { return false; }
bool mxIsSparse(const mxArray *) { return false; }

// Characters read as uint16. Cell, struct and empty arrays give 0.
double mxGetScalar(const mxArray *array) {
  if (array->count() == 0) return 0;
  switch (array->class_id) {
    case mxDOUBLE_CLASS: return value_at<double>(array);
    case mxSINGLE_CLASS: return value_at<float>(array);
    case mxLOGICAL_CLASS:
    case mxUINT8_CLASS: return value_at<uint8_t>(array);
    case mxINT8_CLASS: return value_at<int8_t>(array);
    case mxCHAR_CLASS:
    case mxUINT16_CLASS: return value_at<uint16_t>(array);
    case mxINT16_CLASS: return value_at<int16_t>(array);
    case mxINT32_CLASS: return value_at<int32_t>(array);
    case mxUINT32_CLASS: return value_at<uint32_t>(array);
    case mxINT64_CLASS: return value_at<int64_t>(array);
    case mxUINT64_CLASS: return value_at<uint64_t>(array);
    default: return 0;
  }
}

void *mxGetData(const mxArray *array) {
  // Null for arrays without bytes: empty arrays, cells and structs.
  if (array->bytes.empty()) return nullptr;
  return const_cast<unsigned char *>(array->bytes.data());
}
// Each typed getter returns null for any other class.
double *mxGetPr(const mxArray *array) {
  return array->class_id == mxDOUBLE_CLASS ? static_cast<double *>(mxGetData(array)) : nullptr;
}
mxLogical *mxGetLogicals(const mxArray *array) {
  return array->class_id == mxLOGICAL_CLASS ? static_cast<mxLogical *>(mxGetData(array)) : nullptr;
}
mxChar *mxGetChars(const mxArray *array) {
  return array->class_id == mxCHAR_CLASS ? static_cast<mxChar *>(mxGetData(array)) : nullptr;
}

// Characters back to ANSI bytes; one beyond a byte's range becomes '?', as
// a conversion to a single-byte code page does. 1 when the text was cut.
int mxGetString(const mxArray *array, char *buf, mwSize len) {
  // A wrong class or len 0 returns 1 and leaves buf untouched.
  if (array == nullptr || array->class_id != mxCHAR_CLASS || len == 0) return 1;
  const size_t n = array->count();
  const auto *chars = reinterpret_cast<const mxChar *>(array->bytes.data());
  // Keeps room for the terminator: with len 4 and 5 characters, 3 are copied and 1 is returned.
  const size_t fit = std::min(n, static_cast<size_t>(len - 1));
  for (size_t i = 0; i < fit; ++i) buf[i] = chars[i] < 256 ? static_cast<char>(chars[i]) : '?';
  buf[fit] = '\0';
  return fit == n ? 0 : 1;
}

char *mxArrayToString(const mxArray *array) {
  if (array == nullptr || array->class_id != mxCHAR_CLASS) return nullptr;
  const size_t n = array->count();
  // n + 1 bytes always hold the whole text, so the copy is never cut. Release the result with
  // mxFree.
  auto *text = static_cast<char *>(mxMalloc(n + 1));
  if (text != nullptr) mxGetString(array, text, n + 1);
  return text;
}

mxArray *mxGetCell(const mxArray *array, mwIndex index) {
  // Returns null for a non-cell, an index out of range or an entry never set.
  if (array->class_id != mxCELL_CLASS || index >= array->children.size()) return nullptr;
  return array->children[index].get();
}

// The entry it replaces is not destroyed (the caller may still own or have
// destroyed it), as MATLAB documents.
void mxSetCell(mxArray *array, mwIndex index, mxArray *value) {
  if (array->class_id != mxCELL_CLASS || index >= array->children.size()) return;
  (void)array->children[index].release();
  // The cell takes ownership of value and destroys it along with the cell.
  array->children[index].reset(value);
}

int mxGetNumberOfFields(const mxArray *array) {
  // Any class other than struct reports 0 fields.
  return array->class_id == mxSTRUCT_CLASS ? static_cast<int>(array->fields.size()) : 0;
}

const char *mxGetFieldNameByNumber(const mxArray *array, int field) {
  if (array->class_id != mxSTRUCT_CLASS || field < 0 || static_cast<size_t>(field) >= array->fields.size())
    return nullptr;
  return array->fields[field].c_str();
}

int mxAddField(mxArray *array, const char *name) {
  // An existing name returns its index and changes nothing.
  if (array->class_id != mxSTRUCT_CLASS || name == nullptr) return -1;
  auto found = std::find(array->fields.begin(), array->fields.end(), name);
  if (found != array->fields.end()) return static_cast<int>(found - array->fields.begin());
  const size_t old_fields = array->fields.size();
  std::vector<std::unique_ptr<mxArray>> grown;
  // Rebuilds the children so each element gets a null slot after its old fields, which keeps the e
  // * fields + f layout. Two elements with field {a} turn [a0, a1] into [a0, null, a1, null], and
  // the call returns 1.
  for (size_t e = 0; e < array->count(); ++e) {
    for (size_t f = 0; f < old_fields; ++f) grown.push_back(std::move(array->children[e * old_fields + f]));
    grown.emplace_back();
  }
  array->children = std::move(grown);
  array->fields.emplace_back(name);
  return static_cast<int>(old_fields);
}

mxArray *mxGetFieldByNumber(const mxArray *array, mwIndex index, int field) {
  if (array->class_id != mxSTRUCT_CLASS || field < 0 || static_cast<size_t>(field) >= array->fields.size() ||
      index >= array->count())
    return nullptr;
  // Same element-by-element layout: element 2 of a three-field struct, field 1, is child 7.
  return array->children[index * array->fields.size() + field].get();
}

void mxSetFieldByNumber(mxArray *array, mwIndex index, int field, mxArray *value) {
  if (array->class_id != mxSTRUCT_CLASS || field < 0 || static_cast<size_t>(field) >= array->fields.size() ||
      index >= array->count())
    return;
  auto &slot = array->children[index * array->fields.size() + field];
  (void)slot.release();
  // The slot takes ownership of value. The previous pointer was released above without being
  // destroyed.
  slot.reset(value);
}

}  // extern "C"
