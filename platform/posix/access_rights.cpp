// The one map between the Windows rights bits and POSIX's r, w and x, and
// the rights of an account on a path built on it.
#include "limn/access_rights.h"

#include "limn/posix_acl.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <string>

namespace limn {

namespace acl {

namespace {

// Each row: the classes it needs, the rights that having all of them
// grants, and the rights that ask for them. Attributes and the permission
// list come with reading or writing but ask for nothing; removing entries
// of a folder asks for writing and is granted with writing and searching.
struct RightClass {
  unsigned perms;
  AccessMask grants;
  AccessMask asked_by;
  bool folder_only;
};

constexpr std::array<RightClass, 6> kMap{{
    {kRead,
     access::generic_read | access::read_data | access::read_ext_attributes | access::read_attributes |
         access::read_control,
     access::generic_read | access::generic_all | access::read_data | access::read_ext_attributes, false},
    {kWrite,
     access::generic_write | access::write_data | access::append_data | access::write_ext_attributes |
         access::write_attributes,
     access::generic_write | access::generic_all | access::write_data | access::append_data |
         access::write_ext_attributes,
     false},
    {kExecute, access::generic_execute | access::execute,
     access::generic_execute | access::generic_all | access::execute, false},
    {kAll, access::generic_all, 0, false},
    {kWrite, 0, access::delete_child, true},
    {kWrite | kExecute, access::delete_child, 0, true},
}};

std::string parent_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// What the entries give the subject, as classes.
unsigned class_rights(const Entries& entries, const FileOwnership& file, const AccessSubject& who) {
  switch (who.kind) {
    case AccessSubject::Kind::user: {
      const auto user = find_user(who.id);
      return effective_rights(entries, file, who.id, user ? user_group_ids(*user) : std::vector<AccountId>{});
    }
    case AccessSubject::Kind::group: return effective_rights(entries, file, std::nullopt, {who.id});
    case AccessSubject::Kind::this_process:
      return effective_rights(entries, file, current_account_id(), current_group_ids());
    case AccessSubject::Kind::everyone: break;
  }
  return effective_rights(entries, file, std::nullopt, {});
}

}  // namespace

unsigned perms_for(AccessMask mask, bool folder) {
  unsigned perms = 0;
  for (const auto& row : kMap)
    if ((folder || !row.folder_only) && (mask & row.asked_by)) perms |= row.perms;
  return perms;
}

AccessMask mask_for(unsigned perms, bool folder, bool owner, bool may_delete) {
  AccessMask mask = 0;
  for (const auto& row : kMap)
    if ((folder || !row.folder_only) && (perms & row.perms) == row.perms) mask |= row.grants;
  if (owner) mask |= access::write_dac | access::write_attributes;
  if (may_delete) mask |= access::delete_;
  return mask;
}

bool may_delete(const char* path, std::optional<AccountId> uid, const std::vector<AccountId>& groups) {
  if (!path) return false;
  const std::string folder = parent_of(path);
  const auto owner = file_ownership(folder.c_str());
  const auto entries = owner ? read_acl(folder.c_str(), Kind::access) : std::nullopt;
  if (!entries) return false;
  const unsigned perms = effective_rights(*entries, *owner, uid, groups);
  if (!(perms & kWrite) || !(perms & kExecute)) return false;
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return false;
  if (!(st.st_mode & S_ISVTX)) return true;
  // A sticky folder lets only the owner of an entry or of the folder remove it.
  if (!uid) return false;
  if (*uid == st.st_uid) return true;
  struct stat entry;
  return ::lstat(path, &entry) == 0 && entry.st_uid == *uid;
}

}  // namespace acl

std::optional<AccessMask> path_rights(const char* path, const AccessSubject& who) {
  const auto file = acl::file_ownership(path);
  const auto entries = file ? acl::read_acl(path, acl::Kind::access) : std::nullopt;
  if (!entries) return std::nullopt;
  const unsigned perms = acl::class_rights(*entries, *file, who);
  std::optional<AccountId> uid;
  std::vector<AccountId> groups;
  switch (who.kind) {
    case AccessSubject::Kind::user: {
      uid = who.id;
      const auto user = find_user(who.id);
      if (user) groups = user_group_ids(*user);
      break;
    }
    case AccessSubject::Kind::group: groups = {who.id}; break;
    case AccessSubject::Kind::this_process:
      uid = current_account_id();
      groups = current_group_ids();
      break;
    case AccessSubject::Kind::everyone: break;
  }
  const bool owner = uid && *uid == file->uid;
  return acl::mask_for(perms, file->is_folder, owner, acl::may_delete(path, uid, groups));
}

std::optional<std::string> permissions_text(const char* path) {
  const auto entries = acl::read_acl(path, acl::Kind::access);
  if (!entries) return std::nullopt;
  std::string text;
  for (const auto& e : *entries) {
    if (!text.empty()) text += ',';
    switch (e.tag) {
      case acl::Tag::owner: text += "u::"; break;
      case acl::Tag::user: text += "u:" + std::to_string(e.id) + ":"; break;
      case acl::Tag::owning_group: text += "g::"; break;
      case acl::Tag::group: text += "g:" + std::to_string(e.id) + ":"; break;
      case acl::Tag::mask: text += "m::"; break;
      case acl::Tag::other: text += "o::"; break;
    }
    text += (e.perms & acl::kRead) ? 'r' : '-';
    text += (e.perms & acl::kWrite) ? 'w' : '-';
    text += (e.perms & acl::kExecute) ? 'x' : '-';
  }
  return text;
}

}  // namespace limn
