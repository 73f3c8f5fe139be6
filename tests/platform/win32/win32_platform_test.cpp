// The Win32 platform layer on real files and folders, run under wine64 in
// the Windows build (ctest in build-win64/).
#include "limn/fileio.h"
#include "limn/folders.h"
#include "limn/private_files.h"
#include "limn/program.h"
#include "limn/thread_id.h"
#include "limn/timezone.h"

#include <gtest/gtest.h>

#include "../../../platform/win32/win_errors.h"

#include <windows.h>

#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace limn::test {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system temporary folder for one test, removed with everything in it
// when the object ends.
class TempDir {
 public:
  TempDir() {
    const fs::path base = fs::temp_directory_path();
    // Starts at the process id and counts up until create_directory makes a new folder. An
    // existing name returns false and moves on to the next number; any other failure throws from
    // the constructor.
    for (unsigned n = GetCurrentProcessId();; ++n) {
      path_ = base / ("limn-win32-" + std::to_string(n));
      if (fs::create_directory(path_)) break;
    }
  }
  ~TempDir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // Not copyable, so only one object ever removes the folder.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // file("") gives the folder path with a trailing separator, which the tests use as a second
  // spelling of the folder.
  std::string file(const char* name) const { return (path_ / name).string(); }
  std::string dir() const { return path_.string() + "\\"; }

 private:
  fs::path path_;
};

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Looks up the OS handle behind a CRT descriptor and reports whether children would inherit it. A
// failed lookup counts as not inheritable.
bool inheritable(int fd) {
  DWORD flags = 0;
  return GetHandleInformation(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &flags) &&
         (flags & HANDLE_FLAG_INHERIT);
}

// Ten bytes are written, so open_regular must report size 10, and its handle must not pass to
// child processes.
TEST(Win32Files, OpenRegularOpensAFileWithItsSizeAndAnUninheritableHandle) {
  TempDir tmp;
  write_file(tmp.file("data.bin"), "0123456789");
  RegularFile f = open_regular(tmp.file("data.bin").c_str());
  ASSERT_TRUE(f);
  EXPECT_EQ(f.size, 10u);
  EXPECT_FALSE(inheritable(f.fd.get()));
}

// A missing path, the folder in both spellings and the NUL device are each refused with their own
// errno.
TEST(Win32Files, OpenRegularRefusesWhatIsNoRegularFile) {
  TempDir tmp;
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {tmp.file("missing.bin"), ENOENT},
      {tmp.dir(), EISDIR},
      {tmp.file(""), EISDIR},
      {"NUL", not_regular_error},
  };
  for (const auto& c : cases) {
    errno = 0;
    EXPECT_FALSE(open_regular(c.path.c_str())) << c.path;
    EXPECT_EQ(errno, c.error) << c.path;
  }
  // The console opens only where there is one (not under a headless wine):
  // refused either way.
  errno = 0;
  // Any nonzero errno is accepted, whatever state the console is in.
  EXPECT_FALSE(open_regular("CON"));
  EXPECT_NE(errno, 0);
  errno = 0;
  EXPECT_FALSE(open_regular(nullptr));
  EXPECT_EQ(errno, EINVAL);
}

// read_at reads at a given offset without moving the descriptor's position.
TEST(Win32Files, ReadAtLeavesThePositionAndStopsAtTheEnd) {
  TempDir tmp;
  write_file(tmp.file("data.bin"), "0123456789");
  RegularFile f = open_regular(tmp.file("data.bin").c_str());
  ASSERT_TRUE(f);
  // The position is set to 2 first, so the check below can show that it is unchanged.
  ASSERT_EQ(_lseeki64(static_cast<int>(f.fd.get()), 2, SEEK_SET), 2);
  char buf[8] = {};
  // Three bytes at offset 5 of "0123456789" are "567".
  EXPECT_EQ(read_at(f.fd, 5, buf, 3), std::optional<std::size_t>(3));
  EXPECT_EQ(std::string(buf, 3), "567");
  EXPECT_EQ(_lseeki64(static_cast<int>(f.fd.get()), 0, SEEK_CUR), 2);
  // Asking for eight at offset 8 gives only the 2 that are left, "89". At offset 20, past the end,
  // the count is 0, not an error.
  EXPECT_EQ(read_at(f.fd, 8, buf, 8), std::optional<std::size_t>(2));
  EXPECT_EQ(read_at(f.fd, 20, buf, 8), std::optional<std::size_t>(0));
  errno = 0;
  // An empty FileHandle gives no count and sets EBADF.
  EXPECT_EQ(read_at(FileHandle(), 0, buf, 1), std::nullopt);
  EXPECT_EQ(errno, EBADF);
}

// open_shared refuses a folder with EISDIR, and a file it opens gets a handle that children do not
// inherit.
TEST(Win32Files, OpenSharedRefusesAFolderAndKeepsItsHandleFromChildren) {
  TempDir tmp;
  errno = 0;
  EXPECT_EQ(open_shared(tmp.dir().c_str(), "rb"), nullptr);
  EXPECT_EQ(errno, EISDIR);
  FILE* f = open_shared(tmp.file("out.txt").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(inheritable(_fileno(f)));
  // Deny-none: another open for writing succeeds while it is open.
  FILE* again = open_shared(tmp.file("out.txt").c_str(), "ab");
  EXPECT_NE(again, nullptr);
  if (again) std::fclose(again);
  std::fclose(f);
}

// move_file replaces an existing target. A second move, with the source gone, returns ENOENT and
// leaves the target's content.
TEST(Win32Files, MoveFileReplacesTheTargetAndKeepsItOnFailure) {
  TempDir tmp;
  write_file(tmp.file("a"), "new");
  write_file(tmp.file("b"), "old");
  EXPECT_EQ(move_file(tmp.file("a").c_str(), tmp.file("b").c_str()), 0);
  EXPECT_EQ(read_file(tmp.file("b")), "new");
  EXPECT_FALSE(fs::exists(tmp.file("a")));
  EXPECT_EQ(move_file(tmp.file("a").c_str(), tmp.file("b").c_str()), ENOENT);
  EXPECT_EQ(read_file(tmp.file("b")), "new");
}

// Two calls in the same folder must give two different names. Each must start with the folder plus
// "lim", end in ".tmp", and already exist as an empty regular file; TempDir removes them.
TEST(Win32Folders, TempFilesAreNewEmptyAndNamedByTheSystem) {
  TempDir tmp;
  std::string first, second;
  ASSERT_EQ(create_temp_file(tmp.dir(), first), 0);
  ASSERT_EQ(create_temp_file(tmp.dir(), second), 0);
  EXPECT_NE(first, second);
  for (const auto& name : {first, second}) {
    EXPECT_EQ(name.rfind(tmp.dir() + "lim", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;
    EXPECT_TRUE(is_regular_file(name.c_str())) << name;
    EXPECT_EQ(fs::file_size(name), 0u) << name;
  }
  std::string name;
  // GetTempFileNameA: ERROR_DIRECTORY, "The directory name is invalid."
  EXPECT_EQ(create_temp_file(tmp.file("missing") + "\\", name), ENOTDIR);
  // A 300-character folder name, longer than MAX_PATH, is expected to give ENAMETOOLONG.
  EXPECT_EQ(create_temp_file(std::string(300, 'x') + "\\", name), ENAMETOOLONG);
}

// temp_dir must end in a backslash, and each of the other three folders must be found and must
// exist.
TEST(Win32Folders, KnownFoldersExist) {
  const std::string temp = temp_dir();
  EXPECT_EQ(temp.back(), '\\');
  EXPECT_TRUE(fs::is_directory(temp));
  for (const auto& folder : {user_config_dir(), home_dir(), profile_dir()}) {
    ASSERT_TRUE(folder);
    EXPECT_TRUE(fs::is_directory(*folder)) << *folder;
  }
}

// program_dir must be the start of this executable's own path, so the rest of that path is the
// module's file name.
TEST(Win32Folders, LoadedModulesAreFoundByFileName) {
  const auto dir = program_dir();
  ASSERT_TRUE(dir);
  EXPECT_EQ(dir->back(), '\\');
  char own[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, own, sizeof own), 0u);
  const std::string own_path = own;
  EXPECT_EQ(own_path.rfind(*dir, 0), 0u);
  const std::string own_name = own_path.substr(dir->size());
  // An address inside this program's code, passed to each lookup.
  const void* own_code = reinterpret_cast<const void*>(&temp_dir);

  EXPECT_EQ(loaded_module(own_name, own_code), own_path);
  // Any non-empty path is accepted for the system module.
  EXPECT_EQ(loaded_module("KERNEL32.DLL", own_code).value_or("").empty(), false);
  EXPECT_EQ(loaded_module("no_such_module.mexw64", own_code), std::nullopt);
}

// private_temp_dir is expected to return temp_dir() plus the name and a backslash, to succeed
// again on the folder it made, and to give ENOTDIR when a file holds the name.
TEST(Win32PrivateFiles, TheTemporaryFolderIsMadeOnceAndMustBeAFolder) {
  TempDir tmp;
  const std::string name = "limn-private-" + std::to_string(GetCurrentProcessId());
  std::string dir;
  ASSERT_EQ(private_temp_dir(name.c_str(), dir), 0);
  EXPECT_EQ(dir, temp_dir() + name + "\\");
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(private_temp_dir(name.c_str(), dir), 0);
  fs::remove(dir);
  write_file(temp_dir() + name, "not a folder");
  EXPECT_EQ(private_temp_dir(name.c_str(), dir), ENOTDIR);
  fs::remove(temp_dir() + name);
}

// Each pass opens the log anew in append mode. The second line must follow the first, and each
// "\n" must come back as "\r\n".
TEST(Win32PrivateFiles, OpenOwnAppendsTextLinesAndRefusesAFolder) {
  TempDir tmp;
  const std::string log = tmp.file("log.txt");
  for (const char* line : {"first\n", "second\n"}) {
    FileHandle fd = open_own(log.c_str(), OwnOpen::append);
    ASSERT_TRUE(fd);
    EXPECT_EQ(_write(fd.get(), line, static_cast<unsigned>(std::strlen(line))),
              static_cast<int>(std::strlen(line)));
  }
  EXPECT_EQ(read_file(log), "first\r\nsecond\r\n");
  errno = 0;
  // A folder is refused for appending with EISDIR but opens for inspection. Inspecting a missing
  // file gives ENOENT.
  EXPECT_FALSE(open_own(tmp.dir().c_str(), OwnOpen::append));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_TRUE(open_own(tmp.dir().c_str(), OwnOpen::inspect));
  errno = 0;
  EXPECT_FALSE(open_own(tmp.file("missing").c_str(), OwnOpen::inspect));
  EXPECT_EQ(errno, ENOENT);
}

// Local times agree with the zone's offsets: standard, or the daylight one
// when the time says daylight saving holds.
TEST(Win32TimeZone, LocalTimesAgreeWithTheZonesOffsets) {
  // Five instants, in seconds since the epoch, are checked against the zone's offsets.
  for (long long t : {0LL, 15552000LL, 1700000000LL, 1719000000LL, 2000000000LL}) {
    std::tm local{};
    ASSERT_TRUE(local_time(t, local)) << t;
    // _mkgmtime64 reads the local fields as if they were UTC, so as_utc - t is how far local time
    // runs ahead. In a zone one hour ahead, the fields show t + 3600 and the difference is 3600.
    const long long as_utc = _mkgmtime64(&local);
    // Outside daylight saving, the expected offset is the negated standard bias, so
    // standard_bias() must come out in seconds as UTC minus local time.
    const long expected = local.tm_isdst ? daylight_offset_near(t) : -standard_bias();
    EXPECT_EQ(as_utc - t, expected) << t;
    if (local.tm_isdst) {
      EXPECT_TRUE(observes_daylight()) << t;
    }
  }
  std::tm out{};
  // A time far before the epoch must be refused.
  EXPECT_FALSE(local_time(-20000000000LL, out));
}

TEST(Win32Ids, ThreadAndProcessIdsAreTheKernels) {
  EXPECT_EQ(current_process_id(), GetCurrentProcessId());
  EXPECT_EQ(current_thread_id(), GetCurrentThreadId());
}

TEST(Win32Errors, SystemCodesMapToErrnoValues) {
  const struct {
    unsigned long code;
    int value;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, ENOENT}, {ERROR_ACCESS_DENIED, EACCES}, {ERROR_SHARING_VIOLATION, EACCES},
      {ERROR_ALREADY_EXISTS, EEXIST}, {ERROR_DISK_FULL, ENOSPC},     {ERROR_INVALID_FUNCTION, EINVAL},
  };
  // A sharing violation maps to EACCES, the same as access denied.
  for (const auto& c : cases) EXPECT_EQ(detail::errno_from_win32(c.code), c.value) << c.code;
}

}  // namespace
}  // namespace limn::test
