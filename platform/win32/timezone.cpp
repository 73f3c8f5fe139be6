// The local time zone from GetTimeZoneInformation; local times of an
// instant from SystemTimeToTzSpecificLocalTime, which applies the zone's
// daylight rules of that year.
#include "limn/timezone.h"

#include <windows.h>

#include <ctime>

namespace limn {
namespace {

constexpr long long kUnixEpochIn100ns = 116444736000000000LL;

struct Zone {
  TIME_ZONE_INFORMATION info{};
  DWORD id = TIME_ZONE_ID_INVALID;
};

Zone current_zone() {
  Zone zone;
  zone.id = GetTimeZoneInformation(&zone.info);
  return zone;
}

bool has_daylight_rules(const Zone &zone) {
  return zone.id != TIME_ZONE_ID_INVALID && zone.id != TIME_ZONE_ID_UNKNOWN &&
         zone.info.DaylightDate.wMonth != 0;
}

long long seconds_of(const SYSTEMTIME &st) {
  FILETIME ft{};
  SystemTimeToFileTime(&st, &ft);
  const long long ticks = (static_cast<long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return (ticks - kUnixEpochIn100ns) / 10000000LL;
}

int day_of_year(const SYSTEMTIME &st) {
  static constexpr int before_month[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int y = st.wYear;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return before_month[st.wMonth - 1] + st.wDay - 1 + (leap && st.wMonth > 2 ? 1 : 0);
}

}  // namespace

// The zone itself is read anew by every call; only the runtime keeps a copy.
void reload() { _tzset(); }

long standard_bias() {
  const Zone zone = current_zone();
  return zone.id == TIME_ZONE_ID_INVALID ? 0 : zone.info.Bias * 60L;
}

bool observes_daylight() { return has_daylight_rules(current_zone()); }

bool local_time(long long t, std::tm &out) {
  // FILETIME spans 1601 to 30827.
  if (t < -kUnixEpochIn100ns / 10000000LL || t > 910692730000LL) return false;
  const long long ticks = t * 10000000LL + kUnixEpochIn100ns;
  FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
    return false;
  const long east = static_cast<long>(seconds_of(local) - seconds_of(utc));
  out = std::tm{};
  out.tm_year = local.wYear - 1900;
  out.tm_mon = local.wMonth - 1;
  out.tm_mday = local.wDay;
  out.tm_hour = local.wHour;
  out.tm_min = local.wMinute;
  out.tm_sec = local.wSecond;
  out.tm_wday = local.wDayOfWeek;
  out.tm_yday = day_of_year(local);
  out.tm_isdst = east != -standard_bias() ? 1 : 0;
  return true;
}

// Windows keeps one daylight bias per zone (per year with dynamic rules);
// the bias of the year holding t is taken.
long daylight_offset_near(long long t) {
  const Zone zone = current_zone();
  const long standard_east = zone.id == TIME_ZONE_ID_INVALID ? 0 : -zone.info.Bias * 60L;
  if (!has_daylight_rules(zone)) return standard_east + 3600;
  std::tm local{};
  TIME_ZONE_INFORMATION year_info{};
  if (local_time(t, local) &&
      GetTimeZoneInformationForYear(static_cast<USHORT>(local.tm_year + 1900), nullptr, &year_info))
    return -(year_info.Bias + year_info.DaylightBias) * 60L;
  return -(zone.info.Bias + zone.info.DaylightBias) * 60L;
}

}  // namespace limn
