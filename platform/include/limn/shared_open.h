// Opening a file with a sharing mode: the stand-in for the runtime's _fsopen
// with its _SH_* flags. POSIX opens never deny anything, so each open that
// goes through here announces what it does and what it denies with shared
// open-file-description locks (F_OFD_SETLK) on four bytes far beyond any
// real data, and refuses to open when an open of another description (of
// this or any other process) conflicts. The locks go with the description,
// so they end when the stream is closed or its process ends.
//
// Only opens made through here take part; a plain open elsewhere is not
// stopped, as POSIX locks are advisory.
#ifndef LIMN_PLATFORM_SHARED_OPEN_H
#define LIMN_PLATFORM_SHARED_OPEN_H

#include "limn/fileio.h"

#include <cstdio>

namespace limn {

// Where the claims lie: the bytes from here to the end of the offset range.
inline constexpr long long kShareClaimOffset = 0x7FFFFFFFFFFFFFFFLL - 8;

// The runtime's sharing flags.
inline constexpr int kShareDenyReadWrite = 0x10;  // _SH_DENYRW
inline constexpr int kShareDenyWrite = 0x20;      // _SH_DENYWR
inline constexpr int kShareDenyRead = 0x30;       // _SH_DENYRD
inline constexpr int kShareDenyNone = 0x40;       // _SH_DENYNO

// A stream opened with a sharing mode; closing it ends its claims.
class SharedFile {
 public:
  SharedFile() = default;
  ~SharedFile();
  SharedFile(SharedFile&& other) noexcept;
  SharedFile& operator=(SharedFile&& other) noexcept;
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;

  // Opens `path` with a runtime mode ("r", "w+b", "a", ...; 'b' and 't' are
  // accepted and make no difference) and a sharing flag. Only regular files
  // open; the open never waits. A "w" mode truncates only after the sharing
  // check passed, so a refused open leaves the file as it was. Empty with
  // errno set on failure: EACCES for a sharing conflict (as the runtime
  // reports a sharing violation), EINVAL for a bad mode or flag, EISDIR or
  // not_regular_error for what is not a regular file, else the open's own.
  // In a race of two conflicting opens both may fail; never both succeed.
  // A final symbolic link is followed only when its owner owns what it
  // names (open_path_trusted), else foreign_owner_error, with
  // *foreign_link set when given (the open itself may fail with EPERM too);
  // a link to nothing is not created through (ENOENT).
  static SharedFile open(const char* path, const char* mode, int share_flag, bool* foreign_link = nullptr);

  explicit operator bool() const { return stream_ != nullptr; }
  FILE* stream() const { return stream_; }
  // The stream's descriptor, or -1.
  int descriptor() const;
  // Closes now: 0, or the errno value of a failing fclose.
  int close();

 private:
  FILE* stream_ = nullptr;
  FileHandle lock_fd_;  // a second, readable description when the stream cannot read
};

}  // namespace limn

#endif
