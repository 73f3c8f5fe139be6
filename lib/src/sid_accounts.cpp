/*
 * Maps names and numeric ids to accounts through the system's user and group services, tagging
 * each as a user, group or domain. A name is tried as the logon domain first, then as a user, then
 * as a group. Every failed lookup returns an empty optional with errno set: ENOENT when nothing
 * matches, EINVAL for an unknown well-known type.
 */
#include "sid_accounts.h"

#include "limn/accounts.h"
#include "limn/system_info.h"
#include "limn/system_text.h"

#include <cerrno>
#include <initializer_list>
#include <string_view>

namespace limn::detail {
namespace {

std::optional<Account> as_account(const std::optional<limn::UserAccount>& user) {
  if (!user) return std::nullopt;
  return Account{user->name, user->id, SidUse::user};
}

std::optional<Account> as_account(const std::optional<limn::GroupAccount>& group) {
  if (!group) return std::nullopt;
  return Account{group->name, group->id, SidUse::group};
}

// The first of `names` the name service knows as a group.
std::optional<Account> first_group(std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (auto g = as_account(limn::find_group(std::string_view(name)))) return g;
  errno = ENOENT;
  return std::nullopt;
}

}  // namespace

Token process_token() {
  const auto groups = limn::current_group_ids();
  // The primary group is the first current group id, or 0 when there is none.
  return Token{limn::current_account_id(), groups.empty() ? 0 : groups.front()};
}

std::string logon_domain() {
  // The NIS domain is preferred; without one, the computer name serves as the domain.
  if (auto nis = limn::nis_domain()) return *nis;
  return limn::computer_name();
}

bool is_this_computer(const char* system) {
  if (system == nullptr) return true;
  while (*system == '\\' || *system == '/') ++system;
  if (system[0] == '\0' || std::string(system) == ".") return true;
  const std::string me = limn::computer_name();
  // Both comparisons ignore case; an empty computer name never matches.
  return limn::compare_ignoring_case(system, "localhost") == 0 ||
         (!me.empty() && limn::compare_ignoring_case(system, me.c_str()) == 0);
}

std::optional<Account> lookup_name(const char* name) {
  if (name == nullptr || name[0] == '\0') {
    errno = ENOENT;
    return std::nullopt;
  }
  const std::string domain = logon_domain();
  // Matching the domain name yields id 0 with the domain use.
  if (!domain.empty() && limn::compare_ignoring_case(name, domain.c_str()) == 0)
    return Account{domain, 0, SidUse::domain};
  // A user shadows a group of the same name.
  if (auto user = as_account(limn::find_user(std::string_view(name)))) return user;
  if (auto g = as_account(limn::find_group(std::string_view(name)))) return g;
  errno = ENOENT;
  return std::nullopt;
}

std::optional<Account> lookup_uid(std::uint32_t uid) {
  return as_account(limn::find_user(limn::AccountId{uid}));
}

std::optional<Account> lookup_gid(std::uint32_t gid) {
  return as_account(limn::find_group(limn::AccountId{gid}));
}

std::optional<Account> well_known_group(int type) {
  switch (type) {
    case 26:  // the local administrators: the group that may use sudo
      return first_group({"sudo", "wheel", "admin"});
    case 27: return first_group({"users"});
    // Spellings are tried in order and the first known group wins.
    case 41: return first_group({"Domain Admins", "domain admins"});
    case 42: return first_group({"Domain Users", "domain users"});
    case 43: return first_group({"Domain Guests", "domain guests"});
    default: errno = EINVAL; return std::nullopt;
  }
}

}  // namespace limn::detail
