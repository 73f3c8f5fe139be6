// Files the system writes on the user's behalf where another account could
// have put something first: a private folder of the user's in the temporary
// folder, and opening a file of the user's own without following a final
// symbolic link. The stand-ins for what Windows gives through the per-user
// temporary folder (GetTempPath) and the user's default security.
//
// Failures come back as errno values (0 = success); errno is set as well.
#ifndef LIMN_PLATFORM_PRIVATE_FILES_H
#define LIMN_PLATFORM_PRIVATE_FILES_H

#include "limn/fileio.h"

#include <cerrno>
#include <string>

namespace limn {

// errno of a name that exists but belongs to another account (a folder, a
// file, or a symbolic link whose owner is not its target's).
inline constexpr int foreign_owner_error = EPERM;

// The user's private folder for `name` in the temporary folder:
// temp_dir() + name + "-" + the effective uid + "/", put in `dir`. It is made
// exclusively with mode 0700; one that exists already is taken only when it
// is a folder (not a symbolic link) of the caller's, and then loses any
// rights of group and others. Returns 0, foreign_owner_error for another
// account's folder, ENOTDIR for anything that is not a folder (a symbolic
// link included), else the errno of mkdir or open. `dir` is set in every case.
int private_temp_dir(const char* name, std::string& dir);

enum class OwnOpen {
  // Writing at the end, created (0600) when missing. The open never waits
  // (a FIFO without a reader fails with ENXIO); a folder fails with EISDIR.
  append,
  // The object as it is (file, folder, FIFO, device), opened without
  // reading it or waiting on it: for its attributes and its access list.
  inspect,
};

// Opens `path` without following a final symbolic link, and keeps it only
// when it belongs to the caller (effective uid). Close-on-exec. Empty on
// failure with errno: ELOOP for a symbolic link, foreign_owner_error for
// another account's file, else the open's own.
FileHandle open_own(const char* path, OwnOpen how);

// Opens `path` with O_PATH. A final symbolic link is followed only when it
// belongs to the owner of what it names; otherwise foreign_owner_error. It
// is the rule Linux applies to links in sticky folders
// (fs.protected_symlinks), applied in every folder: another account's link
// cannot lead a privileged caller to a file that is not that account's.
// The link is read once and what it names is looked up from the folder that
// holds it. Empty with errno set (the lookups' own otherwise; ENOENT for a
// link to nothing).
FileHandle open_path_trusted(const char* path);

}  // namespace limn

#endif
