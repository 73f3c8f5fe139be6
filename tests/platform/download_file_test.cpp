// The temporary file of a download: it has no name in the folder until
// it is whole, so a process that dies before leaves nothing; named, it
// holds what was written and keeps its name.
#include "limn/download_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "files.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::size_t entries(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(DownloadFile, NamelessUntilNamedThenHoldsTheBytes) {
  limn::test::TempFolder folder;
  const std::string dir = folder.path().string() + "/";
  std::string name = "stale";
  FILE* file = limn::create_temp_stream(dir, name);
  ASSERT_NE(file, nullptr);
  // /tmp file systems here (ext4, tmpfs) have O_TMPFILE.
  EXPECT_EQ(name, "");
  EXPECT_EQ(entries(folder.path()), 0u);
  ASSERT_GE(std::fputs("levels", file), 0);
  EXPECT_EQ(limn::name_temp_stream(file, dir, name), 0);
  const std::string first = name;
  EXPECT_EQ(limn::name_temp_stream(file, dir, name), 0);
  EXPECT_EQ(name, first) << "a named file keeps its name";
  ASSERT_EQ(std::fclose(file), 0);
  const std::string leaf = fs::path(name).filename().string();
  EXPECT_EQ(leaf.size(), 15u);
  EXPECT_EQ(leaf.rfind("lim", 0), 0u);
  EXPECT_EQ(fs::path(name).extension(), ".tmp");
  EXPECT_EQ(entries(folder.path()), 1u);
  EXPECT_EQ(fs::status(name).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(limn::test::read_bytes(name), "levels");
}

TEST(DownloadFile, AProcessKilledBeforeNamingLeavesNothing) {
  limn::test::TempFolder folder;
  const std::string dir = folder.path().string() + "/";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string name;
    FILE* file = limn::create_temp_stream(dir, name);
    if (file == nullptr || std::fputs("half a body", file) < 0 || std::fflush(file) != 0) ::_exit(1);
    ::kill(::getpid(), SIGKILL);
    ::_exit(2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(entries(folder.path()), 0u);
}

}  // namespace
