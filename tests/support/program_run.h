// Runs a program of the build the way a user runs it from a shell: its
// arguments, extra environment variables, standard input from a file,
// standard output and error captured. Bounded: a watchdog kills it at the
// deadline, so a program that waits for good fails the test.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "command_output.h"
#include "deadline.h"

extern char** environ;

namespace diag_test {

struct Result {
  int status = -1;     // exit code, or -1 when the program did not exit by itself
  std::string output;  // standard output and standard error, as they came
};

inline Result run_program(const std::vector<std::string>& args,
                          const std::vector<std::string>& env_extra = {},
                          const std::string& input_file = "/dev/null",
                          std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input_file.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
  for (const auto& extra : env_extra) {
    const std::string key = extra.substr(0, extra.find('=') + 1);
    std::erase_if(env_strings, [&](const std::string& s) { return s.rfind(key, 0) == 0; });
    env_strings.push_back(extra);
  }
  std::vector<char*> argv, envp;
  std::vector<std::string> arg_copy = args;
  for (auto& a : arg_copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  Result result;
  if (rc != 0) {
    ::close(ends[0]);
    throw std::runtime_error("cannot start " + args[0]);
  }
  {
    limn_test::Watchdog watchdog(pid, deadline);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(ends[0], buf, sizeof buf)) > 0) result.output.append(buf, static_cast<size_t>(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  }
  ::close(ends[0]);
  return result;
}

using limn_test::command_output;

inline std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// The logon domain the account functions give on this machine: the NIS
// domain when one is set, else the computer's name.
inline std::string logon_domain() {
  const std::string nis = trimmed(command_output("domainname 2>/dev/null"));
  if (!nis.empty() && nis != "(none)") return nis;
  return trimmed(command_output("hostname -s"));
}

}  // namespace diag_test
