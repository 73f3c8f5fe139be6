// Local time and the user's formats: SystemTimeToTzSpecificLocalTime,
// GetTimeZoneInformation, GetDateFormatA(DATE_SHORTDATE), GetTimeFormatA,
// GetLocaleInfoA and the runtime's strftime (which has the "%#" flag).
#include "limn/locale_time.h"

#include <windows.h>

#include <clocale>
#include <cstring>
#include <vector>

namespace limn {
namespace {

// The day of the week is computed from the date with weekday_of rather than copied from t.
SYSTEMTIME system_time_of(const CalendarTime& t) {
  SYSTEMTIME st{};
  st.wYear = t.wYear;
  st.wMonth = t.wMonth;
  st.wDayOfWeek = static_cast<WORD>(weekday_of(t));
  st.wDay = t.wDay;
  st.wHour = t.wHour;
  st.wMinute = t.wMinute;
  st.wSecond = t.wSecond;
  st.wMilliseconds = t.wMilliseconds;
  return st;
}

CalendarTime calendar_time_of(const SYSTEMTIME& st) {
  return CalendarTime{st.wYear, st.wMonth,  st.wDayOfWeek, st.wDay,
                      st.wHour, st.wMinute, st.wSecond,    st.wMilliseconds};
}

// The user's locale, as the calls without a locale name use it.
constexpr LCID kUser = LOCALE_USER_DEFAULT;

// A picture of the system's letters as a strftime pattern: "HH:mm:ss" is
// "%H:%M:%S", a single letter drops the leading zero ("%#H"), quoted text
// is taken as it stands.
std::string pattern_of_picture(std::string_view picture) {
  std::string out;
  // The picture is walked in runs: quoted text, or a run of one repeated character handled as a
  // unit.
  for (std::size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    if (c == '\'') {
      // Text up to the next quote is copied with '%' doubled so strftime prints it; an unclosed
      // quote takes the rest of the picture, and end + 1 then passes its size and ends the loop.
      const std::size_t close = picture.find('\'', i + 1);
      const std::size_t end = close == std::string_view::npos ? picture.size() : close;
      for (char q : picture.substr(i + 1, end - i - 1)) out += q == '%' ? "%%" : std::string(1, q);
      i = end + 1;
      continue;
    }
    // For example "HH" is a run of 2 and becomes "%H", while "h" alone becomes "%#I"; "tt" and "t"
    // both become "%p", as 't' never takes the "%#" flag.
    std::size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    const char* conversion = nullptr;
    switch (c) {
      case 'H': conversion = "H"; break;
      case 'h': conversion = "I"; break;
      case 'm': conversion = "M"; break;
      case 's': conversion = "S"; break;
      case 't':
        conversion = "p";
        run = std::max<std::size_t>(run, 1);
        break;
      default: break;
    }
    if (conversion == nullptr) {
      // Letters with no conversion, such as separators, are copied once per repeat, '%' again
      // doubled.
      for (std::size_t k = 0; k < run; ++k) out += c == '%' ? "%%" : std::string(1, c);
    } else {
      out += (run == 1 && c != 't') ? "%#" : "%";
      out += conversion;
    }
    i += run;
  }
  return out;
}

}  // namespace

bool utc_to_local(const CalendarTime& utc, bool ignore_dst, CalendarTime& local) {
  if (!valid_calendar_time(utc)) return false;
  const SYSTEMTIME st = system_time_of(utc);
  SYSTEMTIME out{};
  // With ignore_dst only the standard Bias is applied, never the daylight one.
  if (ignore_dst) {
    TIME_ZONE_INFORMATION zone{};
    if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return false;
    FILETIME ft{};
    if (!SystemTimeToFileTime(&st, &ft)) return false;
    ULARGE_INTEGER ticks{};
    ticks.LowPart = ft.dwLowDateTime;
    ticks.HighPart = ft.dwHighDateTime;
    // Bias is minutes west of UTC; ticks are 100 ns.
    ticks.QuadPart -= static_cast<ULONGLONG>(static_cast<LONGLONG>(zone.Bias) * 60 * 10000000);
    ft.dwLowDateTime = ticks.LowPart;
    ft.dwHighDateTime = ticks.HighPart;
    if (!FileTimeToSystemTime(&ft, &out)) return false;
  } else if (!SystemTimeToTzSpecificLocalTime(nullptr, &st, &out)) {
    return false;
  }
  local = calendar_time_of(out);
  // The milliseconds come back from the input, and the weekday is recomputed from the local date,
  // which may differ from the UTC one.
  local.wMilliseconds = utc.wMilliseconds;
  if (!valid_calendar_time(local)) return false;
  local.wDayOfWeek = static_cast<std::uint16_t>(weekday_of(local));
  return true;
}

bool short_date_text(const CalendarTime& time, std::string& out) {
  if (!valid_calendar_time(time)) return false;
  const SYSTEMTIME st = system_time_of(time);
  char buf[128];
  // The returned count includes the terminating null, hence n - 1; 0 means failure, including a
  // text longer than 127 characters.
  const int n = GetDateFormatA(kUser, DATE_SHORTDATE, &st, nullptr, buf, sizeof buf);
  if (n <= 0) return false;
  out.assign(buf, static_cast<std::size_t>(n - 1));
  return true;
}

bool time_of_day_text(const CalendarTime& time, bool with_seconds, std::string& out) {
  if (!valid_calendar_time(time)) return false;
  const SYSTEMTIME st = system_time_of(time);
  char buf[128];
  // TIME_NOSECONDS removes the seconds and their separator from the user's time format.
  const int n = GetTimeFormatA(kUser, with_seconds ? 0 : TIME_NOSECONDS, &st, nullptr, buf, sizeof buf);
  if (n <= 0) return false;
  out.assign(buf, static_cast<std::size_t>(n - 1));
  return true;
}

LocaleError locale_item(LocaleItem item, std::size_t capacity, std::string& out) {
  LCTYPE type = 0;
  switch (item) {
    case LocaleItem::short_date_format: type = LOCALE_SSHORTDATE; break;
    case LocaleItem::time_format: type = LOCALE_STIMEFORMAT; break;
    case LocaleItem::list_separator: type = LOCALE_SLIST; break;
    default: return LocaleError::invalid_parameter;
  }
  // The buffer is as large as the caller's capacity, capped to the int range GetLocaleInfoA takes;
  // a value that does not fit fails with ERROR_INSUFFICIENT_BUFFER.
  std::vector<char> buf(std::min<std::size_t>(capacity, 0x7fffffff));
  const int n = GetLocaleInfoA(kUser, type, buf.data(), static_cast<int>(buf.size()));
  if (n > 0) {
    out.assign(buf.data(), static_cast<std::size_t>(n - 1));
    return LocaleError::none;
  }
  // The last error of the failed GetLocaleInfoA call is mapped to the LocaleError values; any
  // other code is reported as other.
  switch (GetLastError()) {
    case ERROR_INSUFFICIENT_BUFFER: return LocaleError::insufficient_buffer;
    case ERROR_INVALID_FLAGS: return LocaleError::invalid_flags;
    case ERROR_INVALID_PARAMETER: return LocaleError::invalid_parameter;
    default: return LocaleError::other;
  }
}

// The runtime's "%X": the C locale's "%H:%M:%S" until setlocale chose the
// user's, whose time format it then follows.
std::string time_pattern() {
  // A null argument only asks for the current LC_TIME locale without changing it.
  const char* current = std::setlocale(LC_TIME, nullptr);
  if (current == nullptr || std::strcmp(current, "C") == 0) return "%H:%M:%S";
  std::string picture;
  // A failed lookup of the user's time format keeps the C locale's pattern.
  if (locale_item(LocaleItem::time_format, 128, picture) != LocaleError::none) return "%H:%M:%S";
  return pattern_of_picture(picture);
}

std::string format_time_pattern(std::string_view pattern, const std::tm& fields, std::size_t capacity) {
  if (capacity == 0) return std::string();
  // The view is copied into a string because strftime needs a null-terminated format.
  const std::string format(pattern);
  std::vector<char> buf(capacity);
  // strftime returns 0 when the text and its null do not fit in capacity, so too small a buffer
  // yields an empty string, as does a pattern that formats to nothing.
  const std::size_t n = std::strftime(buf.data(), buf.size(), format.c_str(), &fields);
  return std::string(buf.data(), n);
}

}  // namespace limn
