// Removing a file with the runtime's _unlink. The rest of a download's file
// handling comes with the Windows transfer agent.
#include "limn/download_file.h"

#include <io.h>

#include <cerrno>

namespace limn {

int remove_file(const char* path) {
  if (path == nullptr) return EINVAL;
  return ::_unlink(path) == 0 ? 0 : errno;
}

}  // namespace limn
