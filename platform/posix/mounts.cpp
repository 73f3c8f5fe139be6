/*
 * Reads this process's mount table and answers which mount holds a path and what kind of drive it
 * is. read_mount_table parses /proc/self/mountinfo into Mount records; mount_of resolves the
 * path's existing part through realpath and picks the deepest mount point covering it. drive_kind
 * classifies a mount by file system type, a network-shaped source and, for block devices, the
 * sysfs removable flag.
 */
#include "limn/mounts.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace limn {

namespace {

// mountinfo writes blank, tab, newline and backslash as \ooo.
std::string decode_octal(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // An escape needs three octal digits: "\040" becomes a blank, while a backslash followed by
    // anything else is copied as it is.
    if (text[i] == '\\' && i + 3 < text.size() &&
        std::all_of(text.begin() + i + 1, text.begin() + i + 4,
                    [](char c) { return c >= '0' && c <= '7'; })) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool covers(const std::string& mount_point, const std::string& path) {
  // A prefix counts only up to a slash: "/mnt" covers "/mnt" and "/mnt/a" but not "/mntx"; the
  // root covers every path.
  if (mount_point == "/") return true;
  return path == mount_point ||
         (path.size() > mount_point.size() && path.compare(0, mount_point.size(), mount_point) == 0 &&
          path[mount_point.size()] == '/');
}

// The real path of the longest existing leading part, with the rest
// appended as written.
std::string resolve_existing(const std::string& absolute) {
  std::string head = absolute;
  std::string tail;
  for (;;) {
    char buf[PATH_MAX];
    // Trailing components move to the tail until realpath succeeds: for "/home/u/new/file" where
    // only "/home/u" exists, the result is the real "/home/u" plus "/new/file". If not even "/"
    // resolves, the path comes back unchanged.
    if (::realpath(head.c_str(), buf)) {
      std::string real = buf;
      if (!tail.empty()) real += (real == "/" ? "" : "/") + tail;
      return real;
    }
    const auto slash = head.find_last_of('/');
    if (slash == std::string::npos || head == "/") return absolute;
    tail = head.substr(slash + 1) + (tail.empty() ? "" : "/" + tail);
    head = slash == 0 ? "/" : head.substr(0, slash);
  }
}

bool sysfs_removable(unsigned major, unsigned minor) {
  const std::string dev = "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
  // The device's own entry is tried first, then its parent's, which for a partition is its disk; a
  // missing or unreadable flag counts as not removable.
  for (const char* rel : {"/removable", "/../removable"}) {
    std::ifstream f(dev + rel);
    int flag = 0;
    if (f >> flag) return flag == 1;
  }
  return false;
}

bool in(const std::string& value, std::initializer_list<const char*> list) {
  return std::any_of(list.begin(), list.end(), [&](const char* item) { return value == item; });
}

}  // namespace

std::vector<Mount> read_mount_table() {
  std::ifstream in("/proc/self/mountinfo");
  if (!in) return {};
  std::vector<Mount> mounts;
  std::string line;
  while (std::getline(in, line)) {
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::istringstream words(line);
    std::string id, parent, devno, root, point;
    if (!(words >> id >> parent >> devno >> root >> point)) continue;
    std::string word;
    // Optional fields vary in number, so they are skipped up to the "-" separator; a line with no
    // type after it is dropped.
    while (words >> word && word != "-") {
    }
    Mount m;
    if (!(words >> m.fs_type)) continue;
    // A missing source leaves it empty.
    words >> m.source;
    m.mount_point = decode_octal(point);
    m.source = decode_octal(m.source);
    const auto colon = devno.find(':');
    // Without a colon in the device number, major and minor keep the values Mount starts with.
    if (colon != std::string::npos) {
      m.major = static_cast<unsigned>(std::strtoul(devno.c_str(), nullptr, 10));
      m.minor = static_cast<unsigned>(std::strtoul(devno.c_str() + colon + 1, nullptr, 10));
    }
    mounts.push_back(std::move(m));
  }
  return mounts;
}

std::string absolute_path(std::string_view path) {
  if (path.empty()) return {};
  std::string full;
  // Exactly two leading slashes mark "//server/share"; ".." cannot remove server or share there,
  // so "//srv/share/../x" gives "//srv/share/x".
  const bool network =
      path.size() >= 2 && path[0] == '/' && path[1] == '/' && (path.size() == 2 || path[2] != '/');
  if (path[0] == '/') {
    full = std::string(path);
  } else {
    char cwd[PATH_MAX];
    // A relative path is joined to the working folder; if getcwd fails the result is empty.
    if (!::getcwd(cwd, sizeof cwd)) return {};
    full = std::string(cwd) + "/" + std::string(path);
  }
  // The work is textual only, with no links followed: "." and empty parts vanish and ".." drops
  // one part, so "/a/./b//../c" gives "/a/c".
  std::vector<std::string> parts;
  std::istringstream in(full);
  std::string part;
  while (std::getline(in, part, '/')) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && !(network && parts.size() <= 2)) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out = network ? "/" : "";
  for (const auto& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

std::optional<Mount> mount_of(const std::string& absolute) {
  if (absolute.empty() || absolute[0] != '/') {
    errno = EINVAL;
    return std::nullopt;
  }
  const std::string real = resolve_existing(absolute);
  const auto mounts = read_mount_table();
  std::optional<Mount> best;
  for (const auto& m : mounts)
    if (covers(m.mount_point, real) && (!best || m.mount_point.size() >= best->mount_point.size())) best = m;
  if (!best) errno = ENOENT;
  return best;
}

DriveKind drive_kind(const Mount& mount) {
  const std::string& t = mount.fs_type;
  // Order matters: a network match wins over every other rule, and the listed types are decided
  // before the sysfs lookup, which only mounts with a nonzero major reach.
  if (in(t, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "ceph", "glusterfs", "afs", "davfs", "fuse.sshfs",
             "fuse.glusterfs", "fuse.rclone", "fuse.s3fs", "lustre", "ocfs2", "gfs2"}) ||
      split_network_source(mount.source))
    return DriveKind::network;
  if (in(t, {"tmpfs", "ramfs"})) return DriveKind::ram;
  if (in(t, {"iso9660", "udf"})) return DriveKind::cdrom;
  if (in(t, {"overlay", "btrfs", "zfs", "fuseblk"})) return DriveKind::fixed;
  if (mount.major != 0)
    return sysfs_removable(mount.major, mount.minor) ? DriveKind::removable : DriveKind::fixed;
  return DriveKind::unknown;
}

std::optional<NetworkName> split_network_source(std::string_view source) {
  // The "//server/share/rest" form gives server and share with an empty third field; an empty
  // server or share gives nullopt.
  if (source.size() > 2 && source.substr(0, 2) == "//" && source[2] != '/') {
    const auto rest = source.substr(2);
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos || slash == 0) return std::nullopt;
    auto share = rest.substr(slash + 1);
    share = share.substr(0, share.find('/'));
    if (share.empty()) return std::nullopt;
    return NetworkName{std::string(rest.substr(0, slash)), std::string(share), {}};
  }
  const auto colon = source.find(":/");
  // Otherwise a "host:/path" source is split at its first ":/", dropping any "user@":
  // "u@nas:/export/data" gives server "nas" with "/export/data" as share and path. A source
  // starting with '/' is never read this way.
  if (colon == std::string_view::npos || colon == 0 || source[0] == '/') return std::nullopt;
  auto server = source.substr(0, colon);
  if (const auto at = server.rfind('@'); at != std::string_view::npos) server = server.substr(at + 1);
  if (server.empty() || server.find('/') != std::string_view::npos) return std::nullopt;
  const std::string path(source.substr(colon + 1));
  return NetworkName{std::string(server), path, path};
}

bool mount_connected(const std::string& mount_point) {
  struct statfs info;
  if (::statfs(mount_point.c_str(), &info) == 0) return true;
  // Only ENOTCONN, ESTALE, EHOSTDOWN and EIO count as disconnected; any other statfs failure, such
  // as a missing folder, still gives true.
  return !(errno == ENOTCONN || errno == ESTALE || errno == EHOSTDOWN || errno == EIO);
}

}  // namespace limn
