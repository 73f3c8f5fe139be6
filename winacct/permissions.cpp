// File permissions over POSIX ACLs. The access ACL holds the path's own
// entries; a folder's default ACL holds the entries its new children start
// with, which stands for the inheritable entries. The kernel allows only the
// owner (or a process with CAP_FOWNER) to write either.
#include <mex.h>
#define TRK_HAVE_MXARRAY 1
#include "trk.h"
#include "winacct.h"
#include "winacct_internal.h"
#include "rights.h"

#include "limn/access_rights.h"
#include "limn/accounts.h"
#include "limn/posix_acl.h"
#include "limn/private_files.h"

#include <cerrno>
#include <optional>
#include <string>

namespace {

using limn::acl::Entries;
using limn::acl::Kind;
using limn::acl::Tag;
using limn::module::Trustee;

int missing_path(const char* path) {
  str_print(err_msg, MAX_STRLEN, "File or directory %s does not exist. \n", path ? path : "");
  return -1;
}

// The path opened once for a change, so that what is checked is what is
// changed. A symbolic link of one account to a file of another is not
// followed: it could lead a privileged caller to a file it never meant.
std::optional<limn::acl::Object> open_for_change(const char* path) {
  auto object = limn::acl::open_object(path);
  if (!object && errno == limn::foreign_owner_error) {
    str_print(err_msg, MAX_STRLEN, "Symbolic link %s and its target belong to different accounts. \n", path);
    errno = limn::foreign_owner_error;
  } else if (!object) {
    report_err(0, "GetFileSecurity");
  }
  return object;
}

// The entry that stands for the trustee on this file.
struct Target {
  Tag tag;
  limn::AccountId id;
};

Target target_of(const Trustee& t, const limn::acl::FileOwnership& file) {
  switch (t.kind) {
    case Trustee::Kind::user: return t.id == file.uid ? Target{Tag::owner, 0} : Target{Tag::user, t.id};
    case Trustee::Kind::group:
      return t.id == file.gid ? Target{Tag::owning_group, 0} : Target{Tag::group, t.id};
    case Trustee::Kind::everyone: break;
  }
  return Target{Tag::other, 0};
}

// The trustee as the platform's rights calls see it.
limn::AccessSubject subject_of(const Trustee& t) {
  switch (t.kind) {
    case Trustee::Kind::user: return {limn::AccessSubject::Kind::user, t.id};
    case Trustee::Kind::group: return {limn::AccessSubject::Kind::group, t.id};
    case Trustee::Kind::everyone: break;
  }
  return {};
}

// What the ACL gives the trustee (a user with its groups; a group as such;
// everybody else).
unsigned rights_of(const Entries& entries, const limn::acl::FileOwnership& file, const Trustee& t) {
  switch (t.kind) {
    case Trustee::Kind::user: {
      const auto user = limn::find_user(t.id);
      const auto groups = user ? limn::user_group_ids(*user) : std::vector<limn::AccountId>{};
      return limn::acl::effective_rights(entries, file, t.id, groups);
    }
    case Trustee::Kind::group: return limn::acl::effective_rights(entries, file, std::nullopt, {t.id});
    case Trustee::Kind::everyone: break;
  }
  return limn::acl::effective_rights(entries, file, std::nullopt, {});
}

// The folder's default ACL, or one started from its access ACL's base
// entries when it has none (as setfacl -d does).
Entries inheritable_base(const Entries& inheritable, const Entries& access) {
  if (!inheritable.empty()) return inheritable;
  Entries base;
  for (const auto& e : access)
    if (e.tag == Tag::owner || e.tag == Tag::owning_group || e.tag == Tag::other) base.push_back(e);
  return base;
}

// One change of mode for the trustee's entry in one list.
void apply(Entries& entries, const Target& target, unsigned current, int mode, unsigned perms) {
  const auto* entry = limn::acl::find_entry(entries, target.tag, target.id);
  switch (mode) {
    case WINACCT_GRANT_ACCESS:
      limn::acl::set_entry(entries, target.tag, target.id, (entry ? entry->perms : 0) | perms);
      break;
    case WINACCT_DENY_ACCESS:
      // No deny entries: the account keeps what it has, less the denied.
      limn::acl::set_entry(entries, target.tag, target.id, (entry ? entry->perms : current) & ~perms);
      break;
    default:
      // Base entries cannot go; they lose every right instead.
      if (!limn::acl::remove_entry(entries, target.tag, target.id))
        limn::acl::set_entry(entries, target.tag, target.id, 0);
      break;
  }
}

const char* type_word(Tag tag, limn::AccountId id, std::string& name) {
  if (tag == Tag::other) {
    name = limn::module::kEveryone;
    return "group";
  }
  if (tag == Tag::user || tag == Tag::owner) {
    const auto user = limn::find_user(id);
    if (!user) {
      name = std::to_string(id);
      return "unknown";
    }
    name = user->name;
    return limn::is_machine_account(user->name) ? "computer" : "user";
  }
  const auto group = limn::find_group(id);
  if (!group) {
    name = std::to_string(id);
    return "unknown";
  }
  name = group->name;
  return "group";
}

}  // namespace

extern "C" int get_user_file_access(const char* path, const char* account, uint32_t* mask) {
  if (!check_file(path)) return missing_path(path);
  const auto trustee = limn::module::resolve_trustee(account);
  const int trustee_error = errno;
  const auto rights = limn::path_rights(path, trustee ? subject_of(*trustee) : limn::AccessSubject{});
  if (!rights) return report_err(0, "GetFileSecurity");
  if (!trustee) {
    errno = trustee_error;
    return report_err(1332, "GetEffectiveRightsFromAcl");
  }
  *mask = *rights;
  return 0;
}

extern "C" int get_file_access(const char* path, void* context, winacct_access_fn callback) {
  if (!check_file(path)) return missing_path(path);
  const auto file = limn::acl::file_ownership(path);
  const auto access = file ? limn::acl::read_acl(path, Kind::access) : std::nullopt;
  const auto inheritable = access ? limn::acl::read_acl(path, Kind::inheritable) : std::nullopt;
  if (!inheritable) return report_err(0, "LookupSecurityDescriptorParts");

  int result = 0;
  auto report = [&](const limn::acl::Entry& e, uint32_t inheritance) {
    const limn::AccountId id = e.tag == Tag::owner          ? file->uid
                               : e.tag == Tag::owning_group ? file->gid
                                                            : e.id;
    std::string name;
    const char* type = type_word(e.tag, id, name);
    const uint32_t mask = limn::acl::mask_for(e.perms, file->is_folder, e.tag == Tag::owner, false);
    result |= callback(context, path, name.c_str(), type, "grant", mask, inheritance);
  };
  for (const auto& e : *access) {
    if (e.tag == Tag::mask) continue;
    const auto* same = limn::acl::find_entry(*inheritable, e.tag, e.id);
    report(e,
           same && same->perms == e.perms ? limn::module::kInheritFiles | limn::module::kInheritFolders : 0);
  }
  for (const auto& e : *inheritable) {
    if (e.tag == Tag::mask) continue;
    const auto* same = limn::acl::find_entry(*access, e.tag, e.id);
    if (same && same->perms == e.perms) continue;
    report(e, limn::module::kInheritFiles | limn::module::kInheritFolders | limn::module::kInheritOnly);
  }
  return result;
}

extern "C" int set_user_file_access(const char* path, const char* account, int mode, uint32_t rights,
                                    uint32_t inheritance) {
  if (!check_file(path)) {
    missing_path(path);
    mexPrintf("%s", err_msg);
    return -1;
  }
  const auto object = open_for_change(path);
  if (!object) return -1;
  const auto* file = &object->ownership();
  auto access = limn::acl::read_acl(*object, Kind::access);
  auto inheritable = access ? limn::acl::read_acl(*object, Kind::inheritable) : std::nullopt;
  if (!inheritable) return report_err(0, "GetFileSecurity");
  if (mode != WINACCT_GRANT_ACCESS && mode != WINACCT_DENY_ACCESS && mode != WINACCT_REVOKE_ACCESS) {
    errno = EINVAL;
    return report_err(87, "SetEntriesInAcl");
  }
  const auto trustee = limn::module::resolve_trustee(account);
  if (!trustee) return report_err(1332, "SetEntriesInAcl");

  const Target target = target_of(*trustee, *file);
  const unsigned perms = limn::acl::perms_for(rights, file->is_folder);
  const bool inherits = inheritance & (limn::module::kInheritFiles | limn::module::kInheritFolders);
  const bool to_access = !(file->is_folder && inherits && (inheritance & limn::module::kInheritOnly));
  const bool to_inheritable = file->is_folder && inherits;

  Entries children = inheritable_base(*inheritable, *access);
  bool change_children = false;
  if (mode == WINACCT_REVOKE_ACCESS) {
    // Revoking removes all the account's entries, inheritable ones too,
    // whatever the rights and the inheritance say.
    apply(*access, target, 0, mode, 0);
    if (file->is_folder && !inheritable->empty()) {
      apply(children, target, 0, mode, 0);
      change_children = true;
    }
  } else {
    if (to_access) apply(*access, target, rights_of(*access, *file, *trustee), mode, perms);
    if (to_inheritable) {
      apply(children, target, rights_of(children, *file, *trustee), mode, perms);
      change_children = true;
    }
  }

  if (limn::acl::write_acl(*object, Kind::access, *access) != 0) return report_err(0, "SetFileSecurity");
  if (change_children && children != *inheritable &&
      limn::acl::write_acl(*object, Kind::inheritable, children) != 0)
    return report_err(0, "SetFileSecurity");
  return 0;
}

extern "C" int get_inherit_block(const char* path, int* flag) {
  if (!check_file(path)) return missing_path(path);
  const auto blocked = limn::acl::read_inherit_block(path);
  if (!blocked) return report_err(0, "GetFileSecurity");
  *flag = *blocked ? 1 : 0;
  return 0;
}

extern "C" int set_inherit_block(const char* path, int flag) {
  if (!check_file(path)) return missing_path(path);
  const auto object = open_for_change(path);
  if (!object) return -1;
  const auto was = limn::acl::read_inherit_block(*object);
  if (!was) return report_err(0, "GetFileSecurity");
  if (limn::acl::write_inherit_block(*object, flag != 0) != 0) return report_err(0, "SetFileSecurity");
  if (flag != 0 || !*was) return 0;

  // Lifting the block lets the parent's inheritable entries in again: the
  // named entries of the parent folder's default ACL are granted to the
  // path (and, for a folder, to what its children inherit).
  const std::string p = path;
  const auto slash = p.find_last_of('/');
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
  const auto from_parent = limn::acl::read_acl(parent.c_str(), Kind::inheritable);
  const auto* file = &object->ownership();
  auto access = limn::acl::read_acl(*object, Kind::access);
  auto inheritable = limn::acl::read_acl(*object, Kind::inheritable);
  if (!from_parent || !access || !inheritable) return report_err(0, "GetFileSecurity");
  Entries children = inheritable_base(*inheritable, *access);
  bool any = false;
  for (const auto& e : *from_parent) {
    if (e.tag != Tag::user && e.tag != Tag::group) continue;
    any = true;
    const auto* own = limn::acl::find_entry(*access, e.tag, e.id);
    limn::acl::set_entry(*access, e.tag, e.id, (own ? own->perms : 0) | e.perms);
    const auto* child = limn::acl::find_entry(children, e.tag, e.id);
    limn::acl::set_entry(children, e.tag, e.id, (child ? child->perms : 0) | e.perms);
  }
  if (!any) return 0;
  if (limn::acl::write_acl(*object, Kind::access, *access) != 0) return report_err(0, "SetFileSecurity");
  if (file->is_folder && limn::acl::write_acl(*object, Kind::inheritable, children) != 0)
    return report_err(0, "SetFileSecurity");
  return 0;
}
