// A program's last word when it is told to end from outside (SIGINT,
// SIGTERM, SIGHUP: a kill, a closed terminal, a user's Ctrl-C). The
// signals are taken by a thread of their own instead of interrupting
// whichever thread runs, so the last word may lock, log and remove files;
// after it the process still ends by that signal, as its parent expects.
// The Windows counterpart is a console control handler.
#ifndef LIMN_PLATFORM_ENDING_SIGNALS_H
#define LIMN_PLATFORM_ENDING_SIGNALS_H

#include <functional>
#include <mutex>
#include <thread>

namespace limn {

class EndingSignalWatch {
 public:
  // Blocks the signals in the calling thread (threads it starts later
  // inherit that) and starts the watching thread. Build it before any
  // other thread of the program starts. `last_word` gets the signal
  // number and runs on the watching thread.
  explicit EndingSignalWatch(std::function<void(int)> last_word);
  // From here on a signal no longer runs the last word (what it would
  // touch may be gone); it stays blocked and pending until the process
  // ends.
  ~EndingSignalWatch();

  EndingSignalWatch(const EndingSignalWatch&) = delete;
  EndingSignalWatch& operator=(const EndingSignalWatch&) = delete;

 private:
  void watch();

  std::function<void(int)> last_word_;
  std::mutex lock_;
  bool armed_ = true;
  std::thread thread_;
};

}  // namespace limn

#endif
