// The library's own strcasestr. This unit must not see <string.h>, whose C++
// overloads of strcasestr would clash with this C definition.
#include "trk.h"

#include <cctype>

namespace {

size_t text_length(const char *s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

int fold(char c) { return tolower(static_cast<unsigned char>(c)); }

// Same as fold(c) but the other case: where the first character may be.
char other_case(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return static_cast<char>(islower(u) ? toupper(u) : tolower(u));
}

}  // namespace

extern "C" TRK_API char *strcasestr(const char *haystack, const char *needle) {
  if (!haystack || !needle) return nullptr;
  const size_t hay_len = text_length(haystack);
  const size_t needle_len = text_length(needle);
  if (hay_len == 0 || needle_len == 0) return nullptr;

  const char first = needle[0];
  const char first_other = other_case(first);
  size_t pos = 0;
  while (hay_len - pos >= needle_len) {
    // Earliest position holding the first character in either case.
    size_t at = pos;
    while (at < hay_len && haystack[at] != first && haystack[at] != first_other) ++at;
    if (at == hay_len || hay_len - at < needle_len) return nullptr;
    size_t i = 1;
    while (i < needle_len && fold(haystack[at + i]) == fold(needle[i])) ++i;
    if (i == needle_len) return const_cast<char *>(haystack + at);
    pos = at + 1;
  }
  return nullptr;
}
