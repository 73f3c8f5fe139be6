// A file opened for rewriting, a new one with an explicit ACL.
#include "limn/access_rights.h"
#include "limn/posix_acl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace limn {

namespace {

// The entries that say the grants. The owning group is `group`.
acl::Entries entries_of(AccountId group, std::span<const AccessGrant> grants) {
  acl::Entries entries;
  acl::set_entry(entries, acl::Tag::owner, 0, 0);
  acl::set_entry(entries, acl::Tag::owning_group, 0, 0);
  acl::set_entry(entries, acl::Tag::other, 0, 0);
  for (const auto& g : grants) {
    const unsigned perms = acl::perms_for(g.rights, false);
    switch (g.who.kind) {
      case AccessSubject::Kind::this_process: acl::set_entry(entries, acl::Tag::owner, 0, perms); break;
      case AccessSubject::Kind::user: acl::set_entry(entries, acl::Tag::user, g.who.id, perms); break;
      case AccessSubject::Kind::group:
        if (g.who.id == group)
          acl::set_entry(entries, acl::Tag::owning_group, 0, perms);
        else
          acl::set_entry(entries, acl::Tag::group, g.who.id, perms);
        break;
      case AccessSubject::Kind::everyone: acl::set_entry(entries, acl::Tag::other, 0, perms); break;
    }
  }
  return entries;
}

// Gives a file just created its group and the explicit list. A file system
// without ACLs keeps the part the mode bits can say.
int secure_new_file(int fd, AccountId group, const acl::Entries& entries) {
  if (::fchown(fd, static_cast<uid_t>(-1), group) != 0) return errno;
  int rc = acl::write_acl(fd, entries);
  if (rc == ENOTSUP) {
    mode_t mode = 0;
    for (const auto& e : entries) {
      if (e.tag == acl::Tag::owner) mode |= e.perms << 6;
      if (e.tag == acl::Tag::owning_group) mode |= e.perms << 3;
      if (e.tag == acl::Tag::other) mode |= e.perms;
    }
    rc = ::fchmod(fd, mode) == 0 ? 0 : errno;
  }
  return rc;
}

RewriteOpen failed(int error) {
  RewriteOpen out;
  out.error = error;
  return out;
}

}  // namespace

RewriteOpen open_for_rewrite(const char* path, AccountId group, std::span<const AccessGrant> grants) {
  if (path == nullptr) return failed(EINVAL);
  // Nothing waits on a FIFO here, only a regular file is written, and a
  // final symbolic link is never followed to a file somebody else chose.
  const int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
  RewriteOpen out;
  out.file = FileHandle(::open(path, flags | O_CREAT | O_EXCL, grants.empty() ? 0666 : S_IRUSR | S_IWUSR));
  const int fd = static_cast<int>(out.file.get());
  if (out.file) {
    if (!grants.empty()) {
      if (int rc = secure_new_file(fd, group, entries_of(group, grants)); rc != 0) {
        ::unlink(path);
        out = failed(rc);
        out.securing_failed = true;
        return out;
      }
    }
  } else if (errno == EEXIST) {
    out.file = FileHandle(::open(path, flags));
    struct stat st;
    if (!out.file) return failed(errno);
    if (::fstat(static_cast<int>(out.file.get()), &st) != 0) return failed(errno);
    if (!S_ISREG(st.st_mode)) return failed(S_ISDIR(st.st_mode) ? EISDIR : not_regular_error);
    if (::ftruncate(static_cast<int>(out.file.get()), 0) != 0) return failed(errno);
  } else {
    return failed(errno);
  }
  const int now = static_cast<int>(out.file.get());
  const int opened_flags = ::fcntl(now, F_GETFL);
  if (opened_flags < 0 || ::fcntl(now, F_SETFL, opened_flags & ~O_NONBLOCK) != 0) return failed(errno);
  return out;
}

}  // namespace limn
