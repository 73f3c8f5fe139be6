// Hostile text lines through str_scan the way the agents read requests:
// a command word and the rest of the line, names between backslashes,
// numbers, chained scans. Destinations are heap blocks of exactly their
// declared size, so any write past a capacity is caught.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "trk.h"

namespace {

[[noreturn]] void fail(const char *why) {
  fprintf(stderr, "invariant broken: %s\n", why);
  abort();
}

struct Field {
  explicit Field(unsigned size) : size(size), data(new char[size]) { memset(data.get(), 'X', size); }
  bool terminated() const { return memchr(data.get(), 0, size) != nullptr; }
  unsigned size;
  std::unique_ptr<char[]> data;
};

void check_rest(const char *line, const char *rest) {
  if (rest < line || rest > line + strlen(line)) fail("rest outside the line");
}

void scan_line(const char *line) {
  const char *rest = nullptr;
  Field verb(21), text(1021);
  int n = str_scan(line, &rest, "%20s %1020[^\n]", verb.data.get(), verb.size, text.data.get(), text.size);
  check_rest(line, rest);
  if (n > 2) fail("more fields than asked for");
  if (n >= 1 && !verb.terminated()) fail("verb not terminated");
  if (n == 2 && !text.terminated()) fail("text not terminated");
  if (n == 2) {
    // Names between backslashes, chained over the rest of the line.
    const char *p = text.data.get();
    for (int i = 0; i < 3; ++i) {
      Field name(64);
      const char *next = nullptr;
      int got = str_scan(p, &next, " \\%[^\\]\\", name.data.get(), name.size);
      check_rest(p, next);
      if (got == 1 && (!name.terminated() || strlen(name.data.get()) > 63)) fail("name overrun");
      if (got != 1) break;
      p = next;
    }
    // An option word and a number, as in OPTION lines.
    Field option(16);
    unsigned short port = 0;
    long long big = 0;
    double real = 0;
    unsigned hex = 0;
    const char *after = nullptr;
    int got = str_scan(text.data.get(), &after, "%15s %hu %lld %lf %x", option.data.get(), option.size, &port,
                       &big, &real, &hex);
    check_rest(text.data.get(), after);
    if (got > 5) fail("too many numbers");
    // Fixed-width characters and a suppressed field.
    Field pair(2);
    int pos = -1;
    got = str_scan(text.data.get(), nullptr, "%*s %2c%n", pair.data.get(), pair.size, &pos);
    if (got == 1 && (pos < 2 || static_cast<size_t>(pos) > strlen(text.data.get()))) fail("bad %n position");
  }
  // The other helpers that request handling uses on the same text.
  char upper_word[8];
  str_cpy(upper_word, line, 7);
  if (strlen(upper_word) > 7) fail("str_cpy overrun");
  char joined[32] = "";
  str_cat(joined, line, 31);
  str_cat(joined, line, 31);
  if (strlen(joined) > 31) fail("str_cat overrun");
  char printed[16];
  int r = str_print(printed, 15, "[%s]", line);
  if (r > 15 || strlen(printed) > 15) fail("str_print overrun");
  const char *hit = strcasestr(line, "download");
  if (hit && (hit < line || hit >= line + strlen(line))) fail("strcasestr outside");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 16) return 0;
  std::string text(reinterpret_cast<const char *>(data), size);
  text.push_back('\0');
  // Split into lines with get_line, as the agents do with what they read.
  char *p = text.data();
  std::unique_ptr<char[]> line(new char[size + 1]);
  for (;;) {
    char *next = get_line(p, line.get());
    if (!next) {
      scan_line(p);
      break;
    }
    scan_line(line.get());
    p = next;
  }
  return 0;
}
