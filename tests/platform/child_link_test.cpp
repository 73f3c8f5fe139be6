// The module's side of the agent link, driving a real test agent
// (link_test_agent) through real pipes.
#include "limn/child_link.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "deadline.h"
#include "scoped_env.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using limn::AgentState;
using limn::ChildLink;
using limn::LinkStep;
using limn::ReplyRead;
using limn::test::TempFolder;

constexpr std::size_t kReplyCapacity = 1019;
constexpr auto kDeadline = std::chrono::milliseconds(limn::test::kDeadlineMs);

limn::AgentCommand test_agent(std::string variable = "parent",
                              std::vector<std::string> arguments = {"0", "1"}) {
  return {LIMN_LINK_TEST_AGENT, std::move(arguments), std::move(variable)};
}

using limn::test::Watchdog;

// Polls until the agent has ended, within the deadline.
limn::AgentStatus wait_ended(ChildLink& link) {
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  limn::AgentStatus status = link.poll();
  while (!status.ended() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    status = link.poll();
  }
  return status;
}

// Whether the process table still lists `pid` (running or a zombie).
bool listed(pid_t pid) { return fs::exists("/proc/" + std::to_string(pid)); }

// Not a child of this process any more: reaped. Asked with WNOWAIT, so the
// question itself never reaps.
bool reaped(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD &&
         !listed(pid);
}

std::string ask(ChildLink& link, const std::string& request) {
  std::string reply;
  return link.exchange(request, reply, kReplyCapacity) == ReplyRead::kReply ? reply : "(link broke)";
}

ino_t inode_of(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

// The descriptors of `pid` and the pipe inodes they refer to.
std::map<int, ino_t> descriptors_of(pid_t pid) {
  std::map<int, ino_t> out;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : fs::directory_iterator(folder)) {
    struct stat st {};
    const int fd = std::stoi(entry.path().filename().string());
    if (::stat(entry.path().c_str(), &st) == 0) out[fd] = st.st_ino;
  }
  return out;
}

// How many descriptors of this process refer to the pipe `inode`.
int ends_held(ino_t inode) {
  int held = 0;
  for (const auto& [fd, of] : descriptors_of(::getpid())) held += of == inode;
  return held;
}

TEST(ChildLink, LineExchangeThenEndOfFileEndsTheAgent) {
  TempFolder dir;
  const std::string marker = dir.File("eof");
  ChildLink link;
  ASSERT_TRUE(link.open(test_agent("parent", {"0", "1", marker})).ok());
  ASSERT_TRUE(link.started());
  const pid_t pid = link.pid();
  Watchdog dog(pid);
  EXPECT_EQ(link.poll().state, AgentState::kRunning);
  EXPECT_EQ(ask(link, "echo hello"), "REPLY hello");
  EXPECT_EQ(ask(link, "echo second line"), "REPLY second line");

  const limn::AgentStatus ended = link.close(kDeadline);
  EXPECT_EQ(ended.state, AgentState::kExited);
  EXPECT_EQ(ended.code, 0);
  EXPECT_FALSE(link.started());
  EXPECT_EQ(link.poll().state, AgentState::kNone);
  std::ifstream seen(marker);
  std::string word;
  seen >> word;
  EXPECT_EQ(word, "eof");
  EXPECT_TRUE(reaped(pid));
}

// Lines on the agent's stdout and stderr before a reply are skipped, and
// none is left over for the next request.
TEST(ChildLink, StrayOutputIsSkipped) {
  ChildLink link;
  ASSERT_TRUE(link.open(test_agent()).ok());
  Watchdog dog(link.pid());
  EXPECT_EQ(ask(link, "stray 5 after noise"), "REPLY after noise");
  EXPECT_EQ(ask(link, "echo next"), "REPLY next");
  // A reply beyond the capacity is cut, and its rest is gone too.
  std::string reply;
  ASSERT_EQ(link.send_line("long 3000"), 0);
  ASSERT_EQ(link.read_reply(reply, kReplyCapacity), ReplyRead::kReply);
  EXPECT_EQ(reply, "REPLY " + std::string(kReplyCapacity - 6, 'x'));
  EXPECT_EQ(ask(link, "echo after long"), "REPLY after long");
}

// The plain reader takes every line, for a reply of several lines.
TEST(ChildLink, PlainLinesIncludeStrayOnes) {
  ChildLink link;
  ASSERT_TRUE(link.open(test_agent()).ok());
  Watchdog dog(link.pid());
  ASSERT_EQ(link.send_line("stray 2 done"), 0);
  std::string line;
  ASSERT_EQ(link.read_line(line, kReplyCapacity), limn::LineRead::kLine);
  EXPECT_EQ(line, "stray output 1 of 2");
  ASSERT_EQ(link.read_line(line, kReplyCapacity), limn::LineRead::kLine);
  EXPECT_EQ(line, "stray output 2 of 2");
  ASSERT_EQ(link.read_line(line, kReplyCapacity), limn::LineRead::kLine);
  EXPECT_EQ(line, "REPLY done");
}

// The module's id reaches the child under the pair's name only, and the
// host's environment stays as it was (a value the host has is not touched).
TEST(ChildLink, ParentVariableOnlyInTheChild) {
  const std::string own = std::to_string(::getpid());
  ASSERT_EQ(std::getenv("parent"), nullptr);
  const limn::test::ScopedEnv host_value("limn_pid", "999");
  const struct {
    const char* variable;
    const char* seen_parent;
    const char* seen_limn_pid;
  } cases[] = {
      {"parent", "parent=", "limn_pid=999"},
      {"limn_pid", "parent unset", "limn_pid="},
      {"", "parent unset", "limn_pid=999"},
  };
  for (const auto& c : cases) {
    ChildLink link;
    ASSERT_TRUE(link.open(test_agent(c.variable)).ok()) << c.variable;
    Watchdog dog(link.pid());
    const std::string expect_parent =
        std::string("REPLY ") + c.seen_parent + (c.seen_parent[6] == '=' ? own : "");
    const std::string expect_limn =
        std::string("REPLY ") + c.seen_limn_pid + (std::string(c.seen_limn_pid) == "limn_pid=" ? own : "");
    EXPECT_EQ(ask(link, "env parent"), expect_parent) << c.variable;
    EXPECT_EQ(ask(link, "env limn_pid"), expect_limn) << c.variable;
    if (*c.variable != '\0') {
      // The agent's own lookup finds this process as its live parent.
      EXPECT_EQ(ask(link, std::string("parent ") + c.variable), "REPLY found " + own);
    }
    EXPECT_EQ(link.close(kDeadline).state, AgentState::kExited);
  }
  EXPECT_EQ(std::getenv("parent"), nullptr);
  EXPECT_STREQ(std::getenv("limn_pid"), "999");
}

// How an agent ended, as the liveness check reports it. An exit status of 0
// is an end too, never "still running".
TEST(ChildLink, EndsAreToldApart) {
  const struct {
    const char* command;
    AgentState state;
    int code;
    int exit_code;
  } cases[] = {
      {"exit 0", AgentState::kExited, 0, 0},
      {"exit 3", AgentState::kExited, 3, 3},
      {"exit 255", AgentState::kExited, 255, 255},
      {"signal 15", AgentState::kKilled, SIGTERM, 128 + SIGTERM},
      {"signal 10", AgentState::kKilled, SIGUSR1, 128 + SIGUSR1},
  };
  for (const auto& c : cases) {
    ChildLink link;
    ASSERT_TRUE(link.open(test_agent()).ok());
    const pid_t pid = link.pid();
    Watchdog dog(pid);
    ASSERT_EQ(link.send_line(c.command), 0);
    const limn::AgentStatus status = wait_ended(link);
    EXPECT_EQ(status.state, c.state) << c.command;
    EXPECT_EQ(status.code, c.code) << c.command;
    EXPECT_EQ(status.exit_code(), c.exit_code) << c.command;
    // Reaped by the check itself; the status stays until the close.
    EXPECT_TRUE(reaped(pid)) << c.command;
    EXPECT_EQ(link.poll().state, c.state) << c.command;
    EXPECT_EQ(link.close().state, c.state) << c.command;
  }
}

// The agent starts afresh, as a detached process does: in a session of its
// own, with the signals the host ignores or blocks at their defaults.
TEST(ChildLink, AgentStartsInItsOwnSessionWithDefaultSignals) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved {};
  ASSERT_EQ(::sigaction(SIGUSR2, &ignore, &saved), 0);
  sigset_t term;
  sigset_t saved_mask;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &term, &saved_mask), 0);
  for (const int signal : {SIGUSR2, SIGTERM}) {
    ChildLink link;
    ASSERT_TRUE(link.open(test_agent()).ok());
    Watchdog dog(link.pid());
    ASSERT_EQ(ask(link, "echo up"), "REPLY up");
    EXPECT_EQ(::getsid(link.pid()), link.pid());
    ASSERT_EQ(link.send_line("signal " + std::to_string(signal)), 0);
    const limn::AgentStatus status = wait_ended(link);
    EXPECT_EQ(status.state, AgentState::kKilled) << signal;
    EXPECT_EQ(status.code, signal);
  }
  ::pthread_sigmask(SIG_SETMASK, &saved_mask, nullptr);
  ::sigaction(SIGUSR2, &saved, nullptr);
}

// An agent killed between two requests: the check sees it dead, the next
// request finds the link broken (without a SIGPIPE ending this process),
// and a new agent starts and answers.
TEST(ChildLink, AgentKilledBetweenRequestsThenANewOne) {
  ChildLink link;
  ASSERT_TRUE(link.open(test_agent()).ok());
  const pid_t first = link.pid();
  {
    Watchdog dog(first);
    EXPECT_EQ(ask(link, "echo before"), "REPLY before");
    // With a second write end here, the read below would never see the end.
    ASSERT_EQ(ends_held(inode_of(::fileno(link.from_agent()))), 1);
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    const limn::AgentStatus status = wait_ended(link);
    EXPECT_EQ(status.state, AgentState::kKilled);
    EXPECT_EQ(status.code, SIGKILL);
    EXPECT_EQ(status.exit_code(), 0x89);
    std::string reply;
    EXPECT_EQ(link.exchange("echo lost", reply, kReplyCapacity), ReplyRead::kBroke);
    EXPECT_FALSE(link.streams_ok());
    EXPECT_EQ(link.read_reply(reply, kReplyCapacity), ReplyRead::kBroke);
  }
  // A link with an agent recorded is closed before the next start.
  EXPECT_EQ(link.open_pipes().error, EALREADY);
  link.close();
  ASSERT_TRUE(link.open(test_agent()).ok());
  EXPECT_NE(link.pid(), first);
  Watchdog dog(link.pid());
  EXPECT_EQ(ask(link, "echo again"), "REPLY again");
  EXPECT_TRUE(reaped(first));
}

// The agent holds the pipes as 0, 1 and 2 only: no other descriptor of this
// process (not even one without close-on-exec) reaches it, and this process
// keeps only its own end of each pipe.
TEST(ChildLink, AgentHoldsOnlyItsStandardDescriptors) {
  limn::FileHandle inheritable(::open("/dev/null", O_RDONLY));
  ASSERT_TRUE(inheritable);
  ChildLink link;
  ASSERT_TRUE(link.open(test_agent()).ok());
  Watchdog dog(link.pid());
  ASSERT_EQ(ask(link, "echo up"), "REPLY up");
  const ino_t request = inode_of(::fileno(link.to_agent()));
  const ino_t reply = inode_of(::fileno(link.from_agent()));
  const std::map<int, ino_t> agent = descriptors_of(link.pid());
#ifdef LIMN_HAVE_SPAWN_CLOSEFROM
  EXPECT_EQ(agent.size(), 3u);
  EXPECT_EQ(agent.count(inheritable.get()), 0u);
#endif
  ASSERT_EQ(agent.count(0), 1u);
  ASSERT_EQ(agent.count(1), 1u);
  ASSERT_EQ(agent.count(2), 1u);
  EXPECT_EQ(agent.at(0), request);
  EXPECT_EQ(agent.at(1), reply);
  EXPECT_EQ(agent.at(2), reply);
  for (const auto& [agent_fd, inode] : agent) {
    if (agent_fd > 2) {
      EXPECT_NE(inode, request) << agent_fd;
      EXPECT_NE(inode, reply) << agent_fd;
    }
  }
  EXPECT_EQ(ends_held(request), 1);
  EXPECT_EQ(ends_held(reply), 1);
}

// A missing or unstartable agent: the step and errno to report, and nothing
// held afterwards (no pipe left open in this process).
TEST(ChildLink, AgentThatCannotStart) {
  TempFolder dir;
  const std::string plain = dir.File("plain");
  std::ofstream(plain) << "not a program\n";
  const struct {
    std::string program;
    LinkStep step;
    int error;
  } cases[] = {
      {dir.File("shuttle64"), LinkStep::kAgentMissing, ENOENT},
      {dir.File(""), LinkStep::kSpawn, EACCES},
      {plain, LinkStep::kSpawn, EACCES},
  };
  const std::size_t open_before = descriptors_of(::getpid()).size();
  for (const auto& c : cases) {
    ChildLink link;
    const limn::LinkResult result = link.open({c.program, {"0", "1"}, "parent"});
    EXPECT_EQ(result.step, c.step) << c.program;
    EXPECT_EQ(result.error, c.error) << c.program;
    EXPECT_FALSE(link.started());
    EXPECT_EQ(link.to_agent(), nullptr);
    EXPECT_EQ(link.from_agent(), nullptr);
    EXPECT_EQ(descriptors_of(::getpid()).size(), open_before) << c.program;
  }
}

TEST(ChildLink, PinnedToTheHighestAllowedProcessor) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  int highest = -1;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) highest = cpu;
  }
  ChildLink link;
  ASSERT_TRUE(link.open(test_agent()).ok());
  Watchdog dog(link.pid());
  int cpu = -2;
  ASSERT_EQ(link.pin_to_last_processor(cpu), 0);
  EXPECT_EQ(cpu, highest);
  EXPECT_EQ(ask(link, "affinity"), "REPLY cpus " + std::to_string(highest));
  // This process keeps its own set.
  cpu_set_t after;
  CPU_ZERO(&after);
  ASSERT_EQ(::sched_getaffinity(0, sizeof after, &after), 0);
  EXPECT_TRUE(CPU_EQUAL(&allowed, &after));
}

// An agent that does not leave at end of file is never killed and never
// waited for without bound: the close returns, and a later close or check
// reaps it once it has ended.
TEST(ChildLink, AnAgentStillRunningIsReapedLater) {
  ChildLink link;
  ASSERT_TRUE(link.open(test_agent()).ok());
  const pid_t pid = link.pid();
  Watchdog dog(pid);
  ASSERT_EQ(link.send_line("ignore"), 0);
  const limn::AgentStatus at_close = link.close();
  EXPECT_EQ(at_close.state, AgentState::kRunning);
  EXPECT_GE(limn::reap_closed_agents(), 1u);
  EXPECT_EQ(::kill(pid, 0), 0);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  while (limn::reap_closed_agents() > 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(limn::reap_closed_agents(), 0u);
  EXPECT_TRUE(reaped(pid));
}

// The closing without grace: the agent leaves on its own after its input
// ended; the next link's check reaps it, so no zombie is left.
TEST(ChildLink, ClosedAgentLeavesAndIsReapedByTheNextCheck) {
  TempFolder dir;
  const std::string marker = dir.File("eof");
  ChildLink first;
  ASSERT_TRUE(first.open(test_agent("parent", {"0", "1", marker})).ok());
  const pid_t pid = first.pid();
  Watchdog dog(pid);
  first.close();
  ChildLink second;
  ASSERT_TRUE(second.open(test_agent()).ok());
  Watchdog second_dog(second.pid());
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  while (!reaped(pid) && std::chrono::steady_clock::now() < until) {
    second.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(reaped(pid));
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_EQ(ask(second, "echo still here"), "REPLY still here");
}

}  // namespace
