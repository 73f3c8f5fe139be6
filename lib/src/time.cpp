// Unix times, MATLAB date numbers, logger date/time integers and their text
// forms. Unix times are the runtime's 32-bit ones (int).
#include "trk.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "limn/calendar_time.h"
#include "limn/timezone.h"
#include "trk_time.h"

namespace {

constexpr double kUnixEpochDatenum = 719529.0;      // 1970-01-01 00:00
constexpr double kFileTimeEpochDatenum = 584755.0;  // 1601-01-01 00:00
constexpr long long kSecondsPerDay = limn::kSecondsPerDay;

long long floor_div(long long a, long long b) {
  long long q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Moves whole multiples of `base` from `low` into `high`, leaving
// 0 <= low < base.
void carry(long long &low, long long &high, long long base) {
  long long q = floor_div(low, base);
  high += q;
  low -= q * base;
}

bool in_year_range(long long y) { return y >= -10000 && y <= 10000; }

// Offset (seconds east of UTC) and DST flag under which a local wall-clock
// reading is taken: standard time for isdst 0, daylight time for isdst > 0,
// and for isdst < 0 whatever the zone's rules say holds at that moment.
void choose_offset(long long local, int isdst, long &offset, int &dst) {
  const long standard = -limn::standard_bias();
  offset = standard;
  dst = 0;
  if (isdst == 0 || !limn::observes_daylight()) return;
  const long long as_standard = local - standard;
  if (isdst > 0) {
    offset = limn::daylight_offset_near(as_standard);
    dst = 1;
    return;
  }
  std::tm lt{};
  if (!limn::local_time(as_standard, lt) || lt.tm_isdst <= 0) return;
  // Read as standard time it falls in DST: check the daylight reading holds
  // too (it does not inside the hour skipped in spring).
  const long summer = limn::daylight_offset_near(as_standard);
  if (limn::local_time(local - summer, lt) && lt.tm_isdst > 0) {
    offset = summer;
    dst = 1;
  }
}

bool local_tm(int t, std::tm &out) { return limn::local_time(t, out); }

}  // namespace

namespace limn {

double systemtime2matlab(const trk_systemtime *st, long standard_bias) {
  // The fields are checked as SystemTimeToFileTime checks them.
  if (!st || !limn::valid_calendar_time(*st)) {
    str_cpy(err_msg, "SystemTimeToFileTime() failed.", MAX_STRLEN);
    return 0;
  }
  return seconds2matlab(limn::seconds_of(*st), standard_bias);
}

double seconds2matlab(long long seconds_since_1970, long standard_bias) {
  // Whole seconds since 1601; standard bias only, so the result is local
  // standard time also in summer.
  const long long seconds = seconds_since_1970 + limn::kSeconds1601To1970 - standard_bias;
  return static_cast<double>(seconds) / kSecondsPerDay + kFileTimeEpochDatenum;
}

}  // namespace limn

extern "C" {

double time2serial(int t) { return t / static_cast<double>(kSecondsPerDay) + kUnixEpochDatenum; }

int serial2time(double x) {
  const double seconds = (x - kUnixEpochDatenum) * kSecondsPerDay;
  // Date numbers beyond 32-bit time (or NaN) have no Unix time.
  if (!(seconds > static_cast<double>(INT32_MIN) - 1.0 && seconds < static_cast<double>(INT32_MAX) + 1.0)) {
    str_cpy(err_msg, "Invalid date number.", MAX_STRLEN);
    return -1;
  }
  return static_cast<int>(seconds);
}

double systemtime2matlab(const trk_systemtime *st) {
  return limn::systemtime2matlab(st, limn::standard_bias());
}

int yyyymmdd_hhmm2time(int date, int hhmm) {
  std::tm tm{};
  tm.tm_sec = 0;
  tm.tm_year = date / 10000 - 1900;
  tm.tm_mon = (date / 100) % 100 - 1;
  tm.tm_mday = date % 100;
  tm.tm_hour = hhmm / 100;
  tm.tm_min = hhmm % 100;
  tm.tm_isdst = 0;  // local standard time, summer or winter
  int t = _mktime(&tm);
  if (t == -1) {
    str_print(err_msg, MAX_STRLEN, "Invalid time data (%ld, %ld). ", static_cast<long>(date),
              static_cast<long>(hhmm));
    return -1;
  }
  return t;
}

int yyyymmdd_hhmmss2time(int date, int hhmmss) {
  int t = yyyymmdd_hhmm2time(date, hhmmss / 100);
  if (t == -1) return -1;
  const long long with_seconds = static_cast<long long>(t) + hhmmss % 100;
  if (with_seconds > INT32_MAX || with_seconds < INT32_MIN) {
    str_print(err_msg, MAX_STRLEN, "Invalid time data (%ld, %ld). ", static_cast<long>(date),
              static_cast<long>(hhmmss));
    return -1;
  }
  return static_cast<int>(with_seconds);
}

int hhmmss2sec(int x) { return (x / 10000) * 3600 + ((x % 10000) / 100) * 60 + x % 100; }

int month_nr(const char *text) {
  static const char *const kMonths[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
  if (!text) return -1;
  for (int m = 0; m < 12; ++m) {
    int i = 0;
    while (i < 3 && text[i] && tolower(static_cast<unsigned char>(text[i])) == kMonths[m][i]) ++i;
    if (i == 3) return m + 1;
  }
  return -1;
}

int time2ddmmyyyy(int t, char *dst) {
  std::tm lt{};
  local_tm(t, lt);
  return str_print(dst, 10, "%02d/%02d/%04d", lt.tm_mday, lt.tm_mon + 1, lt.tm_year + 1900);
}

int time2hhmmss(int t, char *dst) {
  std::tm lt{};
  local_tm(t, lt);
  return str_print(dst, 8, "%02d:%02d:%02d", lt.tm_hour, lt.tm_min, lt.tm_sec);
}

int time2yyyymmddhhmmss(int t, char *dst) {
  std::tm lt{};
  local_tm(t, lt);
  return str_print(dst, 19, "%04d-%02d-%02d %02d:%02d:%02d", lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday,
                   lt.tm_hour, lt.tm_min, lt.tm_sec);
}

char *get_date(void) {
  // One buffer per thread: the transfer agent's workers log concurrently.
  static thread_local char today[11];
  time2ddmmyyyy(static_cast<int>(time(nullptr)), today);
  return today;
}

int get_daylight(void) { return limn::observes_daylight() ? 1 : 0; }

long get_timezone(void) { return limn::standard_bias(); }

int _mktime(struct tm *tm) {
  if (!tm) return -1;
  long long year = tm->tm_year + 1900LL;
  if (!in_year_range(year)) return -1;
  long long sec = tm->tm_sec, min = tm->tm_min, hour = tm->tm_hour, mday = tm->tm_mday, mon = tm->tm_mon;
  carry(sec, min, 60);
  carry(min, hour, 60);
  carry(hour, mday, 24);
  carry(mon, year, 12);
  if (!in_year_range(year)) return -1;
  // Days carry through the calendar: day 32 of January is 1 February.
  const long long days = limn::days_from_civil(year, static_cast<unsigned>(mon + 1), 1) + mday - 1;
  std::int64_t y;
  unsigned m, d;
  limn::civil_from_days(days, y, m, d);
  if (!in_year_range(y)) return -1;
  const long long local = days * kSecondsPerDay + hour * 3600 + min * 60 + sec;
  // Far outside 32-bit time no zone can bring it back.
  if (local < INT32_MIN - 2 * kSecondsPerDay || local > INT32_MAX + 2 * kSecondsPerDay) return -1;

  long offset;
  int dst;
  choose_offset(local, tm->tm_isdst, offset, dst);
  const long long t = local - offset;
  if (t < INT32_MIN || t > INT32_MAX) return -1;

  tm->tm_sec = static_cast<int>(sec);
  tm->tm_min = static_cast<int>(min);
  tm->tm_hour = static_cast<int>(hour);
  tm->tm_mday = static_cast<int>(d);
  tm->tm_mon = static_cast<int>(m - 1);
  tm->tm_year = static_cast<int>(y - 1900);
  tm->tm_wday = limn::weekday_of_day(days);
  tm->tm_yday = static_cast<int>(days - limn::days_from_civil(y, 1, 1));
  tm->tm_isdst = dst;
  return static_cast<int>(t);
}

}  // extern "C"
