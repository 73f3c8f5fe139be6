// Prompted keyboard input and hexadecimal text for binary values.
#include "mex_host.h"
#include "trk.h"

#include <cctype>
#include <cstdio>

namespace {

void show_prompt(const char *prompt) {
  if (!prompt) return;
  trk_host_print(prompt);
  if (trk_host_has_mex()) flush();
}

// Reads one line (without its line feed) keeping at most `cap` characters;
// the rest of an overlong line is read and dropped so that it is not taken
// for the next answer. False when the input ended before any character or
// on a read error.
bool read_answer(FILE *input, char *buf, size_t cap) {
  size_t n = 0;
  int c;
  bool any = false;
  while ((c = getc(input)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (n < cap) buf[n++] = static_cast<char>(c);
  }
  buf[n] = 0;
  if (ferror(input)) return false;
  return any;
}

// Asks until a line scans with `format` into one value or the input ends.
template <typename T>
bool ask(FILE *input, const char *prompt, const char *format, T *value) {
  if (!input) {
    str_cpy(err_msg, "Null pointer argument", MAX_STRLEN);
    return false;
  }
  char line[MAX_STRLEN + 1];
  while (!feof(input)) {
    show_prompt(prompt);
    if (!read_answer(input, line, MAX_STRLEN)) return false;
    if (sscanf(line, format, value) == 1) return true;
  }
  return false;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

extern "C" {

int get_int(FILE *input, const char *prompt) {
  int value;
  return ask(input, prompt, "%d", &value) ? value : -1;
}

int get_hex(FILE *input, const char *prompt) {
  unsigned int value;
  return ask(input, prompt, "%x", &value) ? static_cast<int>(value) : -1;
}

int get_hex_string(FILE *input, char *dst, const char *prompt) {
  if (!dst) {
    str_cpy(err_msg, "Null pointer argument", MAX_STRLEN);
    return -1;
  }
  char format[64];
  str_print(format, sizeof format - 1, " %%%d[0123456789ABCDEFabcdef]", MAX_STRLEN);
  return ask(input, prompt, format, dst) ? 0 : -1;
}

int get_string(FILE *input, char *dst, const char *prompt) {
  if (!input || !dst) {
    str_cpy(err_msg, "Null pointer argument", MAX_STRLEN);
    return -1;
  }
  if (feof(input)) return -1;
  show_prompt(prompt);
  char line[MAX_STRLEN + 1];
  if (!read_answer(input, line, MAX_STRLEN)) return -1;
  str_cpy(dst, line, MAX_STRLEN);
  return 0;
}

int bin2hex(char *dst, const unsigned char *bytes, int count) {
  if (!dst || (!bytes && count > 0)) {
    str_cpy(err_msg, "Null pointer argument", MAX_STRLEN);
    return -1;
  }
  dst[0] = 0;
  for (int i = 0; i < count; ++i) str_print(dst + 2 * i, 2, "%02X", bytes[i]);
  return 0;
}

// Both characters of every pair must be hexadecimal digits: a scan with
// "%02x" would also take " a", "+a" or "a" before a non-digit.
int hex2bin(unsigned char *dst, const char *text, int count) {
  if (!dst || !text) {
    str_cpy(err_msg, "Null pointer argument", MAX_STRLEN);
    return -1;
  }
  for (int i = 0; i < count; ++i) {
    int high = hex_value(text[2 * i]);
    if (high < 0) return -1;
    int low = hex_value(text[2 * i + 1]);
    if (low < 0) return -1;
    dst[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return 0;
}

}  // extern "C"
