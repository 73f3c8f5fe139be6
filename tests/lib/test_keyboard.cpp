// Prompted input from a stream and hexadecimal text of bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "trk.h"

namespace {

// An input stream over a fixed text; closed with the fixture.
class Input {
 public:
  explicit Input(const std::string &text) : text_(text) {
#ifdef _WIN32
    // No fmemopen: a temporary file that goes with its stream ("D").
    static int serial = 0;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("limn-input-" + std::to_string(++serial) + ".txt"))
            .string();
    f_ = fopen(path.c_str(), "w+bD");
    if (f_) {
      fwrite(text_.data(), 1, text_.size(), f_);
      rewind(f_);
    }
#else
    f_ = fmemopen(text_.empty() ? nullptr : text_.data(), text_.empty() ? 1 : text_.size(), "r");
#endif
  }
  ~Input() {
    if (f_) fclose(f_);
  }
  FILE *get() const { return f_; }

 private:
  std::string text_;
  FILE *f_;
};

template <typename Fn>
std::string prompts_of(Fn &&fn) {
  testing::internal::CaptureStdout();
  fn();
  return testing::internal::GetCapturedStdout();
}

TEST(KeyboardTest, GetIntAsksAgainUntilANumber) {
  struct Case {
    const char *name;
    const char *input;
    int expect;
    const char *prompts;
  } cases[] = {
      {"letter then number", "x\n12\n", 12, "N? N? "},
      {"letter then end (asked again, then the end shows)", "x\n", -1, "N? N? "},
      {"first line", "-7 apples\n", -7, "N? "},
      {"no final line feed", "42", 42, "N? "},
      {"empty input", "", -1, "N? "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Input in(c.input);
    int got = 0;
    std::string shown = prompts_of([&] { got = get_int(in.get(), "N? "); });
    EXPECT_EQ(got, c.expect);
    EXPECT_EQ(shown, c.prompts);
  }
}

TEST(KeyboardTest, GetHexReadsHexadecimal) {
  Input in("zz\n1aF\n");
  int got = 0;
  std::string shown = prompts_of([&] { got = get_hex(in.get(), "H: "); });
  EXPECT_EQ(got, 0x1af);
  EXPECT_EQ(shown, "H: H: ");
  Input end("\n");
  EXPECT_EQ(get_hex(end.get(), nullptr), -1);
}

TEST(KeyboardTest, GetHexStringStoresLongestDigitRun) {
  char dst[MAX_STRLEN + 1];
  Input in("   \n  00Ab7fxyz\n");
  EXPECT_EQ(get_hex_string(in.get(), dst, nullptr), 0);
  EXPECT_STREQ(dst, "00Ab7f");
  Input none("xyz\n");
  EXPECT_EQ(get_hex_string(none.get(), dst, nullptr), -1);
}

TEST(KeyboardTest, GetStringTakesOneLineEvenEmpty) {
  char dst[MAX_STRLEN + 1];
  Input in("\nsecond line\n");
  std::string shown = prompts_of([&] { EXPECT_EQ(get_string(in.get(), dst, "S> "), 0); });
  EXPECT_STREQ(dst, "");
  EXPECT_EQ(shown, "S> ");
  EXPECT_EQ(get_string(in.get(), dst, nullptr), 0);
  EXPECT_STREQ(dst, "second line");
  EXPECT_EQ(get_string(in.get(), dst, nullptr), -1);  // end of input
}

TEST(KeyboardTest, OverlongLineIsCutAndItsRestDropped) {
  std::string long_line(MAX_STRLEN + 50, 'a');
  Input in(long_line + "\nnext\n");
  char dst[MAX_STRLEN + 1];
  ASSERT_EQ(get_string(in.get(), dst, nullptr), 0);
  EXPECT_EQ(strlen(dst), static_cast<size_t>(MAX_STRLEN));
  ASSERT_EQ(get_string(in.get(), dst, nullptr), 0);
  EXPECT_STREQ(dst, "next");
}

TEST(KeyboardTest, NullStreamIsRefused) {
  char dst[8];
  err_msg[0] = 0;
  EXPECT_EQ(get_int(nullptr, "x"), -1);
  EXPECT_STREQ(err_msg, "Null pointer argument");
  EXPECT_EQ(get_string(nullptr, dst, "x"), -1);
}

TEST(KeyboardTest, BinToHexUpperCase) {
  const unsigned char bytes[] = {0x00, 0xAB, 0x7F};
  char text[8];
  memset(text, '#', sizeof text);
  EXPECT_EQ(bin2hex(text, bytes, 3), 0);
  EXPECT_STREQ(text, "00AB7F");
  EXPECT_EQ(text[7], '#');
  EXPECT_EQ(bin2hex(text, bytes, 0), 0);
  EXPECT_STREQ(text, "");
}

TEST(KeyboardTest, HexToBin) {
  struct Case {
    const char *text;
    int count;
    int result;
    int stored;  // bytes expected to be written
    unsigned char bytes[3];
  } cases[] = {
      {"00ab7F", 3, 0, 3, {0x00, 0xAB, 0x7F}},
      {"00AB7F", 3, 0, 3, {0x00, 0xAB, 0x7F}},
      {"00ag7f", 3, -1, 1, {0x00}},
      {"0a", 1, 0, 1, {0x0A}},
      {"a ", 1, -1, 0, {}},  // a pair needs two digits
      {" a", 1, -1, 0, {}},
      {"+a", 1, -1, 0, {}},
      {"ab1", 2, -1, 1, {0xAB}},  // text ends inside the second pair
      {"", 0, 0, 0, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    unsigned char out[3] = {0xEE, 0xEE, 0xEE};
    EXPECT_EQ(hex2bin(out, c.text, c.count), c.result);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], i < c.stored ? c.bytes[i] : 0xEE) << "byte " << i;
  }
}

TEST(KeyboardTest, DoubleSurvivesHexRoundTrip) {
  const double values[] = {3.141592653589793, -0.0, 1e-310, 6.02214076e23};
  for (double v : values) {
    unsigned char bytes[8];
    memcpy(bytes, &v, 8);
    char text[17];
    ASSERT_EQ(bin2hex(text, bytes, 8), 0);
    ASSERT_EQ(strlen(text), 16u);
    unsigned char back[8];
    ASSERT_EQ(hex2bin(back, text, 8), 0);
    EXPECT_EQ(memcmp(bytes, back, 8), 0) << text;
  }
}

}  // namespace
