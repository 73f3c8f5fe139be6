// Log file: where init_log puts it, what log_msg writes, secrets masked.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <pwd.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "scoped_env.h"
#include "temp_folder.h"
#include "test_accounts.h"
#include "trk.h"
#include "trk_log.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder with config/ and tmp/ inside; XDG_CONFIG_HOME, TMPDIR and TZ
// point into it (TZ at UTC) for the test and are restored afterwards.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = folder_.path();
    fs::create_directory(root_ / "config");
    fs::create_directory(root_ / "tmp");
    env_.emplace_back("HOME", ::getenv("HOME"));
    env_.emplace_back("XDG_CONFIG_HOME", (root_ / "config").string());
    env_.emplace_back("TMPDIR", root_.string() + "/tmp/");
    env_.emplace_back("TZ", "UTC0");
    str_print(err_msg, 1, "");
  }

  std::string config_log() const { return (root_ / "config" / "Limnotrace" / "limnotrace.log").string(); }
  std::string private_dir() const {
    return (root_ / "tmp").string() + "/limnotrace-" + std::to_string(geteuid());
  }
  std::string temp_log() const { return private_dir() + "/limnotrace.log"; }

  limn::test::TempFolder folder_{"limn-logtest"};
  fs::path root_;
  std::deque<limn::test::ScopedEnv> env_;
};

TEST_F(LogTest, InitCreatesFolderAndEmptyFileInApplicationData) {
  char path[MAX_STRLEN + 1];
  ASSERT_EQ(init_log(path, "limnotrace.log", MAX_STRLEN), 0);
  EXPECT_EQ(std::string(path), config_log());
  EXPECT_TRUE(fs::is_directory(root_ / "config" / "Limnotrace"));
  EXPECT_TRUE(fs::is_regular_file(path));
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(LogTest, InitKeepsExistingEntries) {
  fs::create_directory(root_ / "config" / "Limnotrace");
  std::ofstream(config_log()) << "old entry\n";
  char path[MAX_STRLEN + 1];
  ASSERT_EQ(init_log(path, "limnotrace.log", MAX_STRLEN), 0);
  EXPECT_EQ(limn::test::read_bytes(path), "old entry\n");
  EXPECT_STREQ(err_msg, "");  // not truncated, so no warning
}

TEST_F(LogTest, InitFallsBackToTemporaryFolder) {
  struct Case {
    const char *name;
    void (*prepare)(const fs::path &root);
  } cases[] = {
      {"application data folder missing",
       [](const fs::path &root) { setenv("XDG_CONFIG_HOME", (root / "missing" / "deeper").c_str(), 1); }},
      {"Limnotrace is a file",
       [](const fs::path &root) { std::ofstream(root / "config" / "Limnotrace") << "x"; }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare(root_);
    char path[MAX_STRLEN + 1];
    ASSERT_EQ(init_log(path, "limnotrace.log", MAX_STRLEN), 0);
    // Exactly one separator before the name although TMPDIR ends in '/'.
    EXPECT_EQ(std::string(path), temp_log());
    EXPECT_TRUE(fs::is_regular_file(path));
    struct stat st {};
    ASSERT_EQ(lstat(private_dir().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
  }
}

TEST_F(LogTest, APrivateFolderOfTheUsersWithOtherRightsIsKeptAndClosed) {
  setenv("XDG_CONFIG_HOME", (root_ / "missing" / "deeper").c_str(), 1);
  fs::create_directory(private_dir());
  ASSERT_EQ(chmod(private_dir().c_str(), 0777), 0);
  std::ofstream(temp_log()) << "old entry\n";
  char path[MAX_STRLEN + 1];
  ASSERT_EQ(init_log(path, "limnotrace.log", MAX_STRLEN), 0);
  EXPECT_EQ(std::string(path), temp_log());
  EXPECT_EQ(limn::test::read_bytes(path), "old entry\n");
  struct stat st {};
  ASSERT_EQ(stat(private_dir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(LogTest, InitFailsWithEmptyPathWhenNothingIsWritable) {
  setenv("XDG_CONFIG_HOME", (root_ / "missing" / "deeper").c_str(), 1);
  setenv("TMPDIR", (root_ / "no-such-tmp").c_str(), 1);
  char path[MAX_STRLEN + 1] = "stale";
  EXPECT_EQ(init_log(path, "limnotrace.log", MAX_STRLEN), -1);
  EXPECT_STREQ(path, "");
  EXPECT_NE(std::string(err_msg).find("limnotrace.log"), std::string::npos) << err_msg;
}

TEST_F(LogTest, InitRefusesPathThatDoesNotFit) {
  char path[MAX_STRLEN + 1] = "stale";
  size_t room = root_.string().size() + 5;  // the folders fit, the file name does not
  EXPECT_EQ(init_log(path, "limnotrace.log", room), -1);
  EXPECT_STREQ(path, "");
  EXPECT_EQ(std::string(err_msg), "Log file path does not fit into " + std::to_string(room) + " characters");
}

TEST_F(LogTest, EntryIsDateTimeAndText) {
  char path[MAX_STRLEN + 1];
  ASSERT_EQ(init_log(path, "limnotrace.log", MAX_STRLEN), 0);
  time_t before = time(nullptr);
  errno = EINVAL;
  ASSERT_EQ(log_msg(path, "Agent started, %d slots.\n", 32), 0);
  EXPECT_EQ(errno, 0);
  ASSERT_EQ(log_msg(path, "%s", "second\n"), 0);
  time_t after = time(nullptr);

  std::string text = limn::test::read_bytes(path);
  std::smatch m;
  std::regex line(R"((\d\d)/(\d\d)/(\d{4}) (\d\d):(\d\d):(\d\d) Agent started, 32 slots\.\n)"
                  R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d second\n)");
  ASSERT_TRUE(std::regex_match(text, m, line)) << text;
  std::tm tm{};
  tm.tm_mday = std::stoi(m[1]);
  tm.tm_mon = std::stoi(m[2]) - 1;
  tm.tm_year = std::stoi(m[3]) - 1900;
  tm.tm_hour = std::stoi(m[4]);
  tm.tm_min = std::stoi(m[5]);
  tm.tm_sec = std::stoi(m[6]);
  time_t stamped = timegm(&tm);
  EXPECT_GE(stamped, before);
  EXPECT_LE(stamped, after);
}

TEST_F(LogTest, LongTextIsCutToMaxStrlen) {
  char path[MAX_STRLEN + 1];
  ASSERT_EQ(init_log(path, "limnotrace.log", MAX_STRLEN), 0);
  std::string text(MAX_STRLEN + 100, 'z');
  ASSERT_EQ(log_msg(path, "%s\n", text.c_str()), 0);
  std::string written = limn::test::read_bytes(path);
  ASSERT_GT(written.size(), 20u);
  EXPECT_EQ(written.substr(20), std::string(MAX_STRLEN, 'z'));  // no line end: it was cut off
}

TEST_F(LogTest, UnopenableFileIsReported) {
  struct Case {
    const char *path;
    const char *message;
  } cases[] = {
      {"", "fOpen( '') failed."},
      {"/nonexistent-limn-dir/limnotrace.log", "fOpen( '/nonexistent-limn-dir/limnotrace.log') failed."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    str_print(err_msg, 1, "");
    EXPECT_EQ(log_msg(c.path, "text\n"), -1);
    EXPECT_STREQ(err_msg, c.message);
  }
  EXPECT_EQ(log_msg(nullptr, "text\n"), -1);
  EXPECT_STREQ(err_msg, "fOpen( '') failed.");
}

TEST_F(LogTest, FailedWriteIsReportedWithReason) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(log_msg("/dev/full", "text\n"), -1);
  EXPECT_STREQ(err_msg,
               "fWrite( '/dev/full') failed. Function write() failed returning -1: No space left on device");
}

// The one log wrapper: whether the line is written, cannot be opened or
// cannot be written, the caller's err_msg and errno are as they were.
TEST_F(LogTest, LogLineKeepsTheCallersErrMsgAndErrno) {
  char path[MAX_STRLEN + 1];
  ASSERT_EQ(init_log(path, "limnotrace.log", MAX_STRLEN), 0);
  const bool have_full = access("/dev/full", W_OK) == 0;
  struct Case {
    const char *what;
    std::string path;
    bool written;
  } cases[] = {
      {"written", path, true},
      {"no log", "", false},
      {"cannot open", "/nonexistent-limn-dir/limnotrace.log", false},
      {"cannot write", have_full ? "/dev/full" : "", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fs::resize_file(path, 0);
    str_cpy(err_msg, "The reason of the caller's failure.", MAX_STRLEN);
    errno = EACCES;
    limn::log_line(c.path.c_str(), "Parent read: %d\n", 42);
    EXPECT_STREQ(err_msg, "The reason of the caller's failure.");
    EXPECT_EQ(errno, EACCES);
    const std::string written = limn::test::read_bytes(path);
    if (c.written) {
      ASSERT_GT(written.size(), 20u);
      EXPECT_EQ(written.substr(20), "Parent read: 42\n");
    } else {
      EXPECT_EQ(written, "");
    }
  }
  // The same write through log_msg does replace them: the wrapper is what keeps them.
  if (!have_full) GTEST_SKIP() << "no /dev/full";
  errno = EACCES;
  EXPECT_EQ(log_msg("/dev/full", "text\n"), -1);
  EXPECT_STRNE(err_msg, "The reason of the caller's failure.");
  EXPECT_NE(errno, EACCES);
}

TEST_F(LogTest, InitRefusesNullsAndExcessiveCapacity) {
  char path[MAX_STRLEN + 1] = "stale";
  EXPECT_EQ(init_log(nullptr, "limnotrace.log", MAX_STRLEN), -1);
  EXPECT_STREQ(err_msg, "Null pointer argument");
  EXPECT_EQ(init_log(path, nullptr, MAX_STRLEN), -1);
  EXPECT_STREQ(err_msg, "Null pointer argument");
  EXPECT_STREQ(path, "");
  str_cpy(path, "stale", MAX_STRLEN);
  EXPECT_EQ(init_log(path, "limnotrace.log", 50001), -1);
  EXPECT_STREQ(err_msg, "Excessive string length");
  EXPECT_STREQ(path, "");
}

TEST_F(LogTest, SecretsAreMasked) {
  struct Case {
    const char *text;
    const char *logged;
  } cases[] = {
      {"OPTION hostpass my secret words\n", "OPTION hostpass ********\n"},
      {"OPTION proxypass p4ss\n", "OPTION proxypass ********\n"},
      {"OPTION hostpass\vp4ss\n", "OPTION hostpass\v********\n"},
      {"OPTION proxypass\f\t p4ss\n", "OPTION proxypass\f\t ********\n"},
      {"Password: hunter2\r\n", "Password: ********\r\n"},
      {"proxypass=abc def", "proxypass=********"},
      {"fetch ftp://bob:pw@host/file now\n", "fetch ftp://bob:********@host/file now\n"},
      {"a hostpass x\nb PROXYPASS y\n", "a hostpass ********\nb PROXYPASS ********\n"},
      {"OPTION hostpass\n", "OPTION hostpass\n"},
      {"Curl_easy_setopt( PASSWORD) failed\n", "Curl_easy_setopt( PASSWORD) failed\n"},
      {"OPTION hostname example.org\n", "OPTION hostname example.org\n"},
      {"http://example.org:8080/path\n", "http://example.org:8080/path\n"},
  };
  char path[MAX_STRLEN + 1];
  ASSERT_EQ(init_log(path, "limnotrace.log", MAX_STRLEN), 0);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    fs::resize_file(path, 0);
    ASSERT_EQ(log_msg(path, "%s", c.text), 0);
    std::string written = limn::test::read_bytes(path);
    ASSERT_GT(written.size(), 20u);
    EXPECT_EQ(written.substr(20), c.logged);
  }
}

TEST_F(LogTest, ConcurrentProcessesWriteWholeLines) {
  char path[MAX_STRLEN + 1];
  ASSERT_EQ(init_log(path, "limnotrace.log", MAX_STRLEN), 0);
  constexpr int kChildren = 4, kLines = 200;
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::string filler(150, static_cast<char>('a' + c));
      for (int i = 0; i < kLines; ++i) log_msg(path, "child %d line %d %s\n", c, i, filler.c_str());
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::ifstream in(path);
  std::string line;
  std::regex whole(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d child (\d) line \d+ ([a-d])\2{149})");
  int count = 0;
  while (std::getline(in, line)) {
    ++count;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, whole)) << line;
    EXPECT_EQ(m[2].str()[0], 'a' + std::stoi(m[1]));
  }
  EXPECT_EQ(count, kChildren * kLines);
}

// Another account's names where the log could go: the old fallback
// (limnotrace.log in the temporary folder itself), the private folder's
// name, and the log's name in a settings folder that account controls.
// Whatever it plants, the lines of this (root's) process never reach the
// files its links name, neither its own nor another victim.
class LogAgainstAnotherAccount : public LogTest {
 protected:
  void SetUp() override {
    if (!limn::test::TestAccounts::available()) GTEST_SKIP() << "needs root and useradd";
    LogTest::SetUp();
    other_ = accounts_.add_user("mal");
    const auto pw = getpwnam(other_.c_str());
    ASSERT_NE(pw, nullptr);
    uid_ = pw->pw_uid;
    gid_ = pw->pw_gid;
    // The temporary folder belongs to that account (a shared folder it
    // owns); so no sticky-folder rule of the kernel stands in the way of
    // its links, and only the library's own care counts.
    ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
    own(root_ / "tmp");
    // Victims: a file of the other account, where it would read the lines,
    // and a file only root may read or write.
    std::ofstream(theirs()) << "theirs\n";
    own(theirs());
    std::ofstream(roots()) << "roots\n";
    ASSERT_EQ(chmod(roots().c_str(), 0600), 0);
  }

  std::string theirs() const { return (root_ / "theirs.txt").string(); }
  std::string roots() const { return (root_ / "roots.txt").string(); }

  // Owned by the other account; links themselves, not what they name.
  void own(const fs::path &p) const { ASSERT_EQ(lchown(p.c_str(), uid_, gid_), 0) << p; }
  void plant_link(const std::string &target, const fs::path &at) const {
    ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at;
    own(at);
  }
  void plant_folder(const fs::path &at) const {
    ASSERT_TRUE(fs::create_directory(at)) << at;
    ASSERT_EQ(chmod(at.c_str(), 0777), 0);
    own(at);
  }

  limn::test::TestAccounts accounts_{"log"};
  std::string other_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

TEST_F(LogAgainstAnotherAccount, ItsLinksNeverReceiveTheLog) {
  const fs::path tmp = root_ / "tmp";
  const fs::path mine = private_dir();
  const fs::path config_folder = root_ / "config" / "Limnotrace";
  const fs::path old_fallback = tmp / "limnotrace.log";
  struct Case {
    const char *name;
    std::function<void(const std::string &victim)> plant;
    bool in_config;
    const char *message;  // when init_log must fail; null when a log of our own is made
  } cases[] = {
      {"a link at the old fallback path", [&](const std::string &) {}, false, nullptr},
      {"the private folder's name taken by its folder with a link inside",
       [&](const std::string &victim) {
         plant_folder(mine);
         plant_link(victim, mine / "limnotrace.log");
       },
       false, "Folder '%s' is not a private folder of this account."},
      {"the private folder's name a link to its folder",
       [&](const std::string &victim) {
         plant_folder(tmp / "elsewhere");
         plant_link(victim, tmp / "elsewhere" / "limnotrace.log");
         plant_link((tmp / "elsewhere").string(), mine);
       },
       false, "Folder '%s' is not a private folder of this account."},
      {"a link as the log in a settings folder it controls",
       [&](const std::string &victim) {
         plant_folder(config_folder);
         plant_link(victim, config_folder / "limnotrace.log");
       },
       true, "Fopen( '%s') failed."},
  };
  for (const auto &c : cases) {
    for (const std::string &victim : {theirs(), roots()}) {
      SCOPED_TRACE(std::string(c.name) + " -> " + victim);
      for (const fs::path &p : {old_fallback, tmp / "elsewhere", mine, config_folder}) fs::remove_all(p);
      setenv("XDG_CONFIG_HOME", (c.in_config ? root_ / "config" : root_ / "missing" / "deeper").c_str(), 1);
      const std::string before = limn::test::read_bytes(victim);
      plant_link(victim, old_fallback);
      c.plant(victim);

      char path[MAX_STRLEN + 1] = "stale";
      str_print(err_msg, 1, "");
      const int rc = init_log(path, "limnotrace.log", MAX_STRLEN);
      const std::string reason = err_msg;
      log_msg(path, "root's secret line\n");
      EXPECT_EQ(limn::test::read_bytes(victim), before);
      if (c.message == nullptr) {
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(std::string(path), temp_log());
        EXPECT_NE(limn::test::read_bytes(temp_log()).find("root's secret line\n"), std::string::npos);
        continue;
      }
      EXPECT_EQ(rc, -1);
      EXPECT_STREQ(path, "");
      char expected[MAX_STRLEN + 1];
      const std::string named = c.in_config ? (config_folder / "limnotrace.log").string() : mine.string();
      str_print(expected, MAX_STRLEN, c.message, named.c_str());
      EXPECT_EQ(reason, expected);
    }
  }
}

TEST_F(LogAgainstAnotherAccount, AnEntryIsNeverWrittenThroughALinkOrIntoItsFile) {
  // The log named by an earlier init_log is replaced afterwards.
  fs::create_directory(root_ / "config" / "Limnotrace");
  const std::string log = config_log();
  for (const std::string &victim : {theirs(), roots()}) {
    SCOPED_TRACE(victim);
    fs::remove(log);
    const std::string before = limn::test::read_bytes(victim);
    symlink(victim.c_str(), log.c_str());
    EXPECT_EQ(log_msg(log.c_str(), "through a link\n"), -1);
    EXPECT_EQ(std::string(err_msg), "fOpen( '" + log + "') failed.");
    EXPECT_EQ(limn::test::read_bytes(victim), before);
  }
  // A plain file of the other account's in the log's place.
  fs::remove(log);
  std::ofstream(log) << "";
  own(log);
  EXPECT_EQ(log_msg(log.c_str(), "into their file\n"), -1);
  EXPECT_EQ(limn::test::read_bytes(log), "");
}

}  // namespace
