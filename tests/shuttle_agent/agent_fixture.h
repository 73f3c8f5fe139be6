// The agent shuttle64 driven through its pipes as the module drives it: a
// request table created under this test process's id, the agent started
// with limn::ChildLink (variable "parent"), lines out and replies in, and
// the table read straight from the block. Every wait is bounded: a
// watchdog kills the agent at the deadline, so a blocked read sees end of
// file and the test fails instead of hanging.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "deadline.h"
#include "files.h"
#include "limn/child_link.h"
#include "limn/shared_block.h"
#include "scoped_env.h"
#include "temp_folder.h"
#include "transfer_vocab.h"

namespace limn::test {

using namespace limn::link;
namespace fs = std::filesystem;

// Generous: transfers on a loaded two-core machine under a sanitizer.
constexpr auto kDeadline = std::chrono::seconds(90);
constexpr std::size_t kReplyCapacity = 1019;

using limn::test::read_bytes;
using limn::test::write_bytes;

// Bytes that differ from one offset to the next, so a shifted or cut copy
// never compares equal.
inline std::string pattern(std::size_t n, unsigned seed = 7) {
  std::string s(n, '\0');
  unsigned x = seed;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return s;
}

// The shared watchdog with the agent tests' longer deadline.
struct AgentWatchdog : test::Watchdog {
  explicit AgentWatchdog(pid_t pid) : test::Watchdog(pid, kDeadline) {}
};

// Polls `done` until it holds or the deadline passes.
template <class Done>
bool wait_for(Done done) {
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline std::string block_name() { return limn::shared_block_name(static_cast<std::uint32_t>(::getpid())); }

class Agent {
 public:
  Agent() {
    fs::create_directories(folder.path() / "config");
    if (limn::SharedBlock::create(block_name(), sizeof(request_table), block) != 0)
      throw std::runtime_error("cannot create the request table");
    table = static_cast<request_table*>(block.data());
    // Something for the agent to empty at its start.
    table->slot[5].file[0] = 'x';
    if (!link.open({LIMN_SHUTTLE64, {"0", "1"}, "parent"}).ok())
      throw std::runtime_error("cannot start shuttle64");
    dog = std::make_unique<AgentWatchdog>(link.pid());
  }
  ~Agent() {
    dog.reset();
    link.close(std::chrono::seconds(10));
  }

  std::string Ask(const std::string& line) {
    std::string reply;
    return link.exchange(line, reply, kReplyCapacity) == limn::ReplyRead::kReply ? reply : "(link broke)";
  }
  // The next line of any kind (an empty reply).
  std::string AskLine(const std::string& line) {
    if (link.send_line(line) != 0) return "(link broke)";
    std::string reply;
    return link.read_line(reply, kReplyCapacity) == limn::LineRead::kLine ? reply : "(link broke)";
  }

  // The options of a transfer, each answered with status 0.
  void Options(std::initializer_list<std::pair<std::string, std::string>> options) {
    for (const auto& [name, value] : options) {
      const std::string reply = Ask("OPTION " + name + " " + value);
      if (reply.rfind("REPLY 0 ", 0) != 0) ADD_FAILURE() << "OPTION " << name << ": " << reply;
    }
  }

  // The options of a file:// transfer between two folders.
  void FileOptions(const std::string& host_dir, const std::string& local_dir) {
    Options({{"proto", "file"}, {"hostname", "localhost"}, {"hostdir", host_dir}, {"localdir", local_dir}});
  }

  // The options of an HTTP download from a server on loopback.
  void HttpOptions(int port, const std::string& local_dir) {
    Options({{"proto", "http"},
             {"hostname", "127.0.0.1"},
             {"hostport", std::to_string(port)},
             {"localdir", local_dir}});
  }

  // Closes the agent's input: it must leave by itself within the deadline.
  limn::AgentStatus ExpectLeavesAtEndOfInput() {
    const limn::AgentStatus ended = link.close(kDeadline);
    EXPECT_EQ(ended.state, limn::AgentState::kExited);
    return ended;
  }

  int Find(const std::string& name) const { return find_request(*table, name); }
  transfer_request& Slot(int i) { return table->slot[i]; }

  // Waits until the named transfer's status is no longer 4; its status.
  int WaitEnded(const std::string& name) {
    const int i = Find(name);
    if (i < 0) return -1;
    wait_for([&] { return load_status(Slot(i)) != kRunning && load_thread_exit(Slot(i)) != kStillActive; });
    return load_status(Slot(i));
  }
  std::string Message(int i) {
    char text[kMessageBytes];
    read_message(Slot(i), text, sizeof text);
    return text;
  }

  std::string Log() const { return read_bytes(folder.path() / "config" / "Limnotrace" / "limnotrace.log"); }

  test::TempFolder folder{"limn-shuttle"};
  // The agent's log lands in the folder (its environment is this one's).
  limn::test::ScopedEnv config_env{"XDG_CONFIG_HOME", folder.File("config")};
  limn::SharedBlock block;
  request_table* table = nullptr;
  limn::ChildLink link;
  std::unique_ptr<AgentWatchdog> dog;
};

}  // namespace limn::test
