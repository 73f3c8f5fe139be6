// A file written beside its final name and put in place when it is whole:
// the stand-ins for GetTempFileName in the target's folder, SetFileTime
// (the original's _utime32) and DeleteFile, as the transfer agent's threads
// use them.
//
// Every result is an errno value (0 for success); nothing here writes the
// library's err_msg, so a transfer thread may call it while the agent's
// main thread owns that text.
#ifndef LIMN_PLATFORM_DOWNLOAD_FILE_H
#define LIMN_PLATFORM_DOWNLOAD_FILE_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace limn {

// Creates a new file in `dir` (ends in '/'), private to the user (mode
// 0600), and opens it for writing ("wb"). Where the file system allows,
// the file has no name yet (O_TMPFILE), so nothing of it remains when the
// process dies before name_temp_stream; `name` is then empty. Elsewhere it
// is made exclusively as "<dir>lim<8 hex digits>.tmp" on the same
// descriptor (so no other file can take its place between creation and
// opening), and `name` holds that. Null with errno set on failure.
FILE* create_temp_stream(const std::string& dir, std::string& name);

// Gives a file of create_temp_stream that has no name yet a new name
// "<dir>lim<8 hex digits>.tmp" in `dir`, into `name`; a file that has a
// name keeps it. 0 or errno.
int name_temp_stream(FILE* file, const std::string& dir, std::string& name);

// Gives the open file the permission bits a newly created file gets
// (0666 less the process's umask): a finished download is an ordinary
// file of the user, not a private temporary one. 0 or errno.
int use_default_mode(FILE* file);

// Sets the access and modification times of `path` to `seconds` since
// 1970-01-01 UTC. 0 or errno.
int set_file_times(const char* path, std::int64_t seconds);

// Removes the file `path`. 0 or errno.
int remove_file(const char* path);

}  // namespace limn

#endif
