#include "wsl_reply.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "trk.h"

namespace wslimport {

namespace {

// Words of the protocol compare in any letter case.
bool is_word(const char* word, std::string_view name) {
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
  char digits[11] = "";
  char format[32];
  str_print(format, sizeof format - 1, " %%%d[0123456789]", width);
  scanned = str_scan(text, rest, format, digits, static_cast<unsigned>(sizeof digits));
  if (scanned != 1) return false;
  unsigned long long v = 0;
  for (const char* d = digits; *d; ++d) v = v * 10 + static_cast<unsigned>(*d - '0');
  if (v > limit) return false;
  value = static_cast<std::uint32_t>(v);
  return true;
}

int number_field(const char* text, int width, std::uint32_t limit, std::uint32_t& value) {
  int scanned = 0;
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
  if (scanned != 1 || std::strlen(hex) != 16 || hex2bin(bytes, hex, 8) != 0) return invalid(text, scanned);
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | bytes[i];
  static_assert(sizeof bits == sizeof value);
  std::memcpy(&value, &bits, sizeof value);
  return 0;
}

int unit_count(const char* text, Reply& reply) {
  char digits[6] = "";
  const int scanned =
      str_scan(text, nullptr, " %5[0123456789]", digits, static_cast<unsigned>(sizeof digits));
  if (scanned != 1) return invalid(text, scanned);
  const int count = static_cast<int>(std::strtol(digits, nullptr, 10));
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
  reply.units.assign(static_cast<std::size_t>(count), wsl_unit{});
  reply.device.recorded_channels = static_cast<std::uint16_t>(count);
  return 0;
}

int device_info(const char* rest, Reply& reply) {
  wsl_device& d = reply.device;
  char digits[3] = "";
  const char* after = nullptr;
  const int scanned = str_scan(rest, &after, " %2[0123456789]", digits, static_cast<unsigned>(sizeof digits));
  if (scanned != 1) return invalid(rest, scanned);
  const int n = static_cast<int>(std::strtol(digits, nullptr, 10));
  const char* value = value_after(after);
  std::uint32_t number = 0;
  int rc = 0;
  switch (n) {
    case 0: str_cpy(d.device_id, value, kDeviceIdLen); return 0;
    case 6: str_cpy(d.device_name, value, kDeviceNameLen); return 0;
    case 7: str_cpy(d.site_name, value, kSiteNameLen); return 0;
    case 8: str_cpy(d.logtype, value, kLogTypeLen); return 0;
    case 9: str_cpy(d.logname, value, kLogNameLen); return 0;
    case 1:
    case 13:
    case 14:
      if ((rc = number_field(value, 10, UINT32_MAX, number)) != 0) return rc;
      (n == 1 ? d.serial_no : n == 13 ? d.interval : d.duration) = number;
      return 0;
    case 2:
    case 15:
    case 16:
      if ((rc = number_field(value, 5, UINT16_MAX, number)) != 0) return rc;
      (n == 2    ? d.firmware_version
       : n == 15 ? d.avg_count
                 : d.sample_interval) = static_cast<std::uint16_t>(number);
      return 0;
    case 12: return unit_count(value, reply);
    case 3: return hex_field(value, d.latitude);
    case 4: return hex_field(value, d.longitude);
    case 5: return hex_field(value, d.elevation);
    case 10: return hex_field(value, d.start_time);
    case 11: return hex_field(value, d.stop_time);
    case 17:
      str_cat(d.comment, value, kModuleCommentLen);
      str_cat(d.comment, "\n", kModuleCommentLen);
      return 0;
    default: return invalid(rest);
  }
}

int unit_info(const char* rest, Reply& reply) {
  char digit[2] = "";
  const char* after = nullptr;
  int scanned = str_scan(rest, &after, " %1[0123456789]", digit, static_cast<unsigned>(sizeof digit));
  if (scanned != 1) return invalid(rest, scanned);
  const int u = digit[0] - '0';
  if (static_cast<std::size_t>(u) >= reply.units.size()) {
    str_print(err_msg, MAX_STRLEN, "Unit %d not allocated.", u);
    return -1;
  }
  const char* field_text = after;
  scanned = str_scan(field_text, &after, " %1[0123456789]", digit, static_cast<unsigned>(sizeof digit));
  if (scanned != 1) return invalid(field_text, scanned);
  const int k = digit[0] - '0';
  const char* value = value_after(after);
  wsl_unit& unit = reply.units[static_cast<std::size_t>(u)];
  std::uint32_t number = 0;
  switch (k) {
    case 0:
      if (const int rc = number_field(value, 1, 9, number); rc != 0) return rc;
      unit.channel = static_cast<std::uint8_t>(number);
      return 0;
    case 1: str_cpy(unit.parameter, value, kParameterLen); return 0;
    case 2: str_cpy(unit.text, value, kUnitTextLen); return 0;
    case 3: str_cpy(unit.description, value, kUnitDescriptionLen); return 0;
    case 4: str_cpy(unit.sensor, value, kSensorLen); return 0;
    case 5:
      if (const int rc = number_field(value, 10, UINT32_MAX, number); rc != 0) return rc;
      unit.serial_no = number;
      return 0;
    default: return invalid(rest);
  }
}

int data_line(const char* rest, Reply& reply) {
  const char* after = nullptr;
  std::uint32_t rows = 0;
  int scanned = 0;
  if (!scan_number(rest, &after, 10, UINT32_MAX, rows, scanned))
    return scanned == 1 ? invalid(rest) : invalid(rest, scanned);
  if (*after == ' ') ++after;
  reply.rows = rows;
  reply.block_name = after;
  reply.have_data = true;
  return 0;
}

}  // namespace

int parse_reply_line(const char* line, Reply& reply) {
  char word[21] = "";
  const int scanned = str_scan(line, nullptr, "%20s", word, static_cast<unsigned>(sizeof word));
  if (scanned != 1) return invalid(line, scanned);
  const char* rest = std::strstr(line, word) + std::strlen(word);
  if (is_word(word, "UNIT_INFO")) return unit_info(rest, reply);
  if (is_word(word, "DEVICE_INFO")) return device_info(rest, reply);
  if (is_word(word, "ERROR")) return fail(std::strlen(line) > 6 ? line + 6 : "");
  if (is_word(word, "END")) return kEndOfReply;
  if (is_word(word, "DATA")) return data_line(rest, reply);
  return invalid(line);
}

}  // namespace wslimport
