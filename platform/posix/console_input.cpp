#include "limn/console_input.h"

#include <cerrno>
#include <unistd.h>

namespace limn {

KeyInput::~KeyInput() { close(); }

int KeyInput::open() {
  terminal_ = isatty(STDIN_FILENO) != 0;
  if (!terminal_) return 0;
  if (tcgetattr(STDIN_FILENO, &saved_) != 0) return errno;
  struct termios raw = saved_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return errno;
  changed_ = true;
  return 0;
}

long KeyInput::wait(size_t limit) {
  char buf[4096];
  size_t want = terminal_ ? 1 : (limit < sizeof buf ? limit : sizeof buf);
  if (want == 0) return 0;
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buf, want);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -1;
  }
}

int KeyInput::close() {
  if (!changed_) return 0;
  changed_ = false;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &saved_) != 0) return errno;
  return 0;
}

}  // namespace limn
