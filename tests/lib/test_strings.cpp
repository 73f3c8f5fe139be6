// Bounded strings: capacities, terminators, refusals, scanning.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "trk.h"

#ifdef _WIN32
// The runtime declares none; the library's own is the one tested.
extern "C" char *strcasestr(const char *haystack, const char *needle);
#endif

// strcasestr comes from <string.h> (via gtest); the library's definition
// takes the symbol: glibc's would return the haystack for an empty needle.

namespace {

// A buffer with guard bytes on both sides, so a write outside [0, cap] shows.
struct Guarded {
  // Sixteen guard bytes sit on each side of a 64-byte payload, and data() points just past the
  // front guard.
  static constexpr size_t kGuard = 16;
  char bytes[kGuard + 64 + kGuard];
  // Every byte starts as the fill, guards and payload alike. Payload bytes the call under test
  // never writes keep it, so a test can check them directly, as with data()[3] below.
  explicit Guarded(char fill = '#') { memset(bytes, fill, sizeof bytes); }
  char *data() { return bytes + kGuard; }
  // `used` counts the payload bytes the call may write, terminator included. With used 4, the back
  // check starts at payload index 4, so a copy of capacity 3 may touch indices 0 to 3 only. Only
  // '#' counts as intact.
  bool guards_intact(size_t used) const {
    for (size_t i = 0; i < kGuard; ++i)
      if (bytes[i] != '#') return false;
    for (size_t i = kGuard + used; i < sizeof bytes; ++i)
      if (bytes[i] != '#') return false;
    return true;
  }
};

class StringsTest : public ::testing::Test {
 protected:
  // Empties the shared err_msg before each test, so any message seen afterwards came from that
  // test's own calls.
  void SetUp() override { err_msg[0] = 0; }
};

TEST_F(StringsTest, CopyCutsAtCapacityAndTerminatesThere) {
  Guarded g;
  // Capacity 3 keeps "abc" and puts the terminator at index 3, so four payload bytes are used.
  str_cpy(g.data(), "abcdef", 3);
  EXPECT_STREQ(g.data(), "abc");
  EXPECT_TRUE(g.guards_intact(4));
}

TEST_F(StringsTest, CopyAlwaysTerminatesAtCapacityEvenWhenShorter) {
  Guarded g;
  // The terminator lands at index 2 after "ab", and again at index max (5). Index 3 keeps the
  // fill, which shows the bytes in between are not padded.
  str_cpy(g.data(), "ab", 5);
  EXPECT_STREQ(g.data(), "ab");
  EXPECT_EQ(g.data()[5], '\0');
  EXPECT_EQ(g.data()[3], '#');  // bytes between are left alone
  EXPECT_TRUE(g.guards_intact(6));
}

// One row of the refusal table. It says which pointer is passed as null, the capacity, and the
// text err_msg must then hold.
struct Refusal {
  const char *name;
  bool null_dst;
  bool null_src;
  size_t max;
  const char *message;  // nullptr = accepted
};

// 50000 is the largest capacity accepted and 50001 the first refused. The accepted row expects
// err_msg to be left as it was.
const Refusal kRefusals[] = {
    {"null destination", true, false, 5, "Null pointer argument"},
    {"null source", false, true, 5, "Null pointer argument"},
    {"capacity 50001", false, false, 50001, "Excessive string length"},
    {"capacity 50000", false, false, 50000, nullptr},
};

TEST_F(StringsTest, CopyAndAppendRefuseNullsAndExcessiveCapacities) {
  // Static, so the 50001-byte buffer is off the stack. It is large enough that capacity 50000
  // stays inside it.
  static char big[50001];
  for (const auto &r : kRefusals) {
    // Each row runs twice: first through str_cpy (append 0), then through str_cat (append 1).
    for (int append = 0; append < 2; ++append) {
      SCOPED_TRACE(std::string(r.name) + (append ? " (str_cat)" : " (str_cpy)"));
      // Both are seeded before every call. A refusal then shows a new message with "keep"
      // untouched, and an acceptance shows "previous" still in err_msg.
      str_cpy(err_msg, "previous", MAX_STRLEN);
      strcpy(big, "keep");
      char *dst = r.null_dst ? nullptr : big;
      const char *src = r.null_src ? nullptr : "xy";
      if (append)
        str_cat(dst, src, r.max);
      else
        str_cpy(dst, src, r.max);
      // A refused call must not write the destination. An accepted call gives "keep" plus "xy" for
      // str_cat, or "xy" alone for str_cpy.
      if (r.message) {
        EXPECT_STREQ(err_msg, r.message);
        EXPECT_STREQ(big, "keep");
      } else {
        EXPECT_STREQ(err_msg, "previous");
        EXPECT_STREQ(big, append ? "keepxy" : "xy");
      }
    }
  }
}

// max counts characters, and the terminator goes at index max. So "ab" plus "cdefgh" at max 4
// gives "abcd" with '\0' at index 4. A buffer already at max characters gets nothing more.
TEST_F(StringsTest, AppendFillsUpToCapacity) {
  struct Case {
    const char *start;
    const char *add;
    size_t max;
    const char *expect;
  } cases[] = {
      {"ab", "cd", 10, "abcd"},  {"ab", "cdefgh", 4, "abcd"},
      {"abcd", "xy", 4, "abcd"},  // full: nothing appended
      {"", "xyz", 2, "xy"},      {"ab", "", 4, "ab"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.start) + "+" + c.add);
    Guarded g;
    strcpy(g.data(), c.start);
    str_cat(g.data(), c.add, c.max);
    EXPECT_STREQ(g.data(), c.expect);
    // Index max is terminated even when the result is shorter, as str_cpy does.
    // guards_intact(c.max + 1) allows writes to indices 0 to max only.
    EXPECT_EQ(g.data()[c.max], '\0');
    EXPECT_TRUE(g.guards_intact(c.max + 1));
  }
}

TEST_F(StringsTest, AppendToUnterminatedFullBufferOnlyTerminates) {
  Guarded g;
  // The four characters fill the capacity with no terminator among them. str_cat appends nothing,
  // and the only write is '\0' at index 4.
  memcpy(g.data(), "abcd", 4);  // no terminator within capacity 4
  str_cat(g.data(), "zz", 4);
  EXPECT_STREQ(g.data(), "abcd");
  EXPECT_TRUE(g.guards_intact(5));
}

TEST_F(StringsTest, PrintReturnsLengthOrMinusOneWhenCut) {
  Guarded g;
  // The return is the formatted length when the text fits: "42-ab" gives 5.
  EXPECT_EQ(str_print(g.data(), 10, "%d-%s", 42, "ab"), 5);
  EXPECT_STREQ(g.data(), "42-ab");

  Guarded cut;
  // Text longer than the capacity is cut to "abcd", terminated at index 4, and the call returns
  // -1.
  EXPECT_EQ(str_print(cut.data(), 4, "%s", "abcdefgh"), -1);
  EXPECT_STREQ(cut.data(), "abcd");
  EXPECT_TRUE(cut.guards_intact(5));

  Guarded exact;
  // Exactly capacity characters still fits, so "abcd" at capacity 4 returns 4.
  EXPECT_EQ(str_print(exact.data(), 4, "%s", "abcd"), 4);
  EXPECT_STREQ(exact.data(), "abcd");
}

TEST_F(StringsTest, PrintMayReadItsOwnDestination) {
  str_cpy(err_msg, "first part", MAX_STRLEN);
  // The argument aliases the destination. The expected text shows it is read before the buffer is
  // rewritten: "prefix:" (7) plus a blank plus "first part" (10) gives 18.
  EXPECT_EQ(str_print(err_msg, MAX_STRLEN, "%s %s", "prefix:", err_msg), 18);
  EXPECT_STREQ(err_msg, "prefix: first part");
  char small[8] = "abc";
  // Three copies of "abc" make 9 characters. Capacity 7 keeps "abcabca", the terminator goes at
  // small[7], and the call returns -1.
  EXPECT_EQ(str_print(small, 7, "%s%s%s", small, small, small), -1);
  EXPECT_STREQ(small, "abcabca");
}

TEST_F(StringsTest, PrintWithCapacityOneEmptiesTheBuffer) {
  str_cpy(err_msg, "old failure", MAX_STRLEN);
  // An empty format at capacity 1 yields length 0 and empties err_msg. The SetUp of the time tests
  // relies on this call.
  EXPECT_EQ(str_print(err_msg, 1, ""), 0);
  EXPECT_STREQ(err_msg, "");
}

TEST_F(StringsTest, PrintRefusesNullAndExcessiveCapacity) {
  char buf[8] = "keep";
  // Each refusal returns -1 and sets err_msg. The capacity refusal happens before any write, so
  // buf still reads "keep".
  EXPECT_EQ(str_print(nullptr, 5, "x"), -1);
  EXPECT_STREQ(err_msg, "Null pointer argument");
  EXPECT_EQ(str_print(buf, 50001, "x"), -1);
  EXPECT_STREQ(err_msg, "Excessive string length");
  EXPECT_STREQ(buf, "keep");
}

TEST_F(StringsTest, BoundedLength) {
  // Counts up to the bound. A null pointer yields the bound itself (7 here, 9 below), not zero.
  // _wcsnlen counts char16_t units.
  EXPECT_EQ(_strnlen("abc", 10), 3u);
  EXPECT_EQ(_strnlen("abcdef", 4), 4u);
  EXPECT_EQ(_strnlen(nullptr, 7), 7u);
  EXPECT_EQ(_wcsnlen(u"abc", 10), 3u);
  EXPECT_EQ(_wcsnlen(u"abcdef", 2), 2u);
  EXPECT_EQ(_wcsnlen(nullptr, 9), 9u);
}

TEST_F(StringsTest, MemchrScansForwardWithinLength) {
  const char text[] = "a.b.c";
  // Only the first len bytes are searched. With len 1 only 'a' is examined, so the dot at index 1
  // is missed.
  EXPECT_EQ(_memchr(text, '.', 5), text + 1);
  EXPECT_EQ(_memchr(text, '.', 1), nullptr);
  EXPECT_EQ(_memchr(text, 'z', 5), nullptr);
  EXPECT_EQ(_memchr(nullptr, '.', 5), nullptr);
}

TEST_F(StringsTest, MemrchrScansBackwardFromIndexLenInclusive) {
  const char text[] = "a\\b";
  // The scan starts at index len itself and moves toward index 0. With len 3 the terminator at
  // index 3 is the first byte seen.
  EXPECT_EQ(_memrchr(text, '\\', 3), text + 1);
  EXPECT_EQ(_memrchr(text, '\0', 3), text + 3);  // index len is examined first
  const char dots[] = "x.y.z";
  // len 4 starts on the dot at index 3. len 2 starts on 'y' and moves back to the dot at index 1.
  // len 0 examines only index 0.
  EXPECT_EQ(_memrchr(dots, '.', 4), dots + 3);
  EXPECT_EQ(_memrchr(dots, '.', 2), dots + 1);
  EXPECT_EQ(_memrchr(dots, 'x', 0), dots);
  EXPECT_EQ(_memrchr(dots, 'q', 4), nullptr);
}

// `at` is an offset from the haystack start. An empty needle gives no match here, and so does a
// needle longer than the haystack.
TEST_F(StringsTest, StrcasestrFindsEitherCase) {
  struct Case {
    const char *hay;
    const char *needle;
    long at;  // -1 = not found
  } cases[] = {
      {"PROXY: something", "proxy", 0},
      {"line with reply inside", "REPLY", 10},
      {"abc", "", -1},
      {"", "a", -1},
      {"aaab", "AAB", 1},  // restart one after a partial match
      {"short", "shorter", -1},
      {"xyz", "Z", 2},
      {"Mixed CaSe", "case", 6},
      {"no match here", "zz", -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.hay) + " / " + c.needle);
    // Resolves to the library's strcasestr, per the note at the top of the file.
    const char *got = strcasestr(c.hay, c.needle);
    if (c.at < 0)
      EXPECT_EQ(got, nullptr);
    else
      EXPECT_EQ(got, c.hay + c.at);
  }
}

TEST_F(StringsTest, StrdelstrRemovesEverySetMember) {
  char text[] = "a-b_c";
  // Every character of the text found in the set is removed, the rest close up in place, and the
  // count removed is returned. An empty set removes nothing, and removing everything leaves "".
  EXPECT_EQ(strdelstr(text, "-_"), 2);
  EXPECT_STREQ(text, "abc");
  char same[] = "abc";
  EXPECT_EQ(strdelstr(same, ""), 0);
  EXPECT_STREQ(same, "abc");
  char all[] = "----";
  EXPECT_EQ(strdelstr(all, "-"), 4);
  EXPECT_STREQ(all, "");
}

TEST_F(StringsTest, StrrepchrReplacesWithinLength) {
  char path[] = "a\\b\\c";
  // Replaces occurrences within the first len characters and returns how many were replaced. With
  // len 3 on "x.x.x", only indices 0 and 2 change.
  EXPECT_EQ(strrepchr(path, '\\', '/', 5), 2);
  EXPECT_STREQ(path, "a/b/c");
  char part[] = "x.x.x";
  EXPECT_EQ(strrepchr(part, 'x', 'y', 3), 2);
  EXPECT_STREQ(part, "y.y.x");
  EXPECT_EQ(strrepchr(nullptr, 'a', 'b', 4), 0);
  // Stops after a replacement right before the terminator.
  char stop[] = {'a', 'b', '\0', 'b', 0};
  // len 4 would reach index 3, but the scan ends at the terminator at index 2. The 'b' beyond it
  // stays, and only one replacement is counted.
  EXPECT_EQ(strrepchr(stop, 'b', 'c', 4), 1);
  EXPECT_EQ(stop[3], 'b');
}

TEST_F(StringsTest, GetLineCopiesUpToLineFeedKeepingCarriageReturn) {
  char text[] = "ab\r\ncd";
  char line[16];
  // Copies up to the first line feed, drops the line feed, and returns the text after it. A '\r'
  // before the line feed stays in the line.
  char *rest = get_line(text, line);
  ASSERT_NE(rest, nullptr);
  EXPECT_STREQ(line, "ab\r");
  EXPECT_STREQ(rest, "cd");
  // With no line feed left, or with either pointer null, the result is nullptr.
  EXPECT_EQ(get_line(rest, line), nullptr);  // no line feed left
  EXPECT_EQ(get_line(nullptr, line), nullptr);
  EXPECT_EQ(get_line(text, nullptr), nullptr);
  char empty_line[] = "\nx";
  // A leading line feed gives an empty line, and the rest starts just after it.
  rest = get_line(empty_line, line);
  EXPECT_STREQ(line, "");
  EXPECT_STREQ(rest, "x");
}

TEST_F(StringsTest, WideCopyAppendAndRefusals) {
  char16_t buf[8];
  // Same capacity rules as the narrow forms, in char16_t units. "abc" plus "XYZW" at capacity 5
  // gives "abcXY", and a further append to the full buffer changes nothing.
  wstr_cpy(buf, u"abcdef", 3);
  EXPECT_EQ(std::u16string(buf), u"abc");
  wstr_cat(buf, u"XYZW", 5);
  EXPECT_EQ(std::u16string(buf), u"abcXY");
  wstr_cat(buf, u"Q", 5);
  EXPECT_EQ(std::u16string(buf), u"abcXY");
  // The wide forms refuse nulls and capacities over 50000 with the same err_msg texts.
  wstr_cpy(nullptr, u"a", 3);
  EXPECT_STREQ(err_msg, "Null pointer argument");
  wstr_cat(buf, u"a", 50001);
  EXPECT_STREQ(err_msg, "Excessive string length");
}

TEST_F(StringsTest, WidePrintFormatsLikeTheWindowsWideFunctions) {
  char16_t buf[64];
  // Braced initialisers run left to right: each case captures its own output.
  auto result = [&](int r) { return std::make_pair(r, std::u16string(buf)); };
  const struct {
    const char *name;
    std::pair<int, std::u16string> got;
    std::u16string expect;
  } cases[] = {
      {"wide %s", result(wstr_print(buf, 63, u"%s\\%s", u"DOMAIN", u"user")), u"DOMAIN\\user"},
      {"narrow %hs utf-8", result(wstr_print(buf, 63, u"[%hs]", "Gr\xC3\xBC\xC3\x9F")), u"[Gr\u00FC\u00DF]"},
      {"numbers", result(wstr_print(buf, 63, u"%d %5.2f %x %lu %%", -7, 3.14159, 255, 10ul)),
       u"-7  3.14 ff 10 %"},
      {"width and char", result(wstr_print(buf, 63, u"%-4s|%3c|", u"ab", u'z')), u"ab  |  z|"},
      {"precision", result(wstr_print(buf, 63, u"%.3s", u"abcdef")), u"abc"},
      {"star width", result(wstr_print(buf, 63, u"%*d", 4, 7)), u"   7"},
      {"surrogate pair", result(wstr_print(buf, 63, u"%hs", "\xF0\x9F\x98\x80")), u"\U0001F600"},
      {"null string", result(wstr_print(buf, 63, u"%s", static_cast<const char16_t *>(nullptr))), u"(null)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got.second, c.expect);
    // The return value must equal the expected length in char16_t units. A surrogate pair
    // therefore counts as 2.
    EXPECT_EQ(c.got.first, static_cast<int>(c.expect.size()));
  }
}

TEST_F(StringsTest, WidePrintCutsAtCapacity) {
  char16_t buf[8];
  for (auto &c : buf) c = u'#';
  // Capacity 4 in an 8-unit buffer: the output is cut to "abcd", terminated at index 4, and index
  // 5 keeps '#'.
  EXPECT_EQ(wstr_print(buf, 4, u"%s", u"abcdefg"), -1);
  EXPECT_EQ(std::u16string(buf), u"abcd");
  EXPECT_EQ(buf[5], u'#');
  EXPECT_EQ(wstr_print(buf, 4, u"%d", 1234), 4);
  EXPECT_EQ(std::u16string(buf), u"1234");
  // A %.600f number is refused as a whole. The call returns -1 and leaves an empty buffer, not a
  // partial number.
  EXPECT_EQ(wstr_print(buf, 7, u"%.600f", 1.0), -1);  // wider than any number buffer
  EXPECT_EQ(_wcsnlen(buf, 8), 0u);
}

TEST_F(StringsTest, ScanConvertsFieldsAndReportsRest) {
  char verb[21];
  char line[64];
  const char *rest = nullptr;
  // Each %s or %[ takes its destination and then that destination's capacity as an unsigned. The
  // widths 20 and 63 sit one below the capacities. rest ends at the terminator.
  int n = str_scan("DOWNLOAD \\a.txt\\ \\b.txt\\", &rest, "%20s %63[^\n]", verb, 21u, line, 64u);
  EXPECT_EQ(n, 2);
  EXPECT_STREQ(verb, "DOWNLOAD");
  EXPECT_STREQ(line, "\\a.txt\\ \\b.txt\\");
  EXPECT_STREQ(rest, "");
}

TEST_F(StringsTest, ScanChainsOverOneLine) {
  const char *input = "OPTION hostport 8080 tail";
  const char *rest = nullptr;
  char word[16];
  ASSERT_EQ(str_scan(input, &rest, "%15s ", word, 16u), 1);
  EXPECT_STREQ(word, "OPTION");
  EXPECT_STREQ(rest, "hostport 8080 tail");  // trailing blank ate the blanks
  char option[16];
  unsigned port = 0;
  // rest from the first call is fed into the second, so one line can be parsed in stages.
  ASSERT_EQ(str_scan(rest, &rest, "%15s %u", option, 16u, &port), 2);
  EXPECT_STREQ(option, "hostport");
  EXPECT_EQ(port, 8080u);
  // The format ends after %u, so the blank before "tail" is not consumed.
  EXPECT_STREQ(rest, " tail");
}

TEST_F(StringsTest, ScanTable) {
  int a = 0, b = 0;
  char s[4];
  const char *rest = nullptr;
  // Gives rest's offset from the current input, or -99 if rest is null. Each row captures its
  // results at once, because `in` and rest change between calls.
  auto at = [&](const char *in) { return rest ? static_cast<long>(rest - in) : -99; };
  struct Run {
    const char *name;
    int got;
    int expect;
    long rest;
    long rest_expect;
  };
  std::vector<Run> runs;
  const char *in;
  in = "12 34";
  runs.push_back({"two ints", str_scan(in, &rest, "%d %d", &a, &b), 2, at(in), 5});
  in = "12 x";
  // The first int is stored and counted. The second conversion fails at 'x', leaving rest at
  // offset 3 and the count at 1.
  runs.push_back({"second fails", str_scan(in, &rest, "%d %d", &a, &b), 1, at(in), 3});
  in = "   ";
  // Input holding only blanks before the first conversion returns -1, as end of input does, and
  // rest points past the blanks.
  runs.push_back({"only blanks: end of input", str_scan(in, &rest, "%d", &a), -1, at(in), 3});
  in = "abc";
  runs.push_back({"exact fit", str_scan(in, &rest, "%s", s, 4u), 1, at(in), 3});
  in = "abcd";
  // "abcd" needs 5 bytes with its terminator but the capacity is 4. The conversion fails, the
  // count is 0, and rest stays at offset 0.
  runs.push_back({"too long for destination", str_scan(in, &rest, "%s", s, 4u), 0, at(in), 0});
  in = "ab cd";
  // Width 1 takes only 'a', so rest stops at offset 1.
  runs.push_back({"width below capacity", str_scan(in, &rest, "%1s", s, 4u), 1, at(in), 1});
  in = "x=5;";
  runs.push_back({"literals", str_scan(in, &rest, "x=%d;", &a), 1, at(in), 4});
  in = "y=5";
  // A literal that does not match ends the scan with 0, and rest stays at the start.
  runs.push_back({"literal mismatch", str_scan(in, &rest, "x=%d", &a), 0, at(in), 0});
  in = "7 8";
  // %*d consumes 7 but stores nothing and does not count, so only b is counted.
  runs.push_back({"suppressed", str_scan(in, &rest, "%*d %d", &b), 1, at(in), 3});
  in = "ab";
  // %2c writes exactly 2 characters with no terminator, so capacity 2 suffices. With capacity 1 it
  // fails with 0.
  runs.push_back({"%c with capacity", str_scan(in, &rest, "%2c", s, 2u), 1, at(in), 2});
  in = "ab";
  runs.push_back({"%c wider than capacity", str_scan(in, &rest, "%2c", s, 1u), 0, at(in), 0});
  in = "";
  runs.push_back({"empty input", str_scan(in, &rest, "%s", s, 4u), -1, at(in), 0});
  for (const auto &r : runs) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.got, r.expect);
    EXPECT_EQ(r.rest, r.rest_expect);
  }
}

TEST_F(StringsTest, ScanPositionCountAndNullRest) {
  int a = 0, consumed = 0;
  // %n stores the characters consumed so far, leading blanks included: "  42" gives 4. It adds
  // nothing to the count. A null rest is accepted.
  EXPECT_EQ(str_scan("  42xyz", nullptr, "%d%n", &a, &consumed), 1);
  EXPECT_EQ(a, 42);
  EXPECT_EQ(consumed, 4);
  // A null input returns -1 and sets err_msg.
  EXPECT_EQ(str_scan(nullptr, nullptr, "%d", &a), -1);
  EXPECT_STREQ(err_msg, "Null pointer argument");
}

TEST_F(StringsTest, ScanSetTooLongLeavesEmptyDestination) {
  char word[4] = "old";
  const char *rest = nullptr;
  // A set match longer than capacity minus one fails with 0 and empties the destination rather
  // than leaving "old".
  EXPECT_EQ(str_scan("abcdef", &rest, "%[a-z]", word, 4u), 0);
  EXPECT_STREQ(word, "");
  char hex[8];
  // The set match stops at '-', which stays as rest.
  EXPECT_EQ(str_scan("12ab-", &rest, "%[0-9a-f]", hex, 8u), 1);
  EXPECT_STREQ(hex, "12ab");
  EXPECT_STREQ(rest, "-");
}

TEST_F(StringsTest, UpperCopyIsNewAndBounded) {
  // Returns a new heap copy of at most max characters, upper-cased, which the caller frees.
  // Refusals return nullptr and set err_msg.
  char *up = str_upper("Hello, world", 5);
  ASSERT_NE(up, nullptr);
  EXPECT_STREQ(up, "HELLO");
  free(up);
  EXPECT_EQ(str_upper(nullptr, 5), nullptr);
  EXPECT_STREQ(err_msg, "Null pointer argument");
  EXPECT_EQ(str_upper("x", 50001), nullptr);
  EXPECT_STREQ(err_msg, "Excessive string length");
}

}  // namespace
