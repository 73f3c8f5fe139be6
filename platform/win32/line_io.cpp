// Writing a line: a pipe whose reader has gone fails the write
// (ERROR_NO_DATA), with no signal to hold back.
#include "limn/line_io.h"

#include <windows.h>

#include <cerrno>

namespace limn {

int write_line(FILE* output, std::string_view text) {
  if (output == nullptr) return EBADF;
  errno = 0;
  SetLastError(ERROR_SUCCESS);
  const bool written = std::fwrite(text.data(), 1, text.size(), output) == text.size() &&
                       std::fputc('\n', output) != EOF && std::fflush(output) == 0;
  if (written) return 0;
  // The runtime reports a gone reader as EINVAL; callers know it as EPIPE.
  const DWORD last = GetLastError();
  if (last == ERROR_NO_DATA || last == ERROR_BROKEN_PIPE) return EPIPE;
  return errno != 0 ? errno : EIO;
}

}  // namespace limn
