// The agent session: a failed start named as the system names it, and the
// agent's last words read after it refused the request and left.
#include "limn/agent_session.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using limn::AgentSession;
using limn::LinkStep;
using limn::test::TempFolder;

constexpr const char* kArguments[] = {"0", "1"};

struct StartCase {
  const char* name;
  LinkStep step;
  int error;
  const char* text;  // "%s": the agent's path
};

// A file that is missing, and one that is there but cannot be run (even by
// root: no execute bit at all), in a folder of the test's own.
TEST(AgentSession, FailedStartIsNamedAsTheSystemNamesIt) {
  const StartCase cases[] = {
      {"missing", LinkStep::kAgentMissing, ENOENT, "File not found: %s"},
      {"not_executable", LinkStep::kSpawn, EACCES, "CreateProcess"},
  };
  TempFolder folder;
  {
    std::ofstream(folder.path() / "not_executable") << "#!/bin/sh\necho REPLY\n";
    fs::permissions(folder.path() / "not_executable", fs::perms::owner_read | fs::perms::owner_write);
  }
  for (const StartCase& c : cases) {
    const std::string program = (folder.path() / c.name).string();
    AgentSession session;
    const limn::LinkResult result = session.open(limn::agent_command(program, kArguments, "parent"));
    EXPECT_EQ(result.step, c.step) << c.name;
    EXPECT_EQ(result.error, c.error) << c.name;
    char expected[512];
    std::snprintf(expected, sizeof expected, c.text, program.c_str());
    EXPECT_EQ(session.failure_text(result), expected) << c.name;
    // Nothing is held after a failed open.
    EXPECT_FALSE(session.started()) << c.name;
    EXPECT_EQ(session.id(), 0) << c.name;
  }
}

// The session opens the pipes first; a start without them names the spawn.
TEST(AgentSession, StartWithoutPipesIsTheSpawnStep) {
  AgentSession session;
  const limn::LinkResult result =
      session.start(limn::agent_command(LIMN_LINK_TEST_AGENT, kArguments, "parent"));
  EXPECT_EQ(result.step, LinkStep::kSpawn);
  EXPECT_EQ(result.error, EBADF);
  EXPECT_EQ(session.failure_text(result), "CreateProcess");
}

TEST(AgentSession, ExchangesLinesWithTheAgentBesideThePath) {
  AgentSession session;
  ASSERT_TRUE(session.open(limn::agent_command(LIMN_LINK_TEST_AGENT, kArguments, "parent")).ok());
  EXPECT_GT(session.id(), 0);
  ASSERT_EQ(session.send_line("echo over the link"), 0);
  std::string reply;
  ASSERT_EQ(session.read_reply(reply, 1019), limn::ReplyRead::kReply);
  EXPECT_EQ(reply, "REPLY over the link");
  const limn::AgentStatus ended = session.close(std::chrono::milliseconds(5000));
  EXPECT_EQ(ended.state, limn::AgentState::kExited);
  EXPECT_EQ(ended.exit_code(), 0);
}

// An agent that answers and leaves before the module's next line: the
// write fails, yet what the agent said is still read to its end.
TEST(AgentSession, OutputIsReadAfterTheAgentLeft) {
  AgentSession session;
  ASSERT_TRUE(session.open(limn::agent_command(LIMN_LINK_TEST_AGENT, kArguments, "parent")).ok());
  ASSERT_EQ(session.send_line("stray 2 last words"), 0);
  ASSERT_EQ(session.send_line("exit 0"), 0);
  // The agent's end is the event: once it has ended, its input is closed.
  for (limn::AgentStatus s = session.poll(); !s.ended(); s = session.poll()) {
  }
  EXPECT_NE(session.send_line("echo nobody reads this"), 0);
  EXPECT_FALSE(session.streams_ok());
  std::string line;
  std::vector<std::string> lines;
  while (session.read_output_line(line, 1019) != limn::LineRead::kEnd) lines.push_back(line);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"stray output 1 of 2", "stray output 2 of 2", "REPLY last words"}));
  // The plain reader gives up at once on a broken link.
  EXPECT_EQ(session.read_line(line, 1019), limn::LineRead::kEnd);
  session.close();
}

}  // namespace
