// Waiting for one key: "CONIN$" with its mode set to 0, then ReadConsoleA
// on a real console, else one _read on descriptor 0.
#include "limn/console_input.h"

#include "win_errors.h"
#include "win_handle.h"

#include <io.h>
#include <windows.h>

namespace limn {

struct KeyInput::State {
  detail::UniqueHandle console;
  DWORD saved_mode = 0;
  bool changed = false;
};

KeyInput::KeyInput() : state_(std::make_unique<State>()) {}

KeyInput::~KeyInput() { close(); }

// A console whose mode was 0 before (no line input, no echo) reads like a
// redirected input: the remembered mode decides, as the handle cannot.
bool KeyInput::is_terminal() const { return state_->saved_mode != 0; }

int KeyInput::open() {
  state_->console.reset(CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!state_->console) return detail::set_errno_from_last_error();
  if (!GetConsoleMode(state_->console.get(), &state_->saved_mode) ||
      !SetConsoleMode(state_->console.get(), 0))
    return detail::set_errno_from_last_error();
  state_->changed = true;
  return 0;
}

long KeyInput::wait(size_t limit) {
  char buf[4096];
  if (is_terminal()) {
    DWORD n = 0;
    if (!ReadConsoleA(state_->console.get(), buf, 1, &n, nullptr)) {
      detail::set_errno_from_last_error();
      return -1;
    }
    return static_cast<long>(n);
  }
  const unsigned want = static_cast<unsigned>(limit < sizeof buf ? limit : sizeof buf);
  if (want == 0) return 0;
  return _read(0, buf, want);
}

int KeyInput::close() {
  int rc = 0;
  if (state_->changed && !SetConsoleMode(state_->console.get(), state_->saved_mode))
    rc = detail::set_errno_from_last_error();
  state_->changed = false;
  state_->console.reset();
  return rc;
}

}  // namespace limn
