/*
 * Renders UTC record times as display text. DateTimeText reads or takes DisplaySettings, turns the
 * time into local time unless use_utc is set, then writes the date and the time. It uses either
 * the locale's short-date and time-of-day writers, or CustomTimeText, which rewrites a display
 * pattern into a strftime pattern with StrftimePattern and formats it. The two pieces are joined
 * by a blank or, in two-column form, by the list separator. LocaleText supplies the locale
 * pictures and separator used as defaults.
 */
#include "date_time_text.h"

#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <utility>

#include "limn/locale_time.h"
#include "limn/utf_text.h"

namespace limn::decode {
namespace {

// Capacity handed to limn::locale_item for one locale text.
constexpr std::size_t kLocaleTextCapacity = 1024;
// Room a custom pattern's output has beyond the pattern's own length.
constexpr std::size_t kCustomTextRoom = 255;

bool ReplaceAll(std::u16string& s, std::u16string_view from, std::u16string_view to) {
  bool found = false;
  // The search resumes just after the inserted text, so a replacement that contains its own
  // target, such as "d" becoming "%#d", is not rewritten again and the loop ends.
  for (std::size_t at = s.find(from); at != std::u16string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
    found = true;
  }
  return found;
}

// Applies the first alternative that occurs; returns its index, or -1.
int ReplaceFirstOf(std::u16string& s,
                   std::initializer_list<std::pair<std::u16string_view, std::u16string_view>> alternatives) {
  int index = 0;
  // Order decides: longer tokens come first so "yyyy" is not read as two "yy", and once one
  // alternative matches, the rest are skipped even if they also occur.
  for (const auto& [from, to] : alternatives) {
    if (ReplaceAll(s, from, to)) return index;
    ++index;
  }
  return -1;
}

// Example "MM/dd/yy": the year step gives "MM/dd/%y", the month step "%BB/dd/%y", the day step
// "%BB/%d/%y", and the placeholder step after minutes "%m/%d/%y".
std::u16string StrftimePattern(std::u16string_view pattern) {
  std::u16string s(pattern);
  ReplaceFirstOf(s, {{u"yyyy", u"%Y"}, {u"YYYY", u"%Y"}, {u"yy", u"%y"}, {u"YY", u"%y"}});
  // Month numbers go in as the placeholders %BB and %#B rather than %m and %#m, because the minute
  // step below would otherwise take the m of %m for a minute token; the two replacements after the
  // minute step turn them into %m and %#m.
  ReplaceFirstOf(s, {{u"MMMM", u"%B"}, {u"MMM", u"%b"}, {u"MM", u"%BB"}, {u"M", u"%#B"}});
  ReplaceFirstOf(s, {{u"DD", u"%d"}, {u"dd", u"%d"}, {u"D", u"%#d"}, {u"d", u"%#d"}});
  // Runs before the minute and second steps so the m and s of "ms" are not taken as those tokens;
  // "%%" formats to a single "%", leaving "%lll" in the output for CustomTimeText to fill with
  // milliseconds.
  ReplaceAll(s, u"ms", u"%%lll");
  // Index 2 or 3 means hh or h matched, a 12-hour field; "h:mm" becomes "%#I:%M %p".
  int hour = ReplaceFirstOf(s, {{u"HH", u"%H"}, {u"H", u"%#H"}, {u"hh", u"%I"}, {u"h", u"%#I"}});
  if (hour >= 2) s += u" %p";  // a 12-hour clock needs its marker
  ReplaceFirstOf(s, {{u"mm", u"%M"}, {u"m", u"%#M"}});
  ReplaceAll(s, u"%BB", u"%m");
  ReplaceAll(s, u"%#B", u"%#m");
  ReplaceFirstOf(s, {{u"ss", u"%S"}, {u"s", u"%#S"}});
  return s;
}

std::u16string ListSeparator(const DisplaySettings& settings) {
  // An empty custom separator falls back to the locale's list separator.
  if (settings.use_custom_list_separator && !settings.custom_list_separator.empty()) {
    return settings.custom_list_separator;
  }
  return LocaleText(LocaleInfo::kListSeparator);
}

}  // namespace

std::u16string LocaleText(LocaleInfo type) {
  limn::LocaleItem item;
  switch (type) {
    case LocaleInfo::kShortDateFormat: item = limn::LocaleItem::short_date_format; break;
    case LocaleInfo::kTimeFormat: item = limn::LocaleItem::time_format; break;
    case LocaleInfo::kListSeparator: item = limn::LocaleItem::list_separator; break;
    default: return u"Invalid parameter";
  }
  std::string text;
  switch (limn::locale_item(item, kLocaleTextCapacity, text)) {
    case limn::LocaleError::none: return limn::utf8_to_utf16(text);
    case limn::LocaleError::insufficient_buffer: return u"Buffer too small";
    case limn::LocaleError::invalid_flags: return u"Invalid flags";
    case limn::LocaleError::invalid_parameter: return u"Invalid parameter";
    default: return std::u16string();
  }
}

std::u16string CustomTimeText(std::u16string_view pattern, const SystemTime& time) {
  if (!limn::valid_calendar_time(time)) return std::u16string();
  const std::u16string converted = StrftimePattern(pattern);
  std::tm fields = limn::tm_of(time);
  // The record's own day of the week names the day, as the system's
  // formatting takes it; only one out of range is replaced.
  if (time.wDayOfWeek <= 6) fields.tm_wday = time.wDayOfWeek;
  std::u16string text = limn::utf8_to_utf16(
      limn::format_time_pattern(limn::utf16_to_utf8(converted), fields, converted.size() + kCustomTextRoom));
  char millis[8];
  // Milliseconds are zero-padded to three digits, 7 giving "007", and put in place of each "%lll"
  // that an "ms" token produced.
  std::snprintf(millis, sizeof millis, "%03d", static_cast<int>(time.wMilliseconds));
  ReplaceAll(text, u"%lll", limn::utf8_to_utf16(millis));
  return text;
}

std::u16string DateTimeText(const SystemTime& utc) { return DateTimeText(utc, ReadDisplaySettings()); }

std::u16string DateTimeText(const SystemTime& utc, const DisplaySettings& settings) {
  // The copy is used as-is when use_utc is set; otherwise utc_to_local overwrites it with local
  // time, and a failed conversion gives an empty text.
  limn::CalendarTime t = utc;
  if (!limn::valid_calendar_time(t)) return std::u16string();
  if (!settings.use_utc && !limn::utc_to_local(utc, settings.ignore_dst, t)) {
    return std::u16string();
  }
  std::u16string date;
  std::u16string time;
  if (settings.use_custom_time_format) {
    date = CustomTimeText(settings.custom_date_format, t);
    time = CustomTimeText(settings.custom_time_format, t);
  } else {
    std::string text;
    if (limn::short_date_text(t, text)) date = limn::utf8_to_utf16(text);
    if (limn::time_of_day_text(t, true, text)) time = limn::utf8_to_utf16(text);
  }
  if (!settings.show_date_and_time) return time;
  return date + (settings.two_cols_date_and_time ? ListSeparator(settings) : std::u16string(u" ")) + time;
}

std::u16string LocalDefaultDateTimeText(const SystemTime& utc, bool ignore_dst) {
  limn::CalendarTime t;
  // Unlike DateTimeText, no display settings apply here; the result is date, one blank, time.
  if (!limn::utc_to_local(utc, ignore_dst, t)) return std::u16string();
  std::string date;
  std::string time;
  limn::short_date_text(t, date);
  limn::time_of_day_text(t, true, time);
  return limn::utf8_to_utf16(date + " " + time);
}

}  // namespace limn::decode
