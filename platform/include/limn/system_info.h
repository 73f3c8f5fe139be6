// What the module layer asks of the running system itself: the kernel's
// version (the stand-in for GetVersionEx) and the machine's host name.
#ifndef LIMN_PLATFORM_SYSTEM_INFO_H
#define LIMN_PLATFORM_SYSTEM_INFO_H

#include <optional>
#include <string>

namespace limn {

struct KernelVersion {
  int major = 0;
  int minor = 0;
};

// The running kernel's version from uname; nullopt with errno set when it
// cannot be read.
std::optional<KernelVersion> kernel_version();

// This machine's host name; empty with errno set on failure.
std::string host_name();

}  // namespace limn

#endif
