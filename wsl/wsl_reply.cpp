/*
 * Parses the agent's reply one line at a time into a Reply. parse_reply_line reads the leading
 * word, matched in any letter case, and hands the rest of the line to the unit, device, error, end
 * or data handler. Device and unit lines carry numbers that pick a field from the grammar's
 * tables, and field_value stores the value by that field's kind: text, decimal number, hex-coded
 * double or appended note. The device count field sizes the unit array, so unit lines that arrive
 * before it fail as unallocated. Every failure writes its reason into the shared err_msg and
 * returns -1.
 */
#include "wsl_reply.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "trk.h"
#include "wsl_grammar.h"

namespace limn::module {

namespace {

namespace grammar = limn::link::wsl;

// Words of the protocol compare in any letter case.
bool is_word(const char* word, std::string_view name) {
  // Only the line's character is upper-cased, so this matches only names written in upper case;
  // ranges::equal also needs equal lengths, so a prefix never matches.
  return std::ranges::equal(std::string_view(word), name, [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
  });
}

int fail(const char* text) {
  str_cpy(err_msg, text, MAX_STRLEN);
  return -1;
}

// "Invalid input: '%s' (%d)": a value that did not scan.
int invalid(const char* text, int scanned) {
  str_print(err_msg, MAX_STRLEN, "Invalid input: '%s' (%d)", text, scanned);
  return -1;
}

// "Invalid input: '%s'": a number out of the protocol's range.
int invalid(const char* text) {
  str_print(err_msg, MAX_STRLEN, "Invalid input: '%s'", text);
  return -1;
}

// The value after a one- or two-digit number starts one character after
// it; a line that ends with the number has an empty value.
const char* value_after(const char* rest) { return *rest != '\0' ? rest + 1 : rest; }

// Up to `width` decimal digits after blanks, within `limit`. The scan result
// goes to `scanned`; false when there were no digits or the number is
// beyond the field.
bool scan_number(const char* text, const char** rest, int width, std::uint32_t limit, std::uint32_t& value,
                 int& scanned) {
  // Eleven bytes hold at most ten digits and the NUL, so width must stay at ten or below; ten
  // digits never overflow the 64-bit sum, so the limit check sees the true value.
  char digits[11] = "";
  char format[32];
  // With width 3 the format becomes " %3[0123456789]": skip blanks, then take one to three digits.
  str_print(format, sizeof format - 1, " %%%d[0123456789]", width);
  scanned = str_scan(text, rest, format, digits, static_cast<unsigned>(sizeof digits));
  if (scanned != 1) return false;
  unsigned long long v = 0;
  for (const char* d = digits; *d; ++d) v = v * 10 + static_cast<unsigned>(*d - '0');
  // For example "300" with limit 255 scans but fails here, leaving scanned at 1, so the caller can
  // tell range from syntax.
  if (v > limit) return false;
  value = static_cast<std::uint32_t>(v);
  return true;
}

int number_field(const char* text, int width, std::uint32_t limit, std::uint32_t& value) {
  int scanned = 0;
  // scanned of 1 means digits were read but exceeded the limit, reported without a count; any
  // other value is a failed scan.
  if (!scan_number(text, nullptr, width, limit, value, scanned))
    return scanned == 1 ? invalid(text) : invalid(text, scanned);
  return 0;
}

// 16 upper-case hex digits: the double's bytes, least significant first.
int hex_field(const char* text, double& value) {
  char hex[17] = "";
  const int scanned =
      str_scan(text, nullptr, " %16[0123456789ABCDEF]", hex, static_cast<unsigned>(sizeof hex));
  unsigned char bytes[8];
  // Fewer than 16 digits or lower-case digits fail here; hex2bin fills bytes[0] from the first two
  // digits.
  if (scanned != 1 || std::strlen(hex) != 16 || hex2bin(bytes, hex, 8) != 0) return invalid(text, scanned);
  std::uint64_t bits = 0;
  // bytes[0] ends as the lowest byte: "000000000000F03F" gives 0x3FF0000000000000, which is 1.0.
  for (int i = 7; i >= 0; --i) bits = bits << 8 | bytes[i];
  static_assert(sizeof bits == sizeof value);
  // memcpy moves the bits into the double without breaking aliasing rules.
  std::memcpy(&value, &bits, sizeof value);
  return 0;
}

int unit_count(const char* text, int width, Reply& reply) {
  char digits[11] = "";
  char format[32];
  str_print(format, sizeof format - 1, " %%%d[0123456789]", width);
  const int scanned = str_scan(text, nullptr, format, digits, static_cast<unsigned>(sizeof digits));
  if (scanned != 1) return invalid(text, scanned);
  const int count = static_cast<int>(std::strtol(digits, nullptr, 10));
  // Accepted counts run from 2 to kMaxColumns, so 2 to 9.
  if (count < 2) {
    str_print(err_msg, MAX_STRLEN, "Unit count too low: '%s' (%d)", digits, count);
    return -1;
  }
  if (count > kMaxColumns) {
    str_print(err_msg, MAX_STRLEN,
              "Unit count too high: '%s' (%d); logs of more than %d channels cannot be imported.", digits,
              count, kMaxColumns - 1);
    return -1;
  }
  // Replaces any earlier array, so a repeated count line drops units already filled.
  reply.units.assign(static_cast<std::size_t>(count), wsl_unit{});
  reply.device.recorded_channels = static_cast<std::uint16_t>(count);
  return 0;
}

// One field's value into `record` by the grammar's table.
template <typename Record>
int field_value(const grammar::Field& f, const char* value, Record& record) {
  switch (f.kind) {
    // Cut to the field's size less one, leaving room for the terminator.
    case grammar::Kind::kText: str_cpy(grammar::text_of(record, f), value, f.size - 1); return 0;
    case grammar::Kind::kNumber: {
      std::uint32_t number = 0;
      if (const int rc = number_field(value, f.width, grammar::number_limit(f), number); rc != 0) return rc;
      grammar::set_number(record, f, number);
      return 0;
    }
    case grammar::Kind::kDouble: {
      double number = 0;
      if (const int rc = hex_field(value, number); rc != 0) return rc;
      grammar::set_double(record, f, number);
      return 0;
    }
    case grammar::Kind::kNote:
      // Each note line appends its value and a line break, so repeated lines build a multi-line
      // comment capped at kModuleCommentLen.
      str_cat(grammar::text_of(record, f), value, kModuleCommentLen);
      str_cat(grammar::text_of(record, f), "\n", kModuleCommentLen);
      return 0;
    case grammar::Kind::kCount: break;  // the caller's: it sizes the units
  }
  return 0;
}

// Reads one number of `digits` digits at `text`; `after` then points past it.
int line_number(const char* text, int digits, const char** after, int& number) {
  char found[11] = "";
  char format[32];
  str_print(format, sizeof format - 1, " %%%d[0123456789]", digits);
  const int scanned = str_scan(text, after, format, found, static_cast<unsigned>(sizeof found));
  if (scanned != 1) return invalid(text, scanned);
  number = static_cast<int>(std::strtol(found, nullptr, 10));
  return 0;
}

int device_info(const char* rest, Reply& reply) {
  const char* after = nullptr;
  int n = 0;
  if (const int rc = line_number(rest, grammar::kDeviceNumberDigits, &after, n); rc != 0) return rc;
  const grammar::Field* f = grammar::find_field(grammar::kDeviceFields, n);
  if (f == nullptr) return invalid(rest);
  // value_after skips the one separator after the number.
  const char* value = value_after(after);
  if (f->kind == grammar::Kind::kCount) return unit_count(value, f->width, reply);
  return field_value(*f, value, reply.device);
}

int unit_info(const char* rest, Reply& reply) {
  const char* after = nullptr;
  int u = 0;
  if (const int rc = line_number(rest, grammar::kUnitNumberDigits, &after, u); rc != 0) return rc;
  // Before the count line the array is empty, so every unit number fails here.
  if (static_cast<std::size_t>(u) >= reply.units.size()) {
    str_print(err_msg, MAX_STRLEN, "Unit %d not allocated.", u);
    return -1;
  }
  const char* field_text = after;
  int k = 0;
  // Field numbers of unit lines use the same digit width as unit numbers.
  if (const int rc = line_number(field_text, grammar::kUnitNumberDigits, &after, k); rc != 0) return rc;
  const grammar::Field* f = grammar::find_field(grammar::kUnitFields, k);
  if (f == nullptr) return invalid(rest);
  return field_value(*f, value_after(after), reply.units[static_cast<std::size_t>(u)]);
}

int data_line(const char* rest, Reply& reply) {
  const char* after = nullptr;
  std::uint32_t rows = 0;
  int scanned = 0;
  // With UINT32_MAX as the limit, only the digit width and the syntax bound the row count.
  if (!scan_number(rest, &after, grammar::kRowDigits, UINT32_MAX, rows, scanned))
    return scanned == 1 ? invalid(rest) : invalid(rest, scanned);
  // Only one blank is dropped; the rest of the line, further blanks included, becomes the block
  // name, which may be empty.
  if (*after == ' ') ++after;
  reply.rows = rows;
  reply.block_name = after;
  reply.have_data = true;
  return 0;
}

}  // namespace

int parse_reply_line(const char* line, Reply& reply) {
  char word[21] = "";
  // The first blank-delimited token, at most 20 characters; a longer token is cut and then matches
  // no word.
  const int scanned = str_scan(line, nullptr, "%20s", word, static_cast<unsigned>(sizeof word));
  if (scanned != 1) return invalid(line, scanned);
  // The token is the first text after any leading blanks, so strstr finds it there and rest starts
  // right after it.
  const char* rest = std::strstr(line, word) + std::strlen(word);
  if (is_word(word, grammar::kUnitWord)) return unit_info(rest, reply);
  if (is_word(word, grammar::kDeviceWord)) return device_info(rest, reply);
  // The message starts after the word and one blank.
  if (is_word(word, grammar::kErrorWord)) {
    constexpr std::size_t kSkip = sizeof grammar::kErrorWord;
    // A line no longer than kSkip yields an empty message.
    return fail(std::strlen(line) > kSkip ? line + kSkip : "");
  }
  // kEndOfReply differs from both 0 and -1, so the caller can stop reading on it.
  if (is_word(word, grammar::kEndWord)) return kEndOfReply;
  if (is_word(word, grammar::kDataWord)) return data_line(rest, reply);
  // An unknown word fails with the whole line in the message.
  return invalid(line);
}

}  // namespace limn::module
