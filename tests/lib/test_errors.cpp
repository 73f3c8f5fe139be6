// report_err: prefix, appended reason from errno, cut at MAX_STRLEN.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "trk.h"

namespace {

// err_msg is global, so it is emptied before each test, and errno is reset afterwards so a case's
// value cannot leak into the next test.
class ErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override { str_print(err_msg, 1, ""); }
  void TearDown() override { errno = 0; }
};

#ifdef _WIN32
// The Windows runtime has texts for the C library's errno values only.
constexpr const char *kRefusedText = "Unknown error";
constexpr const char *kUnreachableText = "Unknown error";
#else
constexpr const char *kRefusedText = "Connection refused";
constexpr const char *kUnreachableText = "No route to host";
#endif

TEST_F(ErrorsTest, ReasonComesFromErrno) {
  // The reason text follows errno, never the code: code 5 with ENOENT still gives "No such file or
  // directory", and errno 0 leaves the reason empty after the colon. A null function name prints
  // as empty parentheses.
  struct Case {
    const char *name;
    int code;
    int error;
    const char *function;
    std::string expect;
  } cases[] = {
      {"code 0, access denied", 0, EACCES, "open", "Function open() failed returning 0: Permission denied"},
      {"missing file", -1, ENOENT, "fopen",
       "Function fopen() failed returning -1: No such file or directory"},
      {"code is not the reason", 5, ENOENT, "x",
       "Function x() failed returning 5: No such file or directory"},
      {"network message range", 2102, ECONNREFUSED, "NetShareEnum",
       std::string("Function NetShareEnum() failed returning 2102: ") + kRefusedText},
      {"extended network error", 1208, EHOSTUNREACH, "WNetGetConnection",
       std::string("Function WNetGetConnection() failed returning 1208: ") + kUnreachableText},
      {"no error recorded", -1, 0, "close", "Function close() failed returning -1: "},
      {"null function name", 3, EINVAL, nullptr, "Function () failed returning 3: Invalid argument"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    str_print(err_msg, 1, "");
    errno = c.error;
    // The return value is -1 whatever the code.
    EXPECT_EQ(report_err(c.code, c.function), -1);
    EXPECT_EQ(std::string(err_msg), c.expect);
    EXPECT_EQ(errno, c.error);  // left as found for the caller
  }
}

TEST_F(ErrorsTest, FailedOpenLeavesItsReason) {
  FILE *f = fopen("/nonexistent-limn-dir/file.txt", "r");
  ASSERT_EQ(f, nullptr);
  // The message already holds the caller's text, and report_err appends after it.
  str_cpy(err_msg, "Fopen( '/nonexistent-limn-dir/file.txt') failed. ", MAX_STRLEN);
  report_err(0, "fopen");
  EXPECT_STREQ(err_msg,
               "Fopen( '/nonexistent-limn-dir/file.txt') failed. Function fopen() failed returning 0: "
               "No such file or directory");
}

TEST_F(ErrorsTest, ExistingTextStaysInFront) {
  str_cpy(err_msg, "ERR: ", MAX_STRLEN);
  errno = EPERM;
  report_err(-1, "kill");
  EXPECT_STREQ(err_msg, "ERR: Function kill() failed returning -1: Operation not permitted");
}

// Ten free characters take only "Function o" of the appended text, and err_msg keeps its
// terminating zero at index MAX_STRLEN, so it spans MAX_STRLEN + 1 bytes. A buffer already full
// stays unchanged.
TEST_F(ErrorsTest, FullBufferIsCutAtMaxStrlen) {
  std::string almost(MAX_STRLEN - 10, 'x');
  str_cpy(err_msg, almost.c_str(), MAX_STRLEN);
  errno = ENOENT;
  report_err(-1, "open");
  std::string expect = almost + std::string("Function open() failed returning -1: ").substr(0, 10);
  EXPECT_EQ(std::string(err_msg), expect);
  EXPECT_EQ(err_msg[MAX_STRLEN], '\0');

  std::string full(MAX_STRLEN, 'y');
  str_cpy(err_msg, full.c_str(), MAX_STRLEN);
  report_err(-1, "open");
  EXPECT_EQ(std::string(err_msg), full);
}

TEST_F(ErrorsTest, LongFunctionNameIsCutNotOverrun) {
  // A name three times the limit still yields exactly MAX_STRLEN characters, beginning with the
  // prefix and the name's first letters.
  std::string name(3 * MAX_STRLEN, 'f');
  errno = EIO;
  EXPECT_EQ(report_err(-1, name.c_str()), -1);
  EXPECT_EQ(strlen(err_msg), static_cast<size_t>(MAX_STRLEN));
  EXPECT_EQ(std::string(err_msg).rfind("Function ff", 0), 0u);
}

}  // namespace
