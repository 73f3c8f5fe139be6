// Accounts and groups from the name service: the stand-ins for the account
// lookups, enumerations and memberships of the Windows security and network
// management calls. Everything goes through NSS (getpwnam_r, getgrnam_r,
// getpwent, getgrent, getgrouplist), so directory accounts served through
// NSS appear like domain accounts, and a caller sees exactly what the name
// service shows it.
//
// Failures return nullopt (or an empty list with errno set): ENOENT when the
// name service answers that there is no such account, else the errno of the
// failing lookup.
#ifndef LIMN_PLATFORM_ACCOUNTS_H
#define LIMN_PLATFORM_ACCOUNTS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace limn {

using AccountId = std::uint32_t;

struct UserAccount {
  std::string name;
  AccountId id = 0;
  AccountId primary_group = 0;
  std::string full_name;  // the first comma-separated field of the GECOS text
  std::string home;
  std::string shell;
};

struct GroupAccount {
  std::string name;
  AccountId id = 0;
  std::vector<std::string> listed_members;  // the group entry's member list only
};

std::optional<UserAccount> find_user(std::string_view name);
std::optional<UserAccount> find_user(AccountId id);
std::optional<GroupAccount> find_group(std::string_view name);
std::optional<GroupAccount> find_group(AccountId id);

// Every user and every group the name service enumerates, in its order.
// A failing enumeration gives what was read before it, with errno set;
// errno is 0 after a complete enumeration.
std::vector<UserAccount> list_users();
std::vector<GroupAccount> list_groups();

// The ids of every group `user` belongs to, its primary group first
// (getgrouplist). Empty with errno set on failure.
std::vector<AccountId> user_group_ids(const UserAccount& user);

// The names of every member of `group`: the users whose primary group it is
// and the users its entry lists, each once, in that order.
std::vector<std::string> group_member_names(const GroupAccount& group);

// A normal user account, as opposed to the system's service accounts and to
// machine and trust accounts: root, or an id within the range that
// /etc/login.defs gives for ordinary users (UID_MIN..UID_MAX, 1000..60000
// when unset), and a name that does not end in '$' (Samba's machine accounts).
bool is_normal_account(const UserAccount& user);

// A name that ends in '$': a machine (computer) account.
bool is_machine_account(std::string_view name);

// The account of the process's effective user id.
std::optional<UserAccount> current_user();

// The effective ids of this process: its account, and its primary group
// followed by the supplementary groups.
AccountId current_account_id();
std::vector<AccountId> current_group_ids();

// Whether the process may change the ACL and the attributes of files it
// does not own (CAP_FOWNER in its effective set).
bool may_override_ownership();

}  // namespace limn

#endif
