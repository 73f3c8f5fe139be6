// Account and SID functions: the current user, the primary group and the
// logon domain as security identifiers, as the platform's account layer
// gives them (limn/account_sids.h). Built into the shared library and into
// the checker's copy only.
#include "trk.h"

#include "limn/access_rights.h"
#include "limn/account_sids.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

using limn::SecurityId;
using limn::SidUse;

// Every SID starts with room for eight sub-authorities, so any account's
// SID fits the buffer a caller frees later.
trk_sid* new_sid() {
  // calloc zeroes the six authority bytes and every field not set below. Revision 1 is the only
  // revision is_valid accepts. Each caller reports a null return as an allocation failure.
  auto* sid = static_cast<trk_sid*>(std::calloc(1, sizeof(trk_sid)));
  if (sid == nullptr) return nullptr;
  sid->revision = 1;
  sid->sub_authority_count = TRK_SID_MAX_SUB;
  // The sub-authorities start as 1, 2, 3 and so on. set_sid later overwrites every slot, zeroing
  // those past the new count.
  for (uint32_t i = 0; i < TRK_SID_MAX_SUB; ++i) sid->sub_authority[i] = i + 1;
  return sid;
}

// False (EOVERFLOW) for a SID with more sub-authorities than the buffer has.
bool set_sid(trk_sid* sid, const SecurityId& from) {
  // The size test comes before any write, so a refused SID leaves the buffer as new_sid made it.
  if (from.sub_authorities.size() > TRK_SID_MAX_SUB) {
    errno = EOVERFLOW;
    return false;
  }
  sid->revision = from.revision;
  for (int i = 0; i < 6; ++i) sid->authority[i] = from.authority[i];
  sid->sub_authority_count = static_cast<uint8_t>(from.sub_authorities.size());
  uint32_t n = 0;
  for (uint32_t s : from.sub_authorities) sid->sub_authority[n++] = s;
  // Slots past the new count are zeroed so none of new_sid's initial values stay behind. A
  // three-part SID leaves slots 3 to TRK_SID_MAX_SUB - 1 at 0.
  for (; n < TRK_SID_MAX_SUB; ++n) sid->sub_authority[n] = 0;
  return true;
}

// Copies only the first sub_authority_count slots, so the unused tail of the fixed buffer never
// reaches the account layer. The caller must pass a non-null SID.
SecurityId to_security_id(const trk_sid* sid) {
  SecurityId out;
  out.revision = sid->revision;
  for (int i = 0; i < 6; ++i) out.authority[i] = sid->authority[i];
  out.sub_authorities.assign(sid->sub_authority, sid->sub_authority + sid->sub_authority_count);
  return out;
}

// Reads the six authority bytes as one big-endian 48-bit number. Bytes 0,0,0,0,0,5 give 5, while a
// nonzero first or second byte gives 2^32 or more.
uint64_t authority_of(const trk_sid* sid) {
  uint64_t a = 0;
  for (uint8_t b : sid->authority) a = (a << 8) | b;
  return a;
}

// The count check keeps sid2text and to_security_id from reading past the fixed sub_authority
// array.
bool is_valid(const trk_sid* sid) {
  return sid != nullptr && sid->revision == 1 && sid->sub_authority_count <= TRK_SID_MAX_SUB;
}

// Owns a SID until it is handed to the caller.
struct SidDeleter {
  // With this deleter, each early return below frees the SID, and release() hands it out only on
  // success.
  void operator()(trk_sid* sid) const { free_sid(sid); }
};
using SidPtr = std::unique_ptr<trk_sid, SidDeleter>;

// SidUse::computer and any value outside the enum fall to "Unknown". The words feed only the
// wrong-type message in domain_sid.
const char* use_word(SidUse use) {
  switch (use) {
    case SidUse::user: return "User";
    case SidUse::group: return "Group";
    case SidUse::domain: return "Domain";
    case SidUse::alias: return "Alias";
    case SidUse::well_known_group: return "Well-known Group";
    case SidUse::deleted_account: return "Deleted Account";
    case SidUse::invalid: return "Invalid";
    default: return "Unknown";
  }
}

// The token's user or primary group.
trk_sid* token_sid(bool group, const char* name) {
  // The buffer is allocated before the token is queried, so an allocation failure reports ENOMEM
  // even when the token could be read.
  SidPtr sid(new_sid());
  if (!sid) {
    str_cpy(err_msg, "AllocateAndInitializeSid() failed!", MAX_STRLEN);
    errno = ENOMEM;
    report_err(0, name);
    return nullptr;
  }
  const auto found = group ? limn::process_group_sid() : limn::process_user_sid();
  if (!found) {
    str_cpy(err_msg, "OpenProcessToken() failed!", MAX_STRLEN);
    report_err(0, name);
    return nullptr;
  }
  // When this fails, errno is EOVERFLOW, set by set_sid.
  if (!set_sid(sid.get(), *found)) {
    str_cpy(err_msg, "GetTokenInformation() returned invalid SID!", MAX_STRLEN);
    report_err(0, name);
    return nullptr;
  }
  return sid.release();
}

// The SID of the current user's logon domain; null with the reason.
trk_sid* domain_sid() {
  char domain[MAX_STRLEN + 1];
  // On failure get_logon_domain has already filled err_msg and errno, so this returns null without
  // a message of its own. The capacity MAX_STRLEN leaves the last byte of the buffer for the
  // terminator.
  if (get_logon_domain(domain, MAX_STRLEN) != 0) return nullptr;
  SidPtr sid(new_sid());
  if (!sid) {
    str_cpy(err_msg, "AllocateAndInitializeSid() failed!", MAX_STRLEN);
    return nullptr;
  }
  auto account = limn::lookup_account(domain);
  if (!account) {
    str_cpy(err_msg, "LookupAccountName() failed: ", MAX_STRLEN);
    report_err(0, "get_domain_sid");
    return nullptr;
  }
  // A name that resolves to a user or group rather than a domain is refused here, with the type
  // word in the message, e.g. "wrong SID type (User)".
  if (account->use != SidUse::domain) {
    str_print(err_msg, MAX_STRLEN, "LookupAccountName() returned wrong SID type (%s)!",
              use_word(account->use));
    return nullptr;
  }
  if (!set_sid(sid.get(), account->sid)) {
    str_cpy(err_msg, "LookupAccountName() returned invalid SID!", MAX_STRLEN);
    return nullptr;
  }
  return sid.release();
}

}  // namespace

extern "C" {

void free_sid(trk_sid* sid) { std::free(sid); }

// Both token getters share token_sid; the name argument only labels the report.
trk_sid* get_my_sid(void) { return token_sid(false, "get_my_sid"); }

trk_sid* get_our_sid(void) { return token_sid(true, "get_our_sid"); }

int get_logon_domain(char* buf, size_t size) {
  if (buf == nullptr) {
    str_cpy(err_msg, "Null pointer argument", MAX_STRLEN);
    return -1;
  }
  const std::string domain = limn::logon_domain();
  // size excludes the terminator, since str_cpy writes up to size + 1 bytes. A 6-character domain
  // fits size 6 but not size 5.
  if (domain.empty() || domain.size() > size) {
    // buf is emptied on both failures. The errno values and report codes tell an empty answer
    // (ENOENT) from a too-long one (ERANGE).
    buf[0] = '\0';
    str_cpy(err_msg, "NetWkstaUserGetInfo() failed! ", MAX_STRLEN);
    errno = domain.empty() ? ENOENT : ERANGE;
    return report_err(domain.empty() ? 2453 : 234, "get_logon_domain");
  }
  str_cpy(buf, domain.c_str(), size);
  return 0;
}

trk_sid* get_known_sid(int type) {
  SidPtr sid(new_sid());
  if (!sid) {
    str_cpy(err_msg, "AllocateAndInitializeSid() failed!", MAX_STRLEN);
    return nullptr;
  }
  // Well-known SIDs are built from the logon domain's SID, so every type fails when the domain
  // cannot be resolved. Both SidPtrs free their SIDs on any later failure.
  SidPtr domain(domain_sid());
  if (!domain) return nullptr;
  auto known = limn::well_known_sid(type, to_security_id(domain.get()));
  if (!known) {
    // str_print may change errno, so it is saved and restored for report_err.
    const int saved = errno;
    str_print(err_msg, MAX_STRLEN, "CreateWellKnownSid( %d) failed.", type);
    errno = saved;
    report_err(0, "get_known_sid");
    return nullptr;
  }
  if (!set_sid(sid.get(), *known)) {
    str_print(err_msg, MAX_STRLEN, "CreateWellKnownSid( %d) failed.", type);
    report_err(0, "get_known_sid");
    return nullptr;
  }
  return sid.release();
}

// Writes S-revision-authority-subs text. Revision 1, authority 5 and sub-authorities 32 and 544
// give "S-1-5-32-544" and return 12. Returns 0 for an invalid SID, a null buffer or text longer
// than size, which excludes the terminator.
int sid2text(const trk_sid* sid, char* text, size_t size) {
  if (!is_valid(sid) || text == nullptr) return 0;
  std::string out = "S-" + std::to_string(sid->revision) + "-";
  const uint64_t authority = authority_of(sid);
  // Authorities of 2^32 or more are printed as 0x plus twelve hex digits. A first byte of 1 with
  // the rest zero gives 0x010000000000.
  if (authority >> 32) {
    char hex[20];
    str_print(hex, sizeof hex - 1, "0x%012llX", static_cast<unsigned long long>(authority));
    out += hex;
  } else {
    out += std::to_string(authority);
  }
  for (int i = 0; i < sid->sub_authority_count; ++i) out += "-" + std::to_string(sid->sub_authority[i]);
  if (out.size() > size) return 0;
  str_cpy(text, out.c_str(), size);
  return static_cast<int>(out.size());
}

int get_sid_name(const trk_sid* sid, char* name, size_t size) {
  if (!is_valid(sid) || name == nullptr) {
    str_cpy(err_msg, "LookupAccountSid() failed: ", MAX_STRLEN);
    errno = EINVAL;
    return report_err(0, "get_sid_name");
  }
  const auto account = limn::lookup_account(to_security_id(sid));
  // errno is set here only when an account was found with an empty or too long name. A failed
  // lookup keeps whatever errno it left.
  if (!account || account->name.empty() || account->name.size() > size) {
    if (account) errno = account->name.empty() ? ENOENT : ERANGE;
    str_cpy(err_msg, "LookupAccountSid() failed: ", MAX_STRLEN);
    return report_err(0, "get_sid_name");
  }
  str_cpy(name, account->name.c_str(), size);
  return 0;
}

trk_sid* get_user_sid(const char* account, const char* system) {
  if (account == nullptr) {
    str_cpy(err_msg, "Null pointer argument", MAX_STRLEN);
    return nullptr;
  }
  SidPtr sid(new_sid());
  if (!sid) {
    str_cpy(err_msg, "AllocateAndInitializeSid() failed!", MAX_STRLEN);
    return nullptr;
  }
  // Only this computer's name service answers: another system has none here.
  if (system != nullptr && system[0] != '\0' && !limn::is_this_computer(system)) {
    str_cpy(err_msg, "LookupAccountName() failed: ", MAX_STRLEN);
    errno = EHOSTUNREACH;
    report_err(0, "get_user_sid");
    return nullptr;
  }
  // The lookup is by name alone; the system argument only decided above whether this computer
  // answers.
  auto found = limn::lookup_account(account);
  if (!found) {
    str_cpy(err_msg, "LookupAccountName() failed: ", MAX_STRLEN);
    report_err(0, "get_user_sid");
    return nullptr;
  }
  if (!set_sid(sid.get(), found->sid)) {
    str_cpy(err_msg, "LookupAccountName() returned invalid SID!", MAX_STRLEN);
    return nullptr;
  }
  return sid.release();
}

trk_sid* get_my_domain_sid(void) { return domain_sid(); }

int get_file_sid(const char* path, char* buffer, size_t size) {
  if (!check_file(path)) {
    str_print(err_msg, MAX_STRLEN, "File or directory %s does not exist. \n", path ? path : "");
    return -1;
  }
  const auto text = limn::permissions_text(path);
  if (!text) {
    str_cpy(err_msg, "GetFileSecurity() returned invalid SID!", MAX_STRLEN);
    return report_err(0, "get_file_sid");
  }
  // Both failures report the bytes needed, including the terminator, e.g. 41 for 40 characters.
  // errno tells a null buffer (EINVAL) from a short one (ERANGE).
  if (buffer == nullptr || text->size() > size) {
    str_print(err_msg, MAX_STRLEN, "GetFileSecurity() failed; %d bytes needed ",
              static_cast<int>(text->size() + 1));
    errno = buffer == nullptr ? EINVAL : ERANGE;
    return report_err(0, "get_file_sid");
  }
  str_cpy(buffer, text->c_str(), size);
  return 0;
}

}  // extern "C"
