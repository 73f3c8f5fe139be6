// The refusals and the bounded measure shared by the string functions
// (bounded copies, the wide print engine, the scan engine). Refusals replace
// err_msg and are the only failures these calls report: callers treat them as
// infallible.
#ifndef LIMN_LIB_BOUNDED_CHECKS_H
#define LIMN_LIB_BOUNDED_CHECKS_H

#include <cstddef>
#include <cstring>

#include "trk.h"

namespace limn {

inline constexpr char kNullPointer[] = "Null pointer argument";
inline constexpr char kExcessive[] = "Excessive string length";

inline void refuse(const char *why) {
  size_t n = strlen(why);
  memcpy(err_msg, why, n + 1);
}

// Common checks of the copy, append and print family; false = refused.
inline bool accept(const void *dst, const void *src, size_t max) {
  if (!dst || !src) {
    refuse(kNullPointer);
    return false;
  }
  if (max > TRK_MAX_CAPACITY) {
    refuse(kExcessive);
    return false;
  }
  return true;
}

template <typename Ch>
size_t bounded_len(const Ch *s, size_t max) {
  size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

}  // namespace limn

#endif
