// Waiting for one key at the console: the stand-in for opening "CONIN$",
// GetConsoleMode/SetConsoleMode(0), ReadConsoleA and _read on descriptor 0.
//
// Standard input is the console. On a terminal the mode is switched to raw
// input (no line input, no echo, no signals from keys) and one byte is read;
// when standard input is not a terminal (redirected from a file or a pipe)
// the mode is left alone and one read of up to `limit` bytes is made.
#ifndef LIMN_PLATFORM_CONSOLE_INPUT_H
#define LIMN_PLATFORM_CONSOLE_INPUT_H

#include <cstddef>
#include <memory>

namespace limn {

class KeyInput {
 public:
  KeyInput();
  ~KeyInput();
  KeyInput(const KeyInput&) = delete;
  KeyInput& operator=(const KeyInput&) = delete;

  // Remembers the terminal mode of standard input and switches to raw
  // input. Not a terminal: nothing to switch, success. Returns 0 or errno.
  int open();

  // Waits for a key (terminal) or reads up to `limit` bytes (otherwise).
  // Returns the number of bytes read, 0 at end of input, -1 on error.
  long wait(size_t limit);

  // Restores the remembered mode. Returns 0 or errno. Also done by the
  // destructor when the caller did not.
  int close();

  bool is_terminal() const;

 private:
  // The console's saved mode, as each platform keeps it.
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace limn

#endif
