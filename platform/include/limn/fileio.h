// Stream opening and moving files: the stand-ins for _fsopen with share mode
// deny-none, _fdopen on descriptors from _open_osfhandle, and MoveFileEx with
// replacing and copying allowed.
#ifndef LIMN_PLATFORM_FILEIO_H
#define LIMN_PLATFORM_FILEIO_H

#include <cstdio>

namespace limn {

// fopen without any sharing restriction (POSIX opens never deny other
// processes, which is what deny-none asks for). The descriptor is
// close-on-exec, so started agents inherit only the pipes they are given.
// A folder is refused (EISDIR), as the system's runtime refuses it.
// Null with errno set on failure.
FILE* open_shared(const char* path, const char* mode);

// fdopen on an open descriptor. An append mode with reading ("a+") on a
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
