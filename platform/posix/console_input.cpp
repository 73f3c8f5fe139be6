/*
 * Puts a terminal on standard input into raw, byte-at-a-time mode for key reads and restores its
 * saved settings on close or destruction. Input that is not a terminal is left unchanged and read
 * in blocks.
 */
#include "limn/console_input.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace limn {

struct KeyInput::State {
  bool terminal = false;
  bool changed = false;
  struct termios saved {};
};

KeyInput::KeyInput() : state_(std::make_unique<State>()) {}

KeyInput::~KeyInput() { close(); }

bool KeyInput::is_terminal() const { return state_->terminal; }

int KeyInput::open() {
  state_->terminal = isatty(STDIN_FILENO) != 0;
  if (!state_->terminal) return 0;
  if (tcgetattr(STDIN_FILENO, &state_->saved) != 0) return errno;
  struct termios raw = state_->saved;
  // Line editing, echo, signal keys, flow control and CR-to-NL mapping are switched off, so each
  // key arrives at once and unaltered.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return errno;
  state_->changed = true;
  return 0;
}

long KeyInput::wait(size_t limit) {
  char buf[4096];
  // A terminal yields one byte per call; other input reads up to limit, capped at 4096 bytes.
  size_t want = state_->terminal ? 1 : (limit < sizeof buf ? limit : sizeof buf);
  if (want == 0) return 0;
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buf, want);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -1;
  }
}

int KeyInput::close() {
  // Only settings that open changed are restored, so a second close does nothing.
  if (!state_->changed) return 0;
  state_->changed = false;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &state_->saved) != 0) return errno;
  return 0;
}

}  // namespace limn
