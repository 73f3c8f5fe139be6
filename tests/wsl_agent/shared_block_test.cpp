// The shared block owner: private to the user, exclusive while its creator
// lives, replacing a block left by a holder that is gone, removed by its
// creator, readable by an opener while the creator lives.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <pwd.h>
#include <string>

#include "files.h"
#include "limn/shared_block.h"
#include "test_accounts.h"

namespace {

using limn::SharedBlock;

std::string unique_name(const char* tag) {
  return std::string("LIMN_TEST_") + tag + "_" + std::to_string(getpid());
}

bool exists(const std::string& name) {
  struct stat st {};
  return ::stat(limn::shared_block_path(name).c_str(), &st) == 0;
}

// ---- another account on the machine ----------------------------------------------

struct Account {
  uid_t uid = 0;
  gid_t gid = 0;
};

Account account_of(const std::string& name) {
  const passwd* pw = ::getpwnam(name.c_str());
  if (pw == nullptr) throw std::runtime_error("no account " + name);
  return {pw->pw_uid, pw->pw_gid};
}

// Runs `step` in a child process as `who` (this process's account may run
// it as itself), with XDG_RUNTIME_DIR set to
// `runtime` (unset when empty); its result, 0..255, or -1 when the child did
// not end normally.
int as_account(const Account& who, const std::string& runtime, const std::function<int()>& step) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    const bool same = ::geteuid() == who.uid;
    if (!same && (::setgroups(0, nullptr) != 0 || ::setgid(who.gid) != 0 || ::setuid(who.uid) != 0))
      ::_exit(250);
    if (runtime.empty())
      ::unsetenv("XDG_RUNTIME_DIR");
    else
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::_exit(step());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A file planted with `mode`: 0 or the errno value.
int plant(const std::string& path, mode_t mode, const char* content) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
  if (fd < 0) return errno;
  const auto size = static_cast<ssize_t>(std::strlen(content));
  const int error = ::write(fd, content, std::strlen(content)) == size ? 0 : EIO;
  ::fchmod(fd, mode);
  ::close(fd);
  return error;
}

// Two accounts made for the test, a victim and an intruder, and what the
// test made in /dev/shm for them, removed at the end.
class TwoAccounts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!limn::test::TestAccounts::available()) GTEST_SKIP() << "making accounts needs root and useradd";
    victim = account_of(accounts.add_user("v"));
    intruder = account_of(accounts.add_user("i"));
    victim_folder = "/dev/shm/limn-" + std::to_string(victim.uid);
    runtime = "/dev/shm/" + accounts.prefix() + "run";
    std::filesystem::create_directory(runtime);
    ASSERT_EQ(::chown(runtime.c_str(), victim.uid, victim.gid), 0);
    ASSERT_EQ(::chmod(runtime.c_str(), 0700), 0);
    old_style = "/dev/shm/" + name;
  }
  void TearDown() override {
    std::error_code ignored;
    for (const std::string& path : {victim_folder, runtime, old_style, intruder_folder()})
      if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string intruder_folder() const {
    return victim.uid == 0 ? "" : "/dev/shm/limn-" + std::to_string(intruder.uid);
  }

  limn::test::TestAccounts accounts{"sb"};
  Account victim;
  Account intruder;
  std::string victim_folder;
  std::string runtime;  // a private folder of the victim's, for XDG_RUNTIME_DIR
  std::string name = limn::shared_block_name(0x7ffffff0u + static_cast<unsigned>(::getpid() % 8));
  std::string old_style;
};

// The intruder takes the old name and tries the new one: the victim's block
// is made in its own folder, where the intruder cannot create or remove
// anything.
TEST_F(TwoAccounts, IntruderCannotTakeTheName) {
  const std::string path = victim_folder + "/" + name;
  // The victim's first block makes its folder.
  ASSERT_EQ(as_account(victim, "",
                       [&] {
                         SharedBlock block;
                         return SharedBlock::create(name, 64, block);
                       }),
            0);
  ASSERT_EQ(as_account(intruder, "", [&] { return plant(old_style, 0644, "theirs"); }), 0);
  EXPECT_EQ(as_account(intruder, "", [&] { return plant(path, 0666, "theirs"); }), EACCES);
  EXPECT_EQ(
      as_account(
          intruder, "",
          [&] { return ::rename(victim_folder.c_str(), (victim_folder + "x").c_str()) == 0 ? 0 : errno; }),
      EPERM);
  struct stat folder {};
  ASSERT_EQ(::lstat(victim_folder.c_str(), &folder), 0);
  EXPECT_TRUE(S_ISDIR(folder.st_mode));
  EXPECT_EQ(folder.st_uid, victim.uid);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);

  // Made, opened by a second process of the victim, removed by its creator.
  EXPECT_EQ(as_account(victim, "",
                       [&] {
                         SharedBlock block;
                         if (const int error = SharedBlock::create(name, 64, block); error != 0) return error;
                         if (limn::shared_block_path(name) != path) return 101;
                         std::memcpy(block.data(), "ours", 5);
                         const int reader = as_account(victim, "", [&] {
                           SharedBlock opened;
                           if (const int error = SharedBlock::open(name, false, opened); error != 0)
                             return error;
                           return std::strcmp(static_cast<const char*>(opened.data()), "ours") == 0 ? 0 : 102;
                         });
                         block.reset();
                         struct stat st {};
                         return reader != 0 ? reader : ::stat(path.c_str(), &st) == 0 ? 103 : 0;
                       }),
            0);
  EXPECT_EQ(limn::test::read_bytes(old_style), "theirs") << "the intruder's file is not touched";
}

// The intruder makes the victim's folder (or a symlink, or a file, in its
// place) before the victim's first block: the victim uses no part of it. It
// falls back to its private XDG_RUNTIME_DIR, or, without one, fails with
// words that say why.
TEST_F(TwoAccounts, FolderTakenFirst) {
  const std::string own = "/dev/shm/" + accounts.prefix() + "own";
  struct Case {
    const char* what;
    std::function<int()> take;
  } cases[] = {
      {"folder",
       [&] {
         if (::mkdir(victim_folder.c_str(), 0777) != 0 || ::chmod(victim_folder.c_str(), 0777) != 0)
           return errno;
         return plant(victim_folder + "/" + name, 0666, "theirs");
       }},
      {"symlink to a folder of the victim's",
       [&] { return ::symlink(own.c_str(), victim_folder.c_str()) == 0 ? 0 : errno; }},
      {"file", [&] { return plant(victim_folder, 0666, "theirs"); }},
  };
  std::filesystem::create_directory(own);
  ASSERT_EQ(::chown(own.c_str(), victim.uid, victim.gid), 0);
  ASSERT_EQ(::chmod(own.c_str(), 0700), 0);
  const std::string refusal = "Shared memory folder " + victim_folder +
                              " belongs to another account and XDG_RUNTIME_DIR names no private folder. ";
  for (const Case& c : cases) {
    std::error_code ignored;
    std::filesystem::remove_all(victim_folder, ignored);
    ASSERT_EQ(as_account(intruder, "", c.take), 0) << c.what;
    EXPECT_EQ(as_account(victim, "",
                         [&] {
                           SharedBlock block;
                           const int error = SharedBlock::create(name, 64, block);
                           if (error != EPERM) return error == 0 ? 101 : error;
                           if (SharedBlock::open(name, false, block) != EPERM) return 102;
                           return limn::shared_block_refusal(error, name) == refusal ? 0 : 103;
                         }),
              0)
        << c.what;
    // A runtime folder of another account is no way out either.
    EXPECT_EQ(as_account(victim, victim_folder,
                         [&] {
                           SharedBlock block;
                           return SharedBlock::create(name, 64, block);
                         }),
              EPERM)
        << c.what;
    EXPECT_EQ(as_account(victim, runtime,
                         [&] {
                           SharedBlock block;
                           if (const int error = SharedBlock::create(name, 64, block); error != 0)
                             return error;
                           if (limn::shared_block_path(name) != runtime + "/" + name) return 101;
                           std::memcpy(block.data(), "ours", 5);
                           return as_account(victim, runtime, [&] {
                             SharedBlock opened;
                             if (const int error = SharedBlock::open(name, false, opened); error != 0)
                               return error;
                             return std::strcmp(static_cast<const char*>(opened.data()), "ours") == 0 ? 0
                                                                                                      : 102;
                           });
                         }),
              0)
        << c.what;
    EXPECT_FALSE(std::filesystem::exists(runtime + "/" + name)) << c.what;
    EXPECT_TRUE(std::filesystem::is_empty(own)) << c.what;
  }
  EXPECT_EQ(limn::test::read_bytes(victim_folder), "theirs");
  std::error_code ignored;
  std::filesystem::remove_all(own, ignored);
}

// A block of another account found in the victim's folder after all (only
// root can put one there): refused by creator and opener alike, and left
// where it is. An own folder that was opened up is closed again.
TEST_F(TwoAccounts, BlockOfAnotherAccountIsRefused) {
  ASSERT_EQ(as_account(victim, "",
                       [&] {
                         std::string folder;
                         return limn::shared_block_folder(folder);
                       }),
            0);
  const std::string path = victim_folder + "/" + name;
  ASSERT_EQ(plant(path, 0666, "theirs"), 0);
  ASSERT_EQ(::chown(path.c_str(), intruder.uid, intruder.gid), 0);
  ASSERT_EQ(::chmod(victim_folder.c_str(), 0755), 0);
  EXPECT_EQ(as_account(victim, "",
                       [&] {
                         SharedBlock block;
                         const int created = SharedBlock::create(name, 64, block);
                         if (created != EPERM) return created == 0 ? 101 : created;
                         const int opened = SharedBlock::open(name, true, block);
                         if (opened != EPERM) return opened == 0 ? 102 : opened;
                         return limn::shared_block_refusal(opened, name) ==
                                        "Shared block " + path + " belongs to another account. "
                                    ? 0
                                    : 103;
                       }),
            0);
  EXPECT_EQ(limn::test::read_bytes(path), "theirs");
  struct stat folder {};
  ASSERT_EQ(::stat(victim_folder.c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST(SharedBlock, CreatedPrivateAndRemovedByItsCreator) {
  const std::string name = unique_name("private");
  const mode_t old_mask = ::umask(0);  // the block must not follow a lax umask
  {
    SharedBlock block;
    ASSERT_EQ(SharedBlock::create(name, 72, block), 0);
    ::umask(old_mask);
    EXPECT_TRUE(block.mapped());
    EXPECT_EQ(block.size(), 72u);
    struct stat st {};
    ASSERT_EQ(::stat(limn::shared_block_path(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 72);
    // New memory reads as zeros.
    const auto* bytes = static_cast<const unsigned char*>(block.data());
    for (std::size_t i = 0; i < block.size(); ++i) ASSERT_EQ(bytes[i], 0) << i;
  }
  ::umask(old_mask);
  EXPECT_FALSE(exists(name));
}

// A block this process holds is alive: another create of its name fails.
TEST(SharedBlock, ExistingNameIsNeverTakenOver) {
  const std::string name = unique_name("exclusive");
  SharedBlock first;
  ASSERT_EQ(SharedBlock::create(name, 16, first), 0);
  std::memcpy(first.data(), "first", 6);
  {
    SharedBlock second;
    EXPECT_EQ(SharedBlock::create(name, 16, second), EEXIST);
    EXPECT_FALSE(second.mapped());
  }
  // The failed attempt removed nothing.
  EXPECT_TRUE(exists(name));
  EXPECT_STREQ(static_cast<const char*>(first.data()), "first");
}

// A block under the name that no live holder of this process has: left by a
// process that died. It is replaced, never attached to or refused.
TEST(SharedBlock, StaleBlockIsReplaced) {
  struct Case {
    const char* tag;
    mode_t mode;
    off_t size;
  } cases[] = {{"smaller", 0644, 16}, {"larger_read_only", 0400, 1 << 20}, {"empty", 0600, 0}};
  for (const Case& c : cases) {
    const std::string name = unique_name(c.tag);
    const int planted = ::open(limn::shared_block_path(name).c_str(), O_RDWR | O_CREAT | O_EXCL, c.mode);
    ASSERT_GE(planted, 0) << c.tag << ": " << std::strerror(errno);
    ASSERT_EQ(::ftruncate(planted, c.size), 0);
    if (c.size > 0) {
      ASSERT_EQ(::write(planted, "stale", 5), 5);
    }
    ::close(planted);
    {
      SharedBlock block;
      ASSERT_EQ(SharedBlock::create(name, 72, block), 0) << c.tag;
      struct stat st {};
      ASSERT_EQ(::stat(limn::shared_block_path(name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u) << c.tag;
      EXPECT_EQ(st.st_size, 72) << c.tag;
      const auto* bytes = static_cast<const unsigned char*>(block.data());
      for (std::size_t i = 0; i < block.size(); ++i) ASSERT_EQ(bytes[i], 0) << c.tag << " " << i;
    }
    EXPECT_FALSE(exists(name)) << c.tag;
    ::unlink(limn::shared_block_path(name).c_str());  // left only when the test failed
  }
}

// A block whose creator was killed stays named; whoever saw the creator end
// removes it. A block this process holds is never removed that way.
TEST(SharedBlock, LeftBlockOfAKilledCreatorIsRemoved) {
  const std::string name = unique_name("left");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t creator = ::fork();
  ASSERT_GE(creator, 0);
  if (creator == 0) {
    SharedBlock block;
    char done = SharedBlock::create(name, 64, block) == 0 ? 1 : 0;
    (void)!::write(ready[1], &done, 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char done = 0;
  ASSERT_EQ(::read(ready[0], &done, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(done, 1);
  ::kill(creator, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(creator, &status, 0), creator);
  ASSERT_TRUE(exists(name)) << "a killed creator cannot remove its block";
  EXPECT_EQ(SharedBlock::remove_left(name), 0);
  EXPECT_FALSE(exists(name));
  EXPECT_EQ(SharedBlock::remove_left(name), ENOENT);
  EXPECT_EQ(SharedBlock::remove_left("a/b"), EINVAL);

  SharedBlock held;
  ASSERT_EQ(SharedBlock::create(name, 64, held), 0);
  EXPECT_EQ(SharedBlock::remove_left(name), EBUSY);
  EXPECT_TRUE(exists(name));
}

TEST(SharedBlock, RefusedNamesAndSizes) {
  struct Case {
    std::string name;
    std::size_t size;
  } cases[] = {{unique_name("empty"), 0}, {"", 8}, {"a/b", 8}};
  for (const Case& c : cases) {
    SharedBlock block;
    EXPECT_EQ(SharedBlock::create(c.name, c.size, block), EINVAL) << c.name << " " << c.size;
    EXPECT_FALSE(block.mapped());
    if (!c.name.empty() && c.name.find('/') == std::string::npos) {
      EXPECT_FALSE(exists(c.name));
    }
  }
}

TEST(SharedBlock, ReaderSeesTheDataAfterTheCreatorUnmapped) {
  const std::string name = unique_name("reader");
  SharedBlock writer;
  ASSERT_EQ(SharedBlock::create(name, 24, writer), 0);
  const double values[3] = {1.5, -2.25, 734139.0};
  std::memcpy(writer.data(), values, sizeof values);
  writer.unmap();
  EXPECT_FALSE(writer.mapped());
  EXPECT_TRUE(exists(name));

  SharedBlock reader;
  ASSERT_EQ(SharedBlock::open(name, false, reader), 0);
  ASSERT_EQ(reader.size(), sizeof values);
  EXPECT_EQ(std::memcmp(reader.data(), values, sizeof values), 0);
  EXPECT_FALSE(reader.creator());
  reader.reset();
  // Only the creator removes the name.
  EXPECT_TRUE(exists(name));
  writer.reset();
  EXPECT_FALSE(exists(name));
  EXPECT_EQ(SharedBlock::open(name, false, reader), ENOENT);
}

// The copies through the descriptor meet the view byte for byte, keep to
// the block, outlive the view and travel with a moved owner.
TEST(SharedBlock, CopiesThroughTheDescriptor) {
  const std::string name = unique_name("copies");
  SharedBlock moved;
  ASSERT_EQ(SharedBlock::create(name, 40, moved), 0);
  const SharedBlock writer = std::move(moved);
  EXPECT_EQ(moved.write_at(0, "x", 1), EBADF);
  const double values[3] = {1.5, -2.25, 734139.0};
  ASSERT_EQ(writer.write_at(16, values, sizeof values), 0);
  EXPECT_EQ(std::memcmp(static_cast<const char*>(writer.data()) + 16, values, sizeof values), 0);
  EXPECT_EQ(writer.write_at(17, values, sizeof values), EINVAL);
  EXPECT_EQ(writer.write_at(41, values, 0), EINVAL);

  SharedBlock reader;
  ASSERT_EQ(SharedBlock::open(name, false, reader), 0);
  reader.unmap();
  double back[3] = {};
  ASSERT_EQ(reader.read_at(16, back, sizeof back), 0);
  EXPECT_EQ(std::memcmp(back, values, sizeof values), 0);
  char head[16] = {'?'};
  ASSERT_EQ(reader.read_at(0, head, sizeof head), 0);
  EXPECT_EQ(head[0], 0);
  char past[41];
  EXPECT_EQ(reader.read_at(0, past, sizeof past), EINVAL);
  EXPECT_EQ(reader.read_at(40, past, 1), EINVAL);
  // Opened for reading only: the kernel refuses a write.
  EXPECT_EQ(reader.write_at(0, values, 8), EBADF);
  reader.reset();
  EXPECT_EQ(reader.read_at(0, back, 8), EBADF);
}

TEST(SharedBlock, MovedOwnerRemovesOnce) {
  const std::string name = unique_name("moved");
  SharedBlock target;
  {
    SharedBlock source;
    ASSERT_EQ(SharedBlock::create(name, 8, source), 0);
    target = std::move(source);
    EXPECT_FALSE(source.mapped());
  }
  EXPECT_TRUE(exists(name));
  EXPECT_TRUE(target.creator());
  target.reset();
  EXPECT_FALSE(exists(name));
}

}  // namespace
