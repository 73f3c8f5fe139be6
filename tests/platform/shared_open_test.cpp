// Sharing modes between opens of this process and of another one: the
// table of conflicts, truncation only after the check, special files
// refused without waiting.
#include "limn/shared_open.h"

#include <gtest/gtest.h>

#include "deadline.h"
#include "limn/private_files.h"
#include "temp_folder.h"
#include "test_accounts.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using limn::SharedFile;
// Short names for the four share values; each case pairs an fopen-style mode with one of them.
constexpr int kDenyRW = limn::kShareDenyReadWrite, kDenyW = limn::kShareDenyWrite,
              kDenyR = limn::kShareDenyRead, kDenyNone = limn::kShareDenyNone;

// One row of the table: the first open, which stays held; the second open, made while the first is
// held; and whether that second open is expected to succeed.
struct Case {
  const char* first_mode;
  int first_share;
  const char* second_mode;
  int second_share;
  bool second_opens;
};

// The rule of the runtime: the second open fails when either denies what
// the other does.
const Case kCases[] = {
    {"rb", kDenyW, "rb", kDenyW, true},       {"rb", kDenyW, "r+b", kDenyNone, false},
    {"rb", kDenyW, "ab", kDenyNone, false},   {"r+b", kDenyNone, "rb", kDenyW, false},
    {"rb", kDenyR, "rb", kDenyNone, false},   {"wb", kDenyNone, "rb", kDenyR, true},
    {"wb", kDenyNone, "r", kDenyNone, true},  {"rb", kDenyRW, "wb", kDenyNone, false},
    {"ab", kDenyNone, "ab", kDenyNone, true}, {"wb", kDenyNone, "wb", kDenyR, true},
    {"r+", kDenyNone, "rb", kDenyRW, false},
};

// Writes "keep me", 7 bytes, which the later size checks count on.
std::string make_file(const limn::test::TempFolder& dir) {
  const std::string path = dir.File("data");
  std::ofstream(path) << "keep me";
  return path;
}

TEST(SharedOpen, ConflictsWithinOneProcess) {
  limn::test::TempFolder dir("limn-share");
  const std::string path = make_file(dir);
  // first and second are destroyed at the end of each iteration, so no case sees the previous
  // case's claims. The open after the loop expects none to remain.
  for (const auto& c : kCases) {
    SharedFile first = SharedFile::open(path.c_str(), c.first_mode, c.first_share);
    ASSERT_TRUE(first) << c.first_mode;
    // Cleared so that a refusal has to set EACCES itself.
    errno = 0;
    SharedFile second = SharedFile::open(path.c_str(), c.second_mode, c.second_share);
    EXPECT_EQ(static_cast<bool>(second), c.second_opens)
        << c.first_mode << "/" << c.first_share << " then " << c.second_mode << "/" << c.second_share;
    if (!c.second_opens) {
      EXPECT_EQ(errno, EACCES);
    }
  }
  // Everything closed: the claims are gone.
  EXPECT_TRUE(SharedFile::open(path.c_str(), "r+b", kDenyRW));
}

// The same table, with the second open made in a child process, so the claims must be visible to
// other processes and not only within this one.
TEST(SharedOpen, ConflictsWithAnotherProcess) {
  limn::test::TempFolder dir("limn-share");
  const std::string path = make_file(dir);
  for (const auto& c : kCases) {
    SharedFile first = SharedFile::open(path.c_str(), c.first_mode, c.first_share);
    ASSERT_TRUE(first);
    // opened must hold the child's answer before that answer is compared; the child reports only
    // whether its open succeeded.
    const auto opened = limn::test::in_child_with_deadline(
        [&] { return static_cast<bool>(SharedFile::open(path.c_str(), c.second_mode, c.second_share)); });
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, c.second_opens) << c.first_mode << " then " << c.second_mode;
  }
}

TEST(SharedOpen, ClaimsEndWithTheProcess) {
  limn::test::TempFolder dir("limn-share");
  const std::string path = make_file(dir);
  // The child takes an exclusive claim and leaves through _exit, so no destructor or close runs.
  // Only the end of the process can drop the claim.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SharedFile held = SharedFile::open(path.c_str(), "rb", kDenyRW);
    ::_exit(held ? 0 : 1);  // ends without closing
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Exit status 0 means the child's exclusive open succeeded before it ended.
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // This succeeds only if the child's claim went away with the child.
  EXPECT_TRUE(SharedFile::open(path.c_str(), "r+b", kDenyRW));
}

// A write open that would truncate is expected to be checked against the claims first, so a
// refused one leaves all 7 bytes.
TEST(SharedOpen, RefusedWriteLeavesTheContent) {
  limn::test::TempFolder dir("limn-share");
  const std::string path = make_file(dir);
  SharedFile reader = SharedFile::open(path.c_str(), "rb", kDenyW);
  ASSERT_TRUE(reader);
  // wb is refused because the reader denies writing.
  EXPECT_FALSE(SharedFile::open(path.c_str(), "wb", kDenyNone));
  EXPECT_EQ(std::filesystem::file_size(path), 7u);
  reader.close();
  SharedFile writer = SharedFile::open(path.c_str(), "wb", kDenyNone);
  ASSERT_TRUE(writer);
  // Once the reader is closed, the same wb open succeeds and empties the file.
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST(SharedOpen, BadModesFlagsAndSpecialFiles) {
  limn::test::TempFolder dir("limn-share");
  const std::string path = make_file(dir);
  // Empty, unknown, trailing-junk and plus-first modes must each fail with EINVAL.
  for (const char* mode : {"", "x", "rq", "+r"}) {
    errno = 0;
    EXPECT_FALSE(SharedFile::open(path.c_str(), mode, kDenyNone)) << mode;
    EXPECT_EQ(errno, EINVAL) << mode;
  }
  errno = 0;
  // The share value 0x50 is expected to be refused with EINVAL.
  EXPECT_FALSE(SharedFile::open(path.c_str(), "rb", 0x50));
  EXPECT_EQ(errno, EINVAL);
  // dir.File("") names the folder itself, which must not open.
  EXPECT_FALSE(SharedFile::open(dir.File("").c_str(), "rb", kDenyNone));
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The FIFO open runs in a child, so the test process never opens it. refused must hold the
  // child's answer, and that answer must be true: no open, and not_regular_error.
  const auto refused = limn::test::in_child_with_deadline([&] {
    errno = 0;
    const bool opened = static_cast<bool>(SharedFile::open(fifo.c_str(), "rb", kDenyNone));
    return !opened && errno == limn::not_regular_error;
  });
  ASSERT_TRUE(refused);
  EXPECT_TRUE(*refused);
}

// Another account's links to this user's file are refused in every mode and
// leave the file alone; nothing is created through a link; a link of the
// file's own owner opens the file itself, with its claims.
TEST(SharedOpen, AFinalLinkIsFollowedOnlyForItsTargetsOwner) {
  // Root is needed to add the account and to hand it the folder and the links.
  if (!limn::test::TestAccounts::available()) GTEST_SKIP() << "needs root and useradd";
  limn::test::TestAccounts accounts("so");
  const struct passwd* pw = getpwnam(accounts.add_user("so").c_str());
  ASSERT_NE(pw, nullptr);
  const uid_t uid = pw->pw_uid;
  const gid_t gid = pw->pw_gid;
  limn::test::TempFolder dir("limn-share");
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string path = make_file(dir);
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  const std::string theirs = dir.File("theirs");
  std::filesystem::create_directory(theirs);
  ASSERT_EQ(::chown(theirs.c_str(), uid, gid), 0);
  // planted never exists. The dangling link points at it, so the test can see whether any mode
  // creates a file through a link.
  const std::string planted = dir.File("planted");
  // The user's own link to the file. It is accepted on its own and serves as the middle step of
  // the chain.
  const std::string own_link = dir.File("own_link");
  ASSERT_EQ(::symlink(path.c_str(), own_link.c_str()), 0);
  struct Link {
    std::string target, at;
  };
  // Three foreign links to the file: absolute, relative from inside theirs, and through own_link.
  const std::vector<Link> foreign = {
      {path, theirs + "/to_file"}, {"../data", theirs + "/relative"}, {own_link, theirs + "/chain"}};
  const Link dangling{planted, theirs + "/dangling"};
  for (const auto& l : foreign) ASSERT_EQ(::symlink(l.target.c_str(), l.at.c_str()), 0) << l.at;
  ASSERT_EQ(::symlink(dangling.target.c_str(), dangling.at.c_str()), 0);
  // lchown changes the links themselves; chown would follow them and hand over the file.
  for (const auto* l : {&foreign[0], &foreign[1], &foreign[2], &dangling})
    ASSERT_EQ(::lchown(l->at.c_str(), uid, gid), 0) << l->at;

  // Creating, truncating, appending, updating and reading modes are all tried.
  for (const char* mode : {"w", "w+b", "a", "a+b", "r+b", "rb"}) {
    for (const auto& l : foreign) {
      SCOPED_TRACE(l.at + " " + mode);
      bool foreign_link = false;
      errno = 0;
      // Each is refused with foreign_owner_error and the out flag set, and the file stays at 7
      // bytes, so no w mode truncated through the link.
      EXPECT_FALSE(SharedFile::open(l.at.c_str(), mode, kDenyRW, &foreign_link));
      EXPECT_EQ(errno, limn::foreign_owner_error);
      EXPECT_TRUE(foreign_link);
      EXPECT_EQ(std::filesystem::file_size(path), 7u);
    }
    SCOPED_TRACE(std::string("dangling ") + mode);
    // Starts true, so the test sees the call clear it for a dangling link.
    bool foreign_link = true;
    errno = 0;
    EXPECT_FALSE(SharedFile::open(dangling.at.c_str(), mode, kDenyNone, &foreign_link));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(foreign_link);
    // symlink_status checks the name itself, so even a link created at planted would fail this
    // check.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(planted)));
  }
  // The share claims lie on the file: the path itself meets them.
  bool foreign_link = true;
  // own_link is the user's link to the user's file, so it opens the file and holds a deny-write
  // claim on it.
  SharedFile held = SharedFile::open(own_link.c_str(), "ab", kDenyW, &foreign_link);
  ASSERT_TRUE(held);
  EXPECT_FALSE(foreign_link);
  // The claim sits on the file, so the direct path is refused for writing but still opens for
  // reading.
  EXPECT_FALSE(SharedFile::open(path.c_str(), "r+b", kDenyNone));
  EXPECT_TRUE(SharedFile::open(path.c_str(), "rb", kDenyNone));
  held.close();
  // The temporary handle closes at the end of this statement. The wb open through the link empties
  // the file and leaves own_link a link.
  ASSERT_TRUE(SharedFile::open(own_link.c_str(), "wb", kDenyNone));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  EXPECT_TRUE(std::filesystem::is_symlink(own_link));
}

}  // namespace
