#include "charcells.h"

namespace {

// Built character by character: a terminated string would end at a NUL.
mxArray *text_of(mxChar first, mxChar second) {
  const mwSize dims[2] = {1, 2};
  mxArray *text = mxCreateCharArray(2, dims);
  if (text == nullptr) return nullptr;
  mxChar *chars = mxGetChars(text);
  chars[0] = first;
  chars[1] = second;
  return text;
}

// The replacement for one entry, or null when it stays as copied.
mxArray *replacement_for(const mxArray *entry) {
  if (entry == nullptr) return nullptr;
  if (mxIsChar(entry)) {
    size_t n = mxGetNumberOfElements(entry);
    if (n == 0) return text_of(' ', ' ');
    // Only the low 8 bits of the character are kept.
    if (n == 1) return text_of(static_cast<mxChar>(mxGetChars(entry)[0] & 0xFF), ' ');
    return nullptr;
  }
  if (!mxIsEmpty(entry)) return nullptr;
  if (mxIsLogical(entry)) return mxCreateLogicalScalar(false);
  if (mxIsNumeric(entry)) return mxCreateNumericMatrix(1, 1, mxGetClassID(entry), mxREAL);
  return nullptr;
}

}  // namespace

void tidy_cell_entries(const mxArray *original, mxArray *copy) {
  size_t n = mxGetNumberOfElements(original);
  for (size_t i = 0; i < n; ++i) {
    mxArray *fresh = replacement_for(mxGetCell(original, i));
    if (fresh == nullptr) continue;
    mxDestroyArray(mxGetCell(copy, i));
    mxSetCell(copy, i, fresh);
  }
}
