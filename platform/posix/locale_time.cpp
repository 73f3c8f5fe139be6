/*
 * Turns the C library's locale data into dates, times and format pictures. Formats from
 * nl_langinfo are split into tokens, conversions and literal runs, so a seconds field can be
 * dropped, %T and %r spelt out, or each conversion mapped to picture letters; conversions without
 * letters vanish from a picture. Calendar times are checked first, then turned into struct tm for
 * strftime.
 */
#include "limn/locale_time.h"

#include <cstdint>
#include <cstring>
#include <langinfo.h>
#include <vector>

namespace limn {
namespace {

std::string strftime_text(const char* format, const std::tm& tm) {
  char buf[512];
  // strftime gives 0 when the text does not fit the 512 bytes, so an overlong result comes back
  // empty.
  std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

// One piece of a strftime format: a conversion ("%-2H") or literal text.
struct Token {
  std::string_view text;
  char conversion = 0;  // conversion letter; 0 for literal text
};

// A conversion is '%', flags, width digits, E or O modifiers and one letter: "%-2H" is one token
// with conversion 'H'. A '%' with nothing complete after it stays literal text, and a literal
// token runs up to the next '%'.
std::vector<Token> tokens_of(std::string_view f) {
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < f.size()) {
    if (f[i] == '%' && i + 1 < f.size()) {
      std::size_t j = i + 1;
      while (j < f.size() && std::strchr("-_0^#", f[j]) != nullptr) ++j;
      while (j < f.size() && f[j] >= '0' && f[j] <= '9') ++j;
      while (j < f.size() && (f[j] == 'E' || f[j] == 'O')) ++j;
      if (j >= f.size()) {
        out.push_back({f.substr(i), 0});
        break;
      }
      out.push_back({f.substr(i, j + 1 - i), f[j]});
      i = j + 1;
    } else {
      std::size_t j = f.find('%', i + 1);
      if (j == std::string_view::npos) j = f.size();
      out.push_back({f.substr(i, j - i), 0});
      i = j;
    }
  }
  return out;
}

std::string ampm_format() {
  const char* f = nl_langinfo(T_FMT_AMPM);
  return (f != nullptr && f[0] != '\0') ? f : "%I:%M:%S %p";
}

// The locale's time format with %T and %r spelt out, so its seconds field
// can be found.
std::string time_format() {
  const char* f = nl_langinfo(T_FMT);
  std::string out;
  // An empty or missing locale format falls back to "%H:%M:%S".
  for (const Token& t : tokens_of(f != nullptr && f[0] != '\0' ? f : "%H:%M:%S")) {
    if (t.conversion == 'T') {
      out += "%H:%M:%S";
    } else if (t.conversion == 'r') {
      out += ampm_format();
    } else {
      out += t.text;
    }
  }
  return out;
}

// Removes the first %S with one neighbouring literal token, the preceding one if there is one:
// "%H:%M:%S" loses ":" and "%S" and gives "%H:%M".
std::string without_seconds(const std::string& format) {
  std::vector<Token> tokens = tokens_of(format);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].conversion != 'S') continue;
    std::size_t from = i, to = i + 1;
    if (i > 0 && tokens[i - 1].conversion == 0) {
      from = i - 1;
    } else if (i + 1 < tokens.size() && tokens[i + 1].conversion == 0) {
      to = i + 2;
    }
    tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(from),
                 tokens.begin() + static_cast<std::ptrdiff_t>(to));
    break;
  }
  std::string out;
  for (const Token& t : tokens) out += t.text;
  return out;
}

// Picture letters of one strftime conversion; null when it has none.
const char* picture_letters(char conversion) {
  switch (conversion) {
    case 'd': return "dd";
    case 'e': return "d";
    case 'm': return "MM";
    case 'y': return "yy";
    case 'Y': return "yyyy";
    case 'b':
    case 'h': return "MMM";
    case 'B': return "MMMM";
    case 'a': return "ddd";
    case 'A': return "dddd";
    case 'H': return "HH";
    case 'k': return "H";
    case 'I': return "hh";
    case 'l': return "h";
    case 'M': return "mm";
    case 'S': return "ss";
    case 'p':
    case 'P': return "tt";
    case 'T': return "HH:mm:ss";
    case 'R': return "HH:mm";
    case 'D': return "MM/dd/yy";
    case 'F': return "yyyy-MM-dd";
    case '%': return "%";
    case 't': return "\t";
    case 'n': return "\n";
    default: return nullptr;
  }
}

// strftime format to the system's picture letters.
std::string picture_of(std::string_view format, int depth = 0) {
  std::string out;
  for (const Token& t : tokens_of(format)) {
    if (t.conversion == 0) {
      out.append(t.text);
    } else if (t.conversion == 'r') {
      // depth stops expansion after one level, so an AM/PM format holding %r itself cannot
      // recurse.
      if (depth == 0) out.append(picture_of(ampm_format(), 1));
    } else if (const char* letters = picture_letters(t.conversion)) {
      out.append(letters);
    }
  }
  return out;
}

}  // namespace

bool utc_to_local(const CalendarTime& utc, bool ignore_dst, CalendarTime& local) {
  if (!valid_calendar_time(utc)) return false;
  const auto t = static_cast<std::time_t>(seconds_of(utc));
  tzset();
  std::tm tm{};
  if (ignore_dst) {
    // timezone, set by tzset, counts seconds west of UTC in standard time; subtracting it and
    // reading the result as UTC gives local standard time with no daylight shift.
    const std::time_t shifted = t - timezone;  // seconds west of UTC, standard time
    if (gmtime_r(&shifted, &tm) == nullptr) return false;
  } else if (localtime_r(&t, &tm) == nullptr) {
    return false;
  }
  // Years outside 1601 to 30827 give false.
  if (tm.tm_year + 1900 < 1601 || tm.tm_year + 1900 > 30827) return false;
  local = calendar_of_tm(tm, utc.wMilliseconds);
  return true;
}

bool short_date_text(const CalendarTime& time, std::string& out) {
  if (!valid_calendar_time(time)) return false;
  out = strftime_text("%x", tm_of(time));
  return true;
}

bool time_of_day_text(const CalendarTime& time, bool with_seconds, std::string& out) {
  if (!valid_calendar_time(time)) return false;
  if (with_seconds) {
    out = strftime_text("%X", tm_of(time));
  } else {
    // %X has no form without seconds, so the locale's time format is expanded and its seconds
    // field cut out.
    out = strftime_text(without_seconds(time_format()).c_str(), tm_of(time));
  }
  return true;
}

LocaleError locale_item(LocaleItem item, std::size_t capacity, std::string& out) {
  std::string text;
  switch (item) {
    case LocaleItem::short_date_format: {
      const char* f = nl_langinfo(D_FMT);
      text = picture_of(f != nullptr && f[0] != '\0' ? f : "%m/%d/%y");
      break;
    }
    case LocaleItem::time_format: text = picture_of(time_format()); break;
    case LocaleItem::list_separator: {
      // POSIX locales have no list separator; where the decimal mark is a
      // comma, lists are separated by semicolons, as the system's locales do.
      const char* radix = nl_langinfo(RADIXCHAR);
      const bool comma = radix != nullptr && std::strcmp(radix, ",") == 0;
      text.assign(1, comma ? ';' : ',');
      break;
    }
    default: return LocaleError::invalid_parameter;
  }
  // capacity counts a terminating byte too: a one-character separator needs a capacity of at least
  // 2.
  if (text.size() + 1 > capacity) return LocaleError::insufficient_buffer;
  out = std::move(text);
  return LocaleError::none;
}

std::string time_pattern() {
  const char* f = nl_langinfo(T_FMT);
  // Unlike time_format, this gives the locale's format unexpanded, and empty when nl_langinfo
  // gives null.
  return f != nullptr ? f : "";
}

std::string format_time_pattern(std::string_view pattern, const std::tm& fields, std::size_t capacity) {
  if (capacity == 0) return std::string();
  std::string format;
  format.reserve(pattern.size());
  // Each '%' is copied with the character after it, a '#' becoming '-', so "%#d" is formatted as
  // "%-d"; "%%" passes unchanged because its second '%' is consumed as that character.
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    format += pattern[i];
    if (pattern[i] != '%' || i + 1 >= pattern.size()) continue;
    char next = pattern[++i];
    format += next == '#' ? '-' : next;
  }
  std::vector<char> buf(capacity);
  // When the text and its terminating byte do not fit capacity, strftime gives 0 and the result is
  // empty.
  std::size_t n = std::strftime(buf.data(), buf.size(), format.c_str(), &fields);
  return std::string(buf.data(), n);
}

}  // namespace limn
