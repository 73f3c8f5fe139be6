// Bounded string functions: every copy, append and print of the system goes
// through these, so a destination of capacity n (n + 1 bytes) is never
// overrun and always terminated.
#include "mex_host.h"
#include "trk.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// These two messages are what the copy, append, print and str_upper calls write into err_msg when
// they refuse.
constexpr const char kNullPointer[] = "Null pointer argument";
constexpr const char kExcessive[] = "Excessive string length";

// Refusals replace err_msg; they are the only failures these calls report.
void refuse(const char *why) {
  // The message is copied with its terminator, overwriting err_msg rather than appending.
  size_t n = strlen(why);
  memcpy(err_msg, why, n + 1);
}

// Common checks of the copy, append and print family; false = refused.
bool accept(const void *dst, const void *src, size_t max) {
  // Pointers are checked before the size, so a null destination with an excessive max reports the
  // null pointer. A refused call leaves dst untouched.
  if (!dst || !src) {
    refuse(kNullPointer);
    return false;
  }
  if (max > TRK_MAX_CAPACITY) {
    refuse(kExcessive);
    return false;
  }
  return true;
}

template <typename Ch>
size_t bounded_len(const Ch *s, size_t max) {
  // Stops at the first zero or at max, so an unterminated string is never read past max units. The
  // result is 0 to max.
  size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

template <typename Ch>
void copy_bounded(Ch *dst, const Ch *src, size_t max) {
  if (!accept(dst, src, max)) return;
  // memmove allows dst and src to overlap. max is a capacity, so dst needs max + 1 units: max 3
  // and "hello" give "hel" with dst[3] = 0.
  size_t n = bounded_len(src, max);
  memmove(dst, src, n * sizeof(Ch));
  dst[n] = 0;
  // The last unit is written even after a shorter copy, keeping the buffer terminated at its
  // capacity.
  dst[max] = 0;
}

template <typename Ch>
void append_bounded(Ch *dst, const Ch *src, size_t max) {
  if (!accept(dst, src, max)) return;
  // A dst unterminated within max counts as full (len = max, room 0) and only gets dst[max] set.
  // For max 5, dst "abc" and src "xyz", room is 2 and the result is "abcxy".
  size_t len = bounded_len(dst, max);
  size_t room = max - len;
  if (room > 0) {
    size_t n = bounded_len(src, room);
    memmove(dst + len, src, n * sizeof(Ch));
    dst[len + n] = 0;
  }
  dst[max] = 0;
}

// ---- wide print -------------------------------------------------------------

// Output sink for the wide formatter: counts every unit produced, stores what
// fits within the capacity.
struct WideOut {
  // n counts every unit the format produced, so after printing it exceeds max exactly when the
  // output was cut. Only the first max units are stored.
  char16_t *dst;
  size_t max;
  size_t n = 0;
  void put(char16_t c) {
    if (n < max) dst[n] = c;
    ++n;
  }
  void pad(size_t count, char16_t c) {
    for (size_t i = 0; i < count; ++i) put(c);
  }
};

// Decodes one UTF-8 sequence; bad bytes come through as U+FFFD.
char32_t next_utf8(const unsigned char *&p, const unsigned char *end) {
  // ASCII passes straight through. A lead byte of 0x80 to 0xBF gives extra -1 and one U+FFFD.
  unsigned char b = *p++;
  if (b < 0x80) return b;
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  // On a short or broken sequence only the lead byte is consumed, so the bytes after it are
  // decoded again as leads.
  if (extra < 0 || end - p < extra) return 0xFFFD;
  // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra bytes. C3 A9
  // gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
  char32_t cp = b & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  p += extra;
  return cp > 0x10FFFF ? 0xFFFD : cp;
}

size_t utf16_units(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

void put_code_point(WideOut &out, char32_t cp) {
  // Code points above U+FFFF become a surrogate pair. U+1F600 minus 0x10000 is 0xF600, giving
  // 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.put(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.put(static_cast<char16_t>(cp));
  }
}

// width and precision stay -1 when the format gives none.
struct FieldFormat {
  bool left = false;
  int width = -1;
  int precision = -1;
};

void put_wide_text(WideOut &out, const FieldFormat &field, const char16_t *s) {
  // A null argument prints as "(null)", still cut by precision and padded by width.
  if (!s) s = u"(null)";
  size_t len = field.precision >= 0 ? bounded_len(s, static_cast<size_t>(field.precision))
                                   : bounded_len(s, static_cast<size_t>(-1));
  size_t width = field.width > 0 ? static_cast<size_t>(field.width) : 0;
  if (!field.left && width > len) out.pad(width - len, u' ');
  for (size_t i = 0; i < len; ++i) out.put(s[i]);
  if (field.left && width > len) out.pad(width - len, u' ');
}

// Narrow (UTF-8) text in a wide format; precision counts output units.
void put_narrow_text(WideOut &out, const FieldFormat &field, const char *s) {
  if (!s) s = "(null)";
  const auto *p = reinterpret_cast<const unsigned char *>(s);
  const auto *end = p + strlen(s);
  // A negative precision means no limit.
  size_t limit = field.precision >= 0 ? static_cast<size_t>(field.precision) : static_cast<size_t>(-1);
  size_t len = 0;
  // The first pass measures in UTF-16 units and stops before a code point that would pass
  // precision, so a surrogate pair is never split. Precision 1 with an emoji first gives length 0
  // and only padding.
  for (const unsigned char *q = p; q < end;) {
    size_t u = utf16_units(next_utf8(q, end));
    if (len + u > limit) break;
    len += u;
  }
  size_t width = field.width > 0 ? static_cast<size_t>(field.width) : 0;
  if (!field.left && width > len) out.pad(width - len, u' ');
  size_t done = 0;
  // The second pass decodes again and emits exactly the measured units.
  while (p < end) {
    char32_t cp = next_utf8(p, end);
    if (done + utf16_units(cp) > len) break;
    done += utf16_units(cp);
    put_code_point(out, cp);
  }
  if (field.left && width > len) out.pad(width - len, u' ');
}

// printf for char16_t formats with the Windows wide-print meaning of the
// string conversions: %s and %ls take a char16_t string, %hs and %S a narrow
// one, %c a char16_t. Numbers are formatted by snprintf and widened. %n is
// not supported.
int wide_vprint(char16_t *dst, size_t max, const char16_t *format, va_list args) {
  // Returns the units produced without terminator, or -1 when more than max were needed. dst is
  // always terminated, at max when cut.
  WideOut out{dst, max};
  const char16_t *f = format;
  while (*f) {
    if (*f != u'%') {
      out.put(*f++);
      continue;
    }
    const char16_t *start = f++;
    if (*f == u'%') {
      out.put(u'%');
      ++f;
      continue;
    }
    // Rebuild the conversion as a narrow field for snprintf.
    char narrow[64];
    size_t nn = 0;
    narrow[nn++] = '%';
    FieldFormat field;
    // Flags are copied into the snprintf field, at most 40 of them. '-' is also recorded for the
    // string conversions, which pad by themselves.
    while (*f && *f < 0x80 && strchr("-+ #0", static_cast<char>(*f))) {
      if (*f == u'-') field.left = true;
      if (nn < 40) narrow[nn++] = static_cast<char>(*f);
      ++f;
    }
    if (*f == u'*') {
      field.width = va_arg(args, int);
      // A negative '*' width means left alignment with its absolute value, as in printf.
      if (field.width < 0) {
        field.left = true;
        field.width = -field.width;
      }
      ++f;
    } else {
      int w = 0;
      bool any = false;
      while (*f >= u'0' && *f <= u'9') {
        if (w < 100000) w = w * 10 + (*f - u'0');
        any = true;
        ++f;
      }
      if (any) field.width = w;
    }
    if (*f == u'.') {
      ++f;
      if (*f == u'*') {
        // A negative '*' precision counts as absent, since every use tests precision >= 0.
        field.precision = va_arg(args, int);
        ++f;
      } else {
        int p = 0;
        while (*f >= u'0' && *f <= u'9') {
          if (p < 100000) p = p * 10 + (*f - u'0');
          ++f;
        }
        field.precision = p;
      }
    }
    // Width and precision are written as numbers, so a '*' in the format becomes a literal value,
    // e.g. "%-8.3", in the snprintf field.
    if (field.width >= 0) nn += static_cast<size_t>(snprintf(narrow + nn, 20, "%d", field.width));
    if (field.precision >= 0) nn += static_cast<size_t>(snprintf(narrow + nn, 20, ".%d", field.precision));
    // Length modifier.
    char length[3] = {0, 0, 0};
    // 'w' is accepted here and dropped before a number goes to snprintf.
    if (*f == u'h' || *f == u'l') {
      length[0] = static_cast<char>(*f++);
      if (*f == length[0]) length[1] = static_cast<char>(*f++);
    } else if (*f == u'z' || *f == u'j' || *f == u't' || *f == u'L' || *f == u'w') {
      length[0] = static_cast<char>(*f++);
    }
    char16_t conv = *f;
    if (!conv) {
      // Incomplete conversion at the end: print it as it stands.
      for (const char16_t *c = start; c < f; ++c) out.put(*c);
      break;
    }
    ++f;
    char buf[512];
    int len = -1;
    switch (conv) {
      case u's':
        // %hs selects narrow UTF-8 text; plain %s and %ls take char16_t.
        if (length[0] == 'h')
          put_narrow_text(out, field, va_arg(args, const char *));
        else
          put_wide_text(out, field, va_arg(args, const char16_t *));
        continue;
      case u'S':
        put_narrow_text(out, field, va_arg(args, const char *));
        continue;
      case u'c':
      case u'C': {
        // A char16_t argument is promoted to int through varargs, so it is read as int. Precision
        // is cleared so that %.0c still prints the character.
        char16_t ch[2] = {static_cast<char16_t>(va_arg(args, int)), 0};
        FieldFormat one = field;
        one.precision = -1;
        put_wide_text(out, one, ch);
        continue;
      }
      case u'd':
      case u'i':
      case u'u':
      case u'o':
      case u'x':
      case u'X': {
        // narrow is terminated only here, once the conversion is known to need snprintf.
        narrow[nn] = 0;
        char fmt[80];
        const char *mod = length[0] == 'w' ? "" : length;
        snprintf(fmt, sizeof fmt, "%s%s%c", narrow, mod, static_cast<char>(conv));
        // h and hh values arrive promoted to int and share the int branch; snprintf narrows them
        // from the modifier kept in fmt.
        if (length[0] == 'l' && length[1] == 'l')
          len = snprintf(buf, sizeof buf, fmt, va_arg(args, long long));
        else if (length[0] == 'l')
          len = snprintf(buf, sizeof buf, fmt, va_arg(args, long));
        else if (length[0] == 'z')
          len = snprintf(buf, sizeof buf, fmt, va_arg(args, size_t));
        else if (length[0] == 'j')
          len = snprintf(buf, sizeof buf, fmt, va_arg(args, intmax_t));
        else if (length[0] == 't')
          len = snprintf(buf, sizeof buf, fmt, va_arg(args, ptrdiff_t));
        else
          len = snprintf(buf, sizeof buf, fmt, va_arg(args, int));
        break;
      }
      case u'e':
      case u'E':
      case u'f':
      case u'F':
      case u'g':
      case u'G':
      case u'a':
      case u'A': {
        narrow[nn] = 0;
        char fmt[80];
        // Only L changes the argument type; any other modifier reads a double.
        if (length[0] == 'L') {
          snprintf(fmt, sizeof fmt, "%sL%c", narrow, static_cast<char>(conv));
          len = snprintf(buf, sizeof buf, fmt, va_arg(args, long double));
        } else {
          snprintf(fmt, sizeof fmt, "%s%c", narrow, static_cast<char>(conv));
          len = snprintf(buf, sizeof buf, fmt, va_arg(args, double));
        }
        break;
      }
      case u'p': {
        narrow[nn] = 0;
        char fmt[80];
        snprintf(fmt, sizeof fmt, "%sp", narrow);
        len = snprintf(buf, sizeof buf, fmt, va_arg(args, void *));
        break;
      }
      default:
        // Unknown conversion (including %n): shown literally, no argument used.
        for (const char16_t *c = start; c < f; ++c) out.put(*c);
        continue;
    }
    // A number wider than the scratch buffer (a huge precision) counts as cut.
    if (len < 0 || static_cast<size_t>(len) >= sizeof buf) {
      // dst is terminated after what was stored so far, and the rest of the format is not
      // processed.
      dst[out.n < max ? out.n : max] = 0;
      return -1;
    }
    // snprintf output here is ASCII, so each byte becomes one UTF-16 unit.
    for (int i = 0; i < len; ++i) out.put(static_cast<unsigned char>(buf[i]));
  }
  // With max 4, a five-unit result stores four units, terminates at dst[4] and returns -1, while a
  // four-unit result returns 4.
  if (out.n <= max) {
    dst[out.n] = 0;
    return static_cast<int>(out.n);
  }
  dst[max] = 0;
  return -1;
}

// ---- str_scan ---------------------------------------------------------------

bool is_space(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

// True when c belongs to the scanset text between '[' and ']' (exclusive).
bool in_scanset(const char *set, size_t set_len, char c) {
  // A leading '^' negates the set. The zero byte is never a member, so the end of input never
  // continues a field.
  bool negate = set_len > 0 && set[0] == '^';
  size_t i = negate ? 1 : 0;
  bool found = false;
  for (; i < set_len; ++i) {
    // a-z is a range; a '-' first or last is itself.
    if (i + 2 < set_len && set[i + 1] == '-') {
      unsigned char lo = static_cast<unsigned char>(set[i]);
      unsigned char hi = static_cast<unsigned char>(set[i + 2]);
      if (static_cast<unsigned char>(c) >= lo && static_cast<unsigned char>(c) <= hi) found = true;
      i += 2;
    } else if (set[i] == c) {
      found = true;
    }
  }
  return c != 0 && found != negate;
}

}  // namespace

extern "C" {

void str_cpy(char *dst, const char *src, size_t max) { copy_bounded(dst, src, max); }

void str_cat(char *dst, const char *src, size_t max) { append_bounded(dst, src, max); }

int str_print(char *dst, size_t max, const char *format, ...) {
  if (!accept(dst, format, max)) return -1;
  // Callers extend a buffer by printing it into itself
  // (str_print(err_msg, MAX_STRLEN, "%s ...", err_msg)); vsnprintf must not
  // read what it writes, so ordinary sizes go through a stack copy.
  char local[4096];
  // Buffers with max below 4096 are staged; larger ones are written directly.
  const bool staged = max < sizeof local;
  char *out = staged ? local : dst;
  va_list args;
  va_start(args, format);
  // vsnprintf gets max + 1 bytes, room for max characters and the terminator. n is the full length
  // it wanted.
  int n = vsnprintf(out, max + 1, format, args);
  va_end(args);
  if (n < 0) {
    dst[0] = 0;
    return -1;
  }
  // max 5 with "%d" and 1234567 wants 7 characters, keeps "12345" and returns -1. The cut text
  // still lands in dst.
  const size_t kept = static_cast<size_t>(n) > max ? max : static_cast<size_t>(n);
  if (staged) memcpy(dst, local, kept + 1);
  dst[kept] = 0;
  return static_cast<size_t>(n) > max ? -1 : n;
}

// A null string reports max, as if it filled its capacity.
size_t _strnlen(const char *str, size_t max) { return str ? bounded_len(str, max) : max; }

const char *_memchr(const char *buf, int ch, size_t len) {
  if (!buf) return nullptr;
  // Bytes are compared as signed char, so a byte above 0x7F matches only a negative ch: 0xE9
  // matches -23, not 233.
  for (size_t i = 0; i < len; ++i)
    if (static_cast<signed char>(buf[i]) == ch) return buf + i;
  return nullptr;
}

const char *_memrchr(const char *buf, int ch, size_t len) {
  if (!buf) return nullptr;
  // The scan runs backwards, so the match nearest the end is returned, with the same signed
  // comparison.
  for (size_t i = len + 1; i-- > 0;)
    if (static_cast<signed char>(buf[i]) == ch) return buf + i;
  return nullptr;
}

int strdelstr(char *str, const char *set) {
  // A null argument or an empty set removes nothing and returns 0.
  if (!str || !set || !*set) return 0;
  char *out = str;
  int removed = 0;
  // The string is compacted in place, the write pointer trailing the read pointer. "a-b-c" with
  // set "-" becomes "abc" and returns 2.
  for (char *in = str; *in; ++in) {
    if (strchr(set, *in))
      ++removed;
    else
      *out++ = *in;
  }
  *out = 0;
  return removed;
}

int strrepchr(char *buf, char from, char to, size_t len) {
  if (!buf) return 0;
  int count = 0;
  for (size_t i = 0; i < len; ++i) {
    if (buf[i] != from) continue;
    buf[i] = to;
    ++count;
    // Replacement stops once a replaced byte is followed within len by a terminator; later bytes
    // in len stay as they are.
    if (i + 1 < len && buf[i + 1] == 0) break;
  }
  return count;
}

char *get_line(char *text, char *dst) {
  if (!text || !dst) return nullptr;
  // Text without a newline returns null and leaves dst as it was, so a last line lacking '\n' is
  // not returned.
  char *lf = strchr(text, '\n');
  if (!lf) return nullptr;
  // The line is copied without its '\n', with its own length as the capacity, so dst needs lf -
  // text + 1 bytes.
  str_cpy(dst, text, static_cast<size_t>(lf - text));
  // The return points at the next line, so repeated calls walk the text line by line.
  return lf + 1;
}

void wstr_cpy(char16_t *dst, const char16_t *src, size_t max) { copy_bounded(dst, src, max); }

void wstr_cat(char16_t *dst, const char16_t *src, size_t max) { append_bounded(dst, src, max); }

int wstr_print(char16_t *dst, size_t max, const char16_t *format, ...) {
  if (!accept(dst, format, max)) return -1;
  va_list args;
  va_start(args, format);
  // The return value follows wide_vprint: the count of units, or -1 when cut.
  int n = wide_vprint(dst, max, format, args);
  va_end(args);
  return n;
}

size_t _wcsnlen(const char16_t *str, size_t max) { return str ? bounded_len(str, max) : max; }

// Scans one conversion at a time with sscanf on the remaining input, so the
// capacity arguments of %s, %[ and %c never reach the C library and the
// position after every field is known. A field longer than its destination
// fails the scan (the destination is left empty) instead of being split.
int str_scan(const char *input, const char **rest, const char *format, ...) {
  if (!input || !format) {
    refuse(kNullPointer);
    if (rest) *rest = input;
    return -1;
  }
  va_list args;
  va_start(args, format);
  const char *pos = input;
  int converted = 0;
  bool any_conversion = false;
  bool input_failure = false;
  const char *f = format;
  while (*f) {
    // One whitespace in the format matches any run of input whitespace, including none.
    if (is_space(*f)) {
      while (is_space(*f)) ++f;
      while (is_space(*pos)) ++pos;
      continue;
    }
    // Literal characters and "%%" must match exactly; for "%%", input whitespace is skipped first,
    // as scanf does.
    if (*f != '%' || f[1] == '%') {
      if (*f == '%') {
        ++f;
        while (is_space(*pos)) ++pos;
      }
      // Input that ends before a literal is an input failure. The result is then EOF if nothing
      // had been converted yet.
      if (!*pos) {
        input_failure = true;
        break;
      }
      // A mismatch stops the scan without an input failure, so the count so far is returned.
      if (*pos != *f) break;
      ++pos;
      ++f;
      continue;
    }
    // One conversion: %[*][width][length]conv
    ++f;
    bool suppress = false;
    if (*f == '*') {
      suppress = true;
      ++f;
    }
    long width = 0;
    // Width digits past 100000 are read but no longer added, so width cannot overflow.
    while (*f >= '0' && *f <= '9') {
      if (width < 100000) width = width * 10 + (*f - '0');
      ++f;
    }
    char length[3] = {0, 0, 0};
    if (*f == 'h' || *f == 'l') {
      length[0] = *f++;
      if (*f == length[0]) length[1] = *f++;
    } else if (*f == 'z' || *f == 'j' || *f == 't' || *f == 'L' || *f == 'q') {
      length[0] = *f++;
    }
    char conv = *f;
    if (!conv) break;
    ++f;
    const char *set = nullptr;
    size_t set_len = 0;
    if (conv == '[') {
      set = f;
      // A ']' right after '[' or '[^' belongs to the set rather than closing it, so "[]a]" holds
      // ']' and 'a'.
      if (*f == '^') ++f;
      if (*f == ']') ++f;
      while (*f && *f != ']') ++f;
      if (!*f) break;  // unterminated set
      // set_len covers the set text without its closing bracket, including a leading '^'.
      set_len = static_cast<size_t>(f - set);
      ++f;
    }
    if (conv == 'n') {
      if (!suppress) {
        // %n stores the input consumed so far and takes no capacity. It counts neither as a
        // conversion nor as a match for the EOF rule.
        long consumed = pos - input;
        if (length[0] == 'l')
          *va_arg(args, long *) = consumed;
        else if (length[0] == 'z')
          *va_arg(args, size_t *) = static_cast<size_t>(consumed);
        else
          *va_arg(args, int *) = static_cast<int>(consumed);
      }
      continue;
    }
    bool text = conv == 's' || conv == '[' || conv == 'c';
    // Any length modifier on a text conversion stops the scan.
    if (text && length[0]) break;  // wide destinations are not supported
    // An unknown conversion character stops the scan with the count so far.
    if (!strchr("diouxXaAeEfFgGpsc[", conv)) break;

    // Whitespace is skipped by every conversion but %c and %[; an empty rest
    // then is an input failure.
    const char *probe = pos;
    if (conv != 'c' && conv != '[')
      while (is_space(*probe)) ++probe;
    // Running out of input here is an input failure even after earlier conversions, but EOF is
    // returned only when none happened.
    if (!*probe) {
      pos = probe;
      input_failure = true;
      break;
    }

    char piece[320];
    int consumed = -1;
    int got = 0;
    if (text) {
      char *dst = nullptr;
      size_t cap = 0;
      if (!suppress) {
        dst = va_arg(args, char *);
        // Each unsuppressed %s, %[ and %c takes an unsigned int capacity after its pointer, as
        // with scanf_s. For %s and %[ the capacity includes the terminator.
        cap = va_arg(args, unsigned int);
        // %s and %[ need room for one character and a terminator. A smaller capacity stops the
        // scan, emptying the destination when there is any room.
        if (!dst || cap == 0 || (conv != 'c' && cap < 2)) {
          if (dst && cap) dst[0] = 0;
          break;
        }
      }
      long limit = width;
      if (conv == 'c') {
        if (limit == 0) limit = 1;
        // %c writes exactly limit characters with no terminator, so limit may equal cap but not
        // exceed it.
        if (!suppress && static_cast<size_t>(limit) > cap) break;
      } else if (!suppress) {
        // The field width is capped at cap - 1 and at 99999, so cap 8 with "%s" builds "%7s%n".
        long most = static_cast<long>(cap - 1 > 99999 ? 99999 : cap - 1);
        if (limit == 0 || limit > most) limit = most;
      }
      // head is the length of "%", the optional '*' and the width; the conversion text is appended
      // after it.
      int head = limit > 0 ? snprintf(piece, sizeof piece, "%%%s%ld", suppress ? "*" : "", limit)
                           : snprintf(piece, sizeof piece, "%%%s", suppress ? "*" : "");
      if (conv == '[') {
        // A set longer than the piece buffer is a format error (none of the
        // callers comes near it).
        if (set_len + static_cast<size_t>(head) + 8 > sizeof piece) break;
        snprintf(piece + head, sizeof piece - static_cast<size_t>(head), "[%.*s]%%n", static_cast<int>(set_len),
                 set);
        // The %n after the conversion stores the bytes sscanf consumed. It stays -1 when the
        // conversion fails, because sscanf stops before reaching %n.
        got = suppress ? sscanf(pos, piece, &consumed) : sscanf(pos, piece, dst, &consumed);
      } else {
        snprintf(piece + head, sizeof piece - static_cast<size_t>(head), "%c%%n", conv);
        got = suppress ? sscanf(pos, piece, &consumed) : sscanf(pos, piece, dst, &consumed);
      }
      if (consumed < 0) {
        if (dst && conv != 'c') dst[0] = 0;
        break;
      }
      // A field that did not fit its destination is refused, not split.
      if (!suppress && conv != 'c' && (width == 0 || width > limit) &&
          strlen(dst) == static_cast<size_t>(limit)) {
        // A field exactly limit long, followed by more field characters, was cut by the capacity.
        // With cap 4, "%s" on "hello" reads "hel", and the next 'l' continues the word, so dst is
        // emptied and the scan stops. A caller width at or below limit is a chosen cut and is not
        // checked.
        char next = pos[consumed];
        bool continues = conv == 's' ? (next && !is_space(next)) : in_scanset(set, set_len, next);
        if (continues) {
          dst[0] = 0;
          break;
        }
      }
    } else {
      // Numeric conversions keep the caller's width and length modifier and take one pointer with
      // no capacity.
      void *dst = suppress ? nullptr : va_arg(args, void *);
      if (width > 0)
        snprintf(piece, sizeof piece, "%%%s%ld%s%c%%n", suppress ? "*" : "", width, length, conv);
      else
        snprintf(piece, sizeof piece, "%%%s%s%c%%n", suppress ? "*" : "", length, conv);
      got = suppress ? sscanf(pos, piece, &consumed) : sscanf(pos, piece, dst, &consumed);
      if (consumed < 0) break;
    }
    // Suppressed conversions still count for the EOF rule, but only unsuppressed successes count
    // in the result.
    any_conversion = true;
    if (!suppress && got > 0) ++converted;
    // pos moves past each field, so the next conversion and *rest start after it.
    pos += consumed;
  }
  va_end(args);
  if (rest) *rest = pos;
  if (input_failure && !any_conversion) return EOF;
  return converted;
}

char *str_upper(const char *text, size_t max) {
  if (!text) {
    refuse(kNullPointer);
    return nullptr;
  }
  if (max > TRK_MAX_CAPACITY) {
    refuse(kExcessive);
    return nullptr;
  }
  // At most max characters, up to the terminator, are upper-cased into a new buffer of n + 1 bytes
  // from trk_host_alloc, which is returned to the caller.
  size_t n = bounded_len(text, max);
  auto *copy = static_cast<char *>(trk_host_alloc(n + 1));
  if (!copy) {
    str_cpy(err_msg, "Malloc() failed", MAX_STRLEN);
    return nullptr;
  }
  // toupper gets the byte as unsigned char, so bytes above 0x7F are not passed as negative values.
  for (size_t i = 0; i < n; ++i) copy[i] = static_cast<char>(toupper(static_cast<unsigned char>(text[i])));
  copy[n] = 0;
  return copy;
}

}  // extern "C"
