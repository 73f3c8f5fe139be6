// Drives, shares and open files: where a path lives (the mount table), who
// holds files open under a folder (/proc), and files held open with a
// sharing mode across calls.
#include <mex.h>
#define TRK_HAVE_MXARRAY 1
#include "trk.h"
#include "winacct.h"
#include "winacct_internal.h"

#include "limn/accounts.h"
#include "limn/mounts.h"
#include "limn/name_lookup.h"
#include "limn/open_files.h"
#include "limn/shared_open.h"

#include <array>
#include <cerrno>
#include <string>

namespace {

// Slots are indexed by the stream's descriptor, so only descriptors 0 to 511 can be kept;
// open_shared_file hands that descriptor out as the number that close_shared_file later takes.
constexpr int kTableSize = 512;
// Lives as long as the module is loaded; unloading closes every stream.
std::array<limn::SharedFile, kTableSize> open_table;

// Windows' status for a server that cannot be reached (ERROR_BAD_NETPATH).
constexpr int kBadNetPath = 53;

// Drops one trailing '/' in place so that "/data/" and "/data" name the same folder, but leaves
// the root "/" alone (n > 1); because it writes into the caller's buffer, callers that repeat a
// call pass a fresh copy each time.
void remove_trailing_slash(char* path) {
  const size_t n = _strnlen(path, MAX_STRLEN);
  if (n > 1 && path[n - 1] == '/') path[n - 1] = '\0';
}

// Gives the text reported as the drive type; unknown, and any value the cases do not list, falls
// through to the final text.
const char* kind_text(limn::DriveKind kind) {
  switch (kind) {
    case limn::DriveKind::removable: return "removable disc";
    case limn::DriveKind::fixed: return "non-removable disc";
    case limn::DriveKind::network: return "network file share";
    case limn::DriveKind::cdrom: return "CD-ROM disc";
    case limn::DriveKind::ram: return "RAM disc";
    case limn::DriveKind::unknown: break;
  }
  return "Unknown or invalid drive";
}

// Exactly the length of the longest text, "Unknown or invalid drive" (24 characters), used as the
// copy limit into drive_kind.
constexpr size_t kKindCapacity = 24;

// Joins without doubling the separator: both join("/srv/a/", "b") and join("/srv/a", "b") give
// "/srv/a/b", and an empty rest gives the folder unchanged.
std::string join(const std::string& folder, const std::string& rest) {
  if (rest.empty()) return folder;
  if (!folder.empty() && folder.back() == '/') return folder + rest;
  return folder + "/" + rest;
}

// The part of `path` below `top`, without a leading '/'.
std::string below(const std::string& path, const std::string& top) {
  // For the root, only the leading '/' is dropped; otherwise top plus its separator is skipped, so
  // below("/mnt/x/a/b", "/mnt/x") is "a/b". A path no longer than top plus one character gives "".
  // Callers pass a path that starts with top; this is not checked.
  if (top == "/") return path.size() > 1 ? path.substr(1) : "";
  return path.size() > top.size() + 1 ? path.substr(top.size() + 1) : "";
}

// The share's path on the server, when a mount of this machine tells it.
int share_path(const limn::NetworkName& name, const std::string& rest, char* file_name) {
  if (name.server_path.empty()) {
    errno = ENOTSUP;
    return report_err(kBadNetPath, "NetShareGetInfo");
  }
  str_cpy(file_name, join(name.server_path, rest).c_str(), MAX_STRLEN);
  return 0;
}

// Leading slashes and backslashes are stripped, so "\\host" and "//host" both compare as "host".
// An empty name, localhost, the two loopback addresses or this machine's host name (in any case)
// count as local; if host_name fails, only the fixed names match.
bool is_local_server(std::string server) {
  while (!server.empty() && (server[0] == '/' || server[0] == '\\')) server.erase(0, 1);
  std::string host;
  return server.empty() || limn::module::same_text_ignoring_case(server, "localhost") ||
         server == "127.0.0.1" || server == "::1" ||
         (limn::host_name(host) == 0 && limn::module::same_text_ignoring_case(server, host));
}

}  // namespace

extern "C" int locate_file(char* path, char* server, char* share, char* file_name, char* drive_kind) {
  // Outputs are cleared and the kind set to unknown first, so every return leaves defined strings
  // behind.
  server[0] = share[0] = file_name[0] = '\0';
  str_cpy(drive_kind, kind_text(limn::DriveKind::unknown), kKindCapacity);
  remove_trailing_slash(path);
  const std::string full = limn::absolute_path(path);
  if (full.empty() || full.size() > MAX_STRLEN) {
    if (!full.empty()) errno = ENAMETOOLONG;
    return report_err(static_cast<int>(full.size()), "GetFullPathName");
  }

  // A path starting with "//" names a server and share directly; these are taken from the name
  // itself, not from a mount of the path.
  if (full.rfind("//", 0) == 0) {
    const auto name = limn::split_network_source(full);
    if (!name) {
      str_print(err_msg, MAX_STRLEN, "Path %s is not an UNC name. ", full.c_str());
      return -1;
    }
    str_cpy(drive_kind, kind_text(limn::DriveKind::network), kKindCapacity);
    str_cpy(server, name->server.c_str(), MAX_STRLEN);
    str_cpy(share, name->share.c_str(), MAX_STRLEN);
    const std::string rest = below(full, "//" + name->server + "/" + name->share);
    // A mount of that share on this machine may tell its path on the server.
    for (const auto& m : limn::read_mount_table()) {
      // Server names match in any case, share names only exactly; the first matching mount
      // decides, even when it gives no server path.
      const auto source = limn::split_network_source(m.source);
      if (source && limn::module::same_text_ignoring_case(source->server, name->server) &&
          source->share == name->share)
        return share_path(*source, rest, file_name);
    }
    errno = ENOENT;
    return report_err(kBadNetPath, "NetShareGetInfo");
  }

  // For a local path, the mount that contains it decides the drive kind.
  const auto mount = limn::mount_of(full);
  const limn::DriveKind kind = mount ? limn::drive_kind(*mount) : limn::DriveKind::unknown;
  if (kind == limn::DriveKind::unknown) {
    str_print(err_msg, MAX_STRLEN, "Drive %s non-existent or unknown",
              mount ? mount->mount_point.c_str() : full.c_str());
    return -1;
  }
  str_cpy(drive_kind, kind_text(kind), kKindCapacity);
  // A drive that is known but not networked returns -1 here without setting a message, with
  // drive_kind already filled in.
  if (kind != limn::DriveKind::network) return -1;

  // An unreachable network mount stops before server and share are filled in.
  if (!limn::mount_connected(mount->mount_point)) {
    str_print(err_msg, MAX_STRLEN, "Device %s is not connected.", mount->mount_point.c_str());
    return -1;
  }
  const auto name = limn::split_network_source(mount->source);
  if (!name) {
    str_cpy(err_msg, "Connection unavailable.", MAX_STRLEN);
    return -1;
  }
  str_cpy(server, name->server.c_str(), MAX_STRLEN);
  str_cpy(share, name->share.c_str(), MAX_STRLEN);
  // The path with its links resolved, as the mount table names it.
  return share_path(*name, below(limn::resolve_existing_path(full), mount->mount_point), file_name);
}

// Only the local machine is searched. Each open file under the base gives one callback with its
// path, the owner's name (or the numeric id when no account matches), "write", "read" or "none",
// and its lock count; callback results are ignored.
extern "C" int get_open_files(const char* server, char* base_path, void* context,
                              winacct_open_file_fn callback) {
  remove_trailing_slash(base_path);
  if (!is_local_server(server ? server : "")) {
    errno = EHOSTUNREACH;
    return report_err(kBadNetPath, "NetFileEnum");
  }
  const std::string base = limn::absolute_path(base_path);
  if (base.empty()) return report_err(0, "NetFileEnum");
  for (const auto& f : limn::open_files_under(base)) {
    const auto user = limn::find_user(f.owner);
    const std::string name = user ? user->name : std::to_string(f.owner);
    const char* word = f.writes ? "write" : f.reads ? "read" : "none";
    callback(context, f.path.c_str(), name.c_str(), word, static_cast<int>(f.locks));
  }
  mexPrintf("\n");
  return 0;
}

extern "C" int open_shared_file(const char* path, const char* mode, int share_flag) {
  bool foreign_link = false;
  // open reports through foreign_link that it refused a link whose target has another owner, so
  // that case gets its own message.
  limn::SharedFile file = limn::SharedFile::open(path, mode, share_flag, &foreign_link);
  if (!file && foreign_link) {
    str_print(err_msg, MAX_STRLEN, "Symbolic link %s and its target belong to different accounts. \n", path);
    return -1;
  }
  if (!file) {
    str_print(err_msg, MAX_STRLEN, "Fopen( '%s') failed.", path ? path : "");
    return -1;
  }
  const int fd = file.descriptor();
  // A stream beyond the table cannot be named later: it is closed again.
  if (fd < 0 || fd >= kTableSize) return -1;
  // The table keeps the stream open after this call returns, until close_shared_file is called
  // with this descriptor.
  open_table[fd] = std::move(file);
  return fd;
}

extern "C" int close_shared_file(int number) {
  // Numbers outside the table and slots that hold no stream are rejected without setting a
  // message.
  if (number < 0 || number >= kTableSize || !open_table[number]) return -1;
  if (open_table[number].close() != 0) {
    str_cpy(err_msg, "Fclose() failed.", MAX_STRLEN);
    return -1;
  }
  return 0;
}
