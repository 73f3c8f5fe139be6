// The wide print engine behind wstr_print: printf over char16_t formats and
// destinations, with the Windows wide-print meaning of the string
// conversions.
#include "trk.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bounded_checks.h"
#include "limn/utf_text.h"

namespace {

using limn::bounded_len;

// Output sink for the wide formatter: counts every unit produced, stores what
// fits within the capacity.
struct WideOut {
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

size_t utf16_units(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

void put_code_point(WideOut &out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.put(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.put(static_cast<char16_t>(cp));
  }
}

struct FieldFormat {
  bool left = false;
  int width = -1;
  int precision = -1;
};

void put_wide_text(WideOut &out, const FieldFormat &field, const char16_t *s) {
  if (!s) s = u"(null)";
  size_t len = field.precision >= 0 ? bounded_len(s, static_cast<size_t>(field.precision))
                                    : bounded_len(s, static_cast<size_t>(-1));
  size_t width = field.width > 0 ? static_cast<size_t>(field.width) : 0;
  if (!field.left && width > len) out.pad(width - len, u' ');
  for (size_t i = 0; i < len; ++i) out.put(s[i]);
  if (field.left && width > len) out.pad(width - len, u' ');
}

// Narrow (UTF-8) text in a wide format; precision counts output units.
// Decoded by the platform layer's next_utf8, so a %hs field gives the units
// utf8_to_utf16 gives. That decoder is the strict one: only shortest forms of
// scalar values up to U+10FFFF count as UTF-8, so an overlong C0 80 never
// becomes a zero unit that cuts the text, nor ED A0 80 a lone surrogate. Any
// other byte is the character of its value, as the system's runtime widened
// 8-bit text, so no input is lost or replaced.
void put_narrow_text(WideOut &out, const FieldFormat &field, const char *s) {
  if (!s) s = "(null)";
  const auto *p = reinterpret_cast<const unsigned char *>(s);
  const auto *end = p + strlen(s);
  size_t limit = field.precision >= 0 ? static_cast<size_t>(field.precision) : static_cast<size_t>(-1);
  size_t len = 0;
  for (const unsigned char *q = p; q < end;) {
    size_t u = utf16_units(limn::next_utf8(q, end));
    if (len + u > limit) break;
    len += u;
  }
  size_t width = field.width > 0 ? static_cast<size_t>(field.width) : 0;
  if (!field.left && width > len) out.pad(width - len, u' ');
  size_t done = 0;
  while (p < end) {
    char32_t cp = limn::next_utf8(p, end);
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
    while (*f && *f < 0x80 && strchr("-+ #0", static_cast<char>(*f))) {
      if (*f == u'-') field.left = true;
      if (nn < 40) narrow[nn++] = static_cast<char>(*f);
      ++f;
    }
    if (*f == u'*') {
      field.width = va_arg(args, int);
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
    if (field.width >= 0) nn += static_cast<size_t>(snprintf(narrow + nn, 20, "%d", field.width));
    if (field.precision >= 0) nn += static_cast<size_t>(snprintf(narrow + nn, 20, ".%d", field.precision));
    // Length modifier.
    char length[3] = {0, 0, 0};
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
        if (length[0] == 'h')
          put_narrow_text(out, field, va_arg(args, const char *));
        else
          put_wide_text(out, field, va_arg(args, const char16_t *));
        continue;
      case u'S': put_narrow_text(out, field, va_arg(args, const char *)); continue;
      case u'c':
      case u'C': {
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
        narrow[nn] = 0;
        char fmt[80];
        const char *mod = length[0] == 'w' ? "" : length;
        snprintf(fmt, sizeof fmt, "%s%s%c", narrow, mod, static_cast<char>(conv));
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
      dst[out.n < max ? out.n : max] = 0;
      return -1;
    }
    for (int i = 0; i < len; ++i) out.put(static_cast<unsigned char>(buf[i]));
  }
  if (out.n <= max) {
    dst[out.n] = 0;
    return static_cast<int>(out.n);
  }
  dst[max] = 0;
  return -1;
}

}  // namespace

extern "C" {

int wstr_print(char16_t *dst, size_t max, const char16_t *format, ...) {
  if (!limn::accept(dst, format, max)) return -1;
  va_list args;
  va_start(args, format);
  int n = wide_vprint(dst, max, format, args);
  va_end(args);
  return n;
}

}  // extern "C"
