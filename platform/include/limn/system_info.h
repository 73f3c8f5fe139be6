// Facts about this computer and its operating system: the stand-ins for
// GetComputerName, GetVersionEx and the desktop's special folder as the
// checker program asks them.
#ifndef LIMN_PLATFORM_SYSTEM_INFO_H
#define LIMN_PLATFORM_SYSTEM_INFO_H

#include <optional>
#include <string>

namespace limn {

// The computer's name (the host name up to its first dot); empty when the
// system gives none.
std::string computer_name();

// The NIS domain this computer belongs to; nothing when none is set.
std::optional<std::string> nis_domain();

// The DNS domain of this computer: the part after the first dot of its
// canonical name, else the first search domain of /etc/resolv.conf;
// nothing when neither gives one.
std::optional<std::string> dns_domain();

// The kernel's release as major.minor and a build number, with the text
// that goes where Windows names its service pack (the kernel's version
// string). Fields the release does not carry are 0.
struct OsVersion {
  int major = 0;
  int minor = 0;
  int build = 0;
  std::string detail;
};

// Nothing, with errno set, when the system cannot say.
std::optional<OsVersion> os_version();

// The user's desktop folder: $XDG_DESKTOP_DIR when it is an absolute path,
// else "<home>/Desktop"; only when the folder exists.
std::optional<std::string> desktop_dir();

}  // namespace limn

#endif
