// Calendar time, the local time zone and the user's date and time formats:
// the stand-ins for SYSTEMTIME, SystemTimeToTzSpecificLocalTime with the
// current zone (GetTimeZoneInformation), GetDateFormat(DATE_SHORTDATE),
// GetTimeFormat (default and TIME_NOSECONDS), GetLocaleInfo
// (LOCALE_SSHORTDATE, LOCALE_STIMEFORMAT, LOCALE_SLIST) and the runtime's
// strftime with its "%#" flag.
//
// The user's locale is the process's LC_TIME / LC_NUMERIC locale (as set by
// setlocale); the time zone is the one TZ names (tzset).
#ifndef LIMN_PLATFORM_LOCALE_TIME_H
#define LIMN_PLATFORM_LOCALE_TIME_H

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace limn {

// The fields of a SYSTEMTIME. day_of_week: 0 Sunday .. 6 Saturday.
struct CalendarTime {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t day_of_week = 0;
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;
  bool operator==(const CalendarTime&) const = default;
};

// The ranges the system's time calls accept: year 1601 to 30827, month 1 to
// 12, a day of that month, hour below 24, minute and second below 60,
// milliseconds below 1000. The day of the week is not checked.
bool valid_calendar_time(const CalendarTime& time);

// Day of the week (0 Sunday) of a valid date.
int weekday_of(const CalendarTime& time);

// UTC to local time under the zone's rules: the standard offset, plus the
// daylight-saving shift where it applies to that moment. With ignore_dst
// only the standard offset applies. Milliseconds are kept, the day of the
// week is that of the result. False (local untouched) for an invalid time.
bool utc_to_local(const CalendarTime& utc, bool ignore_dst, CalendarTime& local);

// The locale's short date (strftime "%x"). False for an invalid time.
bool short_date_text(const CalendarTime& time, std::string& out);

// The locale's time of day (strftime "%X"); without seconds, "%X" less its
// seconds field and the separator before it. False for an invalid time.
bool time_of_day_text(const CalendarTime& time, bool with_seconds, std::string& out);

// Locale information, written as the system writes it: date and time
// formats as pictures ("MM/dd/yy", "HH:mm:ss"; d, M, y, H, h, m, s, t
// letters), the list separator as text.
enum class LocaleItem { short_date_format, time_format, list_separator };
enum class LocaleError { none, insufficient_buffer, invalid_flags, invalid_parameter, other };
// Puts the item in `out` when it fits in `capacity` characters with a
// terminator; insufficient_buffer otherwise, invalid_parameter for an item
// outside the enumeration.
LocaleError locale_item(LocaleItem item, std::size_t capacity, std::string& out);

// strftime with the system runtime's flag "%#" (no leading zeros; "%-"
// here). The result must fit in `capacity` bytes with its terminator, else
// it is empty, as the runtime leaves it.
std::string format_time_pattern(std::string_view pattern, const std::tm& fields, std::size_t capacity);

}  // namespace limn

#endif
