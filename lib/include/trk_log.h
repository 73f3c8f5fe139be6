// The log as modules and agents use it: one formatted line, with the
// caller's failure left as it was; and the log's private fallback folder.
#ifndef LIMNOTRACE_TRK_LOG_H
#define LIMNOTRACE_TRK_LOG_H

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "trk.h"

namespace limn {

// Where the log, and the checker's test file, go when the settings folder
// cannot be used: the user's private folder in the temporary folder (made
// when missing, mode 0700). 0 with the folder, ending in '/', in `dir`;
// else the errno value. A name taken by another account, or by anything but
// a folder, also leaves "Folder '%s' is not a private folder of this
// account." in err_msg; other failures leave err_msg to the caller.
int private_temp_folder(std::string &dir);

}  // namespace limn

namespace limn {

// The one way to log a line: appends the formatted text to the log at
// `path` (none when it is null or empty). err_msg and errno are as they
// were afterwards, whether the line was written or not: a log line must
// not replace the reason of a failure the caller is about to report or
// reply with.
inline void vlog_line(const char *path, const char *format, va_list args) {
  if (path == nullptr || path[0] == '\0') return;
  const int saved_errno = errno;
  char text[MAX_STRLEN + 1];
  std::vsnprintf(text, sizeof text, format, args);
  char saved[MAX_STRLEN + 1];
  std::memcpy(saved, err_msg, sizeof saved);
  // Put back only after a failure, which is the only time log_msg writes
  // err_msg: an agent's worker threads log too, and err_msg is one buffer
  // for all threads, so a line written must not put back an older message
  // over one the main thread has set meanwhile.
  if (log_msg(path, "%s", text) != 0) std::memcpy(err_msg, saved, sizeof saved);
  errno = saved_errno;
}

inline void log_line(const char *path, const char *format, ...) TRK_PRINTF(2, 3);
inline void log_line(const char *path, const char *format, ...) {
  va_list args;
  va_start(args, format);
  vlog_line(path, format, args);
  va_end(args);
}

}  // namespace limn

#endif
