// The runtime's own texts for errno values and its case-blind comparison.
#include "limn/system_text.h"

#include <cstring>

namespace limn {

const char* error_text(int number, char* buf, std::size_t len) {
  buf[0] = 0;
  return strerror_s(buf, len, number) == 0 ? buf : "";
}

int compare_ignoring_case(const char* a, const char* b) { return _stricmp(a, b); }

}  // namespace limn
