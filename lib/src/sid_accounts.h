// The name-service answers behind the SID functions: the process's user and
// group, accounts by name and number, the logon domain and the groups that
// stand for Windows' well-known groups.
#ifndef LIMNOTRACE_SID_ACCOUNTS_H
#define LIMNOTRACE_SID_ACCOUNTS_H

#include <cstdint>
#include <optional>
#include <string>

namespace limn::detail {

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

struct Account {
  std::string name;
  std::uint32_t id = 0;  // uid of a user, gid of a group
  SidUse use = SidUse::unknown;
};

struct Token {
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
};

// Effective user and group of the process.
Token process_token();

// The logon domain: the NIS domain when the computer belongs to one, else
// the computer's name (as for a Windows computer outside a domain).
std::string logon_domain();

// Whether `system` names this computer ("", ".", "localhost", its name,
// with or without leading "\\" or "//").
bool is_this_computer(const char* system);

// A user, a group or the logon domain by name (the domain first, then
// users, then groups); nothing with errno set when unknown.
std::optional<Account> lookup_name(const char* name);
std::optional<Account> lookup_uid(std::uint32_t uid);
std::optional<Account> lookup_gid(std::uint32_t gid);

// The group standing for a well-known SID type: 26 the local
// administrators, 27 the local users, 41 to 43 the domain's admins, users
// and guests. Nothing with errno ENOENT when the name service has no such
// group, EINVAL for a type without a counterpart.
std::optional<Account> well_known_group(int type);

}  // namespace limn::detail

#endif
