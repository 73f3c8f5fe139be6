// Facts about this computer: its name from GetComputerNameA. The other
// facts come with the Windows checker program.
#include "limn/system_info.h"

#include <windows.h>

namespace limn {

std::string computer_name() {
  char name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = sizeof name;
  return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

}  // namespace limn
