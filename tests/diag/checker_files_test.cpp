// The checker's file functions (its own library copy): new files carry the
// explicit ACL getfacl shows, writability comes from the ACL, readers and
// writers never wait on special files, the application-data folder is made.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "deadline.h"
#include "files.h"
#include "program.h"
#include "scoped_env.h"
#include "temp_folder.h"
#include "trk.h"

namespace {

namespace fs = std::filesystem;
using limn::test::command_output;
using limn::test::trimmed;

// The administrators' group: the domain's when there is one, else the local.
std::string admin_gid() {
  // Names are tried in order, the domain groups before the local sudo, wheel and admin groups, and
  // the first name whose getent line gives a non-empty gid field wins. The single quotes keep
  // names with spaces whole for the shell.
  for (const char* name : {"'Domain Admins'", "'domain admins'", "sudo", "wheel", "admin"}) {
    const std::string gid = trimmed(command_output(std::string("getent group ") + name + " | cut -d: -f3"));
    if (!gid.empty()) return gid;
  }
  // An empty result means no such group exists on this machine, and the tests that need one skip.
  return "";
}

using limn::test::read_bytes;

// getfacl's entries (numeric ids, no header).
std::string acl_of(const std::string& path) { return command_output("getfacl -n -p -c '" + path + "' 2>&1"); }

class CheckerFiles : public ::testing::Test {
 protected:
  // Clearing the shared err_msg before each test means a check such as STREQ(err_msg, "") sees
  // only what this test's own calls wrote.
  void SetUp() override { str_print(err_msg, 1, ""); }
  std::string file(const std::string& name) const { return folder_.File(name); }
  limn::test::TempFolder folder_{"limn-checker"};
};

TEST_F(CheckerFiles, ANewFileCarriesOwnerReadWriteGroupAndAdministratorsReadAndNothingElse) {
  const std::string admins = admin_gid();
  if (admins.empty()) GTEST_SKIP() << "no administrators' group on this machine";
  const std::string path = file("new.txt");
  FILE* f = rewrite_file(path.c_str());
  ASSERT_NE(f, nullptr) << err_msg;
  EXPECT_EQ(std::fputs("data", f), 1);
  EXPECT_EQ(close_file(f), 0);
  // The expected list has the owner with rw, the owning group with r, the administrators' group
  // with r, a mask of r and nothing for others. The final blank line is how getfacl ends its
  // output.
  EXPECT_EQ(acl_of(path), "user::rw-\ngroup::r--\ngroup:" + admins + ":r--\nmask::r--\nother::---\n\n");
  const std::string owner = command_output("stat -c '%u %g' '" + path + "'");
  // The file must belong to the running process's user and primary group, compared in stat's "uid
  // gid\n" form.
  EXPECT_EQ(owner, trimmed(command_output("id -u")) + " " + trimmed(command_output("id -g")) + "\n");
  EXPECT_EQ(read_bytes(path), "data");
  EXPECT_STREQ(err_msg, "");
  // create_file makes its files the same way.
  ASSERT_EQ(create_file(file("created.txt").c_str(), 2), 0) << err_msg;
  EXPECT_EQ(acl_of(file("created.txt")), acl_of(path));
  char text[MAX_STRLEN + 1] = "";
  ASSERT_EQ(get_file_sid(path.c_str(), text, MAX_STRLEN), 0) << err_msg;
  // get_file_sid writes the same entries on one line, comma-separated, with the tags shortened to
  // u, g, m and o.
  EXPECT_EQ(std::string(text), "u::rw-,g::r--,g:" + admins + ":r--,m::r--,o::---");
}

TEST_F(CheckerFiles, AnExistingWritableFileIsTruncatedAndKeepsItsList) {
  const std::string path = file("kept.txt");
  std::ofstream(path) << "old contents";
  // An extra named-user entry marks the list. If rewrite_file made a new file instead of
  // truncating this one, that entry would be gone and the two getfacl outputs would differ.
  ASSERT_EQ(std::system(("setfacl -m u:65534:rw '" + path + "'").c_str()), 0);
  const std::string before = acl_of(path);
  FILE* f = rewrite_file(path.c_str());
  ASSERT_NE(f, nullptr) << err_msg;
  EXPECT_EQ(close_file(f), 0);
  EXPECT_EQ(read_bytes(path), "");
  EXPECT_EQ(acl_of(path), before);
}

TEST_F(CheckerFiles, AFileTheListDoesNotLetUsWriteIsReplacedByANewOne) {
  if (admin_gid().empty()) GTEST_SKIP() << "no administrators' group on this machine";
  const std::string path = file("read-only.txt");
  std::ofstream(path) << "old contents";
  // With the default replace option this leaves mode 0440, so the list grants the owner read only.
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
  // Root may write it all the same: only the list decides here.
  EXPECT_EQ(is_writable(path.c_str()), 0);
  // A file the list does not let it write is replaced rather than opened. Afterwards the list is
  // the new-file list of the first test, and is_writable reports 1.
  FILE* f = rewrite_file(path.c_str());
  ASSERT_NE(f, nullptr) << err_msg;
  EXPECT_EQ(close_file(f), 0);
  EXPECT_EQ(read_bytes(path), "");
  EXPECT_EQ(is_writable(path.c_str()), 1);
  // A new file, made with the explicit list.
  EXPECT_EQ(acl_of(path), "user::rw-\ngroup::r--\ngroup:" + admin_gid() + ":r--\nmask::r--\nother::---\n\n");
}

TEST_F(CheckerFiles, WritableMeansTheListGrantsWriteToThisProcess) {
  struct Case {
    const char* name;
    std::string setfacl;  // applied to a fresh file, mode 0600
    int writable;
  };
  // Under POSIX ACL rules only the owner entry applies to the file's owner, so group or other
  // rights never make the file writable for it.
  const Case cases[] = {
      {"owner rw", "u::rw-", 1},
      {"owner r", "u::r--", 0},
      {"owner r, group rw: the owner entry decides", "u::r--,g::rw-", 0},
      {"owner r, other rw", "u::r--,o::rw-", 0},
  };
  for (const auto& c : cases) {
    const std::string path = file("w.txt");
    std::ofstream(path) << "x";
    ASSERT_EQ(std::system(("setfacl -m '" + c.setfacl + "' '" + path + "'").c_str()), 0) << c.name;
    EXPECT_EQ(is_writable(path.c_str()), c.writable) << c.name << "\n" << acl_of(path);
    // Removing the file lets the next case start from a fresh file without the previous case's
    // entries.
    fs::remove(path);
  }
  // A missing path and a null pointer both give 0 rather than an error.
  EXPECT_EQ(is_writable(file("missing.txt").c_str()), 0);
  EXPECT_EQ(is_writable(nullptr), 0);
}

TEST_F(CheckerFiles, SpecialFilesAreRefusedAtOnce) {
  const std::string fifo = file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO waits for the other end, so each call runs in a child under a deadline. An
  // empty optional means the deadline passed. The child's result is true only for a null FILE*
  // together with the expected message.
  const auto read_result = limn::test::in_child_with_deadline([&] {
    FILE* f = reset_file(fifo.c_str());
    return f == nullptr && std::string(err_msg) == "CreateFile( '" + fifo + "') failed.";
  });
  ASSERT_TRUE(read_result.has_value()) << "reset_file waited on a FIFO";
  EXPECT_TRUE(*read_result);
  const auto write_result = limn::test::in_child_with_deadline([&] {
    FILE* f = rewrite_file(fifo.c_str());
    return f == nullptr && std::string(err_msg) == "CreateFile( '" + fifo + "') failed.";
  });
  ASSERT_TRUE(write_result.has_value()) << "rewrite_file waited on a FIFO";
  EXPECT_TRUE(*write_result);
  // A directory, and a missing file opened for reading, fail the same way, with err_msg naming the
  // path in the same message form.
  EXPECT_EQ(rewrite_file(folder_.path().c_str()), nullptr);
  EXPECT_EQ(std::string(err_msg), "CreateFile( '" + folder_.path().string() + "') failed.");
  EXPECT_EQ(reset_file(file("missing.txt").c_str()), nullptr);
  EXPECT_EQ(std::string(err_msg), "CreateFile( '" + file("missing.txt") + "') failed.");
  // A regular file reads as it is.
  std::ofstream(file("plain.txt")) << "abc";
  FILE* f = reset_file(file("plain.txt").c_str());
  ASSERT_NE(f, nullptr) << err_msg;
  char buf[8] = "";
  // Three bytes come back into the 8-byte buffer, exactly what was written.
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 3u);
  EXPECT_EQ(close_file(f), 0);
}

TEST_F(CheckerFiles, TheListsTextFormAndItsFailures) {
  const std::string path = file("sid.txt");
  std::ofstream(path) << "x";
  // Replace sets the mode to 0640, so the list has only the three base entries and no mask.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                  fs::perm_options::replace);
  char text[MAX_STRLEN + 1] = "";
  ASSERT_EQ(get_file_sid(path.c_str(), text, MAX_STRLEN), 0) << err_msg;
  EXPECT_STREQ(text, "u::rw-,g::r--,o::---");
  // "u::rw-,g::r--,o::---" is 20 characters, so with its terminator it needs 21 bytes. A limit of
  // 19 fails, and the message gives that count and ERANGE's text.
  EXPECT_EQ(get_file_sid(path.c_str(), text, 19), -1);
  EXPECT_STREQ(
      err_msg,
      "GetFileSecurity() failed; 21 bytes needed Function get_file_sid() failed returning 0: Numerical "
      "result out of range");
  EXPECT_EQ(get_file_sid(file("missing").c_str(), text, MAX_STRLEN), -1);
  // A missing path fails before any size check, with its own message ending in a space and a line
  // break.
  EXPECT_EQ(std::string(err_msg), "File or directory " + file("missing") + " does not exist. \n");
}

TEST_F(CheckerFiles, TheApplicationDataFolderIsMadeWhenMissing) {
  const std::string config = file("config");
  limn::test::ScopedEnv config_env("XDG_CONFIG_HOME", config);
  char buf[MAX_STRLEN + 1] = "";
  // get_user_config gives the folder named by XDG_CONFIG_HOME and makes it when it is missing.
  EXPECT_EQ(get_user_config(buf, MAX_STRLEN), 0);
  EXPECT_EQ(std::string(buf), config);
  EXPECT_TRUE(fs::is_directory(config));
  // One level only, as create_dir makes it.
  const std::string deep = file("no/such/config");
  config_env.set(deep);
  // Here two parents are missing as well, so the call fails with -1 and leaves nothing behind.
  EXPECT_EQ(get_user_config(buf, MAX_STRLEN), -1);
  EXPECT_FALSE(fs::exists(deep));
}

}  // namespace
