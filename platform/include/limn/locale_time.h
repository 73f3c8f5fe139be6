// Calendar time in the local time zone and the user's date and time formats:
// the stand-ins for SystemTimeToTzSpecificLocalTime with the current zone
// (GetTimeZoneInformation), GetDateFormat(DATE_SHORTDATE),
// GetTimeFormat (default and TIME_NOSECONDS), GetLocaleInfo
// (LOCALE_SSHORTDATE, LOCALE_STIMEFORMAT, LOCALE_SLIST) and the runtime's
// strftime with its "%#" flag.
//
// The user's locale is the process's LC_TIME / LC_NUMERIC locale (as set by
// setlocale); the time zone is the one TZ names (tzset).
#ifndef LIMN_PLATFORM_LOCALE_TIME_H
#define LIMN_PLATFORM_LOCALE_TIME_H

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

#include "limn/calendar_time.h"

namespace limn {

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

// The locale's time-of-day format as a strftime pattern (what "%X"
// stands for).
std::string time_pattern();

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
