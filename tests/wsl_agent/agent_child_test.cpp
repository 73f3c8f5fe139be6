// wslagent32 in child mode, driven over the real link (limn::ChildLink) as
// the import module drives it: one request line in, the reply lines out,
// the block named in the DATA line readable until the link is closed, and
// nothing left afterwards.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "agent_fixture.h"
#include "deadline.h"
#include "limn/child_link.h"
#include "limn/shared_block.h"
#include "files.h"
#include "program.h"
#include "scoped_env.h"
#include "temp_folder.h"

namespace {

using namespace limn::test;
namespace fs = std::filesystem;

constexpr auto kLeave = std::chrono::seconds(30);

class AgentChild : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_.path() / "config"); }

  // Starts the agent and sends `lines` (each with its line feed).
  void start(const std::vector<std::string>& lines) {
    const limn::LinkResult started = link_.open({LIMN_WSLAGENT, {"0", "1"}, "limn_pid"});
    ASSERT_TRUE(started.ok()) << static_cast<int>(started.step) << " " << started.error;
    // An agent that hangs is killed, so every read below ends.
    dog_ = std::make_unique<limn::test::Watchdog>(link_.pid(), std::chrono::milliseconds(60000));
    for (const std::string& l : lines) ASSERT_EQ(link_.send_line(l), 0);
  }

  // Reply lines up to and with END (or until the agent's output ends).
  std::vector<std::string> reply() {
    std::vector<std::string> lines;
    std::string line;
    while (link_.read_line(line, 4096) != limn::LineRead::kEnd) {
      lines.push_back(line);
      if (line == "END ") break;
    }
    return lines;
  }

  // Every line the agent writes until its output ends.
  std::vector<std::string> all_output() {
    std::vector<std::string> lines;
    std::string line;
    while (link_.read_line(line, 4096) != limn::LineRead::kEnd) lines.push_back(line);
    return lines;
  }

  limn::AgentStatus close() {
    const limn::AgentStatus ended = link_.close(kLeave);
    EXPECT_TRUE(ended.ended()) << "the agent did not leave at end of input";
    return ended;
  }

  std::string log() const {
    return limn::test::read_bytes(dir_.path() / "config" / "Limnotrace" / "limnotrace.log");
  }

  std::string block_of_agent() const {
    return limn::shared_block_name(static_cast<std::uint32_t>(link_.pid()));
  }

  std::string write_log(const LogCase& log_case, Layout layout) const {
    const std::string path = (dir_.path() / "site.wsl").string();
    WriteLog(log_case, layout, path);
    return path;
  }

  limn::test::TempFolder dir_;
  // The agent inherits this environment (and gets limn_pid from the link).
  limn::test::ScopedEnv tz_{"TZ", kZone};
  limn::test::ScopedEnv locale_{"LC_ALL", "C"};
  limn::test::ScopedEnv config_{"XDG_CONFIG_HOME", (dir_.path() / "config").string()};
  limn::test::ScopedEnv registry_{"LIMN_REGISTRY_FILE", std::nullopt};
  limn::ChildLink link_;
  std::unique_ptr<limn::test::Watchdog> dog_;
};

class AgentChildLayout : public AgentChild, public ::testing::WithParamInterface<Layout> {};

TEST_P(AgentChildLayout, RepliesHoldsTheBlockUntilEndOfInputThenLeavesNothing) {
  const LogCase log_case{Schedules()[0]};
  const std::string path = write_log(log_case, GetParam());
  start({"REQUEST " + path, ""});
  const std::string name = block_of_agent();

  std::vector<std::string> expected = ReplyLines(log_case);
  expected.push_back("DATA 0000000003 " + name);
  expected.push_back("END ");
  EXPECT_EQ(reply(), expected);

  // Still there after the reply: the agent waits for the end of its input.
  limn::SharedBlock block;
  ASSERT_EQ(limn::SharedBlock::open(name, false, block), 0);
  const std::vector<double> matrix = Matrix(log_case);
  ASSERT_EQ(block.size(), matrix.size() * sizeof(double));
  EXPECT_EQ(std::memcmp(block.data(), matrix.data(), block.size()), 0);
  block.reset();
  EXPECT_EQ(link_.poll().state, limn::AgentState::kRunning);

  const limn::AgentStatus ended = close();
  EXPECT_EQ(ended.state, limn::AgentState::kExited);
  EXPECT_EQ(ended.code, 0);
  EXPECT_FALSE(fs::exists(limn::shared_block_path(name)));
  EXPECT_NE(log().find("Child terminating with status 0 () \n"), std::string::npos) << log();
}

INSTANTIATE_TEST_SUITE_P(Layouts, AgentChildLayout, ::testing::Values(Layout::kBinary, Layout::kText),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                           return info.param == Layout::kBinary ? std::string("binary") : std::string("text");
                         });

TEST_F(AgentChild, LowerCaseRequestIsTakenThePathFromTheNinthCharacter) {
  const LogCase log_case{Schedules()[0]};
  const std::string path = write_log(log_case, Layout::kBinary);
  start({"request " + path});
  const std::vector<std::string> lines = reply();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "END ");
  EXPECT_EQ(lines.front(), "DEVICE_INFO 00 Level TROLL 700");
  close();
}

TEST_F(AgentChild, LogWithoutNotesSendsNoCommentLine) {
  LogCase log_case{Schedules()[0]};
  log_case.notes.clear();
  start({"REQUEST " + write_log(log_case, Layout::kText)});
  const std::vector<std::string> lines = reply();
  for (const std::string& l : lines) EXPECT_NE(l.rfind("DEVICE_INFO 17", 0), 0u) << l;
  EXPECT_EQ(lines.back(), "END ");
  close();
}

// Failures answered with ERROR and END, then the agent leaves with -1.
struct FailureCase {
  const char* name;
  std::string request;  // "%s" is the test's folder
  std::string error;    // the ERROR line, "%s" as above; a trailing '*' matches any rest
};

class AgentChildFailure : public AgentChild, public ::testing::WithParamInterface<FailureCase> {};

std::string with_folder(std::string text, const std::string& folder) {
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, folder);
  return text;
}

TEST_P(AgentChildFailure, AnswersErrorAndEnd) {
  const std::string folder = dir_.path().string();
  std::ofstream(dir_.path() / "garbage.wsl") << "no log at all";
  LogCase empty{Schedules()[0]};
  empty.records.clear();
  WriteLog(empty, Layout::kBinary, folder + "/empty.wsl");

  start({with_folder(GetParam().request, folder)});
  std::string error = with_folder(GetParam().error, folder);
  if (error.find("%X") != std::string::npos) error.replace(error.find("%X"), 2, block_of_agent().substr(12));
  const std::vector<std::string> lines = all_output();
  ASSERT_EQ(lines.size(), 2u);
  if (!error.empty() && error.back() == '*')
    EXPECT_EQ(lines[0].substr(0, error.size() - 1), error.substr(0, error.size() - 1));
  else
    EXPECT_EQ(lines[0], error);
  EXPECT_EQ(lines[1], "END ");
  const limn::AgentStatus ended = close();
  EXPECT_EQ(ended.code, 255);
  EXPECT_FALSE(fs::exists(limn::shared_block_path(block_of_agent())));
}

INSTANTIATE_TEST_SUITE_P(
    Agent, AgentChildFailure,
    ::testing::Values(
        FailureCase{"missing_file", "REQUEST %s/none.wsl", "ERROR File '%s/none.wsl' not found."},
        // A leading blank is kept: the path then starts with the blank after the word.
        FailureCase{"leading_blank", " REQUEST /x.wsl", "ERROR File ' /x.wsl' not found."},
        FailureCase{"not_a_log", "REQUEST %s/garbage.wsl",
                    "ERROR Error -2130575355: unable to load log file."},
        FailureCase{"folder", "REQUEST %s", "ERROR Error -2130575356: unable to load log file."},
        FailureCase{"no_records", "REQUEST %s/empty.wsl", "ERROR CreateFileMapping(LIMN_MEMORY_%X) failed*"},
        FailureCase{"too_long", "REQUEST /" + std::string(600, 'a'),
                    "ERROR Request too long: more than 520 characters."}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(AgentChild, BlankRequestIsRefusedWithoutAReply) {
  start({""});
  EXPECT_TRUE(all_output().empty());
  EXPECT_EQ(close().code, 255);
  EXPECT_NE(log().find("Child terminating with status -1 (Invalid input: '' (-1)) \n"), std::string::npos)
      << log();
}

TEST_F(AgentChild, OtherWordGetsNoReplyAndTheAgentWaitsForEndOfInput) {
  start({"HELLO /x.wsl"});
  // Waiting in read with the line sent: it has taken the line and not left.
  const auto until = std::chrono::steady_clock::now() + kLeave;
  while (!limn::test::waits_in_read(link_.pid()) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(limn::test::waits_in_read(link_.pid())) << "the agent never waited for more input";
  EXPECT_EQ(link_.poll().state, limn::AgentState::kRunning);
  link_.send_line("REQUEST /later/lines/are/never/read.wsl");
  const limn::AgentStatus ended = close();
  EXPECT_EQ(ended.state, limn::AgentState::kExited);
  EXPECT_EQ(ended.code, 0);
  EXPECT_EQ(log().find("later"), std::string::npos);
}

TEST_F(AgentChild, NoRequestLineEndsTheAgent) {
  start({});
  const limn::AgentStatus ended = close();
  EXPECT_EQ(ended.code, 255);
  EXPECT_NE(log().find("Child reached end of file\n"), std::string::npos) << log();
}

}  // namespace
