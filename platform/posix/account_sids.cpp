/*
 * Maps POSIX users and groups onto security identifiers and back. Each identifier built here sets
 * the last authority byte to kUnixAuthority. Its first sub-authority is kUnixUsers or kUnixGroups,
 * followed by the numeric id; a lone kUnixUsers stands for the logon domain itself. Name lookups
 * go to find_user and find_group. Failures return an empty optional and set errno.
 */
#include "limn/account_sids.h"

#include "limn/accounts.h"
#include "limn/system_info.h"
#include "limn/system_text.h"

#include <cerrno>
#include <initializer_list>
#include <string_view>

namespace limn {
namespace {

constexpr std::uint8_t kUnixAuthority = 22;
constexpr std::uint32_t kUnixUsers = 1;
constexpr std::uint32_t kUnixGroups = 2;

// Only the last of the six authority bytes is set here; the revision and the other five bytes keep
// whatever SecurityId starts with.
SecurityId unix_sid(std::initializer_list<std::uint32_t> subs) {
  SecurityId sid;
  sid.authority[5] = kUnixAuthority;
  sid.sub_authorities.assign(subs);
  return sid;
}

std::optional<SidAccount> as_account(const std::optional<UserAccount>& user) {
  if (!user) return std::nullopt;
  return SidAccount{user->name, unix_sid({kUnixUsers, user->id}), SidUse::user};
}

std::optional<SidAccount> as_account(const std::optional<GroupAccount>& group) {
  if (!group) return std::nullopt;
  return SidAccount{group->name, unix_sid({kUnixGroups, group->id}), SidUse::group};
}

// The first of `names` the name service knows as a group.
std::optional<SecurityId> first_group(std::initializer_list<const char*> names) {
  // Names are tried in the order given, so the earliest listed group that exists wins; errno is
  // set to ENOENT only when none exists.
  for (const char* name : names)
    if (auto g = as_account(find_group(std::string_view(name)))) return g->sid;
  errno = ENOENT;
  return std::nullopt;
}

bool is_unix_sid(const SecurityId& sid) {
  for (int i = 0; i < 5; ++i)
    if (sid.authority[i] != 0) return false;
  // All of the first five authority bytes must be zero, so an identifier carrying kUnixAuthority
  // in any other byte is rejected.
  return sid.revision == 1 && sid.authority[5] == kUnixAuthority;
}

}  // namespace

std::optional<SecurityId> process_user_sid() { return unix_sid({kUnixUsers, current_account_id()}); }

std::optional<SecurityId> process_group_sid() {
  const auto groups = current_group_ids();
  // current_group_ids puts the effective group id first, so this is normally that id; 0 is used
  // only for an empty list.
  return unix_sid({kUnixGroups, groups.empty() ? 0 : groups.front()});
}

std::string logon_domain() {
  // A set NIS domain takes precedence; without one, the computer name serves as the domain.
  if (auto nis = nis_domain()) return *nis;
  return computer_name();
}

std::optional<SidAccount> lookup_account(const char* name) {
  if (name == nullptr || name[0] == '\0') {
    errno = ENOENT;
    return std::nullopt;
  }
  const std::string domain = logon_domain();
  // The domain name is checked before users and groups, ignoring case. A user or group spelled
  // like the domain therefore resolves to the one-sub-authority domain identifier instead.
  if (!domain.empty() && compare_ignoring_case(name, domain.c_str()) == 0)
    return SidAccount{domain, unix_sid({kUnixUsers}), SidUse::domain};
  // Users are tried before groups, so a name held by both resolves to the user.
  if (auto user = as_account(find_user(std::string_view(name)))) return user;
  if (auto g = as_account(find_group(std::string_view(name)))) return g;
  errno = ENOENT;
  return std::nullopt;
}

std::optional<SidAccount> lookup_account(const SecurityId& sid) {
  const auto& subs = sid.sub_authorities;
  std::optional<SidAccount> account;
  // Each branch requires the Unix authority and a known sub-authority shape. For example,
  // {kUnixGroups, 100} looks up gid 100, while any other shape leaves the result empty with
  // ENOENT.
  if (is_unix_sid(sid) && subs.size() == 2 && subs[0] == kUnixUsers)
    account = as_account(find_user(AccountId{subs[1]}));
  else if (is_unix_sid(sid) && subs.size() == 2 && subs[0] == kUnixGroups)
    account = as_account(find_group(AccountId{subs[1]}));
  else if (is_unix_sid(sid) && subs.size() == 1 && subs[0] == kUnixUsers)
    account = SidAccount{logon_domain(), sid, SidUse::domain};
  else
    errno = ENOENT;
  return account;
}

std::optional<SecurityId> well_known_sid(int type, const SecurityId&) {
  switch (type) {
    case 26:  // the local administrators: the group that may use sudo
      return first_group({"sudo", "wheel", "admin"});
    case 27: return first_group({"users"});
    case 41: return first_group({"Domain Admins", "domain admins"});
    case 42: return first_group({"Domain Users", "domain users"});
    case 43: return first_group({"Domain Guests", "domain guests"});
    default: errno = EINVAL; return std::nullopt;
  }
}

}  // namespace limn
