// Console output of a console program's library copy, and any_key with
// standard input redirected from a file and on a real pseudo-terminal.
#include "trk.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// Sends one standard descriptor into a temporary file while alive.
class Capture {
 public:
  // Flushes both streams before redirecting, so text buffered earlier goes to the old descriptor
  // and not into the capture; dup keeps the original for release.
  explicit Capture(int fd) : fd_(fd), file_(tmpfile()) {
    fflush(stdout);
    fflush(stderr);
    saved_ = dup(fd_);
    dup2(fileno(file_), fd_);
  }
  // Restores the descriptor before closing the file it points at.
  ~Capture() {
    release();
    fclose(file_);
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // What reached the descriptor so far, without flushing any stream.
  std::string written() const {
    std::string out;
    char buf[4096];
    ssize_t n;
    // pread reads at explicit offsets without moving the file position shared with the redirected
    // descriptor, so later writes still land at the end.
    for (off_t at = 0; (n = pread(fileno(file_), buf, sizeof buf, at)) > 0; at += n)
      out.append(buf, static_cast<size_t>(n));
    return out;
  }
  // Releases first, which flushes stdio, so buffered text is in the file before it is read; after
  // this the capture is no longer active.
  std::string text() {
    release();
    return written();
  }

 private:
  void release() {
    // saved_ becomes -1 once restored, so text() followed by the destructor restores the
    // descriptor only once.
    if (saved_ < 0) return;
    fflush(stdout);
    fflush(stderr);
    dup2(saved_, fd_);
    close(saved_);
    saved_ = -1;
  }
  int fd_;
  FILE* file_;
  int saved_ = -1;
};

// use_matlab and err_msg are globals of the library, so each test starts with an empty message and
// puts the mode back afterwards.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    err_msg[0] = '\0';
    saved_use_matlab_ = use_matlab;
  }
  void TearDown() override { use_matlab = saved_use_matlab_; }
  int saved_use_matlab_ = 0;
};

struct PrintCase {
  const char* what;
  int matlab;
  std::function<int()> call;
  const char* out;
};

TEST_F(ConsoleTest, PrintingFunctionsWriteToStandardOutput) {
  // In MATLAB mode open_win prints nothing, while close_win and callback print the same in both
  // modes: callback(0) a dot, callback(1) nothing.
  const PrintCase cases[] = {
      {"open_win console", 0, [] { return open_win("Limnotrace test"); }, "Limnotrace test\n\n"},
      {"open_win matlab", 1, [] { return open_win("Limnotrace test"); }, ""},
      {"close_win console", 0, [] { return close_win(); }, "\n"},
      {"close_win matlab", 1, [] { return close_win(); }, "\n"},
      {"popup console", 0, [] { return popup("Something failed"); }, "Something failed\n"},
      {"callback(0) console", 0,
       [] {
         callback(0);
         return 0;
       },
       "."},
      {"callback(1) console", 0,
       [] {
         callback(1);
         return 0;
       },
       ""},
      {"callback(0) matlab", 1,
       [] {
         callback(0);
         return 0;
       },
       "."},
      {"callback(1) matlab", 1,
       [] {
         callback(1);
         return 0;
       },
       ""},
  };
  for (const PrintCase& c : cases) {
    use_matlab = c.matlab;
    Capture out(STDOUT_FILENO);
    // Standard error is captured as well, to check that none of these calls writes there.
    Capture err(STDERR_FILENO);
    EXPECT_EQ(c.call(), 0) << c.what;
    EXPECT_EQ(out.text(), c.out) << c.what;
    EXPECT_EQ(err.text(), "") << c.what;
  }
  EXPECT_STREQ(err_msg, "");
}

// written() does not flush, so seeing the text proves open_win and callback flushed standard
// output themselves.
TEST_F(ConsoleTest, OpenWinAndCallbackFlushAtOnce) {
  use_matlab = 0;
  Capture out(STDOUT_FILENO);
  open_win("title");
  EXPECT_EQ(out.written(), "title\n\n");
  callback(0);
  EXPECT_EQ(out.written(), "title\n\n.");
}

TEST_F(ConsoleTest, FlushEmptiesTheOutputBuffer) {
  use_matlab = 0;
  Capture out(STDOUT_FILENO);
  // Full buffering keeps the text in stdio's buffer until flush() is called, whatever mode
  // standard output had.
  setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
  fputs("pending", stdout);
  EXPECT_EQ(out.written(), "");
  flush();
  EXPECT_EQ(out.written(), "pending");
}

// Makes a file the process's standard input while alive.
class StdinFrom {
 public:
  // Saves standard input with dup and puts it back in the destructor.
  explicit StdinFrom(int fd) : saved_(dup(STDIN_FILENO)) { dup2(fd, STDIN_FILENO); }
  ~StdinFrom() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }
  StdinFrom(const StdinFrom&) = delete;
  StdinFrom& operator=(const StdinFrom&) = delete;

 private:
  int saved_;
};

TEST_F(ConsoleTest, AnyKeyWithRedirectedInputReadsOneChunkFromIt) {
  use_matlab = 0;
  FILE* keys = tmpfile();
  // Three times MAX_STRLEN bytes, so after one read the file offset shows how much was taken.
  std::string typed(3 * MAX_STRLEN, 'k');
  fputs(typed.c_str(), keys);
  fflush(keys);
  rewind(keys);
  std::string prompt;
  off_t consumed;
  {
    StdinFrom in(fileno(keys));
    Capture err(STDERR_FILENO);
    any_key();
    prompt = err.text();
    // The redirected descriptor shares its offset with `keys`, so lseek gives the number of bytes
    // any_key consumed.
    consumed = lseek(STDIN_FILENO, 0, SEEK_CUR);
  }
  fclose(keys);
  EXPECT_EQ(prompt, " [Hit any key to end program] \n");
  EXPECT_EQ(consumed, MAX_STRLEN);  // one read of at most MAX_STRLEN bytes, no waiting
  EXPECT_STREQ(err_msg, "");
}

TEST_F(ConsoleTest, AnyKeyWithEmptyRedirectedInputReturns) {
  use_matlab = 0;
  int fds[2];
  // With the write end closed the pipe reads end-of-file at once; the test finishes only if
  // any_key returns on it.
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  close(fds[1]);
  {
    StdinFrom in(fds[0]);
    Capture err(STDERR_FILENO);
    any_key();
  }
  close(fds[0]);
  EXPECT_STREQ(err_msg, "");
}

// On a terminal one key without Enter ends the wait (raw mode), and the
// terminal's mode is the same afterwards.
TEST_F(ConsoleTest, AnyKeyOnTerminalTakesOneKeyAndRestoresTheMode) {
  // O_NOCTTY keeps the master from becoming the test process's controlling terminal.
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminals on this machine";
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string slave_name = ptsname(master);
  int prompt_pipe[2];
  ASSERT_EQ(pipe2(prompt_pipe, O_CLOEXEC), 0);

  pid_t child = fork();
  if (child == 0) {
    // A new session, then opening the slave, gives the child the pseudo-terminal as its
    // controlling terminal without touching the test runner's.
    setsid();
    int slave = open(slave_name.c_str(), O_RDWR);
    if (slave < 0) _exit(10);
    dup2(slave, STDIN_FILENO);
    // The prompt goes into the pipe, so the parent can tell when any_key waits.
    dup2(prompt_pipe[1], STDERR_FILENO);
    struct termios before {
    }, after{};
    tcgetattr(STDIN_FILENO, &before);
    use_matlab = 0;
    err_msg[0] = '\0';
    any_key();
    tcgetattr(STDIN_FILENO, &after);
    // Only the local and input flags and the control characters are compared; exit codes 10 to 12
    // are named in the final message.
    bool same = before.c_lflag == after.c_lflag && before.c_iflag == after.c_iflag &&
                std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) == 0;
    _exit(!same ? 11 : err_msg[0] != '\0' ? 12 : 0);
  }
  close(prompt_pipe[1]);

  // Wait for the prompt, then press one key.
  std::string seen;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls in 100 ms steps until the prompt appears, the child's end is closed, or ten seconds
  // pass.
  while (seen.find("end program] ") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    struct pollfd p {
      prompt_pipe[0], POLLIN, 0
    };
    if (poll(&p, 1, 100) > 0) {
      char buf[256];
      ssize_t n = read(prompt_pipe[0], buf, sizeof buf);
      if (n <= 0) break;
      seen.append(buf, static_cast<size_t>(n));
    }
  }
  EXPECT_EQ(seen, " [Hit any key to end program] ");
  // One byte without a newline: in canonical mode the child would not receive it, so the child
  // exits only if any_key switched to raw mode.
  ASSERT_EQ(write(master, "x", 1), 1);

  int status = -1;
  // Waits under the same deadline; a child still waiting then is killed and the test fails.
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      FAIL() << "any_key still waits after one key";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  close(prompt_pipe[0]);
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no terminal, 11: mode not restored, 12: failure reported";
}

}  // namespace
