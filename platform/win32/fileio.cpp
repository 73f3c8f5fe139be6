// Files through the Win32 calls and the C runtime's descriptors: CreateFileA
// with every share mode (deny-none), _open_osfhandle / _fdopen, _fsopen
// with _SH_DENYNO, MoveFileExA.
#include "limn/fileio.h"

#include "win_errors.h"
#include "win_handle.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>

#include <cerrno>
#include <string>

namespace limn {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool is_folder(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

// The Win32 layer keeps C runtime file numbers in its handles, as _open gives them.
int FileHandle::reset() {
  if (handle_ < 0) return 0;
  return ::_close(static_cast<int>(release()));
}

// A device name (NUL, CON, COM1) or a pipe opens with CreateFileA like a
// file: the handle's type decides, before anything is read.
RegularFile open_regular(const char* path) {
  if (path == nullptr) {
    errno = EINVAL;
    return {};
  }
  if (is_folder(path)) {
    errno = EISDIR;
    return {};
  }
  detail::UniqueHandle file(
      CreateFileA(path, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    detail::set_errno_from_last_error();
    return {};
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info)) {
    errno = not_regular_error;
    return {};
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    errno = EISDIR;
    return {};
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_RDONLY | _O_BINARY);
  if (fd < 0) return {};
  // The file number owns the handle now.
  file.release();
  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return RegularFile{FileHandle(fd), size};
}

FILE* open_regular_stream(const char* path) {
  RegularFile file = open_regular(path);
  if (!file) return nullptr;
  FILE* f = _fdopen(static_cast<int>(file.fd.get()), "rb");
  if (f != nullptr) file.fd.release();
  return f;
}

// ReadFile at an offset moves the handle's file position; the descriptor's
// own position is put back so the caller sees none of it.
std::optional<std::size_t> read_at(const FileHandle& file, std::uint64_t pos, void* out, std::size_t n) {
  if (!file) {
    errno = EBADF;
    return std::nullopt;
  }
  const int fd = static_cast<int>(file.get());
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return std::nullopt;
  }
  const long long saved = _lseeki64(fd, 0, SEEK_CUR);
  auto* to = static_cast<unsigned char*>(out);
  std::size_t done = 0;
  std::optional<std::size_t> result;
  for (;;) {
    if (done == n) {
      result = done;
      break;
    }
    const std::uint64_t at = pos + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD want = n - done > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n - done);
    DWORD got = 0;
    if (!ReadFile(h, to + done, want, &got, &where)) {
      if (GetLastError() == ERROR_HANDLE_EOF) {
        result = done;
        break;
      }
      detail::set_errno_from_last_error();
      break;
    }
    if (got == 0) {
      result = done;
      break;
    }
    done += got;
  }
  if (saved >= 0) _lseeki64(fd, saved, SEEK_SET);
  return result;
}

bool path_exists(const char* path) {
  return path != nullptr && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool is_regular_file(const char* path) {
  if (path == nullptr) return false;
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// "N": the handle is not inherited, so started agents get only the pipes
// they are given.
FILE* open_shared(const char* path, const char* mode) {
  if (path != nullptr && is_folder(path)) {
    errno = EISDIR;
    return nullptr;
  }
  std::string not_inherited(mode);
  not_inherited += 'N';
  return _fsopen(path, not_inherited.c_str(), _SH_DENYNO);
}

FILE* open_descriptor(int fd, const char* mode) { return _fdopen(fd, mode); }

int move_file(const char* from, const char* to) {
  if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH))
    return 0;
  return detail::set_errno_from_last_error();
}

}  // namespace limn
