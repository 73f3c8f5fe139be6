// The one way tests start a program: a program of the build, a test agent,
// a server, a shell command. Arguments as given (no shell unless asked
// for), the environment inherited with overrides or given whole, standard
// input from a file or a pipe, output and errors captured. Every wait is
// bounded: a program still running at its deadline is killed, so a test of
// something that blocks fails instead of hanging the suite.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace limn::test {

using Clock = std::chrono::steady_clock;
inline constexpr std::chrono::milliseconds kProgramDeadline{60000};

struct Launch {
  std::vector<std::string> args{};  // args[0] is the program's path
  // "NAME=value" entries replacing or adding to the inherited environment,
  // or the whole environment when `clean_env`.
  std::vector<std::string> env{};
  bool clean_env = false;
  // Standard input from this file; empty: a pipe fed by Program::send.
  std::string input = "/dev/null";
  // Standard output to a pipe read by the test, or left as the test's own.
  bool capture_output = true;
  enum class Errors { kWithOutput, kSeparate, kToFile, kInherit };
  Errors errors = Errors::kWithOutput;
  std::string errors_file{};  // with kToFile
  // Start ignored, as a shell or a host may hand them down; the other usual
  // signals start at their default and none is blocked.
  std::vector<int> ignored_signals{};
};

// A started program, killed and reaped when the object goes unless it has
// been waited for.
class Program {
 public:
  explicit Program(const Launch& launch) {
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    auto pipe_or_throw = [](int(&ends)[2]) {
      if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (launch.input.empty()) {
      pipe_or_throw(in);
      posix_spawn_file_actions_adddup2(&actions, in[0], 0);
      input_ = in[1];
    } else {
      posix_spawn_file_actions_addopen(&actions, 0, launch.input.c_str(), O_RDONLY, 0);
    }
    if (launch.capture_output) {
      pipe_or_throw(out);
      posix_spawn_file_actions_adddup2(&actions, out[1], 1);
      output_ = out[0];
    }
    switch (launch.errors) {
      case Launch::Errors::kWithOutput:
        if (launch.capture_output) posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        break;
      case Launch::Errors::kSeparate:
        pipe_or_throw(err);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        errors_ = err[0];
        break;
      case Launch::Errors::kToFile:
        posix_spawn_file_actions_addopen(&actions, 2, launch.errors_file.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        break;
      case Launch::Errors::kInherit: break;
    }

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigemptyset(&none);
    const auto& ignored = launch.ignored_signals;
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
      if (std::find(ignored.begin(), ignored.end(), s) == ignored.end()) sigaddset(&defaults, s);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // An ignored disposition survives exec: hand it down for the spawn only.
    std::vector<std::pair<int, struct sigaction>> saved;
    for (int s : ignored) {
      struct sigaction ignore {
      }, old{};
      ignore.sa_handler = SIG_IGN;
      ::sigaction(s, &ignore, &old);
      saved.emplace_back(s, old);
    }

    std::vector<std::string> args = launch.args, env;
    if (!launch.clean_env) {
      for (char** e = environ; *e; ++e) env.emplace_back(*e);
    }
    for (const auto& extra : launch.env) {
      const std::string key = extra.substr(0, extra.find('=') + 1);
      std::erase_if(env, [&](const std::string& s) { return s.rfind(key, 0) == 0; });
      env.push_back(extra);
    }
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const int rc = args.empty()
                       ? EINVAL
                       : ::posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
    for (auto& [s, old] : saved) ::sigaction(s, &old, nullptr);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    for (int end : {in[0], out[1], err[1]}) {
      if (end >= 0) ::close(end);
    }
    if (rc != 0) {
      pid_ = -1;
      close_input();
      close_outputs();
      throw std::runtime_error("cannot start " + (args.empty() ? std::string("nothing") : args[0]) + ": " +
                               std::strerror(rc));
    }
  }
  ~Program() {
    close_input();
    close_outputs();
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }

  // Writes to the standard input pipe; false when it is closed or broken.
  bool send(const std::string& text) {
    return input_ >= 0 && ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  void close_input() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }
  void close_outputs() {
    for (int* end : {&output_, &errors_}) {
      if (*end >= 0) ::close(*end);
      *end = -1;
    }
  }

  // Reads the captured output (and errors) until `marker` has come in the
  // output (true), or the output ends or the deadline passes (false). An
  // empty marker reads to the end of both (true when they ended in time).
  bool read_until(const std::string& marker, Clock::time_point deadline) {
    while (marker.empty() || out_.find(marker) == std::string::npos) {
      std::vector<pollfd> open;
      for (int end : {output_, errors_}) {
        if (end >= 0) open.push_back({end, POLLIN, 0});
      }
      if (open.empty()) return marker.empty();
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      if (::poll(open.data(), open.size(), static_cast<int>(left)) <= 0) continue;
      for (const pollfd& p : open) {
        if (p.revents == 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
        const bool is_output = p.fd == output_;
        if (n <= 0) {
          ::close(p.fd);
          (is_output ? output_ : errors_) = -1;
          if (is_output && !marker.empty()) return false;
        } else {
          (is_output ? out_ : err_).append(buffer, static_cast<std::size_t>(n));
        }
      }
    }
    return true;
  }
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

  // True while the program has not ended; once it has, status() holds its
  // wait status.
  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    status_ = status;
    pid_ = -1;
    return false;
  }

  // The wait status once the program has ended, or nullopt when it still
  // ran at the deadline (it is killed then).
  std::optional<int> wait(Clock::time_point deadline) {
    while (running()) {
      if (Clock::now() >= deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
  }

  // Asks the program to end with `signal`, and kills it when it has not
  // ended after `grace`.
  void stop(int signal, std::chrono::milliseconds grace) {
    if (pid_ > 0) ::kill(pid_, signal);
    wait(Clock::now() + grace);
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  int input_ = -1;
  int output_ = -1;
  int errors_ = -1;
  std::string out_;
  std::string err_;
};

struct Run {
  bool ended = false;  // false: still running at the deadline, then killed
  int exit_code = -1;  // -1 unless it exited by itself
  int signal = 0;      // the signal that ended it
  std::string output;  // standard output (and errors, unless separate)
  std::string errors;  // standard error, when separate
};

// Runs a program to its end.
inline Run run_program(const Launch& launch, std::chrono::milliseconds deadline = kProgramDeadline) {
  const Clock::time_point until = Clock::now() + deadline;
  Program program(launch);
  program.close_input();
  program.read_until("", until);
  Run run;
  const std::optional<int> status = program.wait(until);
  run.output = program.out();
  run.errors = program.err();
  if (!status) return run;
  run.ended = true;
  if (WIFEXITED(*status)) run.exit_code = WEXITSTATUS(*status);
  if (WIFSIGNALED(*status)) run.signal = WTERMSIG(*status);
  return run;
}

// True while the main thread of `pid` waits in read(), as the kernel shows
// it: a process that reads its input line by line has taken everything sent
// so far and waits for more.
inline bool waits_in_read(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  return in >> number && number == SYS_read;
}

// Standard output of a shell command of this machine (id, getent, getfacl,
// ip, ...), for comparing with what the code under test finds; its errors
// go to the test's own. Empty when the command cannot start.
inline std::string command_output(const std::string& command) {
  Launch launch;
  launch.args = {"/bin/sh", "-c", command};
  launch.errors = Launch::Errors::kInherit;
  try {
    return run_program(launch).output;
  } catch (const std::runtime_error&) {
    return "";
  }
}

// The words of such an output, as the shell splits it.
inline std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The output without the line ends and spaces it ends with.
inline std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace limn::test
