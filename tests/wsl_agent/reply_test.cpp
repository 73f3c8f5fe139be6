// The agent's reply lines and the texts it builds: exact line formats from
// records filled by hand, hex doubles, one-line texts, cut texts, note lines
// in local time with daylight saving time.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "agent_import.h"
#include "record_export.h"
#include "scoped_env.h"

namespace {

using namespace limn::agent;

// A zone one hour east of UTC with European summer time.
constexpr const char* kZone = "CET-1CEST,M3.5.0,M10.5.0/3";

// Fixture for tests that print local times. The ScopedEnv member sets TZ to kZone for each test's
// lifetime, and SetUp puts LC_TIME in the "C" locale. The expected lines rely on both:
// month/day/year dates and 24-hour times in a zone one hour east of UTC.
class ZoneAndLocale : public ::testing::Test {
 protected:
  // The expected note lines assume the "C" locale's date and time forms, so the machine's own
  // locale must not be used.
  void SetUp() override { std::setlocale(LC_TIME, "C"); }

 private:
  // As a member, it is built with the fixture object, so TZ is already set when SetUp and the test
  // body run.
  limn::test::ScopedEnv zone_{"TZ", kZone};
};

// Captures write_reply's output as a string. open_memstream allocates and grows the buffer itself.
// text and size are only final after fclose, so the string is built after closing, and the buffer
// is then released with free.
std::string reply_of(const ImportResult& result) {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  EXPECT_NE(out, nullptr);
  EXPECT_EQ(write_reply(out, result), 0);
  std::fclose(out);
  std::string s(text, size);
  std::free(text);
  return s;
}

// Fills an ImportResult by hand. memset zeroes every field and char array not set below. The time
// column counts as a channel, so recorded_channels is 3. size is in bytes: 72 / (3 columns * 8
// bytes per double) = 3, which is the count the DATA line is expected to carry.
ImportResult two_channel_result() {
  ImportResult r;
  r.device = std::make_unique<wsl_device>();
  std::memset(r.device.get(), 0, sizeof(wsl_device));
  wsl_device& d = *r.device;
  std::strcpy(d.device_id, "Level TROLL 700");
  d.serial_no = 123456;
  d.firmware_version = 215;
  d.latitude = 52.0;
  d.longitude = -4.5;
  d.elevation = 0.0;
  std::strcpy(d.device_name, "Well 7");
  std::strcpy(d.site_name, "");
  std::strcpy(d.logtype, "linearavg");
  std::strcpy(d.logname, "Spring");
  // A one-hour offset is 1/24 of a day, matching the 01:00 in the first comment line.
  d.start_time = 734139.0 + 1.0 / 24;
  d.stop_time = 0;
  d.recorded_channels = 3;
  d.interval = 60;
  d.duration = 86400;
  d.avg_count = 10;
  d.sample_interval = 2;
  // Two newline-ended lines, expected back as two separate DEVICE_INFO 17 lines.
  std::strcpy(d.comment, "01/01/10 01:00  first\n01/01/10 02:00  second\n");
  r.units.assign(3, wsl_unit{});
  r.units[0] = {1, "Days since Jan 1, 0 A.D.", "date", "Matlab serial date", "Date and Time", 0};
  r.units[1] = {2,
                "Pressure",
                "m",
                "Meters",
                "30 PSI full-scale gauge pressure with level and temperature (21m/69ft)",
                4242};
  r.units[2] = {3, "Temperature", "C", "Celsius", "Temperature", 7};
  r.size = 72;  // 3 records of 3 columns
  r.block_name = "LIMN_MEMORY_0000ABCD";
  return r;
}

// Doubles are printed as their bytes, least significant first. Latitude 52.0 is
// 0x404A000000000000, giving 0000000000004A40. Longitude -4.5 is 0xC012000000000000, giving
// 00000000000012C0. Integers are zero-padded: ten digits for serials and 32-bit counts, five for
// 16-bit fields. An empty site name still leaves the space after its field number.
TEST(Reply, TwoChannelsThreeRecords) {
  const std::string expected =
      "DEVICE_INFO 00 Level TROLL 700\n"
      "DEVICE_INFO 01 0000123456\n"
      "DEVICE_INFO 02 00215\n"
      "DEVICE_INFO 03 0000000000004A40\n"
      "DEVICE_INFO 04 00000000000012C0\n"
      "DEVICE_INFO 05 0000000000000000\n"
      "DEVICE_INFO 06 Well 7\n"
      "DEVICE_INFO 07 \n"
      "DEVICE_INFO 08 linearavg\n"
      "DEVICE_INFO 09 Spring\n"
      "DEVICE_INFO 10 5555551576672641\n"  // 734139 + 1/24
      "DEVICE_INFO 11 0000000000000000\n"
      "DEVICE_INFO 12 00003\n"
      "DEVICE_INFO 13 0000000060\n"
      "DEVICE_INFO 14 0000086400\n"
      "DEVICE_INFO 15 00010\n"
      "DEVICE_INFO 16 00002\n"
      "DEVICE_INFO 17 01/01/10 01:00  first\n"
      "DEVICE_INFO 17 01/01/10 02:00  second\n"
      "UNIT_INFO 0 0 1\n"
      "UNIT_INFO 0 1 Days since Jan 1, 0 A.D.\n"
      "UNIT_INFO 0 2 date\n"
      "UNIT_INFO 0 3 Matlab serial date\n"
      "UNIT_INFO 0 4 Date and Time\n"
      "UNIT_INFO 0 5 0000000000\n"
      "UNIT_INFO 1 0 2\n"
      "UNIT_INFO 1 1 Pressure\n"
      "UNIT_INFO 1 2 m\n"
      "UNIT_INFO 1 3 Meters\n"
      "UNIT_INFO 1 4 30 PSI full-scale gauge pressure with level and temperature (21m/69ft)\n"
      "UNIT_INFO 1 5 0000004242\n"
      "UNIT_INFO 2 0 3\n"
      "UNIT_INFO 2 1 Temperature\n"
      "UNIT_INFO 2 2 C\n"
      "UNIT_INFO 2 3 Celsius\n"
      "UNIT_INFO 2 4 Temperature\n"
      "UNIT_INFO 2 5 0000000007\n"
      "DATA 0000000003 LIMN_MEMORY_0000ABCD\n"
      "END \n";
  EXPECT_EQ(reply_of(two_channel_result()), expected);
}

struct CommentCase {
  const char* comment;
  std::vector<std::string> lines;
};

class ReplyComment : public ::testing::TestWithParam<CommentCase> {};

// Collects the text of every DEVICE_INFO 17 line. 15 is the length of that prefix, and each search
// restarts at the newline ending the previous match.
TEST_P(ReplyComment, OneLinePerCompleteCommentLine) {
  ImportResult r = two_channel_result();
  std::strcpy(r.device->comment, GetParam().comment);
  const std::string reply = reply_of(r);
  std::vector<std::string> got;
  for (std::size_t pos = 0; (pos = reply.find("DEVICE_INFO 17 ", pos)) != std::string::npos;) {
    const std::size_t end = reply.find('\n', pos);
    got.push_back(reply.substr(pos + 15, end - pos - 15));
    pos = end;
  }
  EXPECT_EQ(got, GetParam().lines);
}

// Only newline-ended comment lines are sent: a trailing piece without a newline is dropped, while
// empty lines are kept.
INSTANTIATE_TEST_SUITE_P(Export, ReplyComment,
                         ::testing::Values(CommentCase{"", {}}, CommentCase{"a\nb\n", {"a", "b"}},
                                           CommentCase{"a\nb without end", {"a"}},
                                           CommentCase{"\n\nx\n", {"", "", "x"}},
                                           // A carriage return would cut the line at the reader.
                                           CommentCase{"a\r\n", {"a "}}));

// Newlines and carriage returns inside texts become spaces ("\r\n" becomes two), so text made to
// look like a DATA or END line stays inside its own field's line. 42 is the length of the final
// DATA and END lines together.
TEST(Reply, LineBreaksInTextsCannotForgeLines) {
  ImportResult r = two_channel_result();
  std::strcpy(r.device->site_name, "x\nDATA 0000999999 LIMN_MEMORY_FFFFFFFF");
  std::strcpy(r.units[1].sensor, "s\r\nEND ");
  const std::string reply = reply_of(r);
  EXPECT_NE(reply.find("DEVICE_INFO 07 x DATA 0000999999 LIMN_MEMORY_FFFFFFFF\n"), std::string::npos);
  EXPECT_NE(reply.find("UNIT_INFO 1 4 s  END \n"), std::string::npos);
  // Still exactly one DATA line and one END line, the last two.
  EXPECT_EQ(reply.find("\nDATA "), reply.rfind("\nDATA "));
  EXPECT_EQ(reply.substr(reply.size() - 42), "DATA 0000000003 LIMN_MEMORY_0000ABCD\nEND \n");
}

// Each value is at or above 2^31, so any signed 32-bit formatting would print it with a minus
// sign. The only minus allowed is the hyphen in unit 1's "full-scale" description, because the
// doubles are printed as hex.
TEST(Reply, LargeUnsignedNumbersKeepTheirDigits) {
  ImportResult r = two_channel_result();
  r.device->serial_no = 2147483648u;
  r.device->duration = 4294967295u;
  r.units[2].serial_no = 3000000000u;
  const std::string reply = reply_of(r);
  EXPECT_NE(reply.find("DEVICE_INFO 01 2147483648\n"), std::string::npos);
  EXPECT_NE(reply.find("DEVICE_INFO 14 4294967295\n"), std::string::npos);
  EXPECT_NE(reply.find("UNIT_INFO 2 5 3000000000\n"), std::string::npos);
  EXPECT_EQ(reply.find('-'), reply.find("-scale"));  // no minus sign anywhere else
}

// Opening /dev/full succeeds, but its writes fail for lack of space. write_reply must turn that
// failure into -1.
TEST(Reply, FailingStreamIsReported) {
  FILE* closed = std::fopen("/dev/full", "w");
  ASSERT_NE(closed, nullptr);
  EXPECT_EQ(write_reply(closed, two_channel_result()), -1);
  std::fclose(closed);
}

struct HexCase {
  double value;
  const char* hex;
};

class DoubleHex : public ::testing::TestWithParam<HexCase> {};
// Example: -1.0 is 0xBFF0000000000000 and prints as 000000000000F0BF; 1/3 is 0x3FD5555555555555
// and prints as 555555555555D53F.
TEST_P(DoubleHex, LeastSignificantByteFirst) { EXPECT_EQ(double_hex(GetParam().value), GetParam().hex); }
INSTANTIATE_TEST_SUITE_P(Export, DoubleHex,
                         ::testing::Values(HexCase{52.0, "0000000000004A40"},
                                           HexCase{0.0, "0000000000000000"},
                                           HexCase{-1.0, "000000000000F0BF"},
                                           HexCase{1.0 / 3, "555555555555D53F"},
                                           HexCase{719529.0, "0000000052F52541"}));

struct CutCase {
  const char* text;
  std::size_t capacity;
  const char* expected;
};

class CopyText : public ::testing::TestWithParam<CutCase> {};
// dst is prefilled with 'x', so a missing terminator would show as trailing x's. The cases show
// capacity counts text bytes only: with capacity 3 the result is "abc" plus a terminator, so dst
// needs capacity + 1 bytes. A two-byte sequence that does not fit in capacity 2 is left out whole,
// and with capacity 5 only one of two three-byte sequences is kept.
TEST_P(CopyText, CutsOnACharacterBoundary) {
  char dst[16];
  std::memset(dst, 'x', sizeof dst);
  copy_text(dst, GetParam().capacity, GetParam().text);
  EXPECT_STREQ(dst, GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Export, CopyText,
                         ::testing::Values(CutCase{"abc", 9, "abc"}, CutCase{"abcdef", 3, "abc"},
                                           CutCase{"a\xC2\xB5", 2, "a"}, CutCase{"a\xC2\xB5", 3, "a\xC2\xB5"},
                                           CutCase{"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"},
                                           CutCase{"", 0, ""}, CutCase{"abc", 0, ""}));

struct FormatCase {
  const char* format;
  const char* expected;
};

class TimeFormat : public ::testing::TestWithParam<FormatCase> {};
// The seconds conversion is removed together with its separator. %T and %r are expanded to their
// minute forms, %O modifiers are kept, and the escaped "%%S" is left alone.
TEST_P(TimeFormat, SecondsFieldRemoved) {
  EXPECT_EQ(time_format_without_seconds(GetParam().format), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Export, TimeFormat,
                         ::testing::Values(FormatCase{"%H:%M:%S", "%H:%M"},
                                           FormatCase{"%I:%M:%S %p", "%I:%M %p"}, FormatCase{"%T", "%H:%M"},
                                           FormatCase{"%r", "%I:%M %p"}, FormatCase{"%H.%M.%S", "%H.%M"},
                                           FormatCase{"%OH:%OM:%OS", "%OH:%OM"},
                                           FormatCase{"%p %l:%M:%S %Z", "%p %l:%M %Z"},
                                           FormatCase{"%H:%M", "%H:%M"}, FormatCase{"%%S", "%%S"}));

// A UTC time; the day of the week is not read by the conversion.
constexpr limn::decode::SystemTime Utc(std::uint16_t year, std::uint16_t month, std::uint16_t day,
                                       std::uint16_t hour, std::uint16_t minute, std::uint16_t second) {
  // Fields in SystemTime order: year, month, day of week, day, hour, minute, second, milliseconds.
  // Day of week and milliseconds are zero.
  return limn::decode::SystemTime{year, month, 0, day, hour, minute, second, 0};
}

struct NoteCase {
  limn::decode::SystemTime utc;
  const char* text;
  const char* line;
};

// Adds the fixture's TZ and locale to the parameterized note cases.
class NoteLine : public ZoneAndLocale, public ::testing::WithParamInterface<NoteCase> {};

// On success, note_line returns 0 and fills line with the local date (mm/dd/yy), the time without
// seconds, two spaces, the text and a newline.
TEST_P(NoteLine, LocalTimeWithDaylightSaving) {
  std::string line;
  ASSERT_EQ(note_line(GetParam().utc, GetParam().text, line), 0);
  EXPECT_EQ(line, GetParam().line);
}

// 10:30:59 UTC in July is 12:30 summer time, so seconds are dropped, not rounded. On the last
// Sunday of October, 00:59 UTC is still summer time (02:59), while 01:00 UTC is already winter
// time (02:00). 23:00 UTC on the last day of 2019 is local midnight of the next year.
INSTANTIATE_TEST_SUITE_P(
    Export, NoteLine,
    ::testing::Values(NoteCase{Utc(2010, 1, 1, 0, 0, 0), "Log started", "01/01/10 01:00  Log started\n"},
                      NoteCase{Utc(2010, 7, 1, 10, 30, 59), "summer", "07/01/10 12:30  summer\n"},
                      // The last night of summer time and the first of winter.
                      NoteCase{Utc(2010, 10, 31, 0, 59, 0), "x", "10/31/10 02:59  x\n"},
                      NoteCase{Utc(2010, 10, 31, 1, 0, 0), "x", "10/31/10 02:00  x\n"},
                      NoteCase{Utc(2019, 12, 31, 23, 0, 0), "", "01/01/20 00:00  \n"}));

// Text is limited to 511 bytes: 600 'n' keep 511. With 510 'n' the two-byte sequence would need
// 512 bytes, so it is dropped, and the "tail" after it is dropped too.
TEST_F(ZoneAndLocale, NoteTextCutAt511Bytes) {
  std::string line;
  const std::string text(600, 'n');
  ASSERT_EQ(note_line(Utc(2010, 1, 1, 0, 0, 0), text, line), 0);
  EXPECT_EQ(line, "01/01/10 01:00  " + std::string(511, 'n') + "\n");
  // A two-byte character that would straddle the cut is left out whole.
  const std::string wide = std::string(510, 'n') + "\xC2\xB5" + "tail";
  ASSERT_EQ(note_line(Utc(2010, 1, 1, 0, 0, 0), wide, line), 0);
  EXPECT_EQ(line, "01/01/10 01:00  " + std::string(510, 'n') + "\n");
}

}  // namespace
