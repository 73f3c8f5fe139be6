// The checker's file functions, which replace the plain ones in its library
// copy: new files get an explicit access-control list, writability is
// judged through that list, readers open regular files only, and the
// application-data folder is made when missing.
#include "trk.h"

#include "limn/accounts.h"
#include "limn/fileio.h"
#include "limn/folders.h"
#include "limn/posix_acl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

namespace acl = limn::acl;

// Well-known SID types of the administrators: the domain's, else this
// computer's own.
constexpr int kDomainAdmins = 41;
constexpr int kLocalAdmins = 26;

struct SidDeleter {
  void operator()(trk_sid* sid) const { free_sid(sid); }
};
using SidPtr = std::unique_ptr<trk_sid, SidDeleter>;

// The uid or gid at the end of a Unix-account SID.
limn::AccountId account_id(const trk_sid& sid) { return sid.sub_authority[sid.sub_authority_count - 1]; }

// The explicit list a new file gets: the owner reads and writes, the primary
// group and the administrators read, nobody else has access. Nothing when
// one of the three accounts is unknown: the file then gets the default.
std::optional<acl::Entries> new_file_entries() {
  SidPtr me(get_my_sid());
  SidPtr ours(get_our_sid());
  // Outside a domain the domain's administrators do not exist; the
  // computer's own stand in, and their absence is no error to report.
  char before[MAX_STRLEN + 1];
  str_cpy(before, err_msg, MAX_STRLEN);
  SidPtr admins(get_known_sid(kDomainAdmins));
  if (!admins) {
    admins.reset(get_known_sid(kLocalAdmins));
    if (admins) str_cpy(err_msg, before, MAX_STRLEN);
  }
  if (!me || !ours || !admins) return std::nullopt;
  acl::Entries entries;
  acl::set_entry(entries, acl::Tag::owner, 0, acl::kRead | acl::kWrite);
  acl::set_entry(entries, acl::Tag::owning_group, 0, acl::kRead);
  acl::set_entry(entries, acl::Tag::group, account_id(*admins), acl::kRead);
  acl::set_entry(entries, acl::Tag::other, 0, 0);
  return entries;
}

// Gives a file just created its owner's primary group and the explicit
// list. A file system without ACLs keeps the part the mode bits can say.
int secure_new_file(int fd, const acl::Entries& entries) {
  SidPtr ours(get_our_sid());
  if (ours && fchown(fd, static_cast<uid_t>(-1), account_id(*ours)) != 0) return errno;
  int rc = acl::write_acl(fd, entries);
  if (rc == ENOTSUP) rc = fchmod(fd, S_IRUSR | S_IWUSR | S_IRGRP) == 0 ? 0 : errno;
  return rc;
}

FILE* open_failed(const char* path, int error) {
  str_print(err_msg, MAX_STRLEN, "CreateFile( '%s') failed.", path ? path : "");
  errno = error;
  return nullptr;
}

}  // namespace

extern "C" {

int is_writable(const char* path) {
  if (path == nullptr || access(path, W_OK) != 0) return 0;
  auto file = acl::file_ownership(path);
  auto entries = acl::read_acl(path, acl::Kind::access);
  if (!file || !entries) return 0;
  const unsigned rights =
      acl::effective_rights(*entries, *file, limn::current_uid(), limn::current_group_ids());
  return (rights & acl::kWrite) ? 1 : 0;
}

FILE* rewrite_file(const char* path) {
  errno = 0;
  if (path == nullptr) return open_failed(path, EINVAL);
  if (check_file(path) && !is_writable(path) && delete_file(path) != 0) return open_failed(path, errno);
  const auto entries = new_file_entries();
  // Nothing waits on a FIFO here, only a regular file is written, and a
  // final symbolic link is never followed to a file somebody else chose.
  const int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
  limn::UniqueFd fd(open(path, flags | O_CREAT | O_EXCL, entries ? S_IRUSR | S_IWUSR : 0666));
  if (fd) {
    if (entries) {
      if (int rc = secure_new_file(fd.get(), *entries); rc != 0) {
        unlink(path);
        str_print(err_msg, MAX_STRLEN, "SetSecurityDescriptorDacl() failed: ");
        errno = rc;
        report_err(0, "create_file_security");
        return nullptr;
      }
    }
  } else if (errno == EEXIST) {
    fd = limn::UniqueFd(open(path, flags));
    struct stat st;
    if (!fd) return open_failed(path, errno);
    if (fstat(fd.get(), &st) != 0) return open_failed(path, errno);
    if (!S_ISREG(st.st_mode))
      return open_failed(path, S_ISDIR(st.st_mode) ? EISDIR : limn::not_regular_error);
    if (ftruncate(fd.get(), 0) != 0) return open_failed(path, errno);
  } else {
    return open_failed(path, errno);
  }
  const int opened_flags = fcntl(fd.get(), F_GETFL);
  if (opened_flags < 0 || fcntl(fd.get(), F_SETFL, opened_flags & ~O_NONBLOCK) != 0)
    return open_failed(path, errno);
  FILE* f = rewrite_descriptor(fd.get());
  if (f == nullptr) return nullptr;
  fd.release();
  errno = 0;
  return f;
}

FILE* reset_file(const char* path) {
  errno = 0;
  limn::RegularFile file = limn::open_regular(path);
  if (!file) {
    const int saved = errno;
    str_print(err_msg, MAX_STRLEN, "CreateFile( '%s') failed.", path ? path : "");
    errno = saved;
    return nullptr;
  }
  FILE* f = reset_descriptor(file.fd.get());
  if (f != nullptr) file.fd.release();
  return f;
}

int get_user_config(char* buf, size_t len) {
  auto dir = limn::user_config_dir();
  if (!dir || buf == nullptr || dir->size() > len) return -1;
  str_cpy(buf, dir->c_str(), len);
  return create_dir(buf);
}

}  // extern "C"
