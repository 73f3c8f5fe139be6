/*
 * Translates Win32 error codes into errno values through a fixed lookup table, and sets errno from
 * the thread's last error.
 */
#include "win_errors.h"

#include <windows.h>

#include <cerrno>

namespace limn::detail {

int errno_from_win32(unsigned long code) {
  // Each code appears only once, but several codes can share one errno value; for example, four
  // different not-found codes all become ENOENT.
  static constexpr struct {
    unsigned long code;
    int value;
  } table[] = {
      {ERROR_FILE_NOT_FOUND, ENOENT},
      {ERROR_PATH_NOT_FOUND, ENOENT},
      {ERROR_INVALID_NAME, ENOENT},
      {ERROR_BAD_NETPATH, ENOENT},
      {ERROR_ACCESS_DENIED, EACCES},
      {ERROR_SHARING_VIOLATION, EACCES},
      {ERROR_LOCK_VIOLATION, EACCES},
      {ERROR_WRITE_PROTECT, EROFS},
      {ERROR_FILE_EXISTS, EEXIST},
      {ERROR_ALREADY_EXISTS, EEXIST},
      {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
      {ERROR_OUTOFMEMORY, ENOMEM},
      {ERROR_DISK_FULL, ENOSPC},
      {ERROR_HANDLE_DISK_FULL, ENOSPC},
      {ERROR_DIRECTORY, ENOTDIR},
      {ERROR_NOT_SAME_DEVICE, EXDEV},
      {ERROR_BUFFER_OVERFLOW, ENAMETOOLONG},
      {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
      {ERROR_INVALID_HANDLE, EBADF},
      {ERROR_BROKEN_PIPE, EPIPE},
      {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
      {ERROR_CANT_RESOLVE_FILENAME, ELOOP},
  };
  // The table is searched linearly. The list is short and is only consulted on failure paths.
  for (const auto &entry : table)
    if (entry.code == code) return entry.value;
  // Any code the table lacks becomes EINVAL, including zero (success).
  return EINVAL;
}

// Must run right after the failing call, before any other call can overwrite the last error.
// Returning the value lets a caller write `return set_errno_from_last_error();`.
int set_errno_from_last_error() {
  errno = errno_from_win32(GetLastError());
  return errno;
}

}  // namespace limn::detail
