// Date-time texts as the user's desktop software shows them: UTC times
// turned into local time (unless the settings keep UTC) and written in the
// locale's formats or in the custom patterns of the display settings.
#pragma once

#include <string>
#include <string_view>

#include "display_settings.h"
#include "log_time.h"

namespace limn::decode {

// Locale information types the texts use.
enum class LocaleInfo { kShortDateFormat, kTimeFormat, kListSeparator };

// The user locale's information of that type (at most 1024 characters), the
// date and time formats as pictures ("MM/dd/yy", "HH:mm:ss" in the C
// locale). When the information cannot be had: "Buffer too small",
// "Invalid flags", "Invalid parameter" (a type outside the enumeration) or
// an empty text.
std::u16string LocaleText(LocaleInfo type);

// The time written with a display pattern of the desktop software (yyyy,
// yy, MMMM, MMM, MM, M, dd, d, HH, H, hh, h, mm, m, ss, s, ms; everything
// else literal), turned into a strftime pattern by whole-text replacement.
// An invalid time (month 13, day 0, ...) gives an empty text.
std::u16string CustomTimeText(std::u16string_view pattern, const SystemTime& time);

// The display text of a UTC time under the current display settings (read
// from the registry stand-in on every call).
std::u16string DateTimeText(const SystemTime& utc);
// The same under the given settings. An invalid time gives an empty text.
std::u16string DateTimeText(const SystemTime& utc, const DisplaySettings& settings);

// The locale's default short date, a blank and its default time, of a UTC
// time turned into local time (ignore_dst: standard offset only). Custom
// patterns, UseUTC and the two-column form do not apply. An invalid time
// gives an empty text.
std::u16string LocalDefaultDateTimeText(const SystemTime& utc, bool ignore_dst);

}  // namespace limn::decode
