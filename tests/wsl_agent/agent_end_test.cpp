// How a creator of shared blocks ends: by a signal, by exit(), by a reader
// that closed its output. None of these leaves its block behind, a
// stale block under its name does not stop the next one, and the agent's
// file name arrives whole or not at all. The agent runs as a real program
// on pipes; every wait is bounded.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "logfile/wsl_test_files.h"
#include "agent_fixture.h"
#include "agent_import.h"
#include "files.h"
#include "limn/shared_block.h"
#include "limn/thread_id.h"
#include "program.h"

namespace {

using namespace limn::test;
using limn::SharedBlock;
using limn::test::TempFolder;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(30);

bool block_exists(const std::string& name) {
  struct stat st {};
  return ::stat(limn::shared_block_path(name).c_str(), &st) == 0;
}

long long block_size(const std::string& name) {
  struct stat st {};
  return ::stat(limn::shared_block_path(name).c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Removes a block a failing test left, after its assertions have run.
class RemoveAtEnd {
 public:
  explicit RemoveAtEnd(std::string name) : name_(std::move(name)) {}
  ~RemoveAtEnd() { ::unlink(limn::shared_block_path(name_).c_str()); }
  RemoveAtEnd(const RemoveAtEnd&) = delete;
  RemoveAtEnd& operator=(const RemoveAtEnd&) = delete;

 private:
  std::string name_;
};

std::string block_name_of(pid_t pid) { return limn::shared_block_name(static_cast<std::uint32_t>(pid)); }

// The wait status of `pid`, or nullopt when it did not end in time (it is
// then killed, so no test leaves a process behind).
std::optional<int> wait_bounded(pid_t pid) {
  const auto deadline = Clock::now() + kPatience;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0) return std::nullopt;
    if (Clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return std::nullopt;
}

// ---- the platform layer in a forked creator -----------------------------------

// Runs `body` in a child process and returns its wait status.
template <typename Body>
std::optional<int> in_child(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(99);
  }
  if (pid < 0) return std::nullopt;
  return wait_bounded(pid);
}

std::string test_block_name(const char* tag) {
  return std::string("LIMN_TEST_end_") + tag + "_" + std::to_string(getpid());
}

class EndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignal, CreatorDiesOfItWithoutItsBlock) {
  const int signal_number = GetParam();
  const std::string name = test_block_name(sigabbrev_np(signal_number));
  const RemoveAtEnd cleanup(name);
  const std::optional<int> status = in_child([&] {
    SharedBlock block;
    if (SharedBlock::create(name, 4096, block) != 0) ::_exit(98);
    if (!block_exists(name)) ::_exit(97);
    ::raise(signal_number);
  });
  ASSERT_TRUE(status.has_value());
  // Ended by the signal itself, as its default action would: a parent sees
  // why its child died.
  ASSERT_TRUE(WIFSIGNALED(*status)) << "exit code " << WEXITSTATUS(*status);
  EXPECT_EQ(WTERMSIG(*status), signal_number);
  EXPECT_FALSE(block_exists(name));
}

INSTANTIATE_TEST_SUITE_P(BlockOwner, EndingSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGPIPE),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

TEST(BlockOwner, ExitWithTheOwnerStillAliveRemovesTheBlock) {
  const std::string name = test_block_name("exit");
  const RemoveAtEnd cleanup(name);
  const std::optional<int> status = in_child([&] {
    // exit() does not unwind: the owner's destructor never runs.
    std::optional<SharedBlock> block(std::in_place);
    if (SharedBlock::create(name, 64, *block) != 0) ::_exit(98);
    std::exit(3);
  });
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 3);
  EXPECT_FALSE(block_exists(name));
}

// A forked child inherits the owner but not the name: however it ends, the
// parent's block stays.
TEST(BlockOwner, ForkedChildLeavesItsParentsBlock) {
  const std::string name = test_block_name("parent");
  SharedBlock block;
  ASSERT_EQ(SharedBlock::create(name, 64, block), 0);
  const std::optional<int> exited = in_child([] { std::exit(0); });
  ASSERT_TRUE(exited.has_value());
  EXPECT_TRUE(WIFEXITED(*exited));
  EXPECT_TRUE(block_exists(name));
  const std::optional<int> killed = in_child([] { ::raise(SIGTERM); });
  ASSERT_TRUE(killed.has_value());
  EXPECT_TRUE(WIFSIGNALED(*killed));
  EXPECT_TRUE(block_exists(name));
  block.reset();
  EXPECT_FALSE(block_exists(name));
}

TEST(ThreadId, MainThreadIsTheProcessOtherThreadsDiffer) {
  // The agent's block is named after its main thread: its process id.
  EXPECT_EQ(limn::current_thread_id(), static_cast<std::uint32_t>(::getpid()));
  std::uint32_t other = 0;
  std::string other_self;
  std::thread([&] {
    other = limn::current_thread_id();
    other_self = fs::read_symlink("/proc/thread-self").filename().string();
  }).join();
  EXPECT_NE(other, limn::current_thread_id());
  EXPECT_EQ(std::to_string(other), other_self);
}

// ---- the agent as a program --------------------------------------------------

// wslagent32 in test mode with pipes on its standard input and output and
// its standard error in a file. `ignored` signals start ignored, as a shell
// or a host may hand them down; all others start at their default.
class LiveAgent {
 public:
  LiveAgent(const TempFolder& dir, std::vector<int> ignored = {})
      : dir_(dir), program_(launch(dir, std::move(ignored))), block_name_(block_name_of(program_.pid())) {}
  ~LiveAgent() {
    program_.close_input();
    program_.close_outputs();
    program_.stop(SIGKILL, kPatience);
    ::unlink(limn::shared_block_path(block_name_).c_str());
  }
  LiveAgent(const LiveAgent&) = delete;
  LiveAgent& operator=(const LiveAgent&) = delete;

  pid_t pid() const { return program_.pid(); }
  // The block the agent's main thread will create.
  const std::string& block_name() const { return block_name_; }

  bool send(const std::string& text) { return program_.send(text); }
  void close_input() { program_.close_input(); }
  void close_output() { program_.close_outputs(); }

  // Reads standard output until `marker` has come (true), or the output
  // ends or time runs out (false). An empty marker reads to the end.
  bool read_until(const std::string& marker) { return program_.read_until(marker, Clock::now() + kPatience); }
  const std::string& out() const { return program_.out(); }

  // The wait status, once; nullopt when the agent did not end in time.
  std::optional<int> wait() { return program_.wait(Clock::now() + kPatience); }

  std::string log() const { return limn::test::read_bytes(dir_.File("config/Limnotrace/limnotrace.log")); }

 private:
  static limn::test::Launch launch(const TempFolder& dir, std::vector<int> ignored) {
    fs::create_directories(dir.path() / "config");
    return {.args = {LIMN_WSLAGENT},
            .env = AgentEnvironment(dir.path().string()),
            .clean_env = true,
            .input = "",
            .errors = limn::test::Launch::Errors::kToFile,
            .errors_file = dir.File("stderr.txt"),
            .ignored_signals = std::move(ignored)};
  }

  const TempFolder& dir_;
  limn::test::Program program_;
  std::string block_name_;
};

const char kBannerEnd[] = "import program\n\n";

// Big enough that the block is megabytes, as a real import's is.
LogCase large_log() {
  LogCase s;
  s.schedule = Schedules()[1];
  s.channels.resize(2);
  s.notes.clear();
  s.records.clear();
  for (std::uint32_t i = 0; i < 200000; ++i) {
    s.records.push_back({LogTime{kJan2013 + 15 * i, 0}, kJan2013 + 15 * i, {0.5f * i, -1.0f * (i % 97)}});
  }
  return s;
}

std::size_t data_bytes(const LogCase& s) { return (s.channels.size() + 1) * s.records.size() * 8; }

class AgentEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // A write to an agent that died must fail here, not end the test.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &saved_pipe_);
  }
  void TearDown() override { ::sigaction(SIGPIPE, &saved_pipe_, nullptr); }

  std::string WriteLarge() {
    const std::string path = dir_.File("large.wsl");
    WriteLog(large_, Layout::kBinary, path);
    return path;
  }

  TempFolder dir_;
  LogCase large_ = large_log();
  struct sigaction saved_pipe_ {};
};

// Imports the large log (200000 records) and stops at the key prompt, the
// block alive.
void import_and_hold(LiveAgent& agent, const std::string& file, std::size_t bytes) {
  ASSERT_TRUE(agent.send(file + "\n"));
  ASSERT_TRUE(agent.read_until("END \n")) << agent.out();
  EXPECT_NE(agent.out().find("DATA 0000200000 " + agent.block_name() + "\n"), std::string::npos)
      << agent.out();
  EXPECT_EQ(block_size(agent.block_name()), static_cast<long long>(bytes));
}

class AgentSignal : public AgentEnd, public ::testing::WithParamInterface<int> {};

TEST_P(AgentSignal, WhileWaitingForTheKeyLeavesNoBlock) {
  const std::string file = WriteLarge();
  LiveAgent agent(dir_);
  const std::string block = agent.block_name();
  import_and_hold(agent, file, data_bytes(large_));
  ASSERT_EQ(::kill(agent.pid(), GetParam()), 0);
  const std::optional<int> status = agent.wait();
  ASSERT_TRUE(status.has_value()) << "the agent did not end";
  ASSERT_TRUE(WIFSIGNALED(*status)) << "exit code " << WEXITSTATUS(*status);
  EXPECT_EQ(WTERMSIG(*status), GetParam());
  EXPECT_FALSE(block_exists(block));
}

INSTANTIATE_TEST_SUITE_P(Agent, AgentSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

// Started with SIGHUP ignored (nohup): it stays ignored, the agent carries on
// and ends as usual.
TEST_F(AgentEnd, IgnoredHangupStaysIgnored) {
  const std::string file = WriteLarge();
  LiveAgent agent(dir_, {SIGHUP});
  const std::string block = agent.block_name();
  import_and_hold(agent, file, data_bytes(large_));
  ASSERT_EQ(::kill(agent.pid(), SIGHUP), 0);
  ASSERT_TRUE(agent.send("\n"));  // the key
  ASSERT_TRUE(agent.read_until(">> \n")) << agent.out();
  const std::optional<int> status = agent.wait();
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_FALSE(block_exists(block));
}

// The reader closes its end before the reply: the first write of the reply
// finds no reader, once with SIGPIPE at its default (the agent dies of it)
// and once ignored (the write fails with EPIPE and the agent ends at once,
// without waiting for a key nobody can be asked for).
TEST_F(AgentEnd, ClosedOutputLeavesNoBlock) {
  const std::string file = WriteLarge();
  for (const bool ignored : {false, true}) {
    LiveAgent agent(dir_, ignored ? std::vector<int>{SIGPIPE} : std::vector<int>{});
    const std::string block = agent.block_name();
    ASSERT_TRUE(agent.read_until(kBannerEnd)) << agent.out();
    agent.close_output();
    ASSERT_TRUE(agent.send(file + "\n"));
    const std::optional<int> status = agent.wait();
    ASSERT_TRUE(status.has_value()) << "the agent did not end; SIGPIPE ignored: " << ignored;
    if (ignored) {
      ASSERT_TRUE(WIFEXITED(*status));
      EXPECT_EQ(WEXITSTATUS(*status), 1);
      EXPECT_NE(agent.log().find("Cannot write the reply: standard output is closed.\n"), std::string::npos);
    } else {
      ASSERT_TRUE(WIFSIGNALED(*status));
      EXPECT_EQ(WTERMSIG(*status), SIGPIPE);
    }
    // The block was there when the write failed, and is gone.
    EXPECT_NE(
        agent.log().find("created file map " + block + " of " + std::to_string(data_bytes(large_)) + " B.\n"),
        std::string::npos)
        << agent.log();
    EXPECT_FALSE(block_exists(block)) << "SIGPIPE ignored: " << ignored;
  }
}

// A block left under the name the agent will use, as a killed agent with the
// same id would have left it before: the import replaces it.
TEST_F(AgentEnd, StaleBlockUnderItsNameIsReplaced) {
  LogCase described;
  described.schedule = Schedules()[0];
  const std::string file = dir_.File("small.wsl");
  WriteLog(described, Layout::kText, file);
  LiveAgent agent(dir_);
  const std::string block = agent.block_name();
  const int planted = ::open(limn::shared_block_path(block).c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(planted, 0) << std::strerror(errno);
  ASSERT_EQ(::ftruncate(planted, 8), 0);
  ::close(planted);

  ASSERT_TRUE(agent.send(file + "\n"));
  ASSERT_TRUE(agent.read_until("END \n")) << agent.out();
  EXPECT_EQ(agent.out().find("ERROR"), std::string::npos) << agent.out();
  EXPECT_NE(agent.out().find("DATA 0000000003 " + block + "\n"), std::string::npos) << agent.out();
  SharedBlock reader;
  ASSERT_EQ(SharedBlock::open(block, false, reader), 0);
  ASSERT_EQ(reader.size(), data_bytes(described));
  const std::vector<double> expected = Matrix(described);
  EXPECT_EQ(std::memcmp(reader.data(), expected.data(), reader.size()), 0);
  reader.reset();

  ASSERT_TRUE(agent.send("\n"));
  ASSERT_TRUE(agent.read_until(">> \n")) << agent.out();
  const std::optional<int> status = agent.wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_FALSE(block_exists(block));
}

// ---- the file name: whole or not at all ---------------------------------------

// Lines one after another, as a peer's request lines arrive: each verdict
// consumes exactly its line, so a refused line never leaks into the next.
TEST(RequestLine, EachLineWholeOrRefused) {
  using limn::agent::LineRead;
  const std::string text = std::string("abc\r\n") + "\n" + "\r\n" + "a\rb\n" + std::string(9, 'x') + "\n" +
                           std::string(8, 'y') + "\r\n" + std::string(8, 'z') + "\r\r\n" + "n" + '\0' +
                           "ul\n" + "last\r";
  const struct {
    LineRead verdict;
    std::string line;
  } expected[] = {
      {LineRead::kLine, "abc"},  {LineRead::kLine, ""},
      {LineRead::kLine, ""},     {LineRead::kLine, "a\rb"},
      {LineRead::kTooLong, ""},  {LineRead::kLine, std::string(8, 'y')},
      {LineRead::kTooLong, ""},  {LineRead::kHasNul, std::string("n\0ul", 4)},
      {LineRead::kLine, "last"}, {LineRead::kEnd, ""},
  };
  std::string copy = text;
  const std::unique_ptr<FILE, int (*)(FILE*)> input(::fmemopen(copy.data(), copy.size(), "r"), std::fclose);
  ASSERT_NE(input, nullptr);
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    std::string line = "previous";
    EXPECT_EQ(limn::agent::read_request_line(input.get(), line, 8), expected[i].verdict) << "line " << i;
    EXPECT_EQ(line, expected[i].line) << "line " << i;
  }
}

// A path of exactly `length` characters in `dir`, folders made on the way.
std::string path_of_length(const TempFolder& dir, std::size_t length) {
  std::string path = dir.File("");
  while (length - path.size() > 201) {
    path += std::string(200, 'd') + "/";
    fs::create_directories(path);
  }
  path += std::string(length - path.size() - 4, 'f') + ".wsl";
  return path;
}

struct NameCase {
  const char* name;
  std::size_t length;  // of the path written; the name typed follows from it
  std::string (*typed)(const std::string& path);
  const char* refusal;  // null: the log at the path is imported
};

const NameCase kNameCases[] = {
    {"short_crlf", 60, [](const std::string& p) { return p + "\r\n"; }, nullptr},
    {"capacity", 512, [](const std::string& p) { return p + "\n"; }, nullptr},
    {"capacity_crlf", 512, [](const std::string& p) { return p + "\r\n"; }, nullptr},
    // Cut to the buffer, these would name the log that exists.
    {"one_over", 512, [](const std::string& p) { return p + "x\n"; },
     "File name too long: more than 512 characters."},
    {"far_over_crlf", 512, [](const std::string& p) { return p + std::string(5000, 'x') + "\r\n"; },
     "File name too long: more than 512 characters."},
    {"nul", 100, [](const std::string& p) { return p + std::string(1, '\0') + "junk\n"; },
     "File name holds a NUL character."},
};

class AgentName : public ::testing::TestWithParam<NameCase> {};

TEST_P(AgentName, WholeOrRefused) {
  TempFolder dir;
  const NameCase& c = GetParam();
  LogCase described;
  described.schedule = Schedules()[0];
  const std::string path = path_of_length(dir, c.length);
  ASSERT_EQ(path.size(), c.length);
  WriteLog(described, Layout::kBinary, path);

  LiveAgent agent(dir);
  ASSERT_TRUE(agent.send(c.typed(path)));
  agent.close_input();  // also the key
  ASSERT_TRUE(agent.read_until("")) << agent.out();
  const std::optional<int> status = agent.wait();
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  const std::string log = agent.log();
  if (c.refusal == nullptr) {
    EXPECT_NE(agent.out().find("DATA 0000000003 " + agent.block_name() + "\n"), std::string::npos)
        << agent.out();
    // The only log there is, at the path given whole: the CR was not kept.
    EXPECT_NE(agent.out().find("Downloaded " + std::to_string(data_bytes(described)) + " bytes"),
              std::string::npos);
  } else {
    EXPECT_EQ(agent.out().find("Downloaded"), std::string::npos) << agent.out();
    EXPECT_NE(agent.out().find(std::string("File name:>> ") + c.refusal + "\n"), std::string::npos)
        << agent.out();
    EXPECT_NE(log.find(std::string("Failed to import WSL file: ") + c.refusal + "\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("started importing"), std::string::npos) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(Agent, AgentName, ::testing::ValuesIn(kNameCases),
                         [](const ::testing::TestParamInfo<NameCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
