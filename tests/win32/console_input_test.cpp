// Console input under Windows: "CONIN$" where a console exists, the
// redirected standard input read as bytes, and the documented failure of a
// process without a console (a headless wine64).
#include "limn/console_input.h"

#include "trk.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <string>

namespace limn::test {
namespace {

bool has_console() { return GetConsoleWindow() != nullptr; }

// Standard input replaced by the read end of a pipe for one test.
class PipedInput {
 public:
  explicit PipedInput(const std::string& bytes) {
    int ends[2];
    if (_pipe(ends, 4096, _O_BINARY) != 0) return;
    _write(ends[1], bytes.data(), static_cast<unsigned>(bytes.size()));
    _close(ends[1]);
    saved_ = _dup(0);
    ok_ = _dup2(ends[0], 0) == 0;
    _close(ends[0]);
  }
  ~PipedInput() {
    if (saved_ >= 0) {
      _dup2(saved_, 0);
      _close(saved_);
    }
  }
  PipedInput(const PipedInput&) = delete;
  PipedInput& operator=(const PipedInput&) = delete;
  bool ok() const { return ok_; }

 private:
  int saved_ = -1;
  bool ok_ = false;
};

TEST(ConsoleInput, WithoutAConsoleOpenFailsAndNothingIsSwitched) {
  if (has_console()) GTEST_SKIP() << "this process has a console";
  KeyInput input;
  EXPECT_NE(input.open(), 0);
  EXPECT_FALSE(input.is_terminal());
  EXPECT_EQ(input.close(), 0);
}

TEST(ConsoleInput, RedirectedInputIsReadAsBytes) {
  PipedInput piped("abc\r\n");
  ASSERT_TRUE(piped.ok());
  KeyInput input;
  EXPECT_EQ(input.wait(2), 2);
  EXPECT_EQ(input.wait(100), 3);
  EXPECT_EQ(input.wait(100), 0);
}

// any_key reports the console failure under its own name and returns
// without waiting, leaving the prompt unprinted.
TEST(ConsoleInput, AnyKeyWithoutAConsoleReportsTheFailure) {
  if (has_console()) GTEST_SKIP() << "this process has a console";
  PipedInput piped("x");
  ASSERT_TRUE(piped.ok());
  err_msg[0] = '\0';
  any_key();
  EXPECT_EQ(std::string(err_msg).rfind("Function any_key() failed returning 0: ", 0), 0u) << err_msg;
  // The key meant for it is still there: nothing was read.
  char c = 0;
  EXPECT_EQ(_read(0, &c, 1), 1);
  EXPECT_EQ(c, 'x');
}

}  // namespace
}  // namespace limn::test
