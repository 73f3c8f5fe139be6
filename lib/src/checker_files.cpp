// The checker's file functions, which replace the plain ones in its library
// copy: new files get an explicit access-control list, writability is
// judged through that list, readers open regular files only, and the
// application-data folder is made when missing.
#include "trk.h"

#include "limn/access_rights.h"
#include "limn/accounts.h"
#include "limn/file_system.h"
#include "limn/fileio.h"
#include "limn/folders.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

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

// The new file's group and explicit list: the owner reads and writes, the
// primary group and the administrators read, nobody else has access.
// Nothing when one of the three accounts is unknown: the file then gets
// the default.
struct NewFileAccess {
  limn::AccountId group = 0;
  std::vector<limn::AccessGrant> grants;
};

std::optional<NewFileAccess> new_file_access() {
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
  using Kind = limn::AccessSubject::Kind;
  namespace access = limn::access;
  NewFileAccess out;
  out.group = account_id(*ours);
  out.grants = {{{Kind::this_process}, access::read_data | access::write_data},
                {{Kind::group, out.group}, access::read_data},
                {{Kind::group, account_id(*admins)}, access::read_data},
                {{Kind::everyone}, 0}};
  return out;
}

FILE* open_failed(const char* path, int error) {
  str_print(err_msg, MAX_STRLEN, "CreateFile( '%s') failed.", path ? path : "");
  errno = error;
  return nullptr;
}

}  // namespace

extern "C" {

int is_writable(const char* path) {
  if (!limn::may_write(path)) return 0;
  const auto rights = limn::path_rights(path, {limn::AccessSubject::Kind::this_process});
  return rights && (*rights & limn::access::write_data) ? 1 : 0;
}

FILE* rewrite_file(const char* path) {
  errno = 0;
  if (path == nullptr) return open_failed(path, EINVAL);
  if (check_file(path) && !is_writable(path) && delete_file(path) != 0) return open_failed(path, errno);
  const auto access = new_file_access();
  limn::RewriteOpen opened = access ? limn::open_for_rewrite(path, access->group, access->grants)
                                    : limn::open_for_rewrite(path, 0, {});
  if (opened.securing_failed) {
    str_print(err_msg, MAX_STRLEN, "SetSecurityDescriptorDacl() failed: ");
    errno = opened.error;
    report_err(0, "create_file_security");
    return nullptr;
  }
  if (!opened.file) return open_failed(path, opened.error);
  FILE* f = rewrite_descriptor(static_cast<int>(opened.file.get()));
  if (f == nullptr) return nullptr;
  opened.file.release();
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
  FILE* f = reset_descriptor(static_cast<int>(file.fd.get()));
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
