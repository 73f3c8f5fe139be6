#include "limn/system_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace limn {

std::optional<KernelVersion> kernel_version() {
  utsname info;
  if (::uname(&info) != 0) return std::nullopt;
  KernelVersion v;
  if (std::sscanf(info.release, "%d.%d", &v.major, &v.minor) != 2) {
    errno = EINVAL;
    return std::nullopt;
  }
  return v;
}

std::string host_name() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace limn
