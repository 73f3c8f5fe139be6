#include "log_time.h"

namespace wsl {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kDays1601To1970 = 134774;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's method).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(unsigned y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

std::uint64_t Clamp(std::uint64_t filetime) {
  if (filetime < kFileTime1970) return kFileTime1970;
  if (filetime > kFileTime2020) return kFileTime2020;
  return filetime;
}

}  // namespace

SystemTime FileTimeToSystemTime(std::uint64_t filetime) {
  const std::uint64_t total_ms = filetime / kTicksPerMillisecond;
  const std::uint64_t total_s = total_ms / 1000;
  const std::int64_t days = static_cast<std::int64_t>(total_s / kSecondsPerDay);
  const std::uint64_t secs_of_day = total_s % kSecondsPerDay;
  std::int64_t y;
  unsigned m, d;
  CivilFromDays(days - kDays1601To1970, y, m, d);
  SystemTime t;
  t.year = static_cast<std::uint16_t>(y);
  t.month = static_cast<std::uint16_t>(m);
  t.day = static_cast<std::uint16_t>(d);
  // 1601-01-01 was a Monday.
  t.day_of_week = static_cast<std::uint16_t>((days + 1) % 7);
  t.hour = static_cast<std::uint16_t>(secs_of_day / 3600);
  t.minute = static_cast<std::uint16_t>(secs_of_day / 60 % 60);
  t.second = static_cast<std::uint16_t>(secs_of_day % 60);
  t.milliseconds = static_cast<std::uint16_t>(total_ms % 1000);
  return t;
}

bool SystemTimeToFileTime(const SystemTime& t, std::uint64_t& filetime) {
  if (t.year < 1601 || t.year > 30827 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > DaysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59 ||
      t.milliseconds > 999) {
    return false;
  }
  const std::int64_t days = DaysFromCivil(t.year, t.month, t.day) + kDays1601To1970;
  const std::uint64_t seconds =
      static_cast<std::uint64_t>(days) * kSecondsPerDay + t.hour * 3600u + t.minute * 60u + t.second;
  filetime = seconds * kTicksPerSecond + t.milliseconds * kTicksPerMillisecond;
  return true;
}

std::uint64_t LogTimeToFileTime(LogTime time) {
  // The half millisecond makes the truncation below round to the nearest.
  const double fraction_ticks = (time.fraction / 65536.0 + 0.0005) * 10000000.0;
  return std::uint64_t{time.seconds} * kTicksPerSecond + static_cast<std::uint64_t>(fraction_ticks) +
         kFileTime1970;
}

SystemTime LogTimeToSystemTime(LogTime time) {
  return FileTimeToSystemTime(Clamp(LogTimeToFileTime(time)));
}

LogTime SystemTimeToLogTime(const SystemTime& time) {
  std::uint64_t filetime = 0;
  if (!SystemTimeToFileTime(time, filetime)) return LogTime{};
  filetime = Clamp(filetime);
  const std::uint64_t d = filetime - kFileTime1970;
  LogTime out;
  if (d == 0) return out;
  out.seconds = static_cast<std::uint32_t>(d / kTicksPerSecond);
  out.fraction = static_cast<std::uint16_t>(d % kTicksPerSecond * 65536 / kTicksPerSecond);
  return out;
}

LogTime AddMilliseconds(LogTime time, std::int64_t milliseconds) {
  std::uint64_t filetime = 0;
  SystemTimeToFileTime(LogTimeToSystemTime(time), filetime);
  // Anything beyond the 50-year range clamps anyway; bounding the step keeps
  // the tick arithmetic from overflowing.
  constexpr std::int64_t kMaxStep = 4'000'000'000'000;  // ms, > 2020 - 1970
  if (milliseconds > kMaxStep) milliseconds = kMaxStep;
  if (milliseconds < -kMaxStep) milliseconds = -kMaxStep;
  std::int64_t sum = static_cast<std::int64_t>(filetime) +
                     milliseconds * static_cast<std::int64_t>(kTicksPerMillisecond);
  if (sum < static_cast<std::int64_t>(kFileTime1970)) sum = kFileTime1970;
  if (sum > static_cast<std::int64_t>(kFileTime2020)) sum = kFileTime2020;
  return SystemTimeToLogTime(FileTimeToSystemTime(static_cast<std::uint64_t>(sum)));
}

SystemTime SystemTime1970() { return FileTimeToSystemTime(kFileTime1970); }
SystemTime SystemTime2020() { return FileTimeToSystemTime(kFileTime2020); }

}  // namespace wsl
