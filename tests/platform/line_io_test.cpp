// Line pieces of the agent link on in-memory streams and real pipes; the
// agent's look at its parent, with real processes.
#include "limn/line_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "deadline.h"
#include "limn/child_link.h"
#include "limn/parent_link.h"
#include "limn/thread_id.h"
#include "scoped_env.h"

namespace {

using limn::LineRead;
using limn::ReplyRead;

using Stream = std::unique_ptr<FILE, int (*)(FILE*)>;

Stream memory_stream(std::string& text) {
  return Stream(::fmemopen(text.data(), text.size(), "r"), std::fclose);
}

TEST(LineRead, TooLongKeepsItsStartAndConsumesTheLine) {
  std::string text = "0123456789\r\nnext\n";
  Stream input = memory_stream(text);
  ASSERT_NE(input, nullptr);
  std::string line;
  EXPECT_EQ(limn::read_line(input.get(), line, 4), LineRead::kTooLong);
  EXPECT_EQ(line, "0123");
  EXPECT_EQ(limn::read_line(input.get(), line, 4), LineRead::kLine);
  EXPECT_EQ(line, "next");
  EXPECT_EQ(limn::read_line(input.get(), line, 4), LineRead::kEnd);
}

TEST(LineText, ReplyMarkAndLineEnd) {
  const struct {
    const char* line;
    bool reply;
    const char* cut;
  } cases[] = {
      {"REPLY 0", true, "REPLY 0"},    {"reply", true, "reply"}, {"xx RePlY yy", true, "xx RePlY yy"},
      {"REPL Y", false, "REPL Y"},     {"REPL", false, "REPL"},  {"", false, ""},
      {"REPLY a\rb", true, "REPLY a"}, {"a\nREPLY", true, "a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(limn::has_reply_mark(c.line), c.reply) << c.line;
    std::string text = c.line;
    limn::cut_line_end(text);
    EXPECT_EQ(text, c.cut) << c.line;
  }
}

// Stray lines (a library's warning, an error on stderr) come before and
// between replies; each read takes exactly one reply.
TEST(ReplyRead, SkipsLinesWithoutTheMark) {
  std::string text =
      "curl: warning\nerror: x\n  Reply 1\r\n\nREPLY: a\rtail\nREPLY 123456789\nno mark at the end";
  Stream input = memory_stream(text);
  ASSERT_NE(input, nullptr);
  // Cut to 12 characters, then at the first CR.
  const char* expected[] = {"  Reply 1", "REPLY: a", "REPLY 123456"};
  std::string line;
  for (const char* reply : expected) {
    ASSERT_EQ(limn::read_reply(input.get(), line, 12), ReplyRead::kReply);
    EXPECT_EQ(line, reply);
  }
  EXPECT_EQ(limn::read_reply(input.get(), line, 12), ReplyRead::kBroke);
}

TEST(ReplyRead, EndOfFileBeforeAReplyBreaks) {
  std::string text = "stray\n";
  Stream input = memory_stream(text);
  ASSERT_NE(input, nullptr);
  std::string line = "old";
  EXPECT_EQ(limn::read_reply(input.get(), line, 16), ReplyRead::kBroke);
  EXPECT_EQ(line, "");
}

// A peer that left makes the write fail with EPIPE; the process is not
// ended, no SIGPIPE stays pending, and its disposition is what it was.
TEST(WriteLine, ReaderGoneGivesEpipeWithoutSignal) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  Stream output(::fdopen(ends[1], "w"), std::fclose);
  ASSERT_NE(output, nullptr);
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &before), 0);
  EXPECT_EQ(limn::write_line(output.get(), "REQUEST"), EPIPE);
  struct sigaction after {};
  ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  sigset_t pending;
  ASSERT_EQ(::sigpending(&pending), 0);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(WriteLine, LineAndLineFeedArriveTogether) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  Stream input(::fdopen(ends[0], "r"), std::fclose);
  Stream output(::fdopen(ends[1], "w"), std::fclose);
  ASSERT_TRUE(input && output);
  ASSERT_EQ(limn::write_line(output.get(), "OPTION 1 \\x\\"), 0);
  // Flushed: the reader sees the line while the stream is still open.
  pollfd ready{ends[0], POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, limn::test::kDeadlineMs), 1);
  std::string line;
  EXPECT_EQ(limn::read_line(input.get(), line, 64), LineRead::kLine);
  EXPECT_EQ(line, "OPTION 1 \\x\\");
}

// ---- processor masks, paths -----------------------------------------------------

static_assert(limn::highest_bit(0) == -1);
static_assert(limn::highest_bit(1) == 0);

TEST(HighestBit, Table) {
  const struct {
    std::uint64_t mask;
    int bit;
  } cases[] = {
      {0, -1},
      {1, 0},
      {2, 1},
      {3, 1},
      {0x0F, 3},
      {0x10, 4},
      {0x80000000u, 31},
      {0xFFFFFFFFu, 31},
      {std::uint64_t{1} << 32, 32},
      {~std::uint64_t{0}, 63},
  };
  for (const auto& c : cases) EXPECT_EQ(limn::highest_bit(c.mask), c.bit) << std::hex << c.mask;
}

TEST(AgentPath, BesideTheModule) {
  EXPECT_EQ(limn::sibling_path("/opt/limn/bin/shuttle.mex", "shuttle64"), "/opt/limn/bin/shuttle64");
  EXPECT_EQ(limn::sibling_path("/wslimport.mex", "wslagent32"), "/wslagent32");
  EXPECT_EQ(limn::sibling_path("proxyfind.mex", "proxyfind32"), "proxyfind32");
  // A library every test program has loaded stands in for a module.
  const auto path = limn::agent_beside_module("libc.so.6", nullptr, "libm.so.6");
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->substr(path->rfind('/')), "/libm.so.6");
  EXPECT_EQ(::access(path->c_str(), F_OK), 0) << *path;
  EXPECT_FALSE(limn::agent_beside_module("shuttle.mex", nullptr, "shuttle64").has_value());
}

// ---- the agent's parent -----------------------------------------------------------

class ParentVariable : public ::testing::Test {
 protected:
  static constexpr const char* kName = "limn_test_parent";
  limn::test::ScopedEnv variable_{kName, std::nullopt};
};

TEST_F(ParentVariable, LookupTable) {
  const std::string own_parent = std::to_string(::getppid());
  const struct {
    const char* value;  // null: unset
    limn::ParentLookup lookup;
    const char* text;
  } cases[] = {
      {nullptr, limn::ParentLookup::kNoVariable, "GetEnvironmentVariable() failed."},
      {"", limn::ParentLookup::kNoVariable, "GetEnvironmentVariable() failed."},
      {"abc", limn::ParentLookup::kNoPid, "GetEnvironmentVariable() returned no PID."},
      {"-", limn::ParentLookup::kNoPid, "GetEnvironmentVariable() returned no PID."},
      {"99999999999", limn::ParentLookup::kNoPid, "GetEnvironmentVariable() returned no PID."},
      {"0", limn::ParentLookup::kNotRunning, "OpenProcess() failed."},
      {"-1", limn::ParentLookup::kNotRunning, "OpenProcess() failed."},
      {"1", limn::ParentLookup::kNotRunning, "OpenProcess() failed."},
      {own_parent.c_str(), limn::ParentLookup::kFound, ""},
  };
  for (const auto& c : cases) {
    variable_.set(c.value ? std::optional<std::string>(c.value) : std::nullopt);
    limn::ProcessId parent = 0;
    const limn::ParentLookup lookup = limn::parent_from_environment(kName, parent);
    EXPECT_EQ(lookup, c.lookup) << (c.value ? c.value : "(unset)");
    EXPECT_STREQ(limn::parent_lookup_text(lookup), c.text);
    if (lookup == limn::ParentLookup::kFound) {
      EXPECT_EQ(parent, ::getppid());
    }
  }
  // As "%d" reads it: blanks first, anything after the digits ignored.
  variable_.set(" \t" + own_parent + "x1");
  limn::ProcessId parent = 0;
  EXPECT_EQ(limn::parent_from_environment(kName, parent), limn::ParentLookup::kFound);
  EXPECT_EQ(parent, ::getppid());
}

// A grandchild checks its parent while it runs and after it ended. The
// ended parent stays a zombie (nobody reaps it yet), so its id still
// answers kill(): only the re-parenting shows that it is gone.
TEST(ParentAlive, TrueForTheParentFalseOnceItEnded) {
  int results[2];
  int go[2];
  ASSERT_EQ(::pipe2(results, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
  const pid_t middle = ::fork();
  ASSERT_GE(middle, 0);
  if (middle == 0) {
    const pid_t self = ::getpid();
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      char seen[3] = {limn::parent_alive(self) ? 'y' : 'n', 0, 0};
      const bool sent = ::write(go[1], "g", 1) == 1;
      // Re-parenting follows the parent's end at once; 10 s bounds the wait.
      for (int i = 0; i < 5000 && limn::parent_alive(self); ++i) ::usleep(2000);
      seen[1] = limn::parent_alive(self) ? 'y' : 'n';
      seen[2] = ::kill(self, 0) == 0 ? 'z' : '-';
      ::_exit(sent && ::write(results[1], seen, 3) == 3 ? 0 : 1);
    }
    char byte;
    ::_exit(grandchild > 0 && ::read(go[0], &byte, 1) == 1 ? 0 : 1);
  }
  ::close(results[1]);
  ::close(go[0]);
  ::close(go[1]);
  char seen[3] = {};
  pollfd ready{results[0], POLLIN, 0};
  const bool answered = ::poll(&ready, 1, limn::test::kDeadlineMs) == 1 && ::read(results[0], seen, 3) == 3;
  ::close(results[0]);
  int status = 0;
  ::waitpid(middle, &status, 0);
  ASSERT_TRUE(answered);
  EXPECT_EQ(seen[0], 'y');
  EXPECT_EQ(seen[1], 'n');
  EXPECT_EQ(seen[2], 'z');
}

// The module's id as the agent reads it back, from any thread of the module.
TEST(ParentAlive, ProcessIdIsTheSameOnEveryThread) {
  std::uint32_t other = 0;
  std::thread([&other] { other = limn::current_process_id(); }).join();
  EXPECT_EQ(other, static_cast<std::uint32_t>(::getpid()));
  EXPECT_NE(other, 0u);
  EXPECT_EQ(limn::current_process_id(), other);
}

TEST(ParentAlive, NeverAGroupOrAStranger) {
  EXPECT_FALSE(limn::parent_alive(0));
  EXPECT_FALSE(limn::parent_alive(-1));
  EXPECT_FALSE(limn::parent_alive(::getpid()));
  EXPECT_TRUE(limn::parent_alive(::getppid()));
}

}  // namespace
