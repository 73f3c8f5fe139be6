// A transfer worker that moves no data, for the command loop's tests and
// fuzz target: preparing a slot gives it a URL (or fails as told), starting
// it marks the slot running and records it, and the test ends a fake thread
// when it likes, as a real transfer would. Every call the command loop must
// never make (a start or a release while the slot's thread still runs) is
// recorded as a violation.
#pragma once

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "transfer_starter.h"
#include "transfer_vocab.h"

namespace limn::test {

using namespace limn::link;
using namespace limn::agent;

class FakeStarter : public TransferStarter {
 public:
  int prepare_transfer(int index, transfer_request& slot) override {
    prepared.push_back(index);
    if (!prepare_failure.empty()) {
      write_message(slot, prepare_failure);
      store_status(slot, kInvalid);
      return -1;
    }
    std::snprintf(slot.url, sizeof slot.url, "file:///srv/%.1000s", slot.file);
    return 0;
  }

  int start_transfer_thread(int index, transfer_request& slot) override {
    if (exit_[index] == kStillActive)
      violations.push_back("started slot " + std::to_string(index) + " twice");
    if (!start_failure.empty()) {
      store_status(slot, kFailed);
      write_message(slot, start_failure);
      return -1;
    }
    started.push_back(index);
    slots_[index] = &slot;
    store_status(slot, kRunning);
    store_thread_exit(slot, kStillActive);
    slot.thread = static_cast<std::uint64_t>(index) + 1;
    exit_[index] = kStillActive;
    return 0;
  }

  int thread_exit_code(int index) override { return exit_[index]; }

  void release_transfer(int index, transfer_request&) override {
    if (exit_[index] == kStillActive) violations.push_back("released running slot " + std::to_string(index));
    released.push_back(index);
  }

  // As the worker's threads answer a stop: one that is woken ends failed
  // at once, one stuck in a system call goes on running, one past its
  // point of no return ends as finished.
  enum class OnStop { kEnds, kStuck, kTooLate };
  bool stop_transfer(int index, std::chrono::milliseconds) override {
    if (exit_[index] != kStillActive) violations.push_back("stopped ended slot " + std::to_string(index));
    stopped.push_back(index);
    switch (on_stop) {
      case OnStop::kEnds: end_thread(*slots_[index], index, kFailed, 0, -1); return true;
      case OnStop::kStuck: return true;
      case OnStop::kTooLate: end_thread(*slots_[index], index, kFinished, 100, 0); return false;
    }
    return false;
  }

  // Ends the fake thread of slot `index` the way the worker does: progress
  // and status first, the exit code last.
  void end_thread(transfer_request& slot, int index, int status, int progress, int code) {
    store_progress(slot, progress);
    store_status(slot, status);
    store_thread_exit(slot, code);
    exit_[index] = code;
  }

  bool running(int index) const { return exit_[index] == kStillActive; }

  std::string prepare_failure;  // non-empty: prepare_transfer fails with it
  std::string start_failure;    // non-empty: start_transfer_thread fails with it
  OnStop on_stop = OnStop::kEnds;
  std::vector<int> prepared, started, released, stopped;
  std::vector<std::string> violations;

 private:
  std::array<int, kSlots> exit_{};
  std::array<transfer_request*, kSlots> slots_{};
};

}  // namespace limn::test
