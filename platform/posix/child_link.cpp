// The module's side of an agent link: pipes, posix_spawn, waitpid.
#include "limn/child_link.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "limn/folders.h"

extern char** environ;

namespace limn {

namespace {

// ---- agents closed while still running ----------------------------------------
//
// Fixed storage without a destructor: the last link may close while the
// module's statics are being destroyed.

constexpr int kPendingSlots = 64;
pid_t pending[kPendingSlots];
std::mutex pending_lock;
// How many slots hold an agent: with none, a poll asks no lock.
std::atomic<int> pending_count{0};

// waitpid without blocking. The agent's status, or kRunning.
AgentStatus reap_once(pid_t pid) {
  int status = 0;
  pid_t got;
  while ((got = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (got == 0) return {AgentState::kRunning, 0};
  if (got < 0) return {AgentState::kLost, 0};
  if (WIFEXITED(status)) return {AgentState::kExited, WEXITSTATUS(status)};
  if (WIFSIGNALED(status)) return {AgentState::kKilled, WTERMSIG(status)};
  return {AgentState::kRunning, 0};  // stopped or continued: it still exists
}

// With every slot taken (64 agents that ignored the end of their input),
// a further one is left to the host's end.
void remember_running(pid_t pid) {
  const std::lock_guard<std::mutex> hold(pending_lock);
  for (pid_t& slot : pending) {
    if (slot == 0) {
      slot = pid;
      pending_count.fetch_add(1);
      return;
    }
  }
}

// ---- spawn attributes, owned ----------------------------------------------------

class FileActions {
 public:
  FileActions() { error_ = posix_spawn_file_actions_init(&actions_); }
  ~FileActions() {
    if (error_ == 0) posix_spawn_file_actions_destroy(&actions_);
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  int error() const { return error_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  int error_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { error_ = posix_spawnattr_init(&attributes_); }
  ~SpawnAttributes() {
    if (error_ == 0) posix_spawnattr_destroy(&attributes_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  int error() const { return error_; }
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
  int error_;
};

// The standard descriptors of the child are made with dup2 in order; an
// end that is itself 0, 1 or 2 (a host that closed its own) would be
// overwritten before it is used, so such an end is moved above 2.
int above_standard(FileHandle& end) {
  if (end.get() > STDERR_FILENO) return 0;
  const int moved = ::fcntl(end.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (moved < 0) return errno;
  end = FileHandle(moved);
  return 0;
}

// The host's environment with `name` set to this process's id; the host's
// own environment is left as it is.
std::vector<std::string> child_environment(const std::string& name) {
  std::vector<std::string> env;
  const std::string prefix = name + "=";
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (name.empty() || std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) env.emplace_back(*entry);
  }
  if (!name.empty()) env.push_back(prefix + std::to_string(::getpid()));
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

std::size_t reap_closed_agents() {
  if (pending_count.load() == 0) return 0;
  const std::lock_guard<std::mutex> hold(pending_lock);
  std::size_t running = 0;
  for (pid_t& slot : pending) {
    if (slot == 0) continue;
    if (reap_once(slot).state == AgentState::kRunning) {
      ++running;
    } else {
      slot = 0;
      pending_count.fetch_sub(1);
    }
  }
  return running;
}

ChildLink::~ChildLink() { close(kUnloadGrace); }

LinkResult ChildLink::open_pipes() {
  reap_closed_agents();
  if (to_agent_ || from_agent_ || agent_in_ || agent_out_ || pid_ > 0) return {LinkStep::kPipe, EALREADY};
  int request[2];
  int reply[2];
  if (::pipe2(request, O_CLOEXEC) != 0) return {LinkStep::kPipe, errno};
  FileHandle request_read(request[0]), request_write(request[1]);
  if (::pipe2(reply, O_CLOEXEC) != 0) return {LinkStep::kPipe, errno};
  FileHandle reply_read(reply[0]), reply_write(reply[1]);
  if (int error = above_standard(request_read); error != 0) return {LinkStep::kPipe, error};
  if (int error = above_standard(reply_write); error != 0) return {LinkStep::kPipe, error};
  return take_pipes(std::move(request_read), std::move(request_write), std::move(reply_read),
                    std::move(reply_write));
}

LinkResult ChildLink::spawn(const AgentCommand& command) {
  if (pid_ > 0) return {LinkStep::kSpawn, EALREADY};
  if (!agent_in_ || !agent_out_) return {LinkStep::kSpawn, EBADF};
  struct stat file {};
  if (::stat(command.program.c_str(), &file) != 0) return {LinkStep::kAgentMissing, errno};
  if (command.parent_variable.find('=') != std::string::npos) return {LinkStep::kEnvironment, EINVAL};

  std::vector<std::string> args;
  args.push_back(command.program);
  args.insert(args.end(), command.arguments.begin(), command.arguments.end());
  std::vector<std::string> env = child_environment(command.parent_variable);
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);

  FileActions actions;
  if (actions.error() != 0) return {LinkStep::kSpawn, actions.error()};
  int error = posix_spawn_file_actions_adddup2(actions.get(), agent_in_.get(), STDIN_FILENO);
  if (error == 0) error = posix_spawn_file_actions_adddup2(actions.get(), agent_out_.get(), STDOUT_FILENO);
  if (error == 0) error = posix_spawn_file_actions_adddup2(actions.get(), agent_out_.get(), STDERR_FILENO);
#ifdef LIMN_HAVE_SPAWN_CLOSEFROM
  // Descriptors the host opened without close-on-exec stay out of the agent too.
  if (error == 0) error = posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
#endif
  if (error != 0) return {LinkStep::kSpawn, error};

  SpawnAttributes attributes;
  if (attributes.error() != 0) return {LinkStep::kSpawn, attributes.error()};
  // A fresh start, as a detached process gets: its own session (no
  // terminal, no signals from the host's keyboard), every signal at its
  // default (a host's ignored SIGPIPE would be inherited), none blocked.
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  error = posix_spawnattr_setflags(attributes.get(),
                                   POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  if (error == 0) error = posix_spawnattr_setsigdefault(attributes.get(), &all);
  if (error == 0) error = posix_spawnattr_setsigmask(attributes.get(), &none);
  if (error != 0) return {LinkStep::kSpawn, error};

  pid_t child = 0;
  error =
      posix_spawn(&child, command.program.c_str(), actions.get(), attributes.get(), argv.data(), envp.data());
  if (error != 0) return {LinkStep::kSpawn, error};
  pid_ = child;
  status_ = {AgentState::kRunning, 0};
  return {};
}

int ChildLink::pin_to_last_processor(int& cpu) {
  cpu = -1;
  if (pid_ <= 0 || status_.state != AgentState::kRunning) return ESRCH;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return errno;
  constexpr int kWord = 64;
  for (int base = CPU_SETSIZE - kWord; base >= 0 && cpu < 0; base -= kWord) {
    std::uint64_t word = 0;
    for (int bit = 0; bit < kWord; ++bit) {
      if (CPU_ISSET(base + bit, &allowed)) word |= std::uint64_t{1} << bit;
    }
    if (word != 0) cpu = base + highest_bit(word);
  }
  if (cpu < 0) return EINVAL;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  return ::sched_setaffinity(pid_, sizeof one, &one) == 0 ? 0 : errno;
}

AgentStatus ChildLink::poll() {
  reap_closed_agents();
  if (pid_ > 0 && status_.state == AgentState::kRunning) status_ = reap_once(pid_);
  return status_;
}

AgentStatus ChildLink::close(std::chrono::milliseconds grace) {
  // The to-agent stream first: its end of file is what tells the agent to go.
  to_agent_.reset();
  agent_in_.reset();
  agent_out_.reset();
  AgentStatus ended = status_;
  if (pid_ > 0 && status_.state == AgentState::kRunning) {
    const auto deadline = std::chrono::steady_clock::now() + grace;
    // An agent usually leaves within a few milliseconds of its end of file:
    // short naps first, so the caller is not kept waiting for a long one.
    std::chrono::microseconds nap{100};
    while ((ended = reap_once(pid_)).state == AgentState::kRunning &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(nap);
      nap = std::min(nap * 2, std::chrono::microseconds{2000});
    }
    if (ended.state == AgentState::kRunning) remember_running(pid_);
  }
  // Only now: an agent still writing its answer to the last line (the
  // end command's) gets it out rather than a SIGPIPE, and so leaves by
  // its end of file, stopping its transfers.
  from_agent_.reset();
  pid_ = 0;
  status_ = {};
  reap_closed_agents();
  return ended;
}

}  // namespace limn
