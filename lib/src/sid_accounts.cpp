#include "sid_accounts.h"

#include "limn/system_info.h"

#include <grp.h>
#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace trk_accounts {
namespace {

// Runs a reentrant name-service call with a growing buffer; nothing with
// errno ENOENT when the entry does not exist.
template <class Entry, class Call>
std::optional<Account> query(Call call, SidUse use) {
  std::vector<char> buf(4096);
  Entry entry{};
  Entry* found = nullptr;
  for (;;) {
    const int rc = call(&entry, buf.data(), buf.size(), &found);
    if (rc == ERANGE && buf.size() < (1u << 20)) {
      buf.resize(buf.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr) {
      errno = rc != 0 ? rc : ENOENT;
      return std::nullopt;
    }
    if constexpr (std::is_same_v<Entry, passwd>)
      return Account{found->pw_name, found->pw_uid, use};
    else
      return Account{found->gr_name, found->gr_gid, use};
  }
}

std::optional<Account> user_named(const char* name) {
  return query<passwd>(
      [name](passwd* e, char* b, size_t n, passwd** f) { return getpwnam_r(name, e, b, n, f); },
      SidUse::user);
}

std::optional<Account> group_named(const char* name) {
  return query<group>([name](group* e, char* b, size_t n, group** f) { return getgrnam_r(name, e, b, n, f); },
                      SidUse::group);
}

// The first of `names` the name service knows as a group.
std::optional<Account> first_group(std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (auto g = group_named(name)) return g;
  errno = ENOENT;
  return std::nullopt;
}

}  // namespace

Token process_token() { return Token{geteuid(), getegid()}; }

std::string logon_domain() {
  if (auto nis = limn::nis_domain()) return *nis;
  return limn::computer_name();
}

bool is_this_computer(const char* system) {
  if (system == nullptr) return true;
  while (*system == '\\' || *system == '/') ++system;
  if (system[0] == '\0' || std::string(system) == ".") return true;
  const std::string me = limn::computer_name();
  return strcasecmp(system, "localhost") == 0 || (!me.empty() && strcasecmp(system, me.c_str()) == 0);
}

std::optional<Account> lookup_name(const char* name) {
  if (name == nullptr || name[0] == '\0') {
    errno = ENOENT;
    return std::nullopt;
  }
  const std::string domain = logon_domain();
  if (!domain.empty() && strcasecmp(name, domain.c_str()) == 0) return Account{domain, 0, SidUse::domain};
  if (auto user = user_named(name)) return user;
  if (auto g = group_named(name)) return g;
  errno = ENOENT;
  return std::nullopt;
}

std::optional<Account> lookup_uid(std::uint32_t uid) {
  return query<passwd>(
      [uid](passwd* e, char* b, size_t n, passwd** f) { return getpwuid_r(uid, e, b, n, f); }, SidUse::user);
}

std::optional<Account> lookup_gid(std::uint32_t gid) {
  return query<group>([gid](group* e, char* b, size_t n, group** f) { return getgrgid_r(gid, e, b, n, f); },
                      SidUse::group);
}

std::optional<Account> well_known_group(int type) {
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

}  // namespace trk_accounts
