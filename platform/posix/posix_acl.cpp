/*
 * Reads and writes POSIX ACLs through libacl as lists of Entry, and reads and writes a per-file
 * inherit-block flag kept in the extended attribute kInheritBlockAttribute. from_acl and to_acl
 * convert between libacl objects and Entries, and every write first passes the list through
 * settle_mask so the mask entry is recomputed. Object-based calls work on one opened file: they
 * use its descriptor when it is readable and otherwise its /proc/self/fd path, so later calls act
 * on the file that was opened even if its name has changed. The path-based overloads resolve the
 * name again on each call. set_entry, remove_entry, find_entry and effective_rights edit or
 * evaluate a list in memory without touching the file.
 */
#include "limn/posix_acl.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace limn::acl {

namespace {

// Deleter that lets AclPtr release libacl objects with acl_free.
struct AclFree {
  void operator()(void* p) const { acl_free(p); }
};
using AclPtr = std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree>;

int tag_rank(Tag tag) { return static_cast<int>(tag); }

// Orders entries by the numeric value of Tag, then by id. The sort is stable, so entries with
// equal tag and id keep their relative order.
void sort_canonical(Entries& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (tag_rank(a.tag) != tag_rank(b.tag)) return tag_rank(a.tag) < tag_rank(b.tag);
    return a.id < b.id;
  });
}

bool is_named(Tag tag) { return tag == Tag::user || tag == Tag::group; }

// Returns nullopt for any other libacl tag, and from_acl skips such entries.
std::optional<Tag> from_libacl(acl_tag_t tag) {
  switch (tag) {
    case ACL_USER_OBJ: return Tag::owner;
    case ACL_USER: return Tag::user;
    case ACL_GROUP_OBJ: return Tag::owning_group;
    case ACL_GROUP: return Tag::group;
    case ACL_MASK: return Tag::mask;
    case ACL_OTHER: return Tag::other;
    default: return std::nullopt;
  }
}

acl_tag_t to_libacl(Tag tag) {
  switch (tag) {
    case Tag::owner: return ACL_USER_OBJ;
    case Tag::user: return ACL_USER;
    case Tag::owning_group: return ACL_GROUP_OBJ;
    case Tag::group: return ACL_GROUP;
    case Tag::mask: return ACL_MASK;
    case Tag::other: break;
  }
  return ACL_OTHER;
}

// Returns nullopt if a tag, permset or qualifier cannot be read. Entries with unknown tags are
// dropped, and the result is sorted canonically.
std::optional<Entries> from_acl(acl_t acl) {
  Entries entries;
  acl_entry_t entry;
  for (int rc = acl_get_entry(acl, ACL_FIRST_ENTRY, &entry); rc == 1;
       rc = acl_get_entry(acl, ACL_NEXT_ENTRY, &entry)) {
    acl_tag_t tag;
    acl_permset_t permset;
    if (acl_get_tag_type(entry, &tag) != 0 || acl_get_permset(entry, &permset) != 0) return std::nullopt;
    const auto ours = from_libacl(tag);
    if (!ours) continue;
    Entry e;
    e.tag = *ours;
    if (is_named(e.tag)) {
      // libacl allocates the qualifier, so it is freed right after its id is copied.
      auto* q = static_cast<id_t*>(acl_get_qualifier(entry));
      if (!q) return std::nullopt;
      e.id = *q;
      acl_free(q);
    }
    // A permission counts only when acl_get_perm returns exactly 1, so an error return leaves that
    // bit clear.
    e.perms = (acl_get_perm(permset, ACL_READ) == 1 ? kRead : 0) |
              (acl_get_perm(permset, ACL_WRITE) == 1 ? kWrite : 0) |
              (acl_get_perm(permset, ACL_EXECUTE) == 1 ? kExecute : 0);
    entries.push_back(e);
  }
  sort_canonical(entries);
  return entries;
}

// Replaces any mask entry with one computed from the list. When a named user or group entry
// exists, the mask is the union of the named user, named group and owning group permissions; for
// example, named user rw plus owning group r gives mask rw. Without named entries no mask is kept.
void settle_mask(Entries& entries) {
  std::erase_if(entries, [](const Entry& e) { return e.tag == Tag::mask; });
  const bool named =
      std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return is_named(e.tag); });
  if (named) {
    unsigned mask = 0;
    for (const auto& e : entries)
      if (e.tag == Tag::user || e.tag == Tag::group || e.tag == Tag::owning_group) mask |= e.perms;
    entries.push_back({Tag::mask, 0, mask});
  }
  sort_canonical(entries);
}

// A libacl list of `entries`; null with errno set.
AclPtr to_acl(const Entries& entries) {
  // The entry count is only a size hint; each entry is still added below.
  AclPtr acl(acl_init(static_cast<int>(entries.size())));
  if (!acl) return nullptr;
  for (const auto& e : entries) {
    acl_t raw = acl.get();
    acl_entry_t entry;
    acl_permset_t permset;
    // acl_create_entry may move the ACL to a new address. The pointer is therefore handed back to
    // acl before any check that can return, so whichever address is current is the one that gets
    // freed.
    if (acl_create_entry(&raw, &entry) != 0) return nullptr;
    acl.release();
    acl.reset(raw);
    if (acl_set_tag_type(entry, to_libacl(e.tag)) != 0) return nullptr;
    if (is_named(e.tag)) {
      id_t id = e.id;
      if (acl_set_qualifier(entry, &id) != 0) return nullptr;
    }
    if (acl_get_permset(entry, &permset) != 0 || acl_clear_perms(permset) != 0) return nullptr;
    if ((e.perms & kRead) && acl_add_perm(permset, ACL_READ) != 0) return nullptr;
    if ((e.perms & kWrite) && acl_add_perm(permset, ACL_WRITE) != 0) return nullptr;
    if ((e.perms & kExecute) && acl_add_perm(permset, ACL_EXECUTE) != 0) return nullptr;
    if (acl_set_permset(entry, permset) != 0) return nullptr;
  }
  // acl_valid rejects lists libacl considers malformed, such as a missing required entry. EINVAL
  // is set explicitly so callers see a consistent error.
  if (acl_valid(acl.get()) != 0) {
    errno = EINVAL;
    return nullptr;
  }
  return acl;
}

// Turns errno into a nonzero result and falls back to EIO when errno is 0.
int failed() { return errno != 0 ? errno : EIO; }

acl_type_t acl_type(Kind kind) { return kind == Kind::access ? ACL_TYPE_ACCESS : ACL_TYPE_DEFAULT; }

FileOwnership ownership_of(const struct stat& st) {
  FileOwnership owner;
  owner.uid = st.st_uid;
  owner.gid = st.st_gid;
  owner.is_folder = S_ISDIR(st.st_mode);
  owner.is_regular = S_ISREG(st.st_mode);
  return owner;
}

// The magic link names the open file itself, whatever its path now points to.
std::string self_path_of(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

int write_inherit_block_at(const char* path, int fd, const FileOwnership& owner, bool blocked) {
  // A user attribute only needs write permission; the flag belongs to the
  // ACL, which only the owner may change.
  if (owner.uid != current_account_id() && !may_override_ownership()) return errno = EPERM;
  // The flag is stored as the one-byte value "1".
  if (blocked) {
    const int rc = fd >= 0 ? ::fsetxattr(fd, kInheritBlockAttribute, "1", 1, 0)
                           : ::setxattr(path, kInheritBlockAttribute, "1", 1, 0);
    return rc != 0 ? failed() : 0;
  }
  const int rc =
      fd >= 0 ? ::fremovexattr(fd, kInheritBlockAttribute) : ::removexattr(path, kInheritBlockAttribute);
  // Clearing a flag that is not set counts as success.
  if (rc != 0 && errno != ENODATA) return failed();
  return 0;
}

std::optional<bool> read_inherit_block_at(const char* path, int fd) {
  // The zeroed buffer leaves room for a terminator. A value too long for it makes the get call
  // fail, which gives nullopt.
  char value[8] = {};
  const ssize_t n = fd >= 0 ? ::fgetxattr(fd, kInheritBlockAttribute, value, sizeof value - 1)
                            : ::getxattr(path, kInheritBlockAttribute, value, sizeof value - 1);
  if (n < 0) {
    if (errno == ENODATA) return false;
    return std::nullopt;
  }
  // Only a value of exactly the single byte '1' counts as blocked.
  return n == 1 && value[0] == '1';
}

}  // namespace

std::optional<Object> Object::adopt(FileHandle fd) {
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0) {
    if (!fd) errno = EBADF;
    return std::nullopt;
  }
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0) return std::nullopt;
  // O_PATH and write-only descriptors cannot be used for fd-based ACL or xattr reads, so such
  // objects are marked unreadable.
  bool readable = (flags & O_PATH) == 0 && (flags & O_ACCMODE) != O_WRONLY;
  // Regular files and folders are reopened read-only through the magic link. The new descriptor is
  // accepted only if device and inode match, so it refers to the same file.
  if (!readable && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
    const int extra = S_ISDIR(st.st_mode) ? O_DIRECTORY : O_NONBLOCK;
    FileHandle again(::open(self_path_of(fd.get()).c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | extra));
    struct stat same {};
    if (again && ::fstat(again.get(), &same) == 0 && same.st_dev == st.st_dev && same.st_ino == st.st_ino) {
      fd = std::move(again);
      readable = true;
    }
  }
  // If the reopen failed, the original descriptor is kept with readable false, and later calls go
  // through self_path.
  return Object(std::move(fd), readable, ownership_of(st));
}

std::string Object::self_path() const { return self_path_of(fd_.get()); }

std::optional<Object> open_object(const char* path) {
  FileHandle fd = open_path_trusted(path);
  if (!fd) return std::nullopt;
  return Object::adopt(std::move(fd));
}

std::optional<Entries> read_acl(const Object& object, Kind kind) {
  // A non-folder has no default ACL, so an empty list is returned without any system call.
  if (kind == Kind::inheritable && !object.ownership().is_folder) return Entries{};
  AclPtr acl(kind == Kind::access && object.readable()
                 ? acl_get_fd(object.descriptor())
                 : acl_get_file(object.self_path().c_str(), acl_type(kind)));
  if (!acl) return std::nullopt;
  return from_acl(acl.get());
}

int write_acl(const Object& object, Kind kind, Entries entries) {
  // libacl has no descriptor call for a default ACL; the magic link names
  // the open folder itself.
  const std::string self = object.self_path();
  // An empty inheritable list deletes the folder's default ACL instead of writing an empty one.
  if (kind == Kind::inheritable && entries.empty()) {
    if (acl_delete_def_file(self.c_str()) != 0) return failed();
    return 0;
  }
  settle_mask(entries);
  AclPtr acl = to_acl(entries);
  if (!acl) return failed();
  const int rc = kind == Kind::access && object.readable()
                     ? acl_set_fd(object.descriptor(), acl.get())
                     : acl_set_file(self.c_str(), acl_type(kind), acl.get());
  return rc != 0 ? failed() : 0;
}

std::optional<bool> read_inherit_block(const Object& object) {
  // Passing -1 makes read_inherit_block_at use the path form.
  return read_inherit_block_at(object.self_path().c_str(), object.readable() ? object.descriptor() : -1);
}

int write_inherit_block(const Object& object, bool blocked) {
  return write_inherit_block_at(object.self_path().c_str(), object.readable() ? object.descriptor() : -1,
                                object.ownership(), blocked);
}

// stat follows symbolic links, so this reports on the target.
std::optional<FileOwnership> file_ownership(const char* path) {
  struct stat st;
  if (!path) {
    errno = EINVAL;
    return std::nullopt;
  }
  if (::stat(path, &st) != 0) return std::nullopt;
  return ownership_of(st);
}

std::optional<Entries> read_acl(const char* path, Kind kind) {
  if (!path) {
    errno = EINVAL;
    return std::nullopt;
  }
  // Inheritable ACLs are looked up only for folders; any other file type yields an empty list.
  if (kind == Kind::inheritable) {
    const auto owner = file_ownership(path);
    if (!owner) return std::nullopt;
    if (!owner->is_folder) return Entries{};
  }
  AclPtr acl(acl_get_file(path, acl_type(kind)));
  if (!acl) return std::nullopt;
  return from_acl(acl.get());
}

// Computes rights in POSIX ACL order. The owner gets the owner entry unmasked; a named user gets
// its entry limited by the mask. Otherwise all matching group entries are combined and limited by
// the mask, and if none match, the other entry applies unmasked. For example, mask r and a named
// group with rw that the caller belongs to give r. A missing uid skips the owner and named-user
// checks.
unsigned effective_rights(const Entries& entries, const FileOwnership& file, std::optional<AccountId> uid,
                          const std::vector<AccountId>& groups) {
  const Entry* mask = find_entry(entries, Tag::mask);
  // Without a mask entry nothing is limited.
  const unsigned limit = mask ? mask->perms : kAll;
  if (uid && *uid == file.uid) {
    const Entry* owner = find_entry(entries, Tag::owner);
    return owner ? owner->perms : 0;
  }
  if (uid) {
    if (const Entry* named = find_entry(entries, Tag::user, *uid)) return named->perms & limit;
  }
  bool matched = false;
  unsigned rights = 0;
  for (const auto& e : entries) {
    const bool member =
        (e.tag == Tag::owning_group && std::find(groups.begin(), groups.end(), file.gid) != groups.end()) ||
        (e.tag == Tag::group && std::find(groups.begin(), groups.end(), e.id) != groups.end());
    if (!member) continue;
    matched = true;
    rights |= e.perms;
  }
  if (matched) return rights & limit;
  const Entry* other = find_entry(entries, Tag::other);
  return other ? other->perms : 0;
}

// The id is compared only for named tags; for any other tag the first entry with that tag matches.
const Entry* find_entry(const Entries& entries, Tag tag, AccountId id) {
  for (const auto& e : entries)
    if (e.tag == tag && (!is_named(tag) || e.id == id)) return &e;
  return nullptr;
}

// Updates the permissions of a matching entry, or appends a new entry and re-sorts the list.
// Permissions are clipped to kAll.
void set_entry(Entries& entries, Tag tag, AccountId id, unsigned perms) {
  // Base entries are stored with id 0, so any id passed for them is ignored.
  if (!is_named(tag)) id = 0;
  for (auto& e : entries) {
    if (e.tag == tag && e.id == id) {
      e.perms = perms & kAll;
      return;
    }
  }
  entries.push_back({tag, id, perms & kAll});
  sort_canonical(entries);
}

bool remove_entry(Entries& entries, Tag tag, AccountId id) {
  // Only named entries can be removed; for base tags this returns false and leaves the list
  // unchanged.
  if (!is_named(tag)) return false;
  return std::erase_if(entries, [&](const Entry& e) { return e.tag == tag && e.id == id; }) > 0;
}

int write_acl(const char* path, Kind kind, Entries entries) {
  if (!path) return errno = EINVAL;
  if (kind == Kind::inheritable && entries.empty()) {
    if (acl_delete_def_file(path) != 0) return failed();
    return 0;
  }
  settle_mask(entries);
  AclPtr acl = to_acl(entries);
  if (!acl) return failed();
  if (acl_set_file(path, acl_type(kind), acl.get()) != 0) return failed();
  return 0;
}

// Writes the access ACL through an open descriptor.
int write_acl(int fd, Entries entries) {
  settle_mask(entries);
  AclPtr acl = to_acl(entries);
  if (!acl) return failed();
  if (acl_set_fd(fd, acl.get()) != 0) return failed();
  return 0;
}

std::optional<bool> read_inherit_block(const char* path) {
  if (!path) {
    errno = EINVAL;
    return std::nullopt;
  }
  return read_inherit_block_at(path, -1);
}

// Looks up the owner first, because write_inherit_block_at refuses callers who are not the owner.
int write_inherit_block(const char* path, bool blocked) {
  if (!path) return errno = EINVAL;
  const auto owner = file_ownership(path);
  if (!owner) return failed();
  return write_inherit_block_at(path, -1, *owner, blocked);
}

}  // namespace limn::acl
