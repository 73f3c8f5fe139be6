// The module's side of the link against a stand-in agent (the link tests'
// echoing agent, placed as shuttle64 in the working folder, where the
// module's agent is looked for when no shuttle.mex is loaded): replies
// parsed, stray output skipped, a broken link, an agent killed between two
// requests, a missing agent, and nothing left behind when the link ends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "agent_link.h"
#include "files.h"
#include "limn/shared_block.h"
#include "limn/thread_id.h"
#include "shuttle_request.h"
#include "temp_folder.h"
#include "transfer_vocab.h"

namespace {

namespace fs = std::filesystem;
using namespace limn::module;
namespace transfer = limn::link;

std::string block_name() { return limn::shared_block_name(limn::current_process_id()); }

bool block_exists() {
  limn::SharedBlock block;
  return limn::SharedBlock::open(block_name(), false, block) == 0;
}

// The process state letter from /proc ('Z' for an ended, unreaped child);
// 0 when the process is gone.
char process_state(int pid) {
  const std::string text = limn::test::read_bytes("/proc/" + std::to_string(pid) + "/stat");
  const auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : 0;
}

bool wait_for(int pid, bool (*done)(char)) {
  for (int i = 0; i < 500; ++i) {
    if (done(process_state(pid))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class AgentLink : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_symlink(LIMN_LINK_TEST_AGENT, agent_);
    old_dir_ = fs::current_path();
    fs::current_path(folder_.path());
  }
  void TearDown() override {
    close_agent_link();
    fs::current_path(old_dir_);
  }

  int request(int opcode, const std::string& line) {
    progress_ = -1;
    return curl_request(opcode, line.c_str(), err_msg, &progress_);
  }

  limn::test::TempFolder folder_{"limn-shuttle"};
  std::string agent_ = folder_.File("shuttle64");
  fs::path old_dir_;
  int progress_ = -1;
};

TEST_F(AgentLink, RepliesAreParsedAndStrayOutputSkipped) {
  EXPECT_FALSE(block_exists());
  EXPECT_EQ(request(transfer::kOpOption, "echo 0 42 ready"), 0);
  EXPECT_EQ(progress_, 42);
  EXPECT_STREQ(err_msg, "ready");
  EXPECT_GT(agent_pid(), 0);
  EXPECT_TRUE(block_exists());
  EXPECT_NE(shared_requests, nullptr);

  EXPECT_EQ(request(transfer::kOpDownload, "stray 3 4 7 up/downloading"), 4);
  EXPECT_EQ(progress_, 7);
  EXPECT_STREQ(err_msg, "up/downloading");

  // The stand-in echoes what it does not know; "REPLY unknown ..." is then
  // a reply of the wrong shape.
  EXPECT_EQ(request(transfer::kOpOption, "what"), 1);
  EXPECT_STREQ(err_msg, "Integer expected: ' unknown what'");
}

TEST_F(AgentLink, AnAgentGoneWhileAwaitingTheReplyBreaksTheLink) {
  ASSERT_EQ(request(transfer::kOpOption, "echo 0 0 "), 0);
  const int first = agent_pid();
  EXPECT_EQ(request(transfer::kOpOption, "exit 0"), 1);
  EXPECT_STREQ(err_msg, "Connection to Shuttle program lost");
  EXPECT_EQ(agent_pid(), 0);
  EXPECT_FALSE(block_exists());
  EXPECT_EQ(shared_requests, nullptr);

  // The next request starts a new agent.
  EXPECT_EQ(request(transfer::kOpOption, "echo 0 0 again"), 0);
  EXPECT_STREQ(err_msg, "again");
  EXPECT_NE(agent_pid(), first);
}

TEST_F(AgentLink, AnAgentKilledBetweenRequestsIsReportedThenReplacedWithAnEmptyTable) {
  ASSERT_EQ(request(transfer::kOpOption, "echo 0 0 "), 0);
  const int pid = agent_pid();
  shared_requests->slot[3].file[0] = 'x';
  ASSERT_EQ(std::system(("kill -KILL " + std::to_string(pid)).c_str()), 0);
  ASSERT_TRUE(wait_for(pid, [](char state) { return state == 'Z' || state == 0; }));

  EXPECT_EQ(request(transfer::kOpOption, "echo 0 0 back"), kLinkLost);
  EXPECT_STREQ(err_msg, "Shuttle program terminated with status 0089 \n");
  EXPECT_EQ(agent_pid(), 0);
  EXPECT_EQ(process_state(pid), 0) << "reaped";

  EXPECT_EQ(request(transfer::kOpOption, "echo 0 0 back"), 0);
  EXPECT_STREQ(err_msg, "back");
  ASSERT_NE(shared_requests, nullptr);
  EXPECT_EQ(shared_requests->slot[3].file[0], 0);
}

TEST_F(AgentLink, AMissingAgentFailsTheStartEachTime) {
  fs::remove(agent_);
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(request(transfer::kOpOption, "echo 0 0 x"), kLinkLost);
    EXPECT_EQ(std::string(err_msg),
              "File not found: " + fs::canonical(folder_.path()).string() + "/shuttle64");
    EXPECT_EQ(agent_pid(), 0);
    EXPECT_FALSE(block_exists());
  }
}

TEST_F(AgentLink, FinishedClosesTheLinkWithoutAwaitingAReply) {
  ASSERT_EQ(request(transfer::kOpOption, "echo 0 0 "), 0);
  const int pid = agent_pid();
  // The reply the stand-in writes is never read.
  EXPECT_EQ(request(transfer::kOpFinished, "echo 0 0 bye"), 0);
  EXPECT_EQ(agent_pid(), 0);
  EXPECT_FALSE(block_exists());
  EXPECT_TRUE(wait_for(pid, [](char state) { return state == 'Z' || state == 0; }));
}

TEST_F(AgentLink, UnloadingLeavesNoAgentAndNoBlock) {
  ASSERT_EQ(request(transfer::kOpOption, "echo 0 0 "), 0);
  const int pid = agent_pid();
  unload_agent_link();
  EXPECT_EQ(process_state(pid), 0) << "the agent left at the end of its input and was reaped";
  EXPECT_FALSE(block_exists());
  EXPECT_EQ(shared_requests, nullptr);
}

TEST(ProgressWithoutAgent, UnknownUntilATableIsMapped) {
  char message[400];
  message[0] = '#';
  int progress = -1;
  EXPECT_EQ(curl_status("levels.csv", message, &progress), 1);
  EXPECT_STREQ(message, "");
  EXPECT_EQ(progress, 0);
}

}  // namespace
