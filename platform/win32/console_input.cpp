// Waiting for one key: "CONIN$" when standard input is the console,
// GetConsoleMode/SetConsoleMode(0) and ReadConsoleA; otherwise one ReadFile
// on standard input.
#include "limn/console_input.h"

#include "win_errors.h"

#include <windows.h>

#include <vector>

namespace limn {

struct KeyInput::State {
  HANDLE console = INVALID_HANDLE_VALUE;  // "CONIN$", opened by us
  DWORD saved_mode = 0;
  bool switched = false;
};

KeyInput::KeyInput() : state_(std::make_unique<State>()) {}

KeyInput::~KeyInput() {
  close();
  if (state_->console != INVALID_HANDLE_VALUE) CloseHandle(state_->console);
}

int KeyInput::open() {
  DWORD mode = 0;
  if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) return 0;
  if (state_->console == INVALID_HANDLE_VALUE) {
    state_->console = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    if (state_->console == INVALID_HANDLE_VALUE) return detail::set_errno_from_last_error();
  }
  if (!GetConsoleMode(state_->console, &state_->saved_mode)) return detail::set_errno_from_last_error();
  if (!SetConsoleMode(state_->console, 0)) return detail::set_errno_from_last_error();
  state_->switched = true;
  return 0;
}

long KeyInput::wait(size_t limit) {
  if (limit == 0) return 0;
  DWORD got = 0;
  if (is_terminal()) {
    char key = 0;
    if (!ReadConsoleA(state_->console, &key, 1, &got, nullptr)) return -1;
    return static_cast<long>(got);
  }
  std::vector<char> discard(limit);
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (!ReadFile(in, discard.data(), static_cast<DWORD>(std::min<size_t>(limit, MAXDWORD)), &got, nullptr)) {
    // A pipe whose writer has gone is the end of the input.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  }
  return static_cast<long>(got);
}

int KeyInput::close() {
  if (!state_->switched) return 0;
  state_->switched = false;
  return SetConsoleMode(state_->console, state_->saved_mode) ? 0 : detail::set_errno_from_last_error();
}

bool KeyInput::is_terminal() const { return state_->switched; }

}  // namespace limn
