// Where a path lives: the stand-ins for GetFullPathName, GetDriveType,
// WNetGetConnection and WNetGetUniversalName, answered from the mount table
// (/proc/self/mountinfo) and sysfs.
#ifndef LIMN_PLATFORM_MOUNTS_H
#define LIMN_PLATFORM_MOUNTS_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace limn {

struct Mount {
  std::string mount_point;  // absolute, escapes (\040) decoded
  std::string fs_type;      // "ext4", "nfs4", "fuse.sshfs", ...
  std::string source;       // "/dev/sda1", "//server/share", "server:/export", ...
  unsigned major = 0;
  unsigned minor = 0;
};

// The mount table of this process's mount namespace, in mount order.
// Empty with errno set when it cannot be read.
std::vector<Mount> read_mount_table();

// `path` made absolute against the current folder, with "." and ".."
// folded and repeated slashes joined, without looking at the file system;
// a leading "//" (a network name) is kept. Empty for an empty path or when
// the current folder cannot be read.
std::string absolute_path(std::string_view path);

// The mount that holds `absolute`: symbolic links of its longest existing
// part are resolved, then the last mount in mount order whose mount point
// is a prefix of it wins (a later mount covers an earlier one).
// nullopt with errno set when nothing can be resolved.
std::optional<Mount> mount_of(const std::string& absolute);

enum class DriveKind { removable, fixed, network, cdrom, ram, unknown };

// The kind of a mount: network for a network file system type (nfs, cifs,
// smb3, 9p, ceph, glusterfs, afs, fuse.sshfs, davfs, ...) or a source that
// names a server (//server/share, server:/path); RAM for tmpfs and ramfs;
// CD-ROM for iso9660 and udf; removable when sysfs marks the block device
// (or the disk it is a partition of) removable; fixed for other file systems
// on a block device and for overlay, btrfs, zfs and fuseblk; unknown for
// kernel pseudo file systems (proc, sysfs, ...).
DriveKind drive_kind(const Mount& mount);

struct NetworkName {
  std::string server;
  std::string share;        // "share" of //server/share; the export path of server:/path
  std::string server_path;  // the path on the server, when the source gives it (server:/path); else empty
};

// Server and share of a network source: "//server/share[/...]" or
// "[user@]server:/path". nullopt for any other source.
std::optional<NetworkName> split_network_source(std::string_view source);

// Whether the mount at `mount_point` still answers: false when the file
// system reports its connection gone (ENOTCONN, ESTALE, EHOSTDOWN, EIO).
bool mount_connected(const std::string& mount_point);

}  // namespace limn

#endif
