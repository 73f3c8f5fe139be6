// Stream opening and moving files: the stand-ins for _fsopen with share mode
// deny-none, _fdopen on descriptors from _open_osfhandle, and MoveFileEx with
// replacing and copying allowed; the one way every reader opens a file by
// its path.
#ifndef LIMN_PLATFORM_FILEIO_H
#define LIMN_PLATFORM_FILEIO_H

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace limn {

// The system's own value of an open file: a descriptor on POSIX, a HANDLE
// on Windows (both fit); kNoHandle for none.
using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kNoHandle = -1;

// An open file of the system, owned: closed when its owner ends; moved,
// never copied.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(NativeHandle handle) : handle_(handle) {}
  ~FileHandle() { reset(); }
  FileHandle(FileHandle&& other) noexcept : handle_(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = other.release();
    }
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  NativeHandle get() const { return handle_; }
  explicit operator bool() const { return handle_ >= 0; }
  // Hands the handle over without closing it.
  NativeHandle release() {
    const NativeHandle handle = handle_;
    handle_ = kNoHandle;
    return handle;
  }
  // Closes now: 0, or -1 with errno set (a late write error shows here).
  // The one part each platform writes for itself.
  int reset();

 private:
  NativeHandle handle_ = kNoHandle;
};

// errno of a refused file that exists but is not a regular file and not a
// folder (FIFO, character or block device). A folder gives EISDIR.
inline constexpr int not_regular_error = EINVAL;

// A regular file open for reading, with its size when it was opened.
struct RegularFile {
  FileHandle fd;
  std::uint64_t size = 0;
  explicit operator bool() const { return static_cast<bool>(fd); }
};

// Opens `path` for reading only when it is a regular file. The open never
// waits (a FIFO without a writer would block it for good) and nothing is
// read before the type is known, so a FIFO, /dev/zero or /dev/urandom cannot
// hang or flood the caller. The descriptor is close-on-exec and blocking.
// On failure the result is empty and errno is the open's own (ENOENT,
// EACCES, ENXIO for a socket, ...), EISDIR for a folder, not_regular_error
// for any other special file, EINVAL for a null path.
RegularFile open_regular(const char* path);

// open_regular as a binary read stream ("rb"); null with errno as above.
FILE* open_regular_stream(const char* path);

// Reads up to `n` bytes at `pos` without moving the file position; fewer
// only at the end of the file. The count, or nullopt with errno set.
std::optional<std::size_t> read_at(const FileHandle& file, std::uint64_t pos, void* out, std::size_t n);

// Whether anything exists under `path` (file, folder or special file).
bool path_exists(const char* path);

// Whether `path` names a regular file (a symbolic link counts as what it
// points to). Nothing is opened, so a FIFO or a device is judged without
// waiting or acting on it.
bool is_regular_file(const char* path);

// fopen without any sharing restriction (POSIX opens never deny other
// processes, which is what deny-none asks for). The descriptor is
// close-on-exec, so started agents inherit only the pipes they are given.
// A folder is refused (EISDIR), as the system's runtime refuses it.
// Null with errno set on failure.
FILE* open_shared(const char* path, const char* mode);

// fdopen on an open runtime descriptor (the C runtime's file number, as
// _open_osfhandle gives one on Windows). An append mode with reading ("a+") on a
// descriptor opened write-only (the write end of a pipe) becomes plain
// append, since POSIX refuses a read mode there while the system's runtime
// accepts it. Null with errno set on failure.
FILE* open_descriptor(int fd, const char* mode);

// Renames `from` to `to`, replacing `to`. Across file systems the file is
// copied beside `to` (same permission bits), put in place with a rename and
// `from` removed, so the move works between any two folders as it does on
// the system's runtime. Returns 0 or the errno value of the failure; on
// failure `from` is untouched and no partial `to` is left.
int move_file(const char* from, const char* to);

}  // namespace limn

#endif
