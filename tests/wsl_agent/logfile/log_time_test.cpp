/*
 * Checks conversions between LogTime (seconds since 1970 plus a fraction in 65536ths of a second)
 * and calendar SystemTime, file-time ticks and Unix seconds. Table cases pin down the rounding and
 * clamping rules, and exhaustive loops check every fraction near each point where the result
 * steps. Going to calendar form, half a millisecond is added before truncating. Coming back,
 * milliseconds are scaled to 65536ths and truncated. Both directions clamp to the span from
 * 1970-01-01 to 2020-01-01.
 */
#include "log_time.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace limn::decode {
namespace {

// Arguments follow SystemTime's field order, with day of week third and day of month fourth;
// 1970-01-01 is a Thursday, hence 4.
SystemTime Make(int y, int mo, int dow, int d, int h, int mi, int s, int ms) {
  return SystemTime{static_cast<std::uint16_t>(y),   static_cast<std::uint16_t>(mo),
                    static_cast<std::uint16_t>(dow), static_cast<std::uint16_t>(d),
                    static_cast<std::uint16_t>(h),   static_cast<std::uint16_t>(mi),
                    static_cast<std::uint16_t>(s),   static_cast<std::uint16_t>(ms)};
}

struct ToCalendarCase {
  const char* name;
  LogTime in;
  SystemTime out;
};

// A fraction of 32768 is half a second and 16384 a quarter, rendered as 500 and 250 ms; any time
// past 1577836800 (2020-01-01) clamps to that bound.
const ToCalendarCase kToCalendar[] = {
    {"epoch", {0, 0}, Make(1970, 1, 4, 1, 0, 0, 0, 0)},
    {"half second", {1577836799, 32768}, Make(2019, 12, 2, 31, 23, 59, 59, 500)},
    {"fraction 65535 rounds up to the next second",
     {1577836798, 65535},
     Make(2019, 12, 2, 31, 23, 59, 59, 0)},
    {"one 65536th rounds to 0 ms", {100, 1}, Make(1970, 1, 4, 1, 0, 1, 40, 0)},
    {"33/65536 s is 0.5035 ms: rounds to 1 ms", {0, 33}, Make(1970, 1, 4, 1, 0, 0, 0, 1)},
    {"32/65536 s is 0.488 ms: rounds to 0 ms", {0, 32}, Make(1970, 1, 4, 1, 0, 0, 0, 0)},
    {"leap day", {951782400, 0}, Make(2000, 2, 2, 29, 0, 0, 0, 0)},
    {"2013-07-04 13:05:07.250", {1372943107, 16384}, Make(2013, 7, 4, 4, 13, 5, 7, 250)},
    {"exactly the upper bound", {1577836800, 0}, Make(2020, 1, 3, 1, 0, 0, 0, 0)},
    {"after the upper bound", {1577836800, 40000}, Make(2020, 1, 3, 1, 0, 0, 0, 0)},
    {"end of the 32-bit range", {0xFFFFFFFFu, 0xFFFF}, Make(2020, 1, 3, 1, 0, 0, 0, 0)},
};

TEST(LogTime, ToSystemTimeRoundsAndClamps) {
  for (const ToCalendarCase& c : kToCalendar) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LogTimeToSystemTime(c.in), c.out);
    // Unix seconds must match the calendar result, so a rounding that carries into the next second
    // also shows here: 1577836798 with fraction 65535 gives 23:59:59.
    EXPECT_EQ(LogTimeToUnixSeconds(c.in), limn::seconds_of(c.out));
  }
}

TEST(LogTime, UnixSecondsAreTheClampedFileTimeInWholeSeconds) {
  // Every fraction, around each place where the result can step: the
  // start, a second before and at the upper bound, and the end of the range.
  const std::uint32_t seconds[] = {0, 1, 1577836798, 1577836799, 1577836800, 1577836801, 0xFFFFFFFFu};
  // Seven seconds times 65536 fractions is 458,752 checks; ASSERT stops at the first mismatch
  // instead of reporting each one.
  for (const std::uint32_t s : seconds) {
    for (std::uint32_t f = 0; f <= 0xFFFF; ++f) {
      const LogTime t{s, static_cast<std::uint16_t>(f)};
      std::uint64_t filetime = LogTimeToFileTime(t);
      // Ticks are clamped to the 1970..2020 span, floored to whole seconds and shifted from the
      // 1601 file-time origin to the Unix origin.
      filetime = std::min(std::max(filetime, kFileTime1970), kFileTime2020);
      const auto expected = static_cast<std::int64_t>(filetime / kTicksPerSecond) - limn::kSeconds1601To1970;
      ASSERT_EQ(LogTimeToUnixSeconds(t), expected) << s << " s + " << f << "/65536";
    }
  }
}

TEST(LogTime, FractionTicksAreTruncatedAfterTheHalfMillisecond) {
  // (65535/65536 + 0.0005) s = 10,004,847 ticks after truncation.
  EXPECT_EQ(LogTimeToFileTime({0, 65535}), kFileTime1970 + 10004847u);
  // A whole second still gets the 5000-tick half millisecond, so the bias is added to every value,
  // not only to fractions.
  EXPECT_EQ(LogTimeToFileTime({1, 0}), kFileTime1970 + kTicksPerSecond + 5000u);
}

struct FromCalendarCase {
  const char* name;
  SystemTime in;
  LogTime out;
};

// Milliseconds scale by 65.536 and truncate: 1 ms gives 65, 999 ms gives 65470. Month 13 or
// February 30 give the same result as a date before 1970.
const FromCalendarCase kFromCalendar[] = {
    {"epoch", Make(1970, 1, 4, 1, 0, 0, 0, 0), {0, 0}},
    {"before 1970 clamps to 0", Make(1969, 12, 3, 31, 23, 59, 59, 999), {0, 0}},
    {"half second", Make(2019, 12, 2, 31, 23, 59, 59, 500), {1577836799, 32768}},
    {"1 ms is 65 65536ths", Make(1970, 1, 4, 1, 0, 0, 1, 1), {1, 65}},
    {"999 ms", Make(1970, 1, 4, 1, 0, 0, 0, 999), {0, 65470}},
    {"upper bound", Make(2020, 1, 3, 1, 0, 0, 0, 0), {1577836800, 0}},
    {"after the upper bound clamps", Make(2031, 5, 0, 4, 10, 0, 0, 0), {1577836800, 0}},
    {"day of week is ignored", Make(2013, 7, 0, 4, 13, 5, 7, 250), {1372943107, 16384}},
    {"invalid month counts as the lower bound", Make(2013, 13, 0, 4, 0, 0, 0, 0), {0, 0}},
    {"February 30 counts as the lower bound", Make(2013, 2, 0, 30, 0, 0, 0, 0), {0, 0}},
};

TEST(LogTime, FromSystemTimeClampsAndTruncates) {
  for (const FromCalendarCase& c : kFromCalendar) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SystemTimeToLogTime(c.in), c.out);
  }
}

TEST(LogTime, RoundTripKeepsMilliseconds) {
  // Truncating on the way in and adding half a millisecond on the way out cancel: 1 ms becomes 65,
  // about 0.992 ms, and 0.992 plus 0.5 truncates back to 1.
  for (std::uint16_t ms = 0; ms < 1000; ++ms) {
    const SystemTime t = Make(2010, 3, 1, 15, 12, 30, 45, ms);
    ASSERT_EQ(LogTimeToSystemTime(SystemTimeToLogTime(t)), t) << ms;
  }
}

TEST(LogTime, AddMillisecondsGoesThroughCalendarTime) {
  const LogTime start{1356998400, 0};  // 2013-01-01 00:00:00
  EXPECT_EQ(AddMilliseconds(start, 3 * 3600 * 1000LL), (LogTime{1357009200, 0}));
  EXPECT_EQ(AddMilliseconds(start, 0), start);
  // 1500 ms carries one whole second and leaves a fraction of 32768.
  EXPECT_EQ(AddMilliseconds(start, 1500), (LogTime{1356998401, 32768}));
  // Past 2020 clamps, however far.
  EXPECT_EQ(AddMilliseconds(start, 4294967295LL * 1000 * 15), (LogTime{1577836800, 0}));
  EXPECT_EQ(AddMilliseconds(start, -2000000000000LL), (LogTime{0, 0}));
}

TEST(LogTime, FileTimeConversions) {
  // The bounds carry their day of week (Thursday 4 and Wednesday 3), and file time 0 is Monday
  // 1601-01-01.
  EXPECT_EQ(SystemTime1970(), Make(1970, 1, 4, 1, 0, 0, 0, 0));
  EXPECT_EQ(SystemTime2020(), Make(2020, 1, 3, 1, 0, 0, 0, 0));
  EXPECT_EQ(FileTimeToSystemTime(0), Make(1601, 1, 1, 1, 0, 0, 0, 0));
  std::uint64_t ft = 0;
  // Day of week 0 is accepted, so it is not checked; hour 24, year 1600 and February 29 of 2013
  // fail, while 2012's leap day passes.
  ASSERT_TRUE(SystemTimeToFileTime(Make(2020, 1, 0, 1, 0, 0, 0, 0), ft));
  EXPECT_EQ(ft, kFileTime2020);
  EXPECT_FALSE(SystemTimeToFileTime(Make(2013, 1, 0, 1, 24, 0, 0, 0), ft));
  EXPECT_FALSE(SystemTimeToFileTime(Make(1600, 12, 0, 31, 0, 0, 0, 0), ft));
  ASSERT_TRUE(SystemTimeToFileTime(Make(2012, 2, 0, 29, 0, 0, 0, 0), ft));
  EXPECT_FALSE(SystemTimeToFileTime(Make(2013, 2, 0, 29, 0, 0, 0, 0), ft));
}

}  // namespace
}  // namespace limn::decode
