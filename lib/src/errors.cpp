// report_err: appends the failed call's name, its result and the system's
// reason to err_msg.
#include "trk.h"

#include "limn/system_text.h"

#include <cerrno>
#include <cstring>

extern "C" int report_err(int code, const char *function_name) {
  // errno first: the formatting below may change it.
  const int saved = errno;

  char prefix[MAX_STRLEN + 1];
  str_print(prefix, MAX_STRLEN, "Function %s() failed returning %d: ", function_name ? function_name : "",
            code);
  str_cat(err_msg, prefix, MAX_STRLEN);

  // The reason is always the error the failing call left in errno, whatever
  // code says; network codes (1208, 2100-2999) have no separate provider
  // text here. Calls that return their error number (pthread_*,
  // posix_spawn) must store it in errno first. No error, no reason.
  if (saved != 0) {
    char buf[MAX_STRLEN + 1];
    str_cat(err_msg, limn::error_text(saved, buf, sizeof buf), MAX_STRLEN);
  }
  errno = saved;
  return -1;
}
