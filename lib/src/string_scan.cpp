// The scan engine behind str_scan: sscanf one conversion at a time, with
// scanf_s's capacity arguments and the position after the text consumed.
#include "trk.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bounded_checks.h"

namespace {

bool is_space(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

// True when c belongs to the scanset text between '[' and ']' (exclusive).
bool in_scanset(const char *set, size_t set_len, char c) {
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

// Scans one conversion at a time with sscanf on the remaining input, so the
// capacity arguments of %s, %[ and %c never reach the C library and the
// position after every field is known. A field longer than its destination
// fails the scan (the destination is left empty) instead of being split.
int str_scan(const char *input, const char **rest, const char *format, ...) {
  if (!input || !format) {
    limn::refuse(limn::kNullPointer);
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
    if (is_space(*f)) {
      while (is_space(*f)) ++f;
      while (is_space(*pos)) ++pos;
      continue;
    }
    if (*f != '%' || f[1] == '%') {
      if (*f == '%') {
        ++f;
        while (is_space(*pos)) ++pos;
      }
      if (!*pos) {
        input_failure = true;
        break;
      }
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
      if (*f == '^') ++f;
      if (*f == ']') ++f;
      while (*f && *f != ']') ++f;
      if (!*f) break;  // unterminated set
      set_len = static_cast<size_t>(f - set);
      ++f;
    }
    if (conv == 'n') {
      if (!suppress) {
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
    if (text && length[0]) break;  // wide destinations are not supported
    if (!strchr("diouxXaAeEfFgGpsc[", conv)) break;

    // Whitespace is skipped by every conversion but %c and %[; an empty rest
    // then is an input failure.
    const char *probe = pos;
    if (conv != 'c' && conv != '[')
      while (is_space(*probe)) ++probe;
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
        cap = va_arg(args, unsigned int);
        if (!dst || cap == 0 || (conv != 'c' && cap < 2)) {
          if (dst && cap) dst[0] = 0;
          break;
        }
      }
      long limit = width;
      if (conv == 'c') {
        if (limit == 0) limit = 1;
        if (!suppress && static_cast<size_t>(limit) > cap) break;
      } else if (!suppress) {
        long most = static_cast<long>(cap - 1 > 99999 ? 99999 : cap - 1);
        if (limit == 0 || limit > most) limit = most;
      }
      int head = limit > 0 ? snprintf(piece, sizeof piece, "%%%s%ld", suppress ? "*" : "", limit)
                           : snprintf(piece, sizeof piece, "%%%s", suppress ? "*" : "");
      if (conv == '[') {
        // A set longer than the piece buffer is a format error (none of the
        // callers comes near it).
        if (set_len + static_cast<size_t>(head) + 8 > sizeof piece) break;
        snprintf(piece + head, sizeof piece - static_cast<size_t>(head), "[%.*s]%%n",
                 static_cast<int>(set_len), set);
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
        char next = pos[consumed];
        bool continues = conv == 's' ? (next && !is_space(next)) : in_scanset(set, set_len, next);
        if (continues) {
          dst[0] = 0;
          break;
        }
      }
    } else {
      void *dst = suppress ? nullptr : va_arg(args, void *);
      if (width > 0)
        snprintf(piece, sizeof piece, "%%%s%ld%s%c%%n", suppress ? "*" : "", width, length, conv);
      else
        snprintf(piece, sizeof piece, "%%%s%s%c%%n", suppress ? "*" : "", length, conv);
      got = suppress ? sscanf(pos, piece, &consumed) : sscanf(pos, piece, dst, &consumed);
      if (consumed < 0) break;
    }
    any_conversion = true;
    if (!suppress && got > 0) ++converted;
    pos += consumed;
  }
  va_end(args);
  if (rest) *rest = pos;
  if (input_failure && !any_conversion) return EOF;
  return converted;
}

}  // extern "C"
