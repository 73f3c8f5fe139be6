// Files held open on this machine: the stand-in for NetFileEnum, answered
// from /proc. Only processes whose descriptors the caller may read appear
// (all of them for root, the caller's own otherwise).
#ifndef LIMN_PLATFORM_OPEN_FILES_H
#define LIMN_PLATFORM_OPEN_FILES_H

#include "limn/accounts.h"

#include <string>
#include <vector>

namespace limn {

struct OpenFile {
  std::string path;  // as the kernel names it (symbolic links resolved)
  int pid = 0;
  AccountId owner = 0;     // the account of the process
  bool reads = false;      // opened for reading
  bool writes = false;     // opened for writing or appending
  bool path_only = false;  // O_PATH: neither
  unsigned locks = 0;  // record and whole-file locks on the file held through this descriptor's description
};

// Every open descriptor of a regular file at `base` or below it (`base` is
// resolved like the kernel's names first), one entry per process and
// descriptor, in process and descriptor order.
std::vector<OpenFile> open_files_under(const std::string& base);

}  // namespace limn

#endif
