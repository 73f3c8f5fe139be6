// Accounts by SID through the security calls: the process token, the
// account lookups of this computer, the workstation's logon domain and
// CreateWellKnownSid.
#include "limn/account_sids.h"
#include "limn/system_info.h"

#include "limn/system_text.h"
#include "win_errors.h"
#include "win_handle.h"

#include <windows.h>

#include <lm.h>

#include <cerrno>

namespace limn {
namespace {

// Frees buffers the network management calls allocate, for UniqueNetBuffer.
struct FreeNetBuffer {
  void operator()(void* buffer) const noexcept { NetApiBufferFree(buffer); }
};
using UniqueNetBuffer = detail::UniqueOwner<void*, FreeNetBuffer>;

// Windows' names are 260 characters at most where they are exchanged.
constexpr DWORD kNameChars = 260;

// Copies a native SID field by field into SecurityId: its revision, the six identifier-authority
// bytes and every sub-authority in order.
SecurityId from_native(PSID sid) {
  SecurityId out;
  out.revision = static_cast<const SID*>(sid)->Revision;
  const SID_IDENTIFIER_AUTHORITY* authority = GetSidIdentifierAuthority(sid);
  for (int i = 0; i < 6; ++i) out.authority[i] = authority->Value[i];
  const UCHAR count = *GetSidSubAuthorityCount(sid);
  for (UCHAR i = 0; i < count; ++i) out.sub_authorities.push_back(*GetSidSubAuthority(sid, i));
  return out;
}

// The SID in Windows' layout; empty (EINVAL) when it has too many parts.
std::vector<BYTE> to_native(const SecurityId& sid) {
  if (sid.sub_authorities.size() > SID_MAX_SUB_AUTHORITIES) {
    errno = EINVAL;
    return {};
  }
  const auto count = static_cast<BYTE>(sid.sub_authorities.size());
  // GetSidLengthRequired sizes the buffer for exactly count sub-authorities: 8 header bytes plus 4
  // each, so 16 bytes for two.
  std::vector<BYTE> buf(GetSidLengthRequired(count));
  SID_IDENTIFIER_AUTHORITY authority;
  for (int i = 0; i < 6; ++i) authority.Value[i] = sid.authority[i];
  if (!InitializeSid(buf.data(), &authority, count)) {
    detail::set_errno_from_last_error();
    return {};
  }
  for (BYTE i = 0; i < count; ++i) *GetSidSubAuthority(buf.data(), i) = sid.sub_authorities[i];
  // InitializeSid writes its own revision, so the caller's revision is put back afterwards,
  // letting from_native give the same SecurityId back.
  static_cast<SID*>(static_cast<void*>(buf.data()))->Revision = sid.revision;
  return buf;
}

std::optional<SecurityId> token_sid(TOKEN_INFORMATION_CLASS what) {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) {
    detail::set_errno_from_last_error();
    return std::nullopt;
  }
  const detail::UniqueHandle token(raw);
  DWORD needed = 0;
  // The first call, with no buffer, only reports the size needed; a zero size means the query
  // failed outright.
  GetTokenInformation(token.get(), what, nullptr, 0, &needed);
  if (needed == 0) {
    detail::set_errno_from_last_error();
    return std::nullopt;
  }
  std::vector<BYTE> buf(needed);
  if (!GetTokenInformation(token.get(), what, buf.data(), needed, &needed)) {
    detail::set_errno_from_last_error();
    return std::nullopt;
  }
  // Only TokenUser and TokenPrimaryGroup reach here; either way the SID points into buf, so
  // from_native copies it out before buf is freed.
  PSID sid = what == TokenUser ? reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid
                               : reinterpret_cast<TOKEN_PRIMARY_GROUP*>(buf.data())->PrimaryGroup;
  if (!IsValidSid(sid)) {
    errno = EINVAL;
    return std::nullopt;
  }
  return from_native(sid);
}

std::string ansi_text(const wchar_t* text) {
  if (text == nullptr) return {};
  // Converts to the ANSI code page into twice the name limit, room for double-byte characters; a
  // failed or too-long conversion gives an empty string.
  char buf[kNameChars * 2];
  const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, buf, sizeof buf, nullptr, nullptr);
  return n > 0 ? std::string(buf) : std::string();
}

// An account the lookups do not know is ENOENT, as with the name service.
void set_lookup_errno() {
  if (GetLastError() == ERROR_NONE_MAPPED)
    errno = ENOENT;
  else
    detail::set_errno_from_last_error();
}

SidUse use_of(SID_NAME_USE use) {
  // SID_NAME_USE values from SidTypeUser through SidTypeComputer are cast straight to SidUse; any
  // other becomes unknown.
  return use >= SidTypeUser && use <= SidTypeComputer ? static_cast<SidUse>(use) : SidUse::unknown;
}

}  // namespace

std::optional<SecurityId> process_user_sid() { return token_sid(TokenUser); }

std::optional<SecurityId> process_group_sid() { return token_sid(TokenPrimaryGroup); }

std::string logon_domain() {
  LPBYTE raw = nullptr;
  const NET_API_STATUS status = NetWkstaUserGetInfo(nullptr, 1, &raw);
  const UniqueNetBuffer owned(raw);
  // owned frees the buffer on every return, the failing ones included.
  if (status != NERR_Success || raw == nullptr) {
    errno = detail::errno_from_win32(status);
    return {};
  }
  return ansi_text(reinterpret_cast<WKSTA_USER_INFO_1*>(raw)->wkui1_logon_domain);
}

std::optional<SidAccount> lookup_account(const char* name) {
  // A null or empty name is refused before the lookup, as an unknown account (ENOENT).
  if (name == nullptr || name[0] == '\0') {
    errno = ENOENT;
    return std::nullopt;
  }
  // SECURITY_MAX_SID_SIZE fits any SID, so the SID buffer is never too small; the domain name the
  // lookup also returns is not used.
  std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
  DWORD sid_size = static_cast<DWORD>(sid.size());
  char domain[kNameChars];
  DWORD domain_size = kNameChars;
  SID_NAME_USE use;
  if (!LookupAccountNameA(nullptr, name, sid.data(), &sid_size, domain, &domain_size, &use)) {
    set_lookup_errno();
    return std::nullopt;
  }
  // The result keeps the name as the caller gave it, not as the system spells it.
  return SidAccount{name, from_native(sid.data()), use_of(use)};
}

std::optional<SidAccount> lookup_account(const SecurityId& sid) {
  std::vector<BYTE> native = to_native(sid);
  if (native.empty()) return std::nullopt;
  char name[kNameChars];
  DWORD name_size = kNameChars;
  char domain[kNameChars];
  DWORD domain_size = kNameChars;
  SID_NAME_USE use;
  if (!LookupAccountSidA(nullptr, native.data(), name, &name_size, domain, &domain_size, &use)) {
    set_lookup_errno();
    return std::nullopt;
  }
  // The given SID is returned as it came; only the name and its use come from the lookup.
  return SidAccount{name, sid, use_of(use)};
}

std::optional<SecurityId> well_known_sid(int type, const SecurityId& domain) {
  // The domain SID is converted first; one with too many sub-authorities stops here with EINVAL.
  std::vector<BYTE> native_domain = to_native(domain);
  if (native_domain.empty()) return std::nullopt;
  std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
  DWORD size = static_cast<DWORD>(sid.size());
  if (!CreateWellKnownSid(static_cast<WELL_KNOWN_SID_TYPE>(type), native_domain.data(), sid.data(), &size)) {
    detail::set_errno_from_last_error();
    return std::nullopt;
  }
  return from_native(sid.data());
}

}  // namespace limn
