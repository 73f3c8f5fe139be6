/*
 * Reads the passwd and group databases through the C library and converts entries into UserAccount
 * and GroupAccount values. Single lookups use the reentrant calls inside a retrying buffer helper.
 * Full listings hold one mutex across the set/get/end cursor sequence. Higher-level helpers build
 * on these: membership by primary group plus the listed members, the range of normal uids from
 * /etc/login.defs, and the process's own ids and CAP_FOWNER capability. Failures are reported
 * through errno.
 */
#include "limn/accounts.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace limn {

namespace {

// The enumerations share the C library's one cursor per database.
std::mutex& enumeration_lock() {
  // A function-local static, so it is built on first use whatever the order of static
  // initialisation.
  static std::mutex lock;
  return lock;
}

UserAccount to_user(const passwd& pw) {
  UserAccount user;
  user.name = pw.pw_name ? pw.pw_name : "";
  user.id = pw.pw_uid;
  user.primary_group = pw.pw_gid;
  const std::string gecos = pw.pw_gecos ? pw.pw_gecos : "";
  // Only the text before the first comma of the GECOS field is kept. With no comma, find yields
  // npos and the whole field is used.
  user.full_name = gecos.substr(0, gecos.find(','));
  user.home = pw.pw_dir ? pw.pw_dir : "";
  user.shell = pw.pw_shell ? pw.pw_shell : "";
  return user;
}

GroupAccount to_group(const group& gr) {
  GroupAccount result;
  result.name = gr.gr_name ? gr.gr_name : "";
  result.id = gr.gr_gid;
  // gr_mem is a null-terminated array; a null array yields no listed members.
  for (char** m = gr.gr_mem; m && *m; ++m) result.listed_members.emplace_back(*m);
  return result;
}

// Runs a reentrant lookup with a growing buffer and converts the entry
// while the buffer it points into still lives. `call` returns the lookup's
// error number and sets its result pointer.
template <typename Entry, typename Result, typename Call, typename Convert>
std::optional<Result> lookup(Call call, Convert convert) {
  // The buffer grows fourfold on ERANGE while it is under 4 MiB: 4096, 16384, 65536, 262144,
  // 1048576, 4194304. A further ERANGE at that size is returned as errno.
  std::vector<char> buf(4096);
  for (;;) {
    Entry entry{};
    Entry* found = nullptr;
    const int rc = call(&entry, buf.data(), buf.size(), &found);
    if (rc == ERANGE && buf.size() < (1u << 22)) {
      buf.resize(buf.size() * 4);
      continue;
    }
    if (rc != 0) {
      errno = rc;
      return std::nullopt;
    }
    // A zero return with no result pointer means the entry does not exist, which is reported as
    // ENOENT.
    if (!found) {
      errno = ENOENT;
      return std::nullopt;
    }
    return convert(entry);
  }
}

// A name holding a NUL would be looked up cut short; no account has one.
bool usable_name(std::string_view name) { return !name.empty() && name.find('\0') == std::string_view::npos; }

struct UidRange {
  // These defaults hold when /etc/login.defs is absent or lacks UID_MIN or UID_MAX.
  AccountId min = 1000;
  AccountId max = 60000;
};

UidRange normal_uid_range() {
  UidRange range;
  std::ifstream defs("/etc/login.defs");
  std::string line;
  while (std::getline(defs, line)) {
    std::istringstream words(line);
    std::string key;
    unsigned long value = 0;
    // Lines whose second word is not a number, such as comments, are skipped. A key appearing
    // twice takes its last value.
    if (!(words >> key >> value)) continue;
    if (key == "UID_MIN") range.min = static_cast<AccountId>(value);
    if (key == "UID_MAX") range.max = static_cast<AccountId>(value);
  }
  return range;
}

}  // namespace

std::optional<UserAccount> find_user(std::string_view name) {
  if (!usable_name(name)) {
    errno = ENOENT;
    return std::nullopt;
  }
  // A NUL-terminated copy is needed for getpwnam_r; it outlives the lambda because the lambda runs
  // inside lookup.
  const std::string key(name);
  return lookup<passwd, UserAccount>(
      [&](passwd* e, char* b, size_t n, passwd** r) { return getpwnam_r(key.c_str(), e, b, n, r); }, to_user);
}

std::optional<UserAccount> find_user(AccountId uid) {
  return lookup<passwd, UserAccount>(
      [&](passwd* e, char* b, size_t n, passwd** r) { return getpwuid_r(uid, e, b, n, r); }, to_user);
}

std::optional<GroupAccount> find_group(std::string_view name) {
  if (!usable_name(name)) {
    errno = ENOENT;
    return std::nullopt;
  }
  const std::string key(name);
  return lookup<group, GroupAccount>(
      [&](group* e, char* b, size_t n, group** r) { return getgrnam_r(key.c_str(), e, b, n, r); }, to_group);
}

std::optional<GroupAccount> find_group(AccountId gid) {
  return lookup<group, GroupAccount>(
      [&](group* e, char* b, size_t n, group** r) { return getgrgid_r(gid, e, b, n, r); }, to_group);
}

std::vector<UserAccount> list_users() {
  std::lock_guard guard(enumeration_lock());
  std::vector<UserAccount> users;
  std::vector<char> buf(16384);
  // setpwent rewinds the shared cursor, so each listing starts from the first entry even after an
  // earlier listing stopped early.
  setpwent();
  int rc = 0;
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    rc = getpwent_r(&entry, buf.data(), buf.size(), &found);
    if (rc == ERANGE && buf.size() < (1u << 22)) {
      buf.resize(buf.size() * 4);
      continue;
    }
    // ENOENT or a missing result marks the end of the database; any other error stops the listing
    // and keeps the entries read so far.
    if (rc != 0 || !found) break;
    users.push_back(to_user(entry));
  }
  endpwent();
  // Reaching the end clears errno, so a caller can tell a complete listing from one cut short by
  // an error.
  errno = rc == ENOENT ? 0 : rc;
  return users;
}

std::vector<GroupAccount> list_groups() {
  std::lock_guard guard(enumeration_lock());
  std::vector<GroupAccount> groups;
  std::vector<char> buf(16384);
  setgrent();
  int rc = 0;
  for (;;) {
    group entry{};
    group* found = nullptr;
    rc = getgrent_r(&entry, buf.data(), buf.size(), &found);
    if (rc == ERANGE && buf.size() < (1u << 22)) {
      buf.resize(buf.size() * 4);
      continue;
    }
    if (rc != 0 || !found) break;
    groups.push_back(to_group(entry));
  }
  endgrent();
  errno = rc == ENOENT ? 0 : rc;
  return groups;
}

std::vector<AccountId> user_group_ids(const UserAccount& user) {
  int count = 32;
  std::vector<gid_t> ids(count);
  // On too small an array, getgrouplist returns -1 and sets count to the size it needs.
  while (getgrouplist(user.name.c_str(), user.primary_group, ids.data(), &count) < 0) {
    // If count came back no larger than the array, the array size is doubled so the loop still
    // makes progress.
    if (count <= static_cast<int>(ids.size())) count = static_cast<int>(ids.size()) * 2;
    if (count > 65536) {
      errno = ERANGE;
      return {};
    }
    ids.resize(count);
  }
  // count now holds the number actually stored, which trims the unused tail.
  ids.resize(count);
  std::vector<AccountId> result(ids.begin(), ids.end());
  // getgrouplist puts the given group first; keep it first and unique.
  auto first = std::find(result.begin(), result.end(), user.primary_group);
  if (first != result.end()) std::rotate(result.begin(), first, first + 1);
  result.erase(std::unique(result.begin(), result.end()), result.end());
  errno = 0;
  return result;
}

// Users whose primary group is this one come first, in database order; listed members not already
// present follow.
std::vector<std::string> group_member_names(const GroupAccount& group) {
  std::vector<std::string> names;
  for (const auto& user : list_users())
    if (user.primary_group == group.id) names.push_back(user.name);
  for (const auto& member : group.listed_members)
    if (std::find(names.begin(), names.end(), member) == names.end()) names.push_back(member);
  // errno is cleared even if list_users stopped on an error.
  errno = 0;
  return names;
}

bool is_machine_account(std::string_view name) { return !name.empty() && name.back() == '$'; }

bool is_normal_account(const UserAccount& user) {
  if (is_machine_account(user.name)) return false;
  // Root counts as normal even though uid 0 lies below any UID_MIN.
  if (user.id == 0) return true;
  // /etc/login.defs is read again on every call.
  const UidRange range = normal_uid_range();
  return user.id >= range.min && user.id <= range.max;
}

std::optional<UserAccount> current_user() { return find_user(static_cast<AccountId>(geteuid())); }

AccountId current_account_id() { return geteuid(); }

std::vector<AccountId> current_group_ids() {
  std::vector<AccountId> ids{static_cast<AccountId>(getegid())};
  // getgroups with size 0 returns the count of supplementary groups; a failure returns -1 and adds
  // nothing.
  const int n = getgroups(0, nullptr);
  if (n > 0) {
    std::vector<gid_t> extra(n);
    const int got = getgroups(n, extra.data());
    for (int i = 0; i < got; ++i)
      if (std::find(ids.begin(), ids.end(), extra[i]) == ids.end()) ids.push_back(extra[i]);
  }
  return ids;
}

bool may_override_ownership() {
  // CAP_FOWNER is capability 3 of the effective set in /proc/self/status.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("CapEff:", 0) != 0) continue;
    // strtoull skips the whitespace after "CapEff:" and reads the mask in hex; a process without a
    // CapEff line is treated as lacking the capability.
    const unsigned long long caps = std::strtoull(line.c_str() + 7, nullptr, 16);
    return (caps >> 3) & 1u;
  }
  return false;
}

}  // namespace limn
