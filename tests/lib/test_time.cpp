// Time conversions under explicit time zones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include "limn/calendar_time.h"
#include "scoped_env.h"
#include "trk.h"
#include "trk_time.h"

namespace {

#ifdef _WIN32
// The references the tests compare with: Windows' own conversions.
std::tm *gmtime_r(const time_t *t, std::tm *out) {
  // Shifts Unix seconds by the 11644473600 seconds from the FILETIME epoch to 1970, then scales to
  // 100-nanosecond ticks.
  const long long ticks = (static_cast<long long>(*t) + 11644473600LL) * 10000000LL;
  // Splits the 64-bit tick count into its low and high 32-bit halves.
  FILETIME ft{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME st;
  // Instants before 1601 give negative ticks and are refused with nullptr, as is a failed
  // conversion.
  if (ticks < 0 || !FileTimeToSystemTime(&ft, &st)) return nullptr;
  *out = std::tm{};
  out->tm_year = st.wYear - 1900;
  out->tm_mon = st.wMonth - 1;
  out->tm_mday = st.wDay;
  out->tm_hour = st.wHour;
  out->tm_min = st.wMinute;
  out->tm_sec = st.wSecond;
  out->tm_wday = st.wDayOfWeek;
  // Days before each month in a common year; a leap year adds one from March on. For 1 March 2000:
  // 59 + 1 - 1 + 1 = 60.
  const int month_days[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const bool leap = st.wYear % 4 == 0 && (st.wYear % 100 != 0 || st.wYear % 400 == 0);
  out->tm_yday = month_days[st.wMonth - 1] + st.wDay - 1 + (leap && st.wMonth > 2 ? 1 : 0);
  return out;
}

// Fields are passed as they stand, without normalisation. An out-of-range field makes
// SystemTimeToFileTime fail and gives -1. tm_wday and tm_yday are ignored.
time_t timegm(std::tm *tm) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(tm->tm_year + 1900);
  st.wMonth = static_cast<WORD>(tm->tm_mon + 1);
  st.wDay = static_cast<WORD>(tm->tm_mday);
  st.wHour = static_cast<WORD>(tm->tm_hour);
  st.wMinute = static_cast<WORD>(tm->tm_min);
  st.wSecond = static_cast<WORD>(tm->tm_sec);
  FILETIME ft;
  if (!SystemTimeToFileTime(&st, &ft)) return -1;
  const long long ticks = (static_cast<long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // Integer division turns ticks into whole seconds, and the epoch shift brings them back to 1970.
  return static_cast<time_t>(ticks / 10000000LL - 11644473600LL);
}

std::tm *localtime_r(const time_t *t, std::tm *out) {
  std::tm utc{};
  if (!gmtime_r(t, &utc)) return nullptr;
  // SYSTEMTIME's field order is year, month, day of week, day, hour, minute, second, milliseconds.
  // The day-of-week and millisecond fields are set to 0.
  SYSTEMTIME u{static_cast<WORD>(utc.tm_year + 1900),
               static_cast<WORD>(utc.tm_mon + 1),
               0,
               static_cast<WORD>(utc.tm_mday),
               static_cast<WORD>(utc.tm_hour),
               static_cast<WORD>(utc.tm_min),
               static_cast<WORD>(utc.tm_sec),
               0};
  SYSTEMTIME local;
  // A null zone argument means the zone currently in effect for the process.
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &u, &local)) return nullptr;
  std::tm wall{};
  wall.tm_year = local.wYear - 1900;
  wall.tm_mon = local.wMonth - 1;
  wall.tm_mday = local.wDay;
  wall.tm_hour = local.wHour;
  wall.tm_min = local.wMinute;
  wall.tm_sec = local.wSecond;
  // Reads the local wall clock as if it were UTC. In standard time the result lies Bias minutes
  // away from *t.
  const time_t as_utc = timegm(&wall);
  TIME_ZONE_INFORMATION zone;
  GetTimeZoneInformation(&zone);
  // Filling out from as_utc gives it the local wall clock's fields, with weekday and yearday
  // computed to match.
  gmtime_r(&as_utc, out);
  // Bias is UTC minus local time in minutes, so in standard time *t - as_utc equals Bias * 60. In
  // CET winter both are -3600. Any other difference is taken as daylight time.
  out->tm_isdst = (*t - as_utc) != zone.Bias * 60L ? 1 : 0;
  return out;
}
#endif

// POSIX TZ strings. CET is one hour east with summer time from the last Sunday in March to the
// last Sunday in October. EST is five hours west with daylight time from the second Sunday of
// March to the first of November.
constexpr const char kCet[] = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char kUtc[] = "UTC0";
constexpr const char kEst[] = "EST5EDT,M3.2.0,M11.1.0";

#ifdef _WIN32
// Windows takes its zone once, when the process starts (Wine from TZ), so a
// zone cannot change inside a test: ctest runs this program once per zone
// with TZ set, and each zone's part runs in the process of its zone.
struct Zone {
  // here_ is true only when the launch TZ text equals tz exactly. Equivalent spellings of a zone
  // do not match.
  explicit Zone(const char *tz) : here_(launch_zone() == tz) {}
  bool here() const { return here_; }

 private:
  static const std::string &launch_zone() {
    // Read once. An unset TZ is stored as empty, which matches no zone.
    static const std::string tz = std::getenv("TZ") ? std::getenv("TZ") : "";
    return tz;
  }
  bool here_;
};
#else
// TZ for one test, the previous value back afterwards.
struct Zone : limn::test::ScopedEnv {
  // Sets TZ for this object's lifetime. here() is always true, since the zone is set inside the
  // process.
  explicit Zone(const char *tz) : ScopedEnv("TZ", tz) {}
  bool here() const { return true; }
};
#endif

// A test of one zone; elsewhere it runs in the process of that zone.
#define IN_ZONE(tz) \
  Zone zone(tz);    \
  if (!zone.here()) GTEST_SKIP() << "runs where TZ is " << tz

class TimeTest : public ::testing::Test {
 protected:
  // Capacity 1 with an empty format empties err_msg.
  void SetUp() override { str_print(err_msg, 1, ""); }
};

// Shifts year and month to tm's offsets. tm_wday and tm_yday stay 0, for _mktime to fill in.
std::tm fields(int year, int mon, int mday, int hour, int min, int sec, int isdst) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = mon - 1;
  tm.tm_mday = mday;
  tm.tm_hour = hour;
  tm.tm_min = min;
  tm.tm_sec = sec;
  tm.tm_isdst = isdst;
  return tm;
}

TEST_F(TimeTest, SerialDateAnchors) {
  // Day serial 719529 is 1970-01-01, and each 86400 seconds adds one.
  EXPECT_DOUBLE_EQ(time2serial(0), 719529.0);
  EXPECT_DOUBLE_EQ(time2serial(86400), 719530.0);
  EXPECT_DOUBLE_EQ(time2serial(-86400), 719528.0);
  EXPECT_EQ(serial2time(719529.5), 43200);
  // serial2time truncates toward zero: 1.5 s after the epoch gives 1 and 1.5 s before gives -1.
  EXPECT_EQ(serial2time(719529.0 + 1.5 / 86400), 1);   // truncated
  EXPECT_EQ(serial2time(719529.0 - 1.5 / 86400), -1);  // toward zero
  EXPECT_EQ(serial2time(time2serial(1394449200)), 1394449200);
}

TEST_F(TimeTest, SerialOutsideThirtyTwoBitTimeIsRefused) {
  // NaN and serials 30000 days past 1970 give -1 and set the message. err_msg is cleared between
  // the two, so the second message is new.
  EXPECT_EQ(serial2time(NAN), -1);
  EXPECT_STREQ(err_msg, "Invalid date number.");
  str_print(err_msg, 1, "");
  EXPECT_EQ(serial2time(719529.0 + 30000), -1);  // year 2052
  EXPECT_STREQ(err_msg, "Invalid date number.");
}

TEST_F(TimeTest, SystemTimeUsesStandardBiasOnly) {
  trk_systemtime epoch{1970, 1, 4, 1, 0, 0, 0, 0};
  // On Windows only the launch zone's block runs. Elsewhere both run, each setting TZ for its own
  // block.
  if (Zone zone(kCet); zone.here()) {
    // In CET the record gains one hour, so midnight at the epoch gives 719529 + 1/24.
    EXPECT_NEAR(systemtime2matlab(&epoch), 719529.0 + 1.0 / 24, 1e-9);
    // Summer: still one hour, not two.
    trk_systemtime july{2014, 7, 2, 1, 12, 0, 0, 999};
    EXPECT_NEAR(systemtime2matlab(&july), 735781.0 + 13.0 / 24, 1e-9);
  }
  if (Zone utc(kUtc); utc.here()) {
    EXPECT_NEAR(systemtime2matlab(&epoch), 719529.0, 1e-9);
    // Milliseconds are dropped.
    trk_systemtime ms{1970, 1, 4, 1, 0, 0, 1, 999};
    EXPECT_NEAR(systemtime2matlab(&ms), 719529.0 + 1.0 / 86400, 1e-9);
  }
}

// The per-record form of a large import: the very same double as the
// calendar record's, in any zone.
TEST_F(TimeTest, SecondsGiveTheDateOfTheirCalendarTime) {
  const trk_systemtime times[] = {{1970, 1, 4, 1, 0, 0, 0, 0},
                                  {2014, 7, 2, 1, 12, 0, 0, 999},
                                  {2019, 12, 2, 31, 23, 59, 59, 500},
                                  {2020, 1, 3, 1, 0, 0, 0, 0}};
  for (const trk_systemtime &st : times) {
    for (long bias : {0L, -3600L, 18000L, -34200L}) {
      SCOPED_TRACE(std::to_string(st.wYear) + "-" + std::to_string(st.wMonth) + ", bias " +
                   std::to_string(bias));
      // The two paths must give the very same double, so the comparison is EXPECT_EQ, not a
      // tolerance. The biases cover zero, one hour east (-3600), five hours west (18000) and a
      // half-hour offset (-34200).
      EXPECT_EQ(limn::seconds2matlab(limn::seconds_of(st), bias), limn::systemtime2matlab(&st, bias));
    }
  }
  // A negative bias adds time: bias -3600 turns the epoch into 719529 + 1/24.
  EXPECT_DOUBLE_EQ(limn::seconds2matlab(0, -3600), 719529.0 + 1.0 / 24);
}

TEST_F(TimeTest, SystemTimeRejectsInvalidFields) {
  IN_ZONE(kUtc);
  // Each record breaks one field. Month 13 or 0, 29 February of 2014 and of 1900, year 1600, hour
  // 24, minute or second 60, millisecond 1000 and 31 April each give 0.0 with the message.
  const trk_systemtime bad[] = {
      {2014, 13, 0, 1, 0, 0, 0, 0}, {2014, 0, 0, 1, 0, 0, 0, 0},   {2014, 2, 0, 29, 0, 0, 0, 0},
      {1900, 2, 0, 29, 0, 0, 0, 0}, {1600, 12, 0, 31, 0, 0, 0, 0}, {2014, 1, 0, 1, 24, 0, 0, 0},
      {2014, 1, 0, 1, 0, 60, 0, 0}, {2014, 1, 0, 1, 0, 0, 60, 0},  {2014, 1, 0, 1, 0, 0, 0, 1000},
      {2014, 4, 0, 31, 0, 0, 0, 0},
  };
  for (const auto &st : bad) {
    SCOPED_TRACE(std::to_string(st.wYear) + "-" + std::to_string(st.wMonth) + "-" + std::to_string(st.wDay));
    str_print(err_msg, 1, "");
    EXPECT_EQ(systemtime2matlab(&st), 0.0);
    EXPECT_STREQ(err_msg, "SystemTimeToFileTime() failed.");
  }
  trk_systemtime leap{2016, 2, 1, 29, 0, 0, 0, 0};
  // 29 February 2016 is a real date and yields a positive serial. A null record gives 0.0.
  EXPECT_GT(systemtime2matlab(&leap), 0.0);
  EXPECT_EQ(systemtime2matlab(nullptr), 0.0);
}

TEST_F(TimeTest, LoggerDateTimesAreLocalStandardTime) {
  // Dates and hhmm times are read as CET standard time all year, so 12:00 is 11:00 UTC in March
  // and July alike. Out-of-range minutes and days carry into the next unit.
  IN_ZONE(kCet);
  struct Case {
    int date, hhmm;
    int expect;
  } cases[] = {
      {20140310, 1200, 1394449200},  // 11:00 UTC
      {20140710, 1200, 1404990000},  // July: also one hour, not two
      {20140310, 1275, 1394453700},  // minute 75 is 13:15
      {20140132, 1200, 1391252400},  // 32 January is 1 February
      {19700101, 100, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.date) + " " + std::to_string(c.hhmm));
    EXPECT_EQ(yyyymmdd_hhmm2time(c.date, c.hhmm), c.expect);
  }
  // The hhmmss form adds the seconds: 120030 is 30 seconds after the hhmm 1200 reading.
  EXPECT_EQ(yyyymmdd_hhmmss2time(20140310, 120030), yyyymmdd_hhmm2time(20140310, 1200) + 30);
}

TEST_F(TimeTest, LoggerDateTimesOutsideThirtyTwoBitsFail) {
  IN_ZONE(kUtc);
  struct Case {
    int date, hhmm;
    const char *message;
  } cases[] = {
      {0, 1200, "Invalid time data (0, 1200). "},
      {100010101, 0, "Invalid time data (100010101, 0). "},
      {20400101, 0, "Invalid time data (20400101, 0). "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    str_print(err_msg, 1, "");
    EXPECT_EQ(yyyymmdd_hhmm2time(c.date, c.hhmm), -1);
    EXPECT_STREQ(err_msg, c.message);
  }
  str_print(err_msg, 1, "");
  EXPECT_EQ(yyyymmdd_hhmmss2time(0, 120000), -1);
  // The hhmmss form quotes its time in hhmm form, so 120000 appears as 1200.
  EXPECT_STREQ(err_msg, "Invalid time data (0, 1200). ");
  // The last second of 32-bit time plus seconds beyond it.
  EXPECT_EQ(yyyymmdd_hhmmss2time(20380119, 31407), INT32_MAX);
  // 03:14:59 lies 52 seconds past INT32_MAX and is refused with -1.
  EXPECT_EQ(yyyymmdd_hhmmss2time(20380119, 31459), -1);
}

TEST_F(TimeTest, SecondsOfDay) {
  // Splits hhmmss into hours, minutes and seconds: 235959 gives 23*3600 + 59*60 + 59 = 86399.
  EXPECT_EQ(hhmmss2sec(235959), 86399);
  EXPECT_EQ(hhmmss2sec(100), 60);
  EXPECT_EQ(hhmmss2sec(10000), 3600);
  EXPECT_EQ(hhmmss2sec(0), 0);
}

TEST_F(TimeTest, MonthNumbers) {
  struct Case {
    const char *text;
    int expect;
  } cases[] = {
      {"jAnUaRy", 1}, {"Sept", 9}, {"Juni", 6}, {"JUNE", 6},    {"DEC", 12}, {"Mai", -1},
      {"Okt", -1},    {"ma", -1},  {"", -1},    {"xyzmar", -1}, {"mar", 3},  {"AUGUST", 8},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(month_nr(c.text), c.expect);
  }
  EXPECT_EQ(month_nr(nullptr), -1);
}

TEST_F(TimeTest, TextFormsAreLocalTime) {
  IN_ZONE(kCet);
  char date[11], clock[9], stamp[20];
  // The date, clock and stamp forms return their lengths 10, 8 and 19. Each shows CET wall time,
  // so the epoch reads 01:00.
  EXPECT_EQ(time2ddmmyyyy(0, date), 10);
  EXPECT_STREQ(date, "01/01/1970");
  EXPECT_EQ(time2hhmmss(0, clock), 8);
  EXPECT_STREQ(clock, "01:00:00");
  EXPECT_EQ(time2yyyymmddhhmmss(0, stamp), 19);
  EXPECT_STREQ(stamp, "1970-01-01 01:00:00");
  // Summer instants show daylight time.
  time2yyyymmddhhmmss(1404990000, stamp);
  EXPECT_STREQ(stamp, "2014-07-10 13:00:00");
  // -1 is 00:59:59 on 1 January in CET, so the date still reads 01/01/1970.
  time2ddmmyyyy(-1, date);
  EXPECT_STREQ(date, "01/01/1970");
}

TEST_F(TimeTest, TodayMatchesTheClock) {
  IN_ZONE(kUtc);
  time_t now = time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char expect[40];
  snprintf(expect, sizeof expect, "%02d/%02d/%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
  const char *today = get_date();
  // Calls get_date again once in case the day changed between reading the clock and the first
  // call.
  if (strcmp(today, expect) != 0) today = get_date();  // midnight passed in between
  EXPECT_STREQ(today, expect);
}

TEST_F(TimeTest, ZoneFlags) {
  if (Zone zone(kCet); zone.here()) {
    // get_daylight is 1 when the zone has daylight rules. get_timezone is the standard offset west
    // of UTC in seconds: -3600 for CET, 18000 for EST.
    EXPECT_EQ(get_daylight(), 1);
    EXPECT_EQ(get_timezone(), -3600);
  }
  if (Zone zone(kUtc); zone.here()) {
    EXPECT_EQ(get_daylight(), 0);
    EXPECT_EQ(get_timezone(), 0);
  }
  if (Zone zone(kEst); zone.here()) {
    EXPECT_EQ(get_daylight(), 1);
    EXPECT_EQ(get_timezone(), 5 * 3600);
  }
}

TEST_F(TimeTest, MktimeNormalisesAndFillsWeekdayAndYearday) {
  IN_ZONE(kUtc);
  struct Case {
    const char *name;
    std::tm in;
    // Expected results in UTC, with out-of-range input fields normalised and tm_wday and tm_yday
    // filled in. Results outside 32-bit time, years beyond 10000 either way and an overflowing
    // month give -1. Day 0 of March 2016 becomes 29 February, yearday 59.
    int expect;
    int year, mon, mday, hour, min, sec, wday, yday;
  } cases[] = {
      {"epoch", fields(1970, 1, 1, 0, 0, 0, 0), 0, 1970, 1, 1, 0, 0, 0, 4, 0},
      {"second -1 borrows a day", fields(1970, 1, 2, 0, 0, -1, 0), 86399, 1970, 1, 1, 23, 59, 59, 4, 0},
      {"month -1 is December", fields(2014, 0, 15, 0, 0, 0, 0), 1387065600, 2013, 12, 15, 0, 0, 0, 0, 348},
      {"day 0 is the last of the month before", fields(2016, 3, 0, 0, 0, 0, 0), 1456704000, 2016, 2, 29, 0, 0,
       0, 1, 59},
      {"2000 is a leap year", fields(2000, 2, 29, 12, 0, 0, 0), 951825600, 2000, 2, 29, 12, 0, 0, 2, 59},
      {"hours carry into days", fields(2014, 12, 31, 48, 0, 0, 0), 1420156800, 2015, 1, 2, 0, 0, 0, 5, 1},
      {"minutes 1440", fields(2014, 1, 1, 0, 1440, 0, 0), 1388620800, 2014, 1, 2, 0, 0, 0, 4, 1},
      {"month 24 carries two years", fields(2012, 25, 1, 0, 0, 0, 0), 1388534400, 2014, 1, 1, 0, 0, 0, 3, 0},
      {"first second of 32-bit time", fields(1901, 12, 13, 20, 45, 52, 0), INT32_MIN, 1901, 12, 13, 20, 45,
       52, 5, 346},
      {"before 32-bit time", fields(1901, 12, 13, 20, 45, 51, 0), -1, 0, 0, 0, 0, 0, 0, 0, 0},
      {"last second of 32-bit time", fields(2038, 1, 19, 3, 14, 7, 0), INT32_MAX, 2038, 1, 19, 3, 14, 7, 2,
       18},
      {"after 32-bit time", fields(2038, 1, 19, 3, 14, 8, 0), -1, 0, 0, 0, 0, 0, 0, 0, 0},
      {"year 10001", fields(10001, 1, 1, 0, 0, 0, 0), -1, 0, 0, 0, 0, 0, 0, 0, 0},
      {"year -10001", fields(-10001, 1, 1, 0, 0, 0, 0), -1, 0, 0, 0, 0, 0, 0, 0, 0},
      {"huge month", fields(2000, 2000000000, 1, 0, 0, 0, 0), -1, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::tm tm = c.in;
    EXPECT_EQ(_mktime(&tm), c.expect);
    // On failure the fields are not checked.
    if (c.expect == -1) continue;
    EXPECT_EQ(tm.tm_year + 1900, c.year);
    EXPECT_EQ(tm.tm_mon + 1, c.mon);
    EXPECT_EQ(tm.tm_mday, c.mday);
    EXPECT_EQ(tm.tm_hour, c.hour);
    EXPECT_EQ(tm.tm_min, c.min);
    EXPECT_EQ(tm.tm_sec, c.sec);
    EXPECT_EQ(tm.tm_wday, c.wday);
    EXPECT_EQ(tm.tm_yday, c.yday);
  }
  // A null pointer gives -1.
  EXPECT_EQ(_mktime(nullptr), -1);
}

TEST_F(TimeTest, MktimeAppliesDaylightRules) {
  IN_ZONE(kCet);
  struct Case {
    const char *name;
    std::tm in;
    int expect;
    int isdst_after;
  } cases[] = {
      {"summer, rules decide", fields(2014, 7, 10, 12, 0, 0, -1), 1404986400, 1},
      {"summer read as standard", fields(2014, 7, 10, 12, 0, 0, 0), 1404990000, 0},
      {"winter, rules decide", fields(2014, 1, 10, 12, 0, 0, -1), 1389351600, 0},
      {"winter read as daylight", fields(2014, 1, 10, 12, 0, 0, 1), 1389348000, 1},
      {"hour skipped in spring reads as standard", fields(2014, 3, 30, 2, 30, 0, -1), 1396143000, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::tm tm = c.in;
    // tm_isdst -1 lets the CET rules decide, while 0 or 1 forces the reading. July noon read as
    // standard is 11:00 UTC, not 10:00. The skipped spring hour 02:30 is read as standard, giving
    // 01:30 UTC.
    EXPECT_EQ(_mktime(&tm), c.expect);
    EXPECT_EQ(tm.tm_isdst, c.isdst_after);
  }
}

TEST_F(TimeTest, MktimeDaylightBefore1970FromZoneDatabase) {
#ifndef _WIN32
  // Daylight rules before 1970 come from the zone database. The test is skipped when New York's
  // file is unreadable.
  if (access("/usr/share/zoneinfo/America/New_York", R_OK) != 0) GTEST_SKIP() << "no zone database";
#endif
  IN_ZONE("America/New_York");
  std::tm summer = fields(1960, 7, 1, 12, 0, 0, -1);
  // 1 July 1960 at 12:00 EDT is 16:00 UTC.
  EXPECT_EQ(_mktime(&summer), -299836800);  // 16:00 UTC, EDT
  EXPECT_EQ(summer.tm_isdst, 1);
}

// Every local reading the zone's rules produce maps back to its instant.
TEST_F(TimeTest, MktimeInvertsLocaltimeInSeveralZones) {
  const char *zones[] = {
      kCet, kUtc, kEst, "AEST-10AEDT,M10.1.0,M4.1.0/3", "LHST-10:30LHDT-11,M10.1.0,M4.1.0", "IST-5:30"};
  for (const char *z : zones) {
    SCOPED_TRACE(z);
    Zone zone(z);
    // On Windows only the launch zone runs. Elsewhere each Zone sets TZ, and restores it when the
    // loop moves on.
    if (!zone.here()) continue;
    int failures = 0;
    // Steps of 7919 * 13 = 102947 seconds span roughly 1957 to 2036. A zone stops being sampled
    // after five failures.
    for (long long t = -400000000; t < 2100000000 && failures < 5; t += 7919 * 13) {
      time_t tt = static_cast<time_t>(t);
      std::tm local{};
      localtime_r(&tt, &local);
      std::tm with_flag = local;
      // With the daylight flag from localtime_r, the exact instant must come back.
      if (_mktime(&with_flag) != t) {
        ADD_FAILURE() << "instant " << t << " with its DST flag";
        ++failures;
      }
      // Without the flag the wall-clock reading must come back (ambiguous
      // autumn hours may pick the other instant).
      std::tm guess = local;
      guess.tm_isdst = -1;
      time_t back = _mktime(&guess);
      std::tm again{};
      localtime_r(&back, &again);
      // Only hour, minute and day are compared, so an ambiguous autumn hour may resolve to either
      // instant.
      if (again.tm_hour != local.tm_hour || again.tm_min != local.tm_min || again.tm_mday != local.tm_mday) {
        ADD_FAILURE() << "instant " << t << " without DST flag gave " << back;
        ++failures;
      }
    }
  }
}

// The calendar record and its conversions to and from seconds and std::tm,
// against explicit dates and against glibc's gmtime_r and timegm.
struct CalendarCase {
  long long seconds;
  // The record fields are year, month, day of week, day, hour, minute, second and milliseconds; 4
  // marks a Thursday.
  trk_systemtime record;
};

TEST(CalendarTime, SecondsAndBrokenDownTime) {
  const CalendarCase cases[] = {
      {0, {1970, 1, 4, 1, 0, 0, 0, 0}},  // a Thursday
      {-1, {1969, 12, 3, 31, 23, 59, 59, 0}},
      {-11644473600, {1601, 1, 1, 1, 0, 0, 0, 0}},  // the FILETIME epoch, a Monday
      {951782400, {2000, 2, 2, 29, 0, 0, 0, 0}},    // leap day of a century year
      {-2203891200, {1900, 3, 4, 1, 0, 0, 0, 0}},   // 1900 has no 29 February
      {2147483647, {2038, 1, 2, 19, 3, 14, 7, 0}},
      {4102444800, {2100, 1, 5, 1, 0, 0, 0, 0}},
      {253402300799, {9999, 12, 5, 31, 23, 59, 59, 0}},
  };
  for (const CalendarCase &c : cases) {
    SCOPED_TRACE(c.seconds);
    // Each case is checked both ways and for weekday, then against the system gmtime_r and timegm,
    // or the Windows forms above.
    EXPECT_EQ(limn::calendar_of_seconds(c.seconds), c.record);
    EXPECT_EQ(limn::seconds_of(c.record), c.seconds);
    EXPECT_EQ(limn::weekday_of(c.record), c.record.wDayOfWeek);

    const time_t t = static_cast<time_t>(c.seconds);
    std::tm utc{};
    ASSERT_NE(gmtime_r(&t, &utc), nullptr);
    EXPECT_EQ(limn::calendar_of_tm(utc), c.record);
    std::tm mine = limn::tm_of(c.record);
    EXPECT_EQ(mine.tm_wday, utc.tm_wday);
    EXPECT_EQ(mine.tm_yday, utc.tm_yday);
    EXPECT_EQ(timegm(&mine), t);
  }
  // Milliseconds ride along; seconds_of drops them.
  const trk_systemtime with_ms = limn::calendar_of_seconds(86399, 999);
  EXPECT_EQ(with_ms, (trk_systemtime{1970, 1, 4, 1, 23, 59, 59, 999}));
  EXPECT_EQ(limn::seconds_of(with_ms), 86399);
}

TEST(CalendarTime, ValidRangesAreThoseOfTheSystem) {
  // Valid years run from 1601 to 30827. The day of the week is not checked, and 2100 has no 29
  // February.
  EXPECT_TRUE(limn::valid_calendar_time({1601, 1, 0, 1, 0, 0, 0, 0}));
  EXPECT_TRUE(limn::valid_calendar_time({30827, 12, 0, 31, 23, 59, 59, 999}));
  EXPECT_TRUE(limn::valid_calendar_time({2000, 2, 0, 29, 0, 0, 0, 0}));
  EXPECT_TRUE(limn::valid_calendar_time({2014, 1, 9, 1, 0, 0, 0, 0}));  // day of the week not checked
  EXPECT_FALSE(limn::valid_calendar_time({1600, 12, 0, 31, 0, 0, 0, 0}));
  EXPECT_FALSE(limn::valid_calendar_time({30828, 1, 0, 1, 0, 0, 0, 0}));
  EXPECT_FALSE(limn::valid_calendar_time({2100, 2, 0, 29, 0, 0, 0, 0}));
}

}  // namespace
