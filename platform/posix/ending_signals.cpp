#include "limn/ending_signals.h"

#include <pthread.h>
#include <signal.h>

namespace limn {

namespace {

sigset_t ending_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

// Ends the process by `signal_number` with its default action.
[[noreturn]] void die_of(int signal_number) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(signal_number);
  // Not reached: the signal ends the process once unblocked.
  ::_exit(128 + signal_number);
}

}  // namespace

EndingSignalWatch::EndingSignalWatch(std::function<void(int)> last_word) : last_word_(std::move(last_word)) {
  const sigset_t set = ending_set();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  thread_ = std::thread([this] { watch(); });
}

EndingSignalWatch::~EndingSignalWatch() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    armed_ = false;
  }
  // Wakes the watcher; disarmed, it leaves without a word.
  ::pthread_kill(thread_.native_handle(), SIGHUP);
  thread_.join();
}

void EndingSignalWatch::watch() {
  const sigset_t set = ending_set();
  int signal_number = 0;
  while (::sigwait(&set, &signal_number) != 0) {
  }
  const std::lock_guard<std::mutex> hold(lock_);
  if (!armed_) return;
  last_word_(signal_number);
  die_of(signal_number);
}

}  // namespace limn
