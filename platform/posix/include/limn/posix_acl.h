// POSIX access-control lists (libacl): the stand-ins for the discretionary
// ACLs of the Windows security calls. A POSIX-only interface, for the code
// that edits ACL entries itself; everything else asks limn/access_rights.h.
// A path's access ACL says who may do what with it; a folder's default ACL
// is what new files and folders made in it start with, which is the
// closest POSIX form of inheritable entries.
//
// Functions that can fail return nullopt or an errno value (0 = success);
// errno is set as well.
#ifndef LIMN_PLATFORM_POSIX_ACL_H
#define LIMN_PLATFORM_POSIX_ACL_H

#include "limn/access_rights.h"
#include "limn/accounts.h"
#include "limn/fileio.h"
#include "limn/private_files.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace limn::acl {

// Permission bits of an entry, as POSIX orders them.
inline constexpr unsigned kRead = 4;
inline constexpr unsigned kWrite = 2;
inline constexpr unsigned kExecute = 1;
inline constexpr unsigned kAll = kRead | kWrite | kExecute;

enum class Tag {
  owner,         // ACL_USER_OBJ: the file's owner
  user,          // ACL_USER: a named user
  owning_group,  // ACL_GROUP_OBJ: the file's group
  group,         // ACL_GROUP: a named group
  mask,          // ACL_MASK: upper bound of every entry of the group class
  other,         // ACL_OTHER: everybody not matched above
};

struct Entry {
  Tag tag = Tag::other;
  AccountId id = 0;  // the uid or gid of a named entry; 0 otherwise
  unsigned perms = 0;
  bool operator==(const Entry&) const = default;
};

using Entries = std::vector<Entry>;

enum class Kind { access, inheritable };

// What the ACL checks need to know of the path itself (stat, symbolic links
// followed).
struct FileOwnership {
  AccountId uid = 0;
  AccountId gid = 0;
  bool is_folder = false;
  bool is_regular = false;
};
std::optional<FileOwnership> file_ownership(const char* path);

// A file or folder opened once for its ACL: whatever becomes of its path
// afterwards, every call on it acts on the object that was opened, so
// nothing can be swapped in between a check and a change.
class Object {
 public:
  // Takes over a descriptor of the object (O_PATH is enough). A regular file
  // or a folder is opened again for reading through it, for the descriptor
  // calls of libacl; what its owner may not read, and what must not be
  // opened (FIFO, device, socket), is reached through /proc/self/fd/N,
  // which names the same object. Nullopt with errno set.
  static std::optional<Object> adopt(FileHandle fd);

  const FileOwnership& ownership() const { return ownership_; }
  int descriptor() const { return fd_.get(); }
  // Whether descriptor() was opened for reading (else it is an O_PATH one).
  bool readable() const { return readable_; }
  // "/proc/self/fd/N" of descriptor().
  std::string self_path() const;

 private:
  Object(FileHandle fd, bool readable, const FileOwnership& ownership)
      : fd_(std::move(fd)), readable_(readable), ownership_(ownership) {}
  FileHandle fd_;
  bool readable_ = false;
  FileOwnership ownership_;
};

// Opens `path` once for its ACL. A final symbolic link is followed only when
// it belongs to the owner of what it names; otherwise foreign_owner_error.
// It is the rule Linux applies to links in sticky folders
// (fs.protected_symlinks), applied in every folder: another account's link
// cannot lead a privileged caller to a file that is not that account's.
// The link is read once and what it names is looked up from the folder that
// holds it. Nullopt with errno set (the lookups' own errors otherwise).
std::optional<Object> open_object(const char* path);

// The object's ACL, as read_acl for a path.
std::optional<Entries> read_acl(const Object& object, Kind kind);
// Writes the object's ACL, as write_acl for a path.
int write_acl(const Object& object, Kind kind, Entries entries);

// The path's access ACL (a path without extended entries gives its three
// base entries from the mode bits) or its default ACL (empty for a folder
// without one and for anything that is not a folder). Entries come in the
// canonical order: owner, named users by id, owning group, named groups by
// id, mask, other. ENOTSUP when the file system has no ACLs.
std::optional<Entries> read_acl(const char* path, Kind kind);

// The rights that the access ACL `entries` gives a process with user id
// `uid` (nullopt: a group as such, matching no user entry) and the group ids
// `groups`, by POSIX's access check: the owner entry for the owner; else
// a named user entry, limited by the mask; else the union of every matching
// group entry (owning group and named groups), limited by the mask; else
// other. A bit counts when one matching group entry grants it. Privileges
// (root, capabilities) are not considered: this is what the ACL grants.
unsigned effective_rights(const Entries& entries, const FileOwnership& file, std::optional<AccountId> uid,
                          const std::vector<AccountId>& groups);

// The one map between rights masks and r, w, x (access_rights.cpp).
// The classes a mask asks for: a class is asked when any right that needs
// it is.
unsigned perms_for(AccessMask mask, bool folder);
// What the classes give, as a mask. `owner`: the account owns the path (it
// may change permissions and attributes); `may_delete`: it may remove the
// path from its folder (may_delete below).
AccessMask mask_for(unsigned perms, bool folder, bool owner, bool may_delete);

// Whether the process of `uid` (nullopt: a group as such) and `groups` may
// remove `path` from its folder: it may write and search the folder, and
// in a sticky folder it also owns the path or the folder.
bool may_delete(const char* path, std::optional<AccountId> uid, const std::vector<AccountId>& groups);

// The entry of tag and id (the id is ignored for the base entries and the
// mask), or null.
const Entry* find_entry(const Entries& entries, Tag tag, AccountId id = 0);

// Adds the entry, or replaces the permissions of the one with its tag and id.
void set_entry(Entries& entries, Tag tag, AccountId id, unsigned perms);

// Removes a named user or group entry; true when there was one. The base
// entries cannot be removed (false).
bool remove_entry(Entries& entries, Tag tag, AccountId id);

// Writes `entries` as the path's access or default ACL. With named entries
// the mask is recalculated as the union of the group class (as setfacl does);
// without them any mask is dropped. An empty list as default ACL removes it.
// Returns 0 or the errno value (EPERM when the caller neither owns the file
// nor may override ownership; EINVAL for an invalid list; ENOTSUP).
int write_acl(const char* path, Kind kind, Entries entries);

// Sets an explicit access ACL on an open file, such as one just created.
int write_acl(int fd, Entries entries);

// The inheritance block of a path: a flag kept in the extended attribute
// "user.limn.inherit_block" ("1" when set). Absent means not blocked.
inline constexpr const char* kInheritBlockAttribute = "user.limn.inherit_block";
std::optional<bool> read_inherit_block(const char* path);
// Sets or clears the flag; 0 or the errno value.
int write_inherit_block(const char* path, bool blocked);
std::optional<bool> read_inherit_block(const Object& object);
int write_inherit_block(const Object& object, bool blocked);

}  // namespace limn::acl

#endif
