// Whether a system name given to the account lookups names this computer;
// the same rule on every platform.
#include <string>

#include "limn/account_sids.h"
#include "limn/system_info.h"
#include "limn/system_text.h"

namespace limn {

bool is_this_computer(const char* system) {
  if (system == nullptr) return true;
  while (*system == '\\' || *system == '/') ++system;
  if (system[0] == '\0' || std::string(system) == ".") return true;
  const std::string me = computer_name();
  return compare_ignoring_case(system, "localhost") == 0 ||
         (!me.empty() && compare_ignoring_case(system, me.c_str()) == 0);
}

}  // namespace limn
