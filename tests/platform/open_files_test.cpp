// Files held open under a folder, as /proc shows them, with their access
// and lock counts.
#include "limn/open_files.h"
#include "limn/shared_open.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

TEST(OpenFiles, ListsDescriptorsUnderTheBase) {
  limn::test::TempFolder dir("limn-open");
  const std::string a = dir.File("a"), b = dir.File("b");
  std::ofstream(a) << "a";
  std::ofstream(b) << "b";
  const int reader = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  struct flock range {};
  range.l_type = F_RDLCK;
  range.l_whence = SEEK_SET;
  range.l_len = 1;
  // An open-file-description read lock on the first byte, which is the one lock expected on "a".
  ASSERT_EQ(::fcntl(reader, F_OFD_SETLK, &range), 0);
  // The deny-write sharing mode is asked for here. The check at the end shows such claims are not
  // reported as locks.
  limn::SharedFile writer = limn::SharedFile::open(b.c_str(), "r+b", limn::kShareDenyWrite);
  ASSERT_TRUE(writer);

  // Listed before the reader is closed, since its descriptor and lock must still be held.
  const auto files = limn::open_files_under(dir.path().string() + "/");
  ::close(reader);
  ASSERT_EQ(files.size(), 2u);
  // The listing order is not fixed, so the entries are matched by path.
  const auto& fa = files[0].path == a ? files[0] : files[1];
  const auto& fb = files[0].path == a ? files[1] : files[0];
  EXPECT_EQ(fa.path, a);
  EXPECT_EQ(fa.pid, static_cast<int>(::getpid()));
  EXPECT_EQ(fa.owner, static_cast<limn::AccountId>(::geteuid()));
  EXPECT_TRUE(fa.reads);
  EXPECT_FALSE(fa.writes);
  EXPECT_EQ(fa.locks, 1u);
  EXPECT_EQ(fb.path, b);
  EXPECT_TRUE(fb.writes);
  // The sharing claims are not counted as the caller's locks.
  EXPECT_EQ(fb.locks, 0u);

  // A base that does not exist yields an empty list, not an error.
  EXPECT_TRUE(limn::open_files_under(dir.File("missing")).empty());
}

}  // namespace
