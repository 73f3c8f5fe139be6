// Calendar time (the SYSTEMTIME record of limn/systemtime.h) and its
// conversions to and from std::tm and seconds since 1970-01-01, on the
// proleptic Gregorian calendar. Pure arithmetic: no time zone is involved;
// the fields are read as they stand (UTC wherever the callers mean UTC).
#ifndef LIMN_PLATFORM_CALENDAR_TIME_H
#define LIMN_PLATFORM_CALENDAR_TIME_H

#include <cstdint>
#include <ctime>

#include "limn/systemtime.h"

// Field by field; the record is C, so the comparison cannot be a member.
constexpr bool operator==(const trk_systemtime& a, const trk_systemtime& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDayOfWeek == b.wDayOfWeek && a.wDay == b.wDay &&
         a.wHour == b.wHour && a.wMinute == b.wMinute && a.wSecond == b.wSecond &&
         a.wMilliseconds == b.wMilliseconds;
}

namespace limn {

using CalendarTime = ::trk_systemtime;

inline constexpr std::int64_t kSecondsPerDay = 86400;
// From 1601-01-01, the epoch of a Windows FILETIME, to 1970-01-01.
inline constexpr std::int64_t kSeconds1601To1970 = 11644473600;

// Days since 1970-01-01 of year y, month m (1-12), day d; d past the month's
// end counts on into the next months.
constexpr std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The date of a day counted from 1970-01-01.
constexpr void civil_from_days(std::int64_t days, std::int64_t& y, unsigned& m, unsigned& d) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

constexpr bool leap_year(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Day of the week (0 Sunday) of a day counted from 1970-01-01, a Thursday.
constexpr int weekday_of_day(std::int64_t days) { return static_cast<int>(((days % 7) + 7 + 4) % 7); }

// The ranges the system's time calls accept (SystemTimeToFileTime): year
// 1601 to 30827, month 1 to 12, a day of that month, hour below 24, minute
// and second below 60, milliseconds below 1000. The day of the week is not
// checked.
constexpr bool valid_calendar_time(const CalendarTime& t) {
  constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1) return false;
  const unsigned month_days = t.wMonth == 2 && leap_year(t.wYear) ? 29 : kDays[t.wMonth - 1];
  return t.wDay <= month_days && t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 && t.wMilliseconds < 1000;
}

// Day of the week (0 Sunday) of the record's date.
constexpr int weekday_of(const CalendarTime& t) {
  return weekday_of_day(days_from_civil(t.wYear, t.wMonth, t.wDay));
}

// Seconds since 1970-01-01 00:00:00 of the fields (milliseconds dropped).
constexpr std::int64_t seconds_of(const CalendarTime& t) {
  return days_from_civil(t.wYear, t.wMonth, t.wDay) * kSecondsPerDay + t.wHour * 3600 + t.wMinute * 60 +
         t.wSecond;
}

// The calendar time `seconds` after 1970-01-01 00:00:00, with the given
// milliseconds and its day of the week. Years must fit the record (0..65535).
constexpr CalendarTime calendar_of_seconds(std::int64_t seconds, std::uint16_t milliseconds = 0) {
  std::int64_t days = seconds / kSecondsPerDay;
  std::int64_t of_day = seconds % kSecondsPerDay;
  if (of_day < 0) {
    of_day += kSecondsPerDay;
    --days;
  }
  std::int64_t y = 0;
  unsigned m = 0, d = 0;
  civil_from_days(days, y, m, d);
  return CalendarTime{static_cast<std::uint16_t>(y),
                      static_cast<std::uint16_t>(m),
                      static_cast<std::uint16_t>(weekday_of_day(days)),
                      static_cast<std::uint16_t>(d),
                      static_cast<std::uint16_t>(of_day / 3600),
                      static_cast<std::uint16_t>(of_day / 60 % 60),
                      static_cast<std::uint16_t>(of_day % 60),
                      milliseconds};
}

// The runtime's broken-down time of the fields: day of the week and of the
// year from the date, no daylight flag. Milliseconds have no place in it.
inline std::tm tm_of(const CalendarTime& t) {
  std::tm tm{};
  tm.tm_year = t.wYear - 1900;
  tm.tm_mon = t.wMonth - 1;
  tm.tm_mday = t.wDay;
  tm.tm_hour = t.wHour;
  tm.tm_min = t.wMinute;
  tm.tm_sec = t.wSecond;
  tm.tm_wday = weekday_of(t);
  tm.tm_yday = static_cast<int>(days_from_civil(t.wYear, t.wMonth, t.wDay) - days_from_civil(t.wYear, 1, 1));
  return tm;
}

// The record of a normalised broken-down time (as localtime_r and gmtime_r
// give it), with the given milliseconds.
inline CalendarTime calendar_of_tm(const std::tm& tm, std::uint16_t milliseconds = 0) {
  return CalendarTime{
      static_cast<std::uint16_t>(tm.tm_year + 1900), static_cast<std::uint16_t>(tm.tm_mon + 1),
      static_cast<std::uint16_t>(tm.tm_wday),        static_cast<std::uint16_t>(tm.tm_mday),
      static_cast<std::uint16_t>(tm.tm_hour),        static_cast<std::uint16_t>(tm.tm_min),
      static_cast<std::uint16_t>(tm.tm_sec),         milliseconds};
}

}  // namespace limn

#endif
