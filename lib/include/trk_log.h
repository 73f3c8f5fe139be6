// The log as agents use it: one formatted line, with the caller's failure
// left as it was.
#ifndef LIMNOTRACE_TRK_LOG_H
#define LIMNOTRACE_TRK_LOG_H

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "trk.h"

namespace trk {

// Appends the formatted text to the log at `path`. err_msg and errno are
// restored afterwards: a log that cannot be written must not replace the
// reason of a failure the caller is about to report or reply with.
inline void vlog_keeping_error(const char *path, const char *format, va_list args) {
  char text[MAX_STRLEN + 1];
  std::vsnprintf(text, sizeof text, format, args);
  char saved[MAX_STRLEN + 1];
  std::memcpy(saved, err_msg, sizeof saved);
  const int saved_errno = errno;
  log_msg(path, "%s", text);
  std::memcpy(err_msg, saved, sizeof saved);
  errno = saved_errno;
}

}  // namespace trk

#endif
