// Runs a call in a child process with a deadline: a test of a call that must
// not block fails when the call blocks, instead of hanging the suite.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>

namespace limn::test {

inline constexpr int kDeadlineMs = 10000;

// `call` runs in a forked child and its result comes back through a pipe.
// nullopt when no result came by the deadline; the child is killed then.
template <class Call>
auto in_child_with_deadline(Call call, int deadline_ms = kDeadlineMs) -> std::optional<decltype(call())> {
  using Result = decltype(call());
  static_assert(std::is_trivially_copyable_v<Result>, "the result crosses a pipe as bytes");
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    throw std::runtime_error("fork");
  }
  if (pid == 0) {
    ::close(ends[0]);
    const Result r = call();
    const bool sent = ::write(ends[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    ::_exit(sent ? 0 : 1);
  }
  ::close(ends[1]);
  std::optional<Result> out;
  pollfd ready{ends[0], POLLIN, 0};
  Result r{};
  if (::poll(&ready, 1, deadline_ms) == 1 &&
      ::read(ends[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r)) {
    out = r;
  } else {
    ::kill(pid, SIGKILL);
  }
  ::waitpid(pid, nullptr, 0);
  ::close(ends[0]);
  return out;
}

// Kills `pid` when the test still runs at the deadline, so a read that would
// wait for good sees end of file and the test fails instead of hanging.
class Watchdog {
 public:
  explicit Watchdog(pid_t pid, std::chrono::milliseconds deadline = std::chrono::milliseconds(kDeadlineMs))
      : thread_([this, pid, deadline] {
          std::unique_lock<std::mutex> hold(lock_);
          if (!done_.wait_for(hold, deadline, [this] { return disarmed_; })) ::kill(pid, SIGKILL);
        }) {}
  ~Watchdog() {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      disarmed_ = true;
    }
    done_.notify_one();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex lock_;
  std::condition_variable done_;
  bool disarmed_ = false;
  std::thread thread_;
};

}  // namespace limn::test
