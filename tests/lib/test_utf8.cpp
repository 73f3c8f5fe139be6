// UTF-8 to UTF-16: wstr_print's narrow conversions and the platform layer's
// utf8_to_utf16 give the same units for every input, valid or not.
#include <gtest/gtest.h>

#include <string>

#include "limn/utf_text.h"
#include "trk.h"

namespace {

struct Utf8Case {
  const char *name;
  std::string bytes;  // no zero byte: %hs reads a terminated text
  std::u16string units;
};

// A byte that starts no valid sequence stands for the character of its value
// and only that byte is consumed; the next byte is decoded afresh.
const Utf8Case kCases[] = {
    {"ascii", "abc", u"abc"},
    {"two bytes", "Gr\xC3\xBC\xC3\x9F", u"Gr\u00FC\u00DF"},
    {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
    {"four bytes, surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"largest scalar value", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"last before surrogates", "\xED\x9F\xBF", u"\uD7FF"},
    {"first after surrogates", "\xEE\x80\x80", u"\uE000"},
    {"U+FFFF", "\xEF\xBF\xBF", u"\uFFFF"},
    {"lone continuation bytes",
     "a\x80\xBF"
     "b",
     u"a\u0080\u00BFb"},
    {"8-bit text", "M\xFCller", u"M\u00FCller"},
    {"C0 overlong zero", "\xC0\x80", u"\u00C0\u0080"},
    {"C1 overlong", "\xC1\xBF", u"\u00C1\u00BF"},
    {"three-byte overlong", "\xE0\x80\xAF", u"\u00E0\u0080\u00AF"},
    {"four-byte overlong", "\xF0\x8F\xBF\xBF", u"\u00F0\u008F\u00BF\u00BF"},
    {"high surrogate", "\xED\xA0\x80", u"\u00ED\u00A0\u0080"},
    {"low surrogate", "\xED\xBF\xBF", u"\u00ED\u00BF\u00BF"},
    {"surrogate pair in three-byte forms", "\xED\xA0\xBD\xED\xB8\x80",
     u"\u00ED\u00A0\u00BD\u00ED\u00B8\u0080"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"\u00F4\u0090\u0080\u0080"},
    {"F5 lead", "\xF5\x80\x80\x80", u"\u00F5\u0080\u0080\u0080"},
    {"F7 lead", "\xF7\xBF\xBF\xBF", u"\u00F7\u00BF\u00BF\u00BF"},
    {"F8 five-byte form", "\xF8\x88\x80\x80\x80", u"\u00F8\u0088\u0080\u0080\u0080"},
    {"FC lead", "\xFC\x80\x80\x80", u"\u00FC\u0080\u0080\u0080"},
    {"FE FF", "\xFE\xFF", u"\u00FE\u00FF"},
    {"truncated two-byte at end", "a\xC3", u"a\u00C3"},
    {"truncated three-byte at end", "\xE2\x82", u"\u00E2\u0082"},
    {"truncated four-byte at end", "\xF0\x9F\x98", u"\u00F0\u009F\u0098"},
    {"truncated before ascii", "\xE2\x82x", u"\u00E2\u0082x"},
    {"truncated before a valid sequence", "\xE2\xC3\xBC", u"\u00E2\u00FC"},
    {"lead without continuation", "\xC3(", u"\u00C3("},
};

TEST(Utf8Decoding, WidePrintAndConversionGiveTheSameUnits) {
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(limn::utf8_to_utf16(c.bytes), c.units);
    for (const char16_t *format : {u"%hs", u"%S"}) {
      char16_t buf[64];
      const int n = wstr_print(buf, 63, format, c.bytes.c_str());
      EXPECT_EQ(std::u16string(buf), c.units);
      EXPECT_EQ(n, static_cast<int>(c.units.size()));
    }
  }
}

// Precision counts output units: a byte that stands for itself is one unit,
// and a pair is never split.
TEST(Utf8Decoding, WidePrintPrecisionCountsDecodedUnits) {
  char16_t buf[16];
  EXPECT_EQ(wstr_print(buf, 15, u"%.3hs|", "\xFF\xC0\x80\xE2\x82\xAC"), 4);
  EXPECT_EQ(std::u16string(buf), u"\u00FF\u00C0\u0080|");
  EXPECT_EQ(wstr_print(buf, 15, u"%.2hs|", "a\xF0\x9F\x98\x80"), 2);
  EXPECT_EQ(std::u16string(buf), u"a|");
}

}  // namespace
