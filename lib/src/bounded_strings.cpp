// Bounded copies, appends and the narrow print: every copy, append and print
// of the system goes through these, so a destination of capacity n (n + 1
// bytes) is never overrun and always terminated. The wide print engine and
// the scan engine live in wide_print.cpp and string_scan.cpp.
#include "mex_host.h"
#include "trk.h"

#include "bounded_checks.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

using limn::accept;
using limn::bounded_len;
using limn::refuse;

template <typename Ch>
void copy_bounded(Ch *dst, const Ch *src, size_t max) {
  if (!accept(dst, src, max)) return;
  size_t n = bounded_len(src, max);
  memmove(dst, src, n * sizeof(Ch));
  dst[n] = 0;
  dst[max] = 0;
}

template <typename Ch>
void append_bounded(Ch *dst, const Ch *src, size_t max) {
  if (!accept(dst, src, max)) return;
  size_t len = bounded_len(dst, max);
  size_t room = max - len;
  if (room > 0) {
    size_t n = bounded_len(src, room);
    memmove(dst + len, src, n * sizeof(Ch));
    dst[len + n] = 0;
  }
  dst[max] = 0;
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
  const bool staged = max < sizeof local;
  char *out = staged ? local : dst;
  va_list args;
  va_start(args, format);
  int n = vsnprintf(out, max + 1, format, args);
  va_end(args);
  if (n < 0) {
    dst[0] = 0;
    return -1;
  }
  const size_t kept = static_cast<size_t>(n) > max ? max : static_cast<size_t>(n);
  if (staged) memcpy(dst, local, kept + 1);
  dst[kept] = 0;
  return static_cast<size_t>(n) > max ? -1 : n;
}

size_t _strnlen(const char *str, size_t max) { return str ? bounded_len(str, max) : max; }

const char *_memchr(const char *buf, int ch, size_t len) {
  if (!buf) return nullptr;
  for (size_t i = 0; i < len; ++i)
    if (static_cast<signed char>(buf[i]) == ch) return buf + i;
  return nullptr;
}

const char *_memrchr(const char *buf, int ch, size_t len) {
  if (!buf) return nullptr;
  for (size_t i = len + 1; i-- > 0;)
    if (static_cast<signed char>(buf[i]) == ch) return buf + i;
  return nullptr;
}

int strdelstr(char *str, const char *set) {
  if (!str || !set || !*set) return 0;
  char *out = str;
  int removed = 0;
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
    if (i + 1 < len && buf[i + 1] == 0) break;
  }
  return count;
}

char *get_line(char *text, char *dst) {
  if (!text || !dst) return nullptr;
  char *lf = strchr(text, '\n');
  if (!lf) return nullptr;
  str_cpy(dst, text, static_cast<size_t>(lf - text));
  return lf + 1;
}

void wstr_cpy(char16_t *dst, const char16_t *src, size_t max) { copy_bounded(dst, src, max); }

void wstr_cat(char16_t *dst, const char16_t *src, size_t max) { append_bounded(dst, src, max); }

size_t _wcsnlen(const char16_t *str, size_t max) { return str ? bounded_len(str, max) : max; }

char *str_upper(const char *text, size_t max) {
  if (!text) {
    refuse(limn::kNullPointer);
    return nullptr;
  }
  if (max > TRK_MAX_CAPACITY) {
    refuse(limn::kExcessive);
    return nullptr;
  }
  size_t n = bounded_len(text, max);
  auto *copy = static_cast<char *>(trk_host_alloc(n + 1));
  if (!copy) {
    str_cpy(err_msg, "Malloc() failed", MAX_STRLEN);
    return nullptr;
  }
  for (size_t i = 0; i < n; ++i) copy[i] = static_cast<char>(toupper(static_cast<unsigned char>(text[i])));
  copy[n] = 0;
  return copy;
}

}  // extern "C"
