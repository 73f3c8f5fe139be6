#include "limn/system_text.h"

#include <strings.h>

#include <cstring>

namespace limn {

namespace {

// strerror_r has two signatures (GNU and XSI); both end up here.
[[maybe_unused]] const char* pick(const char* gnu_result, const char*) { return gnu_result; }
[[maybe_unused]] const char* pick(int xsi_result, const char* buf) { return xsi_result == 0 ? buf : ""; }

}  // namespace

const char* error_text(int number, char* buf, std::size_t len) {
  buf[0] = 0;
  return pick(strerror_r(number, buf, len), buf);
}

int compare_ignoring_case(const char* a, const char* b) { return ::strcasecmp(a, b); }

}  // namespace limn
