#include "checker_steps.h"

#include "trk.h"
#include "trk_log.h"

#include "limn/access_rights.h"
#include "limn/accounts.h"
#include "limn/net_adapters.h"
#include "limn/posix_acl.h"
#include "limn/private_files.h"
#include "limn/system_info.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace limn::module {
namespace {

namespace acl = limn::acl;

// Windows' name lengths: UNLEN + 1 for the user name.
constexpr size_t kUserNameChars = 257;

// NERR_GroupNotFound: what the network management calls answer for a group
// that does not exist; the well-known SID types of the local and the
// domain's users.
constexpr int kGroupNotFound = 2220;
constexpr int kLocalUsers = 27;
constexpr int kDomainUsers = 42;

void out(const char* format, ...) TRK_PRINTF(1, 2);
void out(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
}

// A failed step: its reason, then a clean slate for the next step.
void show_error(const char* format = "%s\n") {
  out(format, err_msg);
  str_print(err_msg, 1, "");
  flush();
}

// Names and paths come from the name service, the kernel and the
// environment: a control character in one must not fake a line of the
// report.
std::string shown(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

struct SidDeleter {
  void operator()(trk_sid* sid) const { free_sid(sid); }
};
using SidPtr = std::unique_ptr<trk_sid, SidDeleter>;

std::string sid_text(const trk_sid* sid) {
  char text[MAX_STRLEN + 1] = "";
  return sid2text(sid, text, MAX_STRLEN) ? std::string(text) : std::string();
}

// The SID's text into `text`, or the reason in err_msg.
bool convert_sid(const trk_sid* sid, std::string& text) {
  text = sid_text(sid);
  if (!text.empty()) return true;
  str_cpy(err_msg, "ConvertSidToStringSid() failed: ", MAX_STRLEN);
  errno = EINVAL;
  report_err(0, "get_domain_info");
  return false;
}

// A user account's SID less its last sub-authority (the relative id) is
// its domain's SID.
bool is_user_sid(const trk_sid* sid) {
  return sid->sub_authority_count == 2 && sid->authority[5] == 22 && sid->sub_authority[0] == 1;
}

SidPtr domain_of(const trk_sid* account) {
  SidPtr domain;
  if (account->sub_authority_count < 1) return domain;
  trk_sid copy = *account;
  copy.sub_authority_count = static_cast<uint8_t>(account->sub_authority_count - 1);
  copy.sub_authority[copy.sub_authority_count] = 0;
  char name[MAX_STRLEN + 1] = "";
  if (get_sid_name(&copy, name, MAX_STRLEN) != 0) return domain;
  domain.reset(get_user_sid(name, nullptr));
  if (domain && sid_text(domain.get()) != sid_text(&copy)) {
    str_cpy(err_msg, "LookupAccountName() returned wrong SID type (User)!", MAX_STRLEN);
    domain.reset();
  }
  return domain;
}

// The rights in the mask, in the order of the rights structures.
void print_rights(uint32_t mask, bool folder) {
  for (const auto& right : limn::right_names(folder))
    if (mask & right.bit) out("%s, ", right.word);
}

std::string full_name(const std::string& user) {
  auto account = limn::find_user(std::string_view(user));
  return account ? shown(account->full_name) : std::string();
}

// The group that stands for a well-known one: by its own name when the name
// service has a group of that name, else through its well-known SID type.
std::optional<limn::GroupAccount> group_for(const char* name, int well_known_type) {
  if (auto group = limn::find_group(std::string_view(name))) return group;
  SidPtr sid(get_known_sid(well_known_type));
  if (!sid) return std::nullopt;
  str_print(err_msg, 1, "");
  return limn::find_group(limn::AccountId{sid->sub_authority[sid->sub_authority_count - 1]});
}

void print_members(const char* name, int well_known_type, int code, const char* function_name) {
  auto group = group_for(name, well_known_type);
  if (!group) {
    str_print(err_msg, 1, "");
    errno = ENOENT;
    report_err(code, function_name);
    show_error();
    return;
  }
  out("The following accounts are members of the %s group: \n", name);
  for (const auto& member : limn::group_member_names(*group)) out("\t%s\n", shown(member).c_str());
  out("\n");
}

struct PathAcl {
  acl::FileOwnership file;
  acl::Entries entries;
};

// The test file, opened once: every list is read and written through it.
struct TestFile {
  std::string path;
  std::optional<acl::Object> object;
  int open_error = 0;
};

// The checker grants and revokes on what it opens here, so only a file of
// the user's own will do, never what a symbolic link names.
TestFile open_test_file(const std::string& path) {
  TestFile f{path, acl::Object::adopt(limn::open_own(path.c_str(), limn::OwnOpen::inspect)), 0};
  if (!f.object) f.open_error = errno;
  return f;
}

// The file's kind and access list, or the step's failure in err_msg.
std::optional<PathAcl> read_path_acl(const TestFile& f, const char* failure, const char* function_name) {
  if (!f.object && f.open_error == ENOENT) {
    str_print(err_msg, MAX_STRLEN, "File or directory %s does not exist. \n", shown(f.path).c_str());
    return std::nullopt;
  }
  if (!f.object) errno = f.open_error;
  auto entries = f.object ? acl::read_acl(*f.object, acl::Kind::access) : std::nullopt;
  if (!entries) {
    str_cpy(err_msg, failure, MAX_STRLEN);
    report_err(0, function_name);
    return std::nullopt;
  }
  return PathAcl{f.object->ownership(), std::move(*entries)};
}

const char* kind_word(const acl::FileOwnership& file, bool capital) {
  if (file.is_folder) return capital ? "Directory" : "directory";
  if (file.is_regular) return capital ? "File" : "file";
  return capital ? "Pipe or other object" : "pipe or other object";
}

std::string user_name(limn::AccountId uid, bool& known) {
  auto user = limn::find_user(uid);
  known = user.has_value();
  return user ? shown(user->name) : std::to_string(uid);
}

std::string group_name(limn::AccountId gid, bool& known) {
  auto group = limn::find_group(gid);
  known = group.has_value();
  return group ? shown(group->name) : std::to_string(gid);
}

// One explicit entry: its account with the type word, then what it grants.
// The mask is no entry of its own: it limits what the group class grants.
void print_entry(const acl::Entry& e, const PathAcl& p) {
  const acl::Entry* mask = acl::find_entry(p.entries, acl::Tag::mask);
  bool known = true;
  std::string name;
  const char* type = "Group: ";
  unsigned perms = e.perms;
  switch (e.tag) {
    case acl::Tag::owner:
      type = "User: ";
      name = user_name(p.file.uid, known);
      break;
    case acl::Tag::user:
      type = "User: ";
      name = user_name(e.id, known);
      break;
    case acl::Tag::owning_group: name = group_name(p.file.gid, known); break;
    case acl::Tag::group: name = group_name(e.id, known); break;
    case acl::Tag::other: name = "Everyone"; break;
    case acl::Tag::mask: return;
  }
  if (mask && e.tag != acl::Tag::owner && e.tag != acl::Tag::other) perms &= mask->perms;
  out("%s%s", known ? type : "Unknown account: ", name.c_str());
  out("\tGrant ");
  print_rights(acl::mask_for(perms, p.file.is_folder, e.tag == acl::Tag::owner, false), p.file.is_folder);
  out("\n");
}

void list_entries(const TestFile& f) {
  const std::string& path = f.path;
  // The list must fit the descriptor buffer the system reads it into.
  constexpr size_t kDescriptorBytes = 400;
  char descriptor[kDescriptorBytes + 1];
  auto p = read_path_acl(f, "LookupSecurityDescriptorParts() failed: ", "get_file_access");
  if (!p || get_file_sid(path.c_str(), descriptor, kDescriptorBytes) != 0) {
    show_error();
    return;
  }
  int count = 0;
  for (const auto& e : p->entries) count += e.tag != acl::Tag::mask;
  out("%s", kind_word(p->file, true));
  out(" %s has %d explicit Access Control Entries: \n", shown(path).c_str(), count);
  for (const auto& e : p->entries) print_entry(e, *p);
  out("\n");
}

void print_effective(const TestFile& f, const std::string& account, std::optional<limn::AccountId> uid,
                     const std::vector<limn::AccountId>& groups) {
  const std::string& path = f.path;
  auto p = read_path_acl(f, "GetSecurityDescriptorDacl() failed: ", "get_user_file_access");
  if (!p) {
    show_error();
    return;
  }
  const unsigned perms = acl::effective_rights(p->entries, p->file, uid, groups);
  out("Account %s has the following permissions on ", shown(account).c_str());
  out("%s", kind_word(p->file, false));
  out(" %s: \n", shown(path).c_str());
  const bool owner = uid && *uid == p->file.uid;
  print_rights(acl::mask_for(perms, p->file.is_folder, owner, acl::may_delete(path.c_str(), uid, groups)),
               p->file.is_folder);
  out("\n\n");
}

// Grants (perms non-zero: read and write, set as the group's rights) or
// revokes (every entry of the group removed) on the path, and for a folder
// also on what is made in it.
bool change_group_access(const TestFile& f, limn::AccountId gid, unsigned perms, const char* function_name) {
  auto p = read_path_acl(f, "GetSecurityDescriptorDacl() failed: ", function_name);
  if (!p) return false;
  auto change = [&](acl::Entries& entries) {
    if (perms)
      acl::set_entry(entries, acl::Tag::group, gid, perms);
    else
      acl::remove_entry(entries, acl::Tag::group, gid);
  };
  change(p->entries);
  int rc = acl::write_acl(*f.object, acl::Kind::access, p->entries);
  if (rc == 0 && p->file.is_folder) {
    auto inherited = acl::read_acl(*f.object, acl::Kind::inheritable);
    if (!inherited) {
      rc = errno;
    } else if (perms || !inherited->empty()) {
      if (inherited->empty())
        for (const auto& e : p->entries)
          if (e.tag == acl::Tag::owner || e.tag == acl::Tag::owning_group || e.tag == acl::Tag::other)
            inherited->push_back(e);
      change(*inherited);
      rc = acl::write_acl(*f.object, acl::Kind::inheritable, *inherited);
    }
  }
  if (rc != 0) {
    str_cpy(err_msg, "SetFileSecurity() failed: ", MAX_STRLEN);
    errno = rc;
    report_err(0, function_name);
    return false;
  }
  return true;
}

// The folder init_log would use: "Limnotrace" in the application-data
// folder, else the user's private folder in the temporary folder. False
// (the reason in err_msg) when even that cannot be had; `folder` is named
// all the same.
bool log_folder(std::string& folder) {
  char dir[MAX_STRLEN + 1] = "";
  if (get_user_config(dir, MAX_STRLEN) == 0) {
    folder = std::string(dir) + "/Limnotrace";
    if (folder.size() <= MAX_STRLEN && create_dir(folder.c_str()) == 0) {
      folder += "/";
      return true;
    }
  }
  const int rc = limn::private_temp_folder(folder);
  if (rc == 0) return true;
  if (rc != limn::foreign_owner_error && rc != ENOTDIR) {
    str_print(err_msg, MAX_STRLEN, "CreateFile( '%s') failed.", shown(folder + "empty.txt").c_str());
    errno = rc;
  }
  return false;
}

void print_domain_sid(const char* format) {
  SidPtr domain(get_my_domain_sid());
  std::string text;
  if (domain && convert_sid(domain.get(), text))
    out(format, text.c_str());
  else
    show_error("%s.\n");
}

}  // namespace

bool start(Session& s) {
  out("\n\t * * * LIMNOTRACE WINDOWS CHECKER * * * \n\n");
  flush();
  SidPtr me(get_my_sid());
  char name[kUserNameChars + 1] = "";
  if (!me || get_sid_name(me.get(), name, kUserNameChars) != 0) {
    str_cpy(err_msg, "GetUserName() failed!", MAX_STRLEN);
    show_error();
    return false;
  }
  s.user = shown(name);
  return true;
}

void windows_version() {
  auto version = limn::os_version();
  if (!version) {
    str_cpy(err_msg, "GetVersionEx() failed!", MAX_STRLEN);
    show_error("%s \n\n");
    return;
  }
  out("Checking Windows version: %d.%d build %d ", version->major, version->minor, version->build);
  out("%s \n\n", version->detail.c_str());
}

void computer_and_user(Session& s) {
  s.computer = limn::computer_name();
  out("You are logged in on %s as user %s \n", s.computer.c_str(), s.user.c_str());

  SidPtr account(get_user_sid(s.user.c_str(), s.computer.c_str()));
  SidPtr domain;
  std::string text;
  if (account && !is_user_sid(account.get())) {
    str_cpy(err_msg, "LookupAccountName() returned wrong SID type (Group)!", MAX_STRLEN);
    account.reset();
  }
  if (account) domain = domain_of(account.get());
  if (!domain || !convert_sid(domain.get(), text)) {
    show_error("%s \n");
    return;
  }
  out("Your domain Security ID is %s \n\n", text.c_str());

  // The domains the logon server's authority names for the user's account.
  char name[MAX_STRLEN + 1] = "";
  if (get_sid_name(domain.get(), name, MAX_STRLEN) != 0) {
    show_error();
    return;
  }
  out("Found the following %0d referenced domains: \n", 1);
  out("\t%s, ", name);
  if (convert_sid(domain.get(), text))
    out("%s \n", text.c_str());
  else
    show_error();
  out("\n");
}

void network_identity(Session& s) {
  SidPtr me(get_my_sid());
  if (!me) {
    show_error();
  } else {
    out("Your user ID is %d, ", static_cast<int>(me->sub_authority[me->sub_authority_count - 1]));
    out("your name is %s \n", full_name(s.user).c_str());
    char home[MAX_STRLEN + 1] = "";
    if (get_user_profile(home, MAX_STRLEN) != 0) home[0] = '\0';
    out("your home directory is %s, ", shown(home).c_str());
    out("your password is checked on %s \n", s.computer.c_str());
  }

  if (auto desktop = limn::desktop_dir())
    out("Your desktop directory is %s \n", shown(*desktop).c_str());
  else
    out("Your desktop directory was not found.\n");
  char config[MAX_STRLEN + 1] = "";
  if (get_user_config(config, MAX_STRLEN) == 0)
    out("Your application settings directory is %s \n", shown(config).c_str());
  else
    out("Your application settings directory was not found.\n");

  char domain[MAX_STRLEN + 1] = "";
  if (get_logon_domain(domain, MAX_STRLEN) != 0) {
    show_error();
    return;
  }
  s.logon_domain = shown(domain);
  s.logon_server = s.computer;
  out("Logged in on computer %s ", s.computer.c_str());
  out("in domain %s \n", s.logon_domain.c_str());
  print_domain_sid("Login domain Security ID is %s\n");

  out("Authenticated as %s ", s.user.c_str());
  out("in domain %s ", s.logon_domain.c_str());
  out("on server %s \n", s.logon_server.c_str());
  print_domain_sid("Authentication domain Security ID is %s\n");
  // A domain's controller is the server that answers for it; a computer on
  // its own has none.
  if (s.logon_domain != s.computer) {
    out("with Primary Domain Controller %s \n", s.logon_server.c_str());
  } else {
    str_cpy(err_msg, "NetGetDCName() failed: ", MAX_STRLEN);
    errno = ENOENT;
    report_err(2453, "get_net_info");
    show_error();
  }
}

void report_dns_domain(const Session& s) {
  auto dns = limn::dns_domain();
  out("Primary domain %s ", s.logon_domain.c_str());
  out("belongs to DNS domain %s \n", dns ? dns->c_str() : "(null)");
  // Only a directory domain has a GUID; the name service keeps none.
  out("Primary domain GUID not found\n");
  out("\n");
}

void group_memberships() {
  out("Your account is member of the following groups: \n");
  for (limn::AccountId gid : limn::current_group_ids())
    if (auto group = limn::find_group(gid)) out("\t%s\n", shown(group->name).c_str());
  out("\n");
}

void local_users(const Session&) { print_members("Users", kLocalUsers, kGroupNotFound, "get_lmembers"); }

void domain_users(const Session&) {
  print_members("Domain Users", kDomainUsers, kGroupNotFound, "get_members");
}

void network_adapters() {
  out("\nThe following Ethernet adapters are installed: \n");
  std::vector<limn::NetAdapter> adapters;
  if (int rc = limn::list_adapters(adapters); rc != 0) {
    str_cpy(err_msg, "GetAdaptersInfo() failed: ", MAX_STRLEN);
    errno = rc;
    report_err(rc, "get_nics");
    show_error();
    return;
  }
  for (const auto& a : adapters) {
    // The adapter list of the system leaves the loopback out.
    if (a.flags.loopback) continue;
    if (a.hardware_address.size() == 6) {
      out("%s, ", shown(a.name).c_str());
      for (size_t i = 0; i < a.hardware_address.size(); ++i)
        out(i ? ":%02x" : "%02x", static_cast<unsigned>(a.hardware_address[i]));
    }
    const std::string ip = a.first_ipv4();
    out(", %s \n", ip.empty() ? "0.0.0.0" : ip.c_str());
  }
  out("\n");
}

void file_permissions(const Session& s) {
  std::string folder;
  const bool usable = log_folder(folder);
  const std::string path = folder + "empty.txt";
  if (!usable) {
    // Nothing is made, listed or changed in a folder the user does not own.
    out("File %s does not exist - creating it. \n", shown(path).c_str());
    out("Failed to create file %s: \n", shown(path).c_str());
    show_error();
    return;
  }
  if (!check_file(path.c_str())) {
    out("File %s does not exist - creating it. \n", shown(path).c_str());
    if (create_file(path.c_str(), 2) != 0) {
      out("Failed to create file %s: \n", shown(path).c_str());
      show_error();
    }
  }
  const TestFile file = open_test_file(path);
  list_entries(file);
  print_effective(file, s.user, limn::current_account_id(), limn::current_group_ids());

  const char* kUsers = "Users";
  auto users = group_for(kUsers, kLocalUsers);
  if (!users) {
    str_cpy(err_msg, "SetEntriesInAcl() failed: ", MAX_STRLEN);
    errno = ENOENT;
    report_err(0, "set_user_file_access");
    show_error();
  } else {
    if (change_group_access(file, users->id, acl::kRead | acl::kWrite, "set_user_file_access"))
      out("Access Control information on %s added for %s. \n", shown(path).c_str(), kUsers);
    else
      show_error();
    if (change_group_access(file, users->id, 0, "reset_user_file_access"))
      out("Access Control information on %s removed for %s. \n", shown(path).c_str(), kUsers);
    else
      show_error();
    print_effective(file, kUsers, std::nullopt, {users->id});
  }

  FILE* f = reset_file(path.c_str());
  if (f == nullptr)
    show_error();
  else
    close_file(f);
}

void finish() {
  out("Last error message (if any) \n");
  out("%s", err_msg);
  flush();
  any_key();
}

}  // namespace limn::module
