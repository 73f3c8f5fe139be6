// The pieces that keep the user's files out of another account's reach: the
// private folder in the temporary folder, the no-follow owner-checked open,
// and the ACL object whose final link must belong to its target's owner.
// Another account made for the test plants what it can.
#include "limn/posix_acl.h"
#include "limn/private_files.h"

#include <gtest/gtest.h>

#include "files.h"
#include "program.h"
#include "scoped_env.h"
#include "temp_folder.h"
#include "test_accounts.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using limn::test::command_output;

// Fixture for the POSIX checks, meant to run as root: it adds a second account, keeps that
// account's ids for give_away, and points TMPDIR at the test folder. Members are destroyed in
// reverse order, so tmpdir_ goes first, then folder_, then accounts_.
class PrivateFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here ends the test before its body, so no account is added and TMPDIR is left as it
    // was.
    if (!limn::test::TestAccounts::available()) GTEST_SKIP() << "needs root and useradd";
    other_ = accounts_.add_user("pf");
    const struct passwd* pw = getpwnam(other_.c_str());
    ASSERT_NE(pw, nullptr);
    uid_ = pw->pw_uid;
    gid_ = pw->pw_gid;
    ASSERT_EQ(chmod(folder_.path().c_str(), 0755), 0);
    // The value ends in "/": run as root, private_temp_dir("limn", ...) is then expected to give
    // <folder>/limn-0/, which is mine() plus a slash.
    tmpdir_.emplace("TMPDIR", folder_.path().string() + "/");
  }

 public:
  // The other account's: the name itself, not what a link names.
  void give_away(const std::string& path) const { ASSERT_EQ(lchown(path.c_str(), uid_, gid_), 0) << path; }
  // The folder private_temp_dir is expected to use: "limn-" plus the effective uid, e.g.
  // <folder>/limn-0 when run as root.
  std::string mine() const { return folder_.File("limn-" + std::to_string(geteuid())); }

 protected:
  limn::test::TestAccounts accounts_{"pf"};
  limn::test::TempFolder folder_{"limn-private"};
  std::string other_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::optional<limn::test::ScopedEnv> tmpdir_;
};

// Each case plants something, or nothing, at the private folder's name and expects one return
// code. The directory name is expected to be filled in even when the call refuses.
TEST_F(PrivateFiles, ThePrivateFolderIsMadeOrTakenOnlyWhenItIsTheUsers) {
  struct Case {
    const char* name;
    std::function<void(const PrivateFiles&)> prepare;
    int error;
  } cases[] = {
      {"missing: made", [](const PrivateFiles&) {}, 0},
      {"the user's own with rights for all: closed",
       [](const PrivateFiles& t) {
         // The user's own folder, left open to all, is expected to be taken and narrowed to 0700.
         fs::create_directory(t.mine());
         chmod(t.mine().c_str(), 0777);
       },
       0},
      {"another account's folder",
       [](const PrivateFiles& t) {
         fs::create_directory(t.mine());
         chmod(t.mine().c_str(), 0777);
         // Same folder and mode, but now owned by the other account: it is refused, and its 0777
         // mode must survive.
         t.give_away(t.mine());
       },
       limn::foreign_owner_error},
      {"a link to the user's own folder",
       [](const PrivateFiles& t) {
         fs::create_directory(t.mine() + "-real");
         // A link is refused even when it leads to the user's own folder.
         fs::create_directory_symlink(t.mine() + "-real", t.mine());
       },
       ENOTDIR},
      {"a file", [](const PrivateFiles& t) { std::ofstream(t.mine()) << "x"; }, ENOTDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all removes a link itself, not what it names, so each case starts from an empty name.
    // The -real target is cleared on its own.
    fs::remove_all(mine());
    fs::remove_all(mine() + "-real");
    c.prepare(*this);
    std::string dir;
    EXPECT_EQ(limn::private_temp_dir("limn", dir), c.error);
    EXPECT_EQ(dir, mine() + "/");
    struct stat st {};
    // lstat looks at the name itself, and the assertion shows that no refused case lets the call
    // delete what it found.
    ASSERT_EQ(lstat(mine().c_str(), &st), 0);
    // Only a success must leave a 0700 folder owned by the effective uid.
    if (c.error == 0) {
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_EQ(st.st_mode & 07777, 0700u);
      EXPECT_EQ(st.st_uid, geteuid());
    } else if (S_ISDIR(st.st_mode)) {
      // Of the refusals, only the foreign folder is a directory by lstat; the link and the file
      // skip this check.
      EXPECT_EQ(st.st_mode & 07777, 0777u);  // another's folder is left alone
    }
  }
}

// Each case opens a path in one of the two modes and expects either success or one errno. fresh
// does not exist until the first case creates it.
TEST_F(PrivateFiles, OpenOwnFollowsNoFinalLinkAndTakesOnlyTheUsersFiles) {
  const std::string victim = folder_.File("victim.txt");
  std::ofstream(victim) << "victim\n";
  const std::string fifo = folder_.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string theirs = folder_.File("theirs.txt");
  std::ofstream(theirs) << "";
  give_away(theirs);
  const std::string link = folder_.File("link");
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  const std::string fresh = folder_.File("fresh.log");

  // path binds to the strings above, which outlive the table.
  struct Case {
    const std::string& path;
    limn::OwnOpen how;
    int error;  // 0: opened
  } cases[] = {
      {fresh, limn::OwnOpen::append, 0},
      {victim, limn::OwnOpen::append, 0},
      {link, limn::OwnOpen::append, ELOOP},
      {link, limn::OwnOpen::inspect, ELOOP},
      {theirs, limn::OwnOpen::append, EPERM},
      {theirs, limn::OwnOpen::inspect, EPERM},
      {fifo, limn::OwnOpen::append, ENXIO},
      {fifo, limn::OwnOpen::inspect, 0},
      {folder_.path().string(), limn::OwnOpen::append, EISDIR},
  };
  // The FIFO append case expects ENXIO, the POSIX error of a non-blocking write-only open with no
  // reader. If that open waited for a reader instead, the loop would hang there.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + (c.how == limn::OwnOpen::append ? " append" : " inspect"));
    // Cleared so that a failure which leaves errno untouched shows as 0, not as a value left by an
    // earlier case.
    errno = 0;
    limn::FileHandle fd = limn::open_own(c.path.c_str(), c.how);
    EXPECT_EQ(fd ? 0 : errno, c.error);
  }
  struct stat st {};
  // fresh was created by the first append case, and its permission bits must be 0600.
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(limn::test::read_bytes(victim), "victim\n");  // appending opens never truncate
}

// Each path goes to open_object. A final link is expected to be followed only when the link's
// owner also owns what it names, and a refusal sets foreign_owner_error.
TEST_F(PrivateFiles, AnAclObjectFollowsOnlyALinkOfItsTargetsOwner) {
  const std::string roots = folder_.File("roots.txt");
  std::ofstream(roots) << "";
  ASSERT_EQ(chmod(roots.c_str(), 0600), 0);
  const std::string theirs_dir = folder_.File("theirs");
  fs::create_directory(theirs_dir);
  give_away(theirs_dir);
  const std::string their_file = theirs_dir + "/own.txt";
  std::ofstream(their_file) << "";
  give_away(their_file);
  // Makes a link at at that names target, then hands the link itself to the other account when
  // theirs is true. An ASSERT failure here leaves only the lambda, not the test.
  auto link = [&](const std::string& target, const std::string& at, bool theirs) {
    ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at;
    if (theirs) give_away(at);
  };
  // The links, in order: the user's link to the user's file; the other account's absolute,
  // relative and chained links to that file; the other account's link to its own file; and the
  // user's link to the other account's file.
  link(roots, folder_.File("root_link"), false);
  link(roots, theirs_dir + "/to_root", true);
  link("../roots.txt", theirs_dir + "/relative", true);
  // chain is refused, even though root_link, the link it names, is accepted when opened alone.
  link(folder_.File("root_link"), theirs_dir + "/chain", true);
  link("own.txt", theirs_dir + "/to_own", true);
  // The user's own link is refused as well when what it names belongs to the other account.
  link(their_file, folder_.File("root_to_theirs"), false);

  struct Case {
    std::string path;
    std::optional<uid_t> owner;  // of the object opened; nullopt: refused
  } cases[] = {
      {roots, geteuid()},
      {folder_.File("root_link"), geteuid()},
      {theirs_dir + "/to_own", uid_},
      {theirs_dir + "/to_root", std::nullopt},
      {theirs_dir + "/relative", std::nullopt},
      {theirs_dir + "/chain", std::nullopt},
      {folder_.File("root_to_theirs"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    errno = 0;
    const auto object = limn::acl::open_object(c.path.c_str());
    // A mismatch stops the test, because the checks after it read the object.
    ASSERT_EQ(object.has_value(), c.owner.has_value());
    if (!object) {
      EXPECT_EQ(errno, limn::foreign_owner_error);
      continue;
    }
    // For accepted cases the owner reported is the target's: the effective uid for roots.txt, and
    // uid_ for own.txt.
    EXPECT_EQ(object->ownership().uid, *c.owner);
    EXPECT_TRUE(object->readable());
  }
}

// Changes made through an opened object are expected to reach the very FIFO that was opened, not
// whatever the name leads to later.
TEST_F(PrivateFiles, AnAclObjectThatCannotBeOpenedForReadingIsReachedThroughItsDescriptor) {
  // A FIFO is never opened for reading; its list goes through /proc/self/fd.
  const std::string fifo = folder_.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto object = limn::acl::open_object(fifo.c_str());
  ASSERT_TRUE(object.has_value());
  EXPECT_FALSE(object->readable());
  auto entries = limn::acl::read_acl(*object, limn::acl::Kind::access);
  ASSERT_TRUE(entries.has_value());
  // Adds read rights for the other account to the list in memory. Nothing reaches the file until
  // write_acl.
  limn::acl::set_entry(*entries, limn::acl::Tag::user, uid_, limn::acl::kRead);
  // The name now leads elsewhere; the change still reaches the FIFO opened.
  ASSERT_EQ(rename(fifo.c_str(), (fifo + ".moved").c_str()), 0);
  // A regular file now holds the old name, so a write that went by path would land on it.
  std::ofstream(fifo) << "";
  ASSERT_EQ(limn::acl::write_acl(*object, limn::acl::Kind::access, *entries), 0);
  // getfacl -c drops the header, -p keeps absolute names and -n prints numeric ids, so the moved
  // FIFO must show user:<uid_>:r--.
  EXPECT_NE(command_output("getfacl -cpn '" + fifo + ".moved'").find("user:" + std::to_string(uid_) + ":r--"),
            std::string::npos);
  // The new file at the old name must carry no entry for that user.
  EXPECT_EQ(command_output("getfacl -cpn '" + fifo + "'").find("user:" + std::to_string(uid_) + ":"),
            std::string::npos);
}

}  // namespace
