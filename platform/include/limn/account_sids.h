// Accounts by security identifier: the process token's user and primary
// group, accounts by name and by SID, the logon domain and the well-known
// groups of that domain (OpenProcessToken/GetTokenInformation,
// LookupAccountNameA, LookupAccountSidA, NetWkstaUserGetInfo,
// CreateWellKnownSid).
//
// Windows answers with its own SIDs. The POSIX layer answers from the name
// service, in the Unix-account form: S-1-22-1-<uid> for a user,
// S-1-22-2-<gid> for a group, S-1-22-1 for the domain of the users.
//
// Failures return nothing with errno set: ENOENT when there is no such
// account, else the reason of the failing call.
#ifndef LIMN_PLATFORM_ACCOUNT_SIDS_H
#define LIMN_PLATFORM_ACCOUNT_SIDS_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace limn {

// A SID in its parts; revision 1.
struct SecurityId {
  std::uint8_t revision = 1;
  std::array<std::uint8_t, 6> authority{};  // most significant byte first
  std::vector<std::uint32_t> sub_authorities;
};

// Windows' SID_NAME_USE values, so the account type words keep their order.
enum class SidUse : int {
  user = 1,
  group = 2,
  domain = 3,
  alias = 4,
  well_known_group = 5,
  deleted_account = 6,
  invalid = 7,
  unknown = 8,
  computer = 9,
};

struct SidAccount {
  std::string name;
  SecurityId sid;
  SidUse use = SidUse::unknown;
};

// The user and the primary group of the process's token.
std::optional<SecurityId> process_user_sid();
std::optional<SecurityId> process_group_sid();

// The logon domain of the current user; on a computer outside a domain its
// own name. Empty when the system cannot say.
std::string logon_domain();

// Whether `system` names this computer ("", ".", "localhost", its name,
// with or without leading "\\" or "//").
bool is_this_computer(const char* system);

// A user, a group or the logon domain by name, as this computer resolves it.
std::optional<SidAccount> lookup_account(const char* name);

// The account a SID stands for.
std::optional<SidAccount> lookup_account(const SecurityId& sid);

// The well-known SID of `type` (Windows' WELL_KNOWN_SID_TYPE number) for
// the domain whose SID is `domain`: 26 the local administrators, 27 the
// local users, 41 to 43 the domain's admins, users and guests. EINVAL for a
// type without a counterpart.
std::optional<SecurityId> well_known_sid(int type, const SecurityId& domain);

}  // namespace limn

#endif
