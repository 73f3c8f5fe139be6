// Writing a line: a pipe whose reader has gone fails the write
// (ERROR_NO_DATA), with no signal to hold back.
#include "limn/line_io.h"

#include <cerrno>

namespace limn {

int write_line(FILE* output, std::string_view text) {
  if (output == nullptr) return EBADF;
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), output) == text.size() &&
                       std::fputc('\n', output) != EOF && std::fflush(output) == 0;
  if (written) return 0;
  return errno != 0 ? errno : EIO;
}

}  // namespace limn
