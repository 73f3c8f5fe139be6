// A path's access-control list as text: GetFileSecurityA for the DACL part of
// its security descriptor, written in the security descriptor string form.
#include "limn/access_rights.h"

#include "win_errors.h"
#include "win_handle.h"

#include <windows.h>

#include <sddl.h>

#include <cerrno>
#include <vector>

namespace limn {

std::optional<std::string> permissions_text(const char* path) {
  DWORD needed = 0;
  GetFileSecurityA(path, DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  if (needed == 0) {
    detail::set_errno_from_last_error();
    return std::nullopt;
  }
  std::vector<BYTE> descriptor(needed);
  if (!GetFileSecurityA(path, DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed)) {
    detail::set_errno_from_last_error();
    return std::nullopt;
  }
  char* text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor.data(), SDDL_REVISION_1,
                                                            DACL_SECURITY_INFORMATION, &text, nullptr)) {
    detail::set_errno_from_last_error();
    return std::nullopt;
  }
  const detail::UniqueLocal owned(text);
  return std::string(text);
}

}  // namespace limn
