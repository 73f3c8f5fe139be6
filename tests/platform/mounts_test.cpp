// Paths made absolute, network sources split, and the kinds of the mounts
// this machine has.
#include "limn/mounts.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <string>

namespace {

// absolute_path resolves "." and ".." without touching the disk. ".." never climbs above "/", nor
// above the share of a //server/share prefix. Repeated slashes and a trailing slash are removed,
// and an empty path stays empty.
TEST(Mounts, AbsolutePaths) {
  char cwd[PATH_MAX];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // A relative path is joined to the working directory. When that directory is "/" itself, the
  // prefix is dropped, which avoids "//rel/x", a form that reads as a network path.
  const std::string here = cwd;
  struct Case {
    const char* in;
    std::string out;
  } cases[] = {
      {"/a/b/../c/./d/", "/a/c/d"},
      {"/../..", "/"},
      {"rel/x", (here == "/" ? "" : here) + "/rel/x"},
      {"//srv/share/dir/../f", "//srv/share/f"},
      {"//srv/share/../..", "//srv/share"},
      {"///a//b", "/a/b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(limn::absolute_path(c.in), c.out) << c.in;
}

// Two source forms count as network sources: //server/share/... and user@host:/path. For the host
// form, share and server_path are both the exported path. For the // form, server_path is expected
// to be empty.
TEST(Mounts, NetworkSources) {
  auto unc = limn::split_network_source("//files.example/data/sub");
  ASSERT_TRUE(unc);
  EXPECT_EQ(unc->server, "files.example");
  EXPECT_EQ(unc->share, "data");
  EXPECT_EQ(unc->server_path, "");
  auto nfs = limn::split_network_source("user@nas:/export/levels");
  ASSERT_TRUE(nfs);
  EXPECT_EQ(nfs->server, "nas");
  EXPECT_EQ(nfs->share, "/export/levels");
  EXPECT_EQ(nfs->server_path, "/export/levels");
  for (const char* local : {"/dev/vda", "tmpfs", "//", "//srv", "///x/y", ":/x", "proc"})
    EXPECT_FALSE(limn::split_network_source(local)) << local;
}

// mount_of finds the mount that covers a path even when the part below the mount point does not
// exist.
TEST(Mounts, KindsOfThisMachine) {
  const auto proc = limn::mount_of("/proc/self/status");
  ASSERT_TRUE(proc);
  EXPECT_EQ(proc->mount_point, "/proc");
  EXPECT_EQ(limn::drive_kind(*proc), limn::DriveKind::unknown);
  const auto shm = limn::mount_of("/dev/shm/no-such-file/below");
  ASSERT_TRUE(shm);
  EXPECT_EQ(shm->mount_point, "/dev/shm");
  EXPECT_EQ(limn::drive_kind(*shm), limn::DriveKind::ram);
  EXPECT_TRUE(limn::mount_connected("/"));
  // A network type (nfs4) or a //server/share source makes the kind network, even when the type is
  // tmpfs.
  limn::Mount nfs{"/mnt/x", "nfs4", "nas:/export", 0, 50};
  EXPECT_EQ(limn::drive_kind(nfs), limn::DriveKind::network);
  limn::Mount standin{"/mnt/y", "tmpfs", "//srv/share", 0, 51};
  EXPECT_EQ(limn::drive_kind(standin), limn::DriveKind::network);
  // An iso9660 file system on /dev/sr0 counts as a CD drive.
  limn::Mount cd{"/media/cd", "iso9660", "/dev/sr0", 11, 0};
  EXPECT_EQ(limn::drive_kind(cd), limn::DriveKind::cdrom);
}

}  // namespace
