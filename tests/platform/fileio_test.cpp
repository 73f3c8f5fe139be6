// The one "open a regular file" of the platform layer: what it opens, what
// it refuses and with which errno, and that no refusal waits. Every open
// runs in a child process with a deadline, so an open that would block
// fails the test instead of hanging it.
#include "limn/fileio.h"

#include <gtest/gtest.h>

#include "deadline.h"
#include "temp_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

using TempDir = limn::test::TempFolder;

// Everything the child learns about one open, handed back to the parent. blocking and
// close_on_exec are filled in only when the open succeeded, so both stay false on a refusal.
struct Outcome {
  bool opened = false;
  int error = 0;
  std::uint64_t size = 0;
  bool blocking = false;
  bool close_on_exec = false;
};

// open_regular in a child process, killed at the deadline.
std::optional<Outcome> open_with_deadline(const std::string& path) {
  // The lambda runs in the child. If it does not return before the deadline, the optional comes
  // back empty, and the test reports that as a failure instead of hanging.
  return limn::test::in_child_with_deadline([&path] {
    // errno is cleared first so that error records what open_regular set, not a value left over
    // from earlier calls. On success, error is forced to 0.
    errno = 0;
    const limn::RegularFile file = limn::open_regular(path.c_str());
    Outcome o;
    o.opened = static_cast<bool>(file);
    o.error = file ? 0 : errno;
    o.size = file.size;
    if (file) {
      // F_GETFL returns the file status flags. If the O_NONBLOCK bit were set there, the
      // descriptor would have been left non-blocking.
      o.blocking = (::fcntl(file.fd.get(), F_GETFL) & O_NONBLOCK) == 0;
      // F_GETFD returns the descriptor flags, which is where FD_CLOEXEC lives. They are separate
      // from the status flags read above.
      o.close_on_exec = (::fcntl(file.fd.get(), F_GETFD) & FD_CLOEXEC) != 0;
    }
    return o;
  });
}

// Creates or truncates the named file and writes the bytes in binary mode. The temporary stream
// closes at the end of the statement, before the path is returned.
std::string write_file(const TempDir& dir, const char* name, const std::string& bytes) {
  const std::string p = dir.File(name);
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

// The content is 5 bytes, a line feed and 5 more bytes. That gives the size 11 used in the tables
// below.
std::string regular(const TempDir& dir) { return write_file(dir, "data.bin", "hello\nworld"); }
std::string empty(const TempDir& dir) { return write_file(dir, "empty.bin", ""); }
std::string folder(const TempDir& dir) {
  fs::create_directory(dir.File("folder"));
  return dir.File("folder");
}
// If mkfifo fails, this throws, and gtest reports the uncaught exception as a test failure.
std::string fifo(const TempDir& dir) {
  if (::mkfifo(dir.File("fifo").c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
  return dir.File("fifo");
}
// link_to_regular and link_to_fifo both create the name "link", so each case needs a TempDir of
// its own.
std::string link_to_regular(const TempDir& dir) {
  fs::create_symlink(regular(dir), dir.File("link"));
  return dir.File("link");
}
std::string link_to_fifo(const TempDir& dir) {
  fs::create_symlink(fifo(dir), dir.File("link"));
  return dir.File("link");
}
// Character devices whose reads never reach end of file. The folder argument is ignored.
std::string dev_zero(const TempDir&) { return "/dev/zero"; }
std::string dev_urandom(const TempDir&) { return "/dev/urandom"; }
std::string missing(const TempDir& dir) { return dir.File("no such file"); }

// One row of the parameterised test: the opened flag, errno and size expected for the path that
// make builds.
struct OpenCase {
  const char* name;
  std::string (*make)(const TempDir&);
  bool opened;
  int error;
  std::uint64_t size;
};

class OpenRegular : public ::testing::TestWithParam<OpenCase> {};

// Each run gets its own TempDir, so files made by one case never clash with another's.
TEST_P(OpenRegular, OpensRegularFilesOnlyAndNeverWaits) {
  TempDir dir;
  const OpenCase& c = GetParam();
  const std::optional<Outcome> done = open_with_deadline(c.make(dir));
  ASSERT_TRUE(done) << "open_regular did not return within " << limn::test::kDeadlineMs << " ms";
  const Outcome& o = *done;
  EXPECT_EQ(o.opened, c.opened);
  EXPECT_EQ(o.error, c.error) << std::strerror(o.error);
  EXPECT_EQ(o.size, c.size);
  // A regular file comes back as the caller expects a plain open's result.
  EXPECT_EQ(o.blocking, c.opened);
  EXPECT_EQ(o.close_on_exec, c.opened);
}

// The lambda names each instance after its case, for example
// Files/OpenRegular.fifo_without_writer. gtest accepts only letters, digits and underscores in
// these names.
INSTANTIATE_TEST_SUITE_P(
    Files, OpenRegular,
    ::testing::Values(OpenCase{"regular", regular, true, 0, 11}, OpenCase{"empty", empty, true, 0, 0},
                      OpenCase{"link_to_regular", link_to_regular, true, 0, 11},
                      OpenCase{"folder", folder, false, EISDIR, 0},
                      OpenCase{"fifo_without_writer", fifo, false, limn::not_regular_error, 0},
                      OpenCase{"link_to_fifo", link_to_fifo, false, limn::not_regular_error, 0},
                      OpenCase{"dev_zero", dev_zero, false, limn::not_regular_error, 0},
                      OpenCase{"dev_urandom", dev_urandom, false, limn::not_regular_error, 0},
                      OpenCase{"missing", missing, false, ENOENT, 0}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

// Binding an AF_UNIX stream socket creates a socket file at path. open(2) on such a file fails
// with ENXIO, and open_regular is expected to report that same errno.
TEST(OpenRegular, SocketGivesWhatOpeningItGives) {
  TempDir dir;
  const std::string path = dir.File("sock");
  limn::FileHandle s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path must hold the path plus its terminating NUL, so the length has to be strictly less
  // than the array size before strcpy.
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(::bind(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const std::optional<Outcome> o = open_with_deadline(path);
  ASSERT_TRUE(o);
  EXPECT_FALSE(o->opened);
  EXPECT_EQ(o->error, ENXIO);
}

// A FIFO with a writer would open at once even without O_NONBLOCK; it is
// refused all the same, before anything is read from it.
TEST(OpenRegular, FifoWithWriterIsRefused) {
  TempDir dir;
  const std::string path = fifo(dir);
  // On Linux, O_RDWR on a FIFO opens both ends without waiting. That supplies a writer, so a later
  // read-only open would not block.
  limn::FileHandle both_ends(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(both_ends);
  ASSERT_EQ(::write(both_ends.get(), "x", 1), 1);
  const std::optional<Outcome> o = open_with_deadline(path);
  ASSERT_TRUE(o);
  EXPECT_FALSE(o->opened);
  EXPECT_EQ(o->error, limn::not_regular_error);
  char c = 0;
  EXPECT_EQ(::read(both_ends.get(), &c, 1), 1);  // the byte is still there
  EXPECT_EQ(c, 'x');
}

// Both entry points reject a null path with EINVAL. This runs in-process because nothing here can
// block.
TEST(OpenRegular, NullPath) {
  errno = 0;
  EXPECT_FALSE(limn::open_regular(nullptr));
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_EQ(limn::open_regular_stream(nullptr), nullptr);
  EXPECT_EQ(errno, EINVAL);
}

TEST(OpenRegularStream, ReadsTheFileAndRefusesSpecialFiles) {
  TempDir dir;
  FILE* f = limn::open_regular_stream(regular(dir).c_str());
  ASSERT_NE(f, nullptr);
  char buf[32] = {};
  // fread asks for 32 bytes but gets only the file's 11. buf was zeroed, so it stays
  // NUL-terminated for EXPECT_STREQ.
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 11u);
  EXPECT_STREQ(buf, "hello\nworld");
  std::fclose(f);

  errno = 0;
  EXPECT_EQ(limn::open_regular_stream("/dev/zero"), nullptr);
  EXPECT_EQ(errno, limn::not_regular_error);
  errno = 0;
  EXPECT_EQ(limn::open_regular_stream(folder(dir).c_str()), nullptr);
  EXPECT_EQ(errno, EISDIR);
}

TEST(ReadAt, ShortOnlyAtTheEnd) {
  TempDir dir;
  const limn::RegularFile file = limn::open_regular(regular(dir).c_str());
  ASSERT_TRUE(file);
  char buf[16] = {};
  EXPECT_EQ(limn::read_at(file.fd, 6, buf, 5), std::optional<std::size_t>(5));
  EXPECT_EQ(std::string(buf, 5), "world");
  // From offset 8 of the 11-byte file only "rld" remains: 11 - 8 = 3 bytes.
  EXPECT_EQ(limn::read_at(file.fd, 8, buf, 10), std::optional<std::size_t>(3));
  EXPECT_EQ(limn::read_at(file.fd, 11, buf, 4), std::optional<std::size_t>(0));
  errno = 0;
  EXPECT_EQ(limn::read_at(limn::FileHandle(), 0, buf, 4), std::nullopt);
  EXPECT_EQ(errno, EBADF);
}

// A moved-from handle tests false and the moved-to handle holds the descriptor, so only b closes
// it when the scope ends.
TEST(FileHandle, ClosesOnceAndHandsOver) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  limn::FileHandle keep(ends[1]);
  {
    limn::FileHandle a(ends[0]);
    limn::FileHandle b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), ends[0]);
  }
  // The read end is closed: writing to the pipe now fails.
  signal(SIGPIPE, SIG_IGN);
  // SIGPIPE was set to ignore just before this write, so it returns -1 with EPIPE instead of
  // ending the test process. That disposition stays in force for the rest of the process.
  EXPECT_EQ(::write(keep.get(), "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  // release hands back the descriptor without closing it and leaves keep empty. reset on the empty
  // handle returns 0, and the raw descriptor is then closed by hand exactly once.
  const int raw = keep.release();
  EXPECT_FALSE(keep);
  EXPECT_EQ(keep.reset(), 0);
  EXPECT_EQ(::close(raw), 0);
}

// path_exists is true for any kind of file, and false for a missing path or null.
TEST(PathExists, AnyKindOfFile) {
  TempDir dir;
  EXPECT_TRUE(limn::path_exists(regular(dir).c_str()));
  EXPECT_TRUE(limn::path_exists(folder(dir).c_str()));
  EXPECT_TRUE(limn::path_exists(fifo(dir).c_str()));
  EXPECT_FALSE(limn::path_exists(missing(dir).c_str()));
  EXPECT_FALSE(limn::path_exists(nullptr));
}

TEST(IsRegularFile, OnlyRegularFilesAndLinksToThem) {
  const struct {
    const char* what;
    std::string (*make)(const TempDir&);
    bool regular;
  } cases[] = {
      {"regular", regular, true},
      {"empty", empty, true},
      {"link to regular", link_to_regular, true},
      {"folder", folder, false},
      {"fifo", fifo, false},
      {"link to fifo", link_to_fifo, false},
      {"/dev/zero", dev_zero, false},
      {"/dev/urandom", dev_urandom, false},
      {"missing", missing, false},
  };
  for (const auto& c : cases) {
    // A fresh TempDir per case, because the link cases reuse the name "link" and regular() writes
    // data.bin again.
    TempDir dir;
    EXPECT_EQ(limn::is_regular_file(c.make(dir).c_str()), c.regular) << c.what;
  }
  EXPECT_FALSE(limn::is_regular_file(nullptr));
}

}  // namespace
