// POSIX ACLs on real files: what is read matches getfacl, what is written is
// what getfacl shows, the access check follows POSIX's order, and a caller
// who does not own a file cannot change its ACL or its inheritance block.
#include "limn/posix_acl.h"

#include <gtest/gtest.h>

#include "program.h"
#include "deadline.h"
#include "temp_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

using limn::acl::Entries;
using limn::acl::Entry;
using limn::acl::Kind;
using limn::acl::Tag;
// Short names for the permission bits, so the expected lists below stay readable.
constexpr unsigned R = limn::acl::kRead, W = limn::acl::kWrite, X = limn::acl::kExecute;
constexpr limn::AccountId kNobody = 65534;

using limn::test::command_output;

std::string getfacl(const std::string& path, const char* options = "-cpn") {
  // -c drops the header, -p keeps absolute paths and -n prints numeric ids. The path is quoted for
  // the shell and errors are discarded.
  return command_output(std::string("getfacl ") + options + " '" + path + "' 2>/dev/null");
}

std::string make_file(const limn::test::TempFolder& dir, const std::string& name, mode_t mode) {
  const std::string path = dir.File(name);
  std::ofstream(path) << "data";
  ::chmod(path.c_str(), mode);
  return path;
}

TEST(PosixAcl, BaseEntriesFollowTheModeBits) {
  limn::test::TempFolder dir("limn-acl");
  const std::string path = make_file(dir, "f", 0640);
  const auto entries = limn::acl::read_acl(path.c_str(), Kind::access);
  ASSERT_TRUE(entries);
  // With no extended entries, the access list is the three base entries mirroring 0640.
  EXPECT_EQ(*entries, (Entries{{Tag::owner, 0, R | W}, {Tag::owning_group, 0, R}, {Tag::other, 0, 0}}));
  const auto inheritable = limn::acl::read_acl(path.c_str(), Kind::inheritable);
  ASSERT_TRUE(inheritable);
  // A file with no inheritable list reads as an empty list, not as a failure.
  EXPECT_TRUE(inheritable->empty());
}

TEST(PosixAcl, WrittenEntriesAreWhatGetfaclShows) {
  limn::test::TempFolder dir("limn-acl");
  const std::string path = make_file(dir, "f", 0600);
  auto entries = *limn::acl::read_acl(path.c_str(), Kind::access);
  limn::acl::set_entry(entries, Tag::user, kNobody, R | W);
  limn::acl::set_entry(entries, Tag::group, kNobody, R);
  ASSERT_EQ(limn::acl::write_acl(path.c_str(), Kind::access, entries), 0);
  EXPECT_EQ(getfacl(path),
            "user::rw-\nuser:65534:rw-\ngroup::---\ngroup:65534:r--\nmask::rw-\nother::---\n\n");
  const auto back = limn::acl::read_acl(path.c_str(), Kind::access);
  ASSERT_TRUE(back);
  ASSERT_NE(limn::acl::find_entry(*back, Tag::mask), nullptr);
  EXPECT_EQ(limn::acl::find_entry(*back, Tag::mask)->perms, R | W);
  EXPECT_EQ(limn::acl::find_entry(*back, Tag::user, kNobody)->perms, R | W);

  // Without named entries the mask goes and the list is minimal again.
  auto fewer = *back;
  EXPECT_TRUE(limn::acl::remove_entry(fewer, Tag::user, kNobody));
  EXPECT_TRUE(limn::acl::remove_entry(fewer, Tag::group, kNobody));
  // The base "other" entry is not removed: false is returned, and getfacl below still shows it.
  EXPECT_FALSE(limn::acl::remove_entry(fewer, Tag::other, 0));
  ASSERT_EQ(limn::acl::write_acl(path.c_str(), Kind::access, fewer), 0);
  EXPECT_EQ(getfacl(path), "user::rw-\ngroup::---\nother::---\n\n");
}

TEST(PosixAcl, DefaultEntriesReachNewFilesAndCanBeRemoved) {
  limn::test::TempFolder dir("limn-acl");
  const std::string folder = dir.File("d");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  Entries inheritable{{Tag::owner, 0, R | W | X}, {Tag::owning_group, 0, 0}, {Tag::other, 0, 0}};
  limn::acl::set_entry(inheritable, Tag::user, kNobody, R);
  ASSERT_EQ(limn::acl::write_acl(folder.c_str(), Kind::inheritable, inheritable), 0);
  // -d shows the folder's default list.
  EXPECT_NE(getfacl(folder, "-dpn").find("user:65534:r--"), std::string::npos);

  std::ofstream(folder + "/new") << "x";
  const auto child = limn::acl::read_acl((folder + "/new").c_str(), Kind::access);
  ASSERT_TRUE(child);
  ASSERT_NE(limn::acl::find_entry(*child, Tag::user, kNobody), nullptr);
  // A file created in the folder inherits the named entry of the folder's default list.
  EXPECT_EQ(limn::acl::find_entry(*child, Tag::user, kNobody)->perms, R);

  // Writing an empty inheritable list removes the default list altogether.
  ASSERT_EQ(limn::acl::write_acl(folder.c_str(), Kind::inheritable, Entries{}), 0);
  EXPECT_TRUE(limn::acl::read_acl(folder.c_str(), Kind::inheritable)->empty());
}

TEST(PosixAcl, ExplicitListOnAnOpenNewFile) {
  limn::test::TempFolder dir("limn-acl");
  const std::string path = dir.File("new");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  ASSERT_GE(fd, 0);
  const int rc = limn::acl::write_acl(
      fd, Entries{{Tag::owner, 0, R | W}, {Tag::owning_group, 0, R}, {Tag::other, 0, 0}, {Tag::group, 0, R}});
  ::close(fd);
  ASSERT_EQ(rc, 0);
  // A named group with id 0 is added, and the mask r-- is derived from it. Writing through a
  // descriptor works on a file still open for writing.
  EXPECT_EQ(getfacl(path), "user::rw-\ngroup::r--\ngroup:0:r--\nmask::r--\nother::---\n\n");
}

TEST(PosixAcl, InvalidListsAndMissingPathsFail) {
  limn::test::TempFolder dir("limn-acl");
  const std::string path = make_file(dir, "f", 0600);
  // A list with only an owner entry lacks the required entries and is refused with EINVAL.
  EXPECT_EQ(limn::acl::write_acl(path.c_str(), Kind::access, Entries{{Tag::owner, 0, R}}), EINVAL);
  errno = 0;
  // read_acl reports failure as an empty result, with the cause left in errno.
  EXPECT_FALSE(limn::acl::read_acl(dir.File("missing").c_str(), Kind::access));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(limn::acl::file_ownership(dir.File("missing").c_str()));
  EXPECT_EQ(limn::acl::write_inherit_block(dir.File("missing").c_str(), true), ENOENT);
}

// The access check, case by case, on one list with a mask of r-x.
TEST(PosixAcl, EffectiveRightsFollowPosixOrder) {
  const limn::acl::FileOwnership file{100, 200, false, true};
  // The file's owner is 100 and its owning group 200, as the cases show. The mask r-x limits named
  // users and every group entry but neither the owner nor other.
  const Entries entries{{Tag::owner, 0, R | W}, {Tag::user, 300, R | W | X}, {Tag::owning_group, 0, R | W},
                        {Tag::group, 400, X},   {Tag::mask, 0, R | X},       {Tag::other, 0, W}};
  struct Case {
    const char* what;
    std::optional<limn::AccountId> uid;
    std::vector<limn::AccountId> groups;
    unsigned expected;
  } cases[] = {
      {"owner, no mask applied", 100, {200}, R | W},
      {"named user, masked", 300, {200}, R | X},
      {"owning group, masked", 500, {200}, R},
      {"two groups: the union, masked", 500, {200, 400}, R | X},
      {"named group only", 500, {400}, X},
      {"nobody matched: other, not masked", 500, {600}, W},
      {"a group as such", std::nullopt, {400}, X},
  };
  for (const auto& c : cases)
    EXPECT_EQ(limn::acl::effective_rights(entries, file, c.uid, c.groups), c.expected) << c.what;
}

TEST(PosixAcl, InheritBlockRoundTrip) {
  limn::test::TempFolder dir("limn-acl");
  const std::string path = make_file(dir, "f", 0600);
  // A new file starts unblocked. Writing false on a file already unblocked still succeeds.
  EXPECT_EQ(limn::acl::read_inherit_block(path.c_str()), std::optional<bool>(false));
  ASSERT_EQ(limn::acl::write_inherit_block(path.c_str(), true), 0);
  EXPECT_EQ(limn::acl::read_inherit_block(path.c_str()), std::optional<bool>(true));
  ASSERT_EQ(limn::acl::write_inherit_block(path.c_str(), false), 0);
  EXPECT_EQ(limn::acl::read_inherit_block(path.c_str()), std::optional<bool>(false));
  ASSERT_EQ(limn::acl::write_inherit_block(path.c_str(), false), 0);
}

// A process of another user may write the file (mode 0666) but neither
// change its ACL nor its inheritance block.
TEST(PosixAcl, OnlyTheOwnerChangesTheAcl) {
  // setuid to another account needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "switching to another user needs root";
  limn::test::TempFolder dir("limn-acl");
  ::chmod(dir.path().c_str(), 0755);
  const std::string path = make_file(dir, "f", 0666);
  const auto result = limn::test::in_child_with_deadline([&] {
    // The group is dropped first, since after setuid the process could no longer change it. A
    // failed switch returns -1, which the check below rejects.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return -1;
    auto entries = *limn::acl::read_acl(path.c_str(), Kind::access);
    limn::acl::set_entry(entries, Tag::user, kNobody, R | W | X);
    const int acl_rc = limn::acl::write_acl(path.c_str(), Kind::access, entries);
    const int block_rc = limn::acl::write_inherit_block(path.c_str(), true);
    // The child returns 1 only when both changes were refused with EPERM.
    return acl_rc == EPERM && block_rc == EPERM ? 1 : 0;
  });
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, 1);
  // The list is still the three base entries of mode 0666, so the child changed nothing.
  EXPECT_EQ(getfacl(path), "user::rw-\ngroup::rw-\nother::rw-\n\n");
}

}  // namespace
