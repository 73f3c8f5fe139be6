// The user's own files. The temporary folder GetTempPathA names is the
// account's own and new files get the account's default security, so no
// owner is checked here; a final reparse point (symbolic link or junction)
// is still refused, as the POSIX layer refuses a final symbolic link. The
// log is written in text mode, as _fsopen("a+tc") writes it: lines end in
// CR LF.
#include "limn/private_files.h"

#include "limn/folders.h"
#include "win_errors.h"
#include "win_handle.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>

namespace limn {
namespace {

bool is_reparse_point(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

}  // namespace

int private_temp_dir(const char* name, std::string& dir) {
  dir = temp_dir() + name + "\\";
  if (CreateDirectoryA(dir.c_str(), nullptr)) return 0;
  if (GetLastError() != ERROR_ALREADY_EXISTS) return detail::set_errno_from_last_error();
  // Without the final '\': a file of that name is then found as a file.
  const DWORD attributes = GetFileAttributesA(dir.substr(0, dir.size() - 1).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return detail::set_errno_from_last_error();
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || is_reparse_point(attributes)) return errno = ENOTDIR;
  return 0;
}

FileHandle open_own(const char* path, OwnOpen how) {
  if (path == nullptr) {
    errno = EINVAL;
    return FileHandle();
  }
  const bool append = how == OwnOpen::append;
  const DWORD access = append ? FILE_APPEND_DATA | SYNCHRONIZE : FILE_READ_ATTRIBUTES | READ_CONTROL;
  const DWORD flags =
      FILE_FLAG_OPEN_REPARSE_POINT | (append ? FILE_ATTRIBUTE_NORMAL : FILE_FLAG_BACKUP_SEMANTICS);
  detail::UniqueHandle h(CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, append ? OPEN_ALWAYS : OPEN_EXISTING, flags, nullptr));
  if (!h) {
    detail::set_errno_from_last_error();
    const DWORD attributes = GetFileAttributesA(path);
    if (append && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      errno = EISDIR;
    return FileHandle();
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h.get(), &info)) {
    detail::set_errno_from_last_error();
    return FileHandle();
  }
  if (is_reparse_point(info.dwFileAttributes)) {
    errno = ELOOP;
    return FileHandle();
  }
  if (append && GetFileType(h.get()) != FILE_TYPE_DISK) {
    errno = ENXIO;
    return FileHandle();
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h.get()),
                                 append ? _O_WRONLY | _O_APPEND | _O_TEXT : _O_RDONLY);
  if (fd < 0) return FileHandle();
  // The file number owns the handle now.
  h.release();
  return FileHandle(fd);
}

}  // namespace limn
