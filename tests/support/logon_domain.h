// The logon domain the account functions give on this machine: the NIS
// domain when one is set, else the computer's name.
#pragma once

#include <string>

#include "program.h"

namespace limn::test {

inline std::string logon_domain() {
  const std::string nis = trimmed(command_output("domainname 2>/dev/null"));
  if (!nis.empty() && nis != "(none)") return nis;
  return trimmed(command_output("hostname -s"));
}

}  // namespace limn::test
