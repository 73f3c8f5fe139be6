// Writing a line to a pipe without SIGPIPE.
#include "limn/line_io.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>

namespace limn {

namespace {

// Holds SIGPIPE back in the calling thread for a write to a pipe, and drops
// the one that write raised. The disposition is not touched: a host that
// handles or ignores SIGPIPE keeps doing so for its own writes.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
    sigset_t pending;
    was_pending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  }
  ~SigpipeHeld() {
    const int saved_errno = errno;
    sigset_t pending;
    if (!was_pending_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
      const timespec now{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    errno = saved_errno;
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

 private:
  sigset_t pipe_;
  sigset_t saved_;
  bool was_pending_ = false;
};

}  // namespace

int write_line(FILE* output, std::string_view text) {
  if (output == nullptr) return EBADF;
  SigpipeHeld held;
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), output) == text.size() &&
                       std::fputc('\n', output) != EOF && std::fflush(output) == 0;
  if (written) return 0;
  const int error = errno != 0 ? errno : EIO;
  return error;
}

}  // namespace limn
