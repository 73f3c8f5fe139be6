// File and path functions on real files and folders in a fresh temporary
// folder, real pipes, and the environment that locates the user's folders.
#include "trk.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include "deadline.h"
#include "files.h"
#include "scoped_env.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <pwd.h>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using limn::test::ScopedEnv;

// Changes the process's working folder for its lifetime and restores the previous one in the
// destructor.
class WorkingDir {
 public:
  explicit WorkingDir(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~WorkingDir() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// Each test gets a fresh temporary folder, and err_msg is emptied since the functions under test
// leave their messages there.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = folder_.path();
    err_msg[0] = '\0';
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // Writes the bytes in binary mode and returns the full path; the default creates an empty file
  // or empties an existing one.
  std::string make(const std::string& name, const std::string& bytes = "") const {
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }

  // Declared before dir_ and built before SetUp runs, so SetUp can read its path.
  limn::test::TempFolder folder_{"trk_files"};
  fs::path dir_;
};

struct TypeCase {
  const char* what;
  int check, dir_type, file_type;
};

TEST_F(FilesTest, CheckFileAndHasTypeTellFoldersFilesAndMissingPaths) {
  fs::create_directory(path("folder"));
  make("file", "x");
  // check_file answers 1 for folders and files alike, while has_type tells them apart; a missing
  // path is 0 for all three.
  for (TypeCase c : {TypeCase{"folder", 1, 1, 0}, TypeCase{"file", 1, 0, 1}, TypeCase{"missing", 0, 0, 0}}) {
    std::string p = path(c.what);
    EXPECT_EQ(check_file(p.c_str()), c.check) << c.what;
    EXPECT_EQ(has_type(p.c_str(), TRK_TYPE_DIR), c.dir_type) << c.what;
    EXPECT_EQ(has_type(p.c_str(), TRK_TYPE_FILE), c.file_type) << c.what;
  }
  // A null path gives 0 and leaves no message.
  EXPECT_EQ(check_file(nullptr), 0);
  EXPECT_STREQ(err_msg, "");
}

// Runs `check` with the rights of an ordinary account: in a child process
// that drops root's rights when the tests run as root. Returns its status.
int as_ordinary_user(const std::function<int()>& check) {
  // As root the permission bits are not enforced, so the check runs in a child that takes user and
  // group 65534; the group is set first because it cannot be changed once the user is dropped. 99
  // means dropping failed, 98 that the child did not exit normally.
  if (geteuid() != 0) return check();
  pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    _exit(check());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

TEST_F(FilesTest, IsWritableFollowsPermissions) {
  // Mode 0711: the ordinary account can pass through the folder but not create files in it, so the
  // missing file must not count as writable.
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
  std::string open_file = make("w", "x");
  std::string read_only = make("ro", "x");
  chmod(open_file.c_str(), 0666);
  chmod(read_only.c_str(), 0444);
  std::string missing = path("missing");
  EXPECT_EQ(as_ordinary_user([&] {
              // Each failed expectation sets its own bit, so 0 means all three held and, for
              // example, 2 means the read-only file was called writable.
              return (is_writable(open_file.c_str()) == 1 ? 0 : 1) |
                     (is_writable(read_only.c_str()) == 0 ? 0 : 2) |
                     (is_writable(missing.c_str()) == 0 ? 0 : 4);
            }),
            0);
}

TEST_F(FilesTest, FileSizeAndStreamSize) {
  std::string p = make("sized", std::string(4321, 'a'));
  EXPECT_EQ(file_size(p.c_str()), 4321);
  EXPECT_EQ(file_size(path("missing").c_str()), -1);
  FILE* f = reset_file(p.c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(stream_size(f), 4321);
  close_file(f);

  // A pipe has no size, so stream_size reports -1, as it does for a null stream.
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  FILE* r = reset_descriptor(fds[0]);
  EXPECT_EQ(stream_size(r), -1);
  close_file(r);
  close(fds[1]);
  EXPECT_EQ(stream_size(nullptr), -1);
}

TEST_F(FilesTest, SizesOfTwoGibibytesAndMoreAreNotWrapped) {
  std::string p = make("huge");
  // 2^31 bytes is one past INT32_MAX, so both sizes report -1 rather than a wrapped negative
  // number; truncate makes the file sparse, so it uses no disk space.
  ASSERT_EQ(truncate(p.c_str(), off_t{1} << 31), 0);  // sparse
  EXPECT_EQ(file_size(p.c_str()), -1);
  FILE* f = reset_file(p.c_str());
  EXPECT_EQ(stream_size(f), -1);
  close_file(f);
  ASSERT_EQ(truncate(p.c_str(), (off_t{1} << 31) - 1), 0);
  // One byte less fits exactly.
  EXPECT_EQ(file_size(p.c_str()), INT32_MAX);
}

TEST_F(FilesTest, PointerWidth) { EXPECT_EQ(get_ptr_bits(), static_cast<int>(sizeof(void*) * 8)); }

TEST_F(FilesTest, ResetFileOpensExistingFileAndClearsErrno) {
  std::string p = make("in", "hello");
  // EINVAL set beforehand shows that a successful reset_file sets errno to 0.
  errno = EINVAL;
  FILE* f = reset_file(p.c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(errno, 0);
  char buf[8] = {};
  EXPECT_EQ(fread(buf, 1, 5, f), 5u);
  EXPECT_STREQ(buf, "hello");
  EXPECT_EQ(close_file(f), 0);
}

TEST_F(FilesTest, ResetFileMessages) {
  std::string missing = path("missing");
  // A missing file gets a "not found" text; files that exist but cannot be opened get the Fopen
  // text, with errno left as the failed open set it.
  EXPECT_EQ(reset_file(missing.c_str()), nullptr);
  EXPECT_EQ(std::string(err_msg), "File " + missing + " not found!");

  // A socket exists but cannot be opened as a stream, whoever asks.
  std::string sock = path("sock");
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  struct sockaddr_un addr {};
  addr.sun_family = AF_UNIX;
  // sun_path must also hold the terminating zero.
  ASSERT_LT(sock.size(), sizeof addr.sun_path);
  strcpy(addr.sun_path, sock.c_str());
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_EQ(reset_file(sock.c_str()), nullptr);
  EXPECT_EQ(std::string(err_msg), "Fopen( '" + sock + "') failed.");
  EXPECT_EQ(errno, ENXIO);  // kept for report_err
  close(s);

  std::string folder = path("folder");
  fs::create_directory(folder);
  EXPECT_EQ(reset_file(folder.c_str()), nullptr);
  EXPECT_EQ(std::string(err_msg), "Fopen( '" + folder + "') failed.");
  EXPECT_EQ(errno, EISDIR);
}

// What a reader learns from opening a special file: at once, and the same
// message as for any file that cannot be opened.
struct OpenAnswer {
  // Plain data, so the child can pass it back; message holds MAX_STRLEN characters and the zero.
  int opened;
  int error;
  int lines;
  char message[MAX_STRLEN + 1];
};

TEST_F(FilesTest, ReadersRefuseSpecialFilesAtOnce) {
  std::string fifo = path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& special : {fifo, std::string("/dev/zero"), std::string("/dev/urandom")}) {
    SCOPED_TRACE(special);
    const std::string expected = "Fopen( '" + special + "') failed.";
    // Each call runs in a child under a deadline, so an open that blocks, such as on a FIFO with
    // no writer, fails the test instead of hanging it; an empty result is taken as the call not
    // returning.
    const auto opened = limn::test::in_child_with_deadline([&special] {
      OpenAnswer a{};
      FILE* f = reset_file(special.c_str());
      a.opened = f != nullptr;
      a.error = errno;
      str_cpy(a.message, err_msg, MAX_STRLEN);
      if (f) close_file(f);
      return a;
    });
    ASSERT_TRUE(opened) << "reset_file did not return";
    EXPECT_EQ(opened->opened, 0);
    EXPECT_EQ(opened->error, EINVAL);  // kept for report_err
    EXPECT_EQ(std::string(opened->message), expected);

    // countlines gives -1 and the same message as reset_file.
    const auto counted = limn::test::in_child_with_deadline([&special] {
      OpenAnswer a{};
      a.lines = countlines(special.c_str());
      str_cpy(a.message, err_msg, MAX_STRLEN);
      return a;
    });
    ASSERT_TRUE(counted) << "countlines did not return";
    EXPECT_EQ(counted->lines, -1);
    EXPECT_EQ(std::string(counted->message), expected);
  }
}

TEST_F(FilesTest, RewriteFileTruncatesAndAppendFileAppends) {
  std::string p = make("out", "old contents");
  // rewrite_file drops the old contents.
  FILE* w = rewrite_file(p.c_str());
  ASSERT_NE(w, nullptr);
  fputs("new", w);
  close_file(w);
  EXPECT_EQ(limn::test::read_bytes(p), "new");

  FILE* a = append_file(p.c_str());
  ASSERT_NE(a, nullptr);
  fputs("+more", a);
  // After rewinding, the whole file, all 8 bytes of "new+more", reads back from the start.
  rewind_file(a);
  char buf[16] = {};
  EXPECT_EQ(fread(buf, 1, sizeof buf - 1, a), 8u);  // a+ reads as well
  close_file(a);
  EXPECT_EQ(limn::test::read_bytes(p), "new+more");

  // append_file creates a file that does not exist yet.
  FILE* created = append_file(path("fresh").c_str());
  ASSERT_NE(created, nullptr);
  close_file(created);
  EXPECT_EQ(check_file(path("fresh").c_str()), 1);
}

TEST_F(FilesTest, OpenFailuresInMissingFolder) {
  // Both openers are checked the same way: a missing parent folder gives the Fopen text and
  // ENOENT.
  for (auto open : {rewrite_file, append_file}) {
    err_msg[0] = '\0';
    std::string p = path("no/such/file");
    EXPECT_EQ(open(p.c_str()), nullptr);
    EXPECT_EQ(std::string(err_msg), "Fopen( '" + p + "') failed.");
    EXPECT_EQ(errno, ENOENT);
  }
}

TEST_F(FilesTest, DescriptorStreamsOnPipes) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  FILE* out = append_descriptor(fds[1]);  // write-only end in append mode
  ASSERT_NE(out, nullptr) << err_msg;
  FILE* in = reset_descriptor(fds[0]);
  ASSERT_NE(in, nullptr);
  fputs("ping\n", out);
  close_file(out);
  char line[16] = {};
  ASSERT_NE(fgets(line, sizeof line, in), nullptr);
  EXPECT_STREQ(line, "ping\n");
  close_file(in);

  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  FILE* w = rewrite_descriptor(fds[1]);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(reset_descriptor(fds[1]), nullptr);  // write end cannot be read
  EXPECT_STREQ(err_msg, "Fdopen() failed.");
  close_file(w);
  close(fds[0]);

  // A descriptor of -1 fails for all three openers with the Fdopen text.
  for (auto open : {reset_descriptor, rewrite_descriptor, append_descriptor}) {
    err_msg[0] = '\0';
    EXPECT_EQ(open(-1), nullptr);
    EXPECT_STREQ(err_msg, "Fdopen() failed.");
  }
}

TEST_F(FilesTest, CloseFile) {
  // A null stream gives -1 without a message.
  EXPECT_EQ(close_file(nullptr), -1);
  EXPECT_STREQ(err_msg, "");
  FILE* f = rewrite_file(path("c").c_str());
  ASSERT_NE(f, nullptr);
  fputs("pending", f);
  close(fileno(f));  // the buffered text can no longer be written
  // The flush inside fclose fails on the closed descriptor, so close_file reports -1 and its
  // message.
  EXPECT_EQ(close_file(f), -1);
  EXPECT_STREQ(err_msg, "Fclose() failed.");
}

TEST_F(FilesTest, RewindFile) {
  std::string p = make("r", "abc");
  FILE* f = reset_file(p.c_str());
  char buf[8];
  EXPECT_EQ(fread(buf, 1, sizeof buf, f), 3u);
  EXPECT_TRUE(feof(f));
  // rewind_file clears the end-of-file flag, so reading starts again at 'a'.
  EXPECT_EQ(rewind_file(f), 0);
  EXPECT_FALSE(feof(f));
  EXPECT_EQ(fgetc(f), 'a');
  close_file(f);

  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  FILE* in = reset_descriptor(fds[0]);
  // A pipe cannot be repositioned, so rewind_file fails with its message.
  EXPECT_EQ(rewind_file(in), -1);
  EXPECT_STREQ(err_msg, "Rewind() failed.");
  close_file(in);
  close(fds[1]);
}

TEST_F(FilesTest, CreateFile) {
  std::string fresh = path("fresh");
  // Creating a new file leaves no message.
  EXPECT_EQ(create_file(fresh.c_str(), 2), 0);
  EXPECT_STREQ(err_msg, "");
  EXPECT_EQ(file_size(fresh.c_str()), 0);

  std::string old = make("old", "contents");
  // An existing file is truncated with a warning in err_msg, and the call still returns 0.
  EXPECT_EQ(create_file(old.c_str(), 2), 0);
  EXPECT_EQ(std::string(err_msg), "File '" + old + "' will be truncated");
  EXPECT_EQ(file_size(old.c_str()), 0);

  std::string bad = path("no/file");
  EXPECT_EQ(create_file(bad.c_str(), 2), -1);
  EXPECT_EQ(std::string(err_msg), "Fopen( '" + bad + "') failed.");
}

TEST_F(FilesTest, DeleteFile) {
  strcpy(err_msg, "untouched");
  // An empty or null path gives -1 and leaves err_msg as it was.
  EXPECT_EQ(delete_file(""), -1);
  EXPECT_EQ(delete_file(nullptr), -1);
  EXPECT_STREQ(err_msg, "untouched");

  std::string p = make("gone", "x");
  EXPECT_EQ(delete_file(p.c_str()), 0);
  EXPECT_EQ(check_file(p.c_str()), 0);
  // Deleting the same file again fails with the Unlink text.
  EXPECT_EQ(delete_file(p.c_str()), -1);
  EXPECT_EQ(std::string(err_msg), "Unlink('" + p + "') failed.");
}

TEST_F(FilesTest, RenameFile) {
  std::string from = make("from", "payload");
  std::string to = make("to", "older");
  // Replacing an existing target succeeds but leaves a warning in err_msg.
  EXPECT_EQ(rename_file(from.c_str(), to.c_str()), 0);
  EXPECT_EQ(std::string(err_msg), "File '" + to + "' will be overwritten by '" + from + "'");
  EXPECT_EQ(limn::test::read_bytes(to), "payload");
  EXPECT_EQ(check_file(from.c_str()), 0);

  // The source is gone by now, so the same rename fails.
  EXPECT_EQ(rename_file(from.c_str(), to.c_str()), -1);
  EXPECT_EQ(std::string(err_msg), "File '" + from + "' does not exist");

  err_msg[0] = '\0';
  std::string fresh = path("fresh");
  EXPECT_EQ(rename_file(to.c_str(), fresh.c_str()), 0);
  EXPECT_STREQ(err_msg, "");

  std::string nowhere = path("no/such/name");
  // A target in a missing folder fails with errno's number in the text and leaves the source in
  // place.
  EXPECT_EQ(rename_file(fresh.c_str(), nowhere.c_str()), -1);
  EXPECT_EQ(std::string(err_msg),
            "Error " + std::to_string(ENOENT) + " renaming file '" + fresh + "' to '" + nowhere + "'");
  EXPECT_EQ(check_file(fresh.c_str()), 1);
}

TEST_F(FilesTest, RenameFileMovesAcrossFileSystems) {
  struct stat here {
  }, shm{};
  // Needs /dev/shm on another device than the temporary folder; otherwise the cross-device case
  // cannot be set up.
  if (stat("/dev/shm", &shm) != 0 || stat(dir_.c_str(), &here) != 0 || shm.st_dev == here.st_dev)
    GTEST_SKIP() << "no second file system (/dev/shm) beside the temporary folder";
  const limn::test::TempFolder other{"trk_files", "/dev/shm"};
  std::string from = other.File("download.tmp");
  std::ofstream(from, std::ios::binary) << std::string(100000, 'm');
  chmod(from.c_str(), 0640);
  std::string to = make("target", "old");
  // A plain rename fails across file systems, so this passes only if rename_file still delivers
  // the contents, keeps mode 0640 and removes the source.
  EXPECT_EQ(rename_file(from.c_str(), to.c_str()), 0) << err_msg;
  EXPECT_EQ(limn::test::read_bytes(to), std::string(100000, 'm'));
  EXPECT_EQ(check_file(from.c_str()), 0);
  struct stat st {};
  stat(to.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);  // no leftovers
}

struct DirCase {
  const char* name;
  int expected;
};

TEST_F(FilesTest, CreateDir) {
  fs::create_directory(path("exists"));
  make("plain", "x");
  // An existing folder counts as success; a plain file at the path or a missing parent folder
  // fails, so parents are not created.
  for (DirCase c :
       {DirCase{"new", 0}, DirCase{"exists", 0}, DirCase{"plain", -1}, DirCase{"missing/child", -1}}) {
    EXPECT_EQ(create_dir(path(c.name).c_str()), c.expected) << c.name;
  }
  EXPECT_EQ(has_type(path("new").c_str(), TRK_TYPE_DIR), 1);
}

TEST_F(FilesTest, GetDirGivesTheWorkingFolder) {
  WorkingDir in(dir_);
  char buf[MAX_STRLEN + 1];
  ASSERT_EQ(get_dir(buf, MAX_STRLEN), 0);
  EXPECT_EQ(fs::path(buf), fs::current_path());
  // Capacity 3 is too small for the temporary working folder, giving -1.
  EXPECT_EQ(get_dir(buf, 3), -1);
}

TEST_F(FilesTest, GetTempDirEndsWithSlashAndRespectsCapacity) {
  char buf[MAX_STRLEN + 1];
  {
    ScopedEnv tmp("TMPDIR", dir_.c_str());
    ASSERT_EQ(get_temp_dir(buf, MAX_STRLEN), 0);
    // A slash is appended to the TMPDIR value.
    EXPECT_EQ(std::string(buf), dir_.string() + "/");
    int len = static_cast<int>(strlen(buf));
    // The capacity counts characters without the terminating zero: exactly the length fits, one
    // less fails.
    EXPECT_EQ(get_temp_dir(buf, len), 0);
    EXPECT_EQ(get_temp_dir(buf, len - 1), -1);
  }
  ScopedEnv none("TMPDIR", nullptr);
  // Without TMPDIR the folder is /tmp/.
  ASSERT_EQ(get_temp_dir(buf, MAX_STRLEN), 0);
  EXPECT_STREQ(buf, "/tmp/");
}

TEST_F(FilesTest, GetTempFileCreatesAPrivateUniqueFile) {
  ScopedEnv tmp("TMPDIR", dir_.c_str());
  char a[MAX_STRLEN + 1], b[MAX_STRLEN + 1];
  ASSERT_EQ(get_temp_file(a, MAX_STRLEN), 0);
  ASSERT_EQ(get_temp_file(b, MAX_STRLEN), 0);
  EXPECT_STRNE(a, b);
  // The folder path is escaped for the regex, then the name must be "lim", eight uppercase hex
  // digits and ".tmp".
  std::regex name(std::regex_replace(dir_.string(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                  "/lim[0-9A-F]{8}\\.tmp");
  EXPECT_TRUE(std::regex_match(a, name)) << a;
  struct stat st {};
  ASSERT_EQ(stat(a, &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  size_t before = std::distance(fs::directory_iterator(dir_), fs::directory_iterator());
  // The folder plus "/lim", eight digits and ".tmp" needs 16 characters more than the folder, so
  // 10 more is too few, and the failure must not leave a file behind.
  EXPECT_EQ(get_temp_file(a, dir_.string().size() + 10), -1);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), static_cast<long>(before));
}

TEST_F(FilesTest, GetTempFileFailsInMissingFolder) {
  ScopedEnv tmp("TMPDIR", path("missing").c_str());
  char buf[MAX_STRLEN + 1];
  // A TMPDIR naming a missing folder makes creation fail.
  EXPECT_EQ(get_temp_file(buf, MAX_STRLEN), -1);
}

struct ConfigCase {
  const char* xdg;
  const char* home;
  const char* expected;
};

TEST_F(FilesTest, GetUserConfigFollowsXdgThenHome) {
  char buf[MAX_STRLEN + 1];
  // A trailing slash of XDG_CONFIG_HOME is dropped; unset, empty or relative values fall back to
  // HOME plus "/.config", without doubling HOME's trailing slash. A capacity one character short
  // of the result makes the call fail.
  for (ConfigCase c :
       {ConfigCase{"/cfg/base", "/home/u", "/cfg/base"}, ConfigCase{"/cfg/slash/", "/home/u", "/cfg/slash"},
        ConfigCase{nullptr, "/home/u", "/home/u/.config"}, ConfigCase{"", "/home/u/", "/home/u/.config"},
        ConfigCase{"relative/cfg", "/home/u", "/home/u/.config"}}) {
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    ASSERT_EQ(get_user_config(buf, MAX_STRLEN), 0);
    EXPECT_STREQ(buf, c.expected) << (c.xdg ? c.xdg : "(unset)");
    EXPECT_EQ(get_user_config(buf, strlen(c.expected) - 1), -1);
  }
}

TEST_F(FilesTest, HomeAndProfileFolders) {
  struct passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  // The account's folder from the password database with trailing slashes trimmed, the form
  // get_user_profile is expected to return.
  std::string account = pw->pw_dir;
  while (account.size() > 1 && account.back() == '/') account.pop_back();

  ScopedEnv home("HOME", "/elsewhere/home");
  char buf[MAX_STRLEN + 1];
  EXPECT_EQ(get_home_dir(buf, MAX_STRLEN), 0);
  EXPECT_STREQ(buf, "/elsewhere/home");
  // Capacity 4 is shorter than the HOME value.
  EXPECT_NE(get_home_dir(buf, 4), 0);
  EXPECT_EQ(get_user_profile(buf, MAX_STRLEN), 0);
  EXPECT_EQ(std::string(buf), account);  // the account's folder, not $HOME
  // A capacity of 0 fails.
  EXPECT_NE(get_user_profile(buf, 0), 0);

  // With HOME unset, get_home_dir falls back to the account's folder.
  ScopedEnv no_home("HOME", nullptr);
  EXPECT_EQ(get_home_dir(buf, MAX_STRLEN), 0);
  EXPECT_EQ(std::string(buf), account);
}

TEST_F(FilesTest, FindModuleInConsoleProgramLooksInWorkingFolder) {
  WorkingDir in(dir_);
  char p[MAX_STRLEN + 1];
  // In a console program find_module appends the bit count to the name and looks in the working
  // folder; a two-byte file there is enough.
  make("shuttle64", "#!");
  ASSERT_EQ(find_module("shuttle", 64, p, MAX_STRLEN), 0) << err_msg;
  EXPECT_EQ(std::string(p), fs::current_path().string() + "/shuttle64");

  // A missing module gives the full path that was tried.
  EXPECT_EQ(find_module("proxyfind", 32, p, MAX_STRLEN), -1);
  EXPECT_EQ(std::string(err_msg), "File not found: " + fs::current_path().string() + "/proxyfind32");

  // A null output buffer is refused with its own message.
  EXPECT_EQ(find_module("shuttle", 64, nullptr, MAX_STRLEN), -1);
  EXPECT_STREQ(err_msg, "String parameter must not be NULL.");
}

TEST_F(FilesTest, FindModuleInsideLoadedModuleLooksBesideIt) {
  // Any small shared object stands in for a module once it carries a
  // module's file name.
  void* z = dlopen("libz.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (z == nullptr) GTEST_SKIP() << "libz.so.1 not available to stand in for a module";
  Dl_info info{};
  // dladdr on a libz symbol gives the path of the loaded library file, which is then copied under
  // a module's file name.
  ASSERT_NE(dladdr(dlsym(z, "zlibVersion"), &info), 0);
  fs::create_directory(path("modules"));
  std::string module = path("modules/probe.mex");
  fs::copy_file(info.dli_fname, module);
  dlclose(z);
  // With the copy loaded, find_module looks in its folder, named by its canonical path, instead of
  // the working folder.
  void* handle = dlopen(module.c_str(), RTLD_LAZY | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();

  char p[MAX_STRLEN + 1];
  // Before the file exists the lookup fails with that folder in the message; once it is made, the
  // same call succeeds.
  EXPECT_EQ(find_module("probe", 64, p, MAX_STRLEN), -1);
  EXPECT_EQ(std::string(err_msg), "File not found: " + fs::canonical(path("modules")).string() + "/probe64");
  make("modules/probe64", "#!");
  EXPECT_EQ(find_module("probe", 64, p, MAX_STRLEN), 0) << err_msg;
  EXPECT_EQ(std::string(p), fs::canonical(path("modules")).string() + "/probe64");
  dlclose(handle);
}

}  // namespace
