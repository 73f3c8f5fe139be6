// The shared block owner: private to the user, exclusive while its creator
// lives, replacing a block left by a holder that is gone, removed by its
// creator, readable by an opener while the creator lives.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "limn/shared_block.h"

namespace {

using limn::SharedBlock;

std::string unique_name(const char* tag) {
  return std::string("LIMN_TEST_") + tag + "_" + std::to_string(getpid());
}

bool exists(const std::string& name) {
  struct stat st {};
  return ::stat(("/dev/shm/" + name).c_str(), &st) == 0;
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
    ASSERT_EQ(::stat(("/dev/shm/" + name).c_str(), &st), 0);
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
    const int planted = ::shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL, c.mode);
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
      ASSERT_EQ(::stat(("/dev/shm/" + name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u) << c.tag;
      EXPECT_EQ(st.st_size, 72) << c.tag;
      const auto* bytes = static_cast<const unsigned char*>(block.data());
      for (std::size_t i = 0; i < block.size(); ++i) ASSERT_EQ(bytes[i], 0) << c.tag << " " << i;
    }
    EXPECT_FALSE(exists(name)) << c.tag;
    ::shm_unlink(("/" + name).c_str());  // left only when the test failed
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
