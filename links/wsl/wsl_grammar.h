// The request "REQUEST <path>" and the reply of the WSL agent, line by
// line, as one table: which field of
// the device record (DEVICE_INFO) or of a unit (UNIT_INFO) each number
// carries, how wide it is and of what kind. The agent writes its lines from
// these tables and the module reads them by the same tables.
//
//   DEVICE_INFO <nn> <value>      nn: two digits, a field of kDeviceFields
//   UNIT_INFO <u> <k> <value>     u: the column (one digit), k: a field of kUnitFields
//   DATA <rows> <block name>      rows: ten digits
//   END                           the reply is complete
//   ERROR <message>               the import failed
#ifndef LIMN_LINKS_WSL_WSL_GRAMMAR_H
#define LIMN_LINKS_WSL_WSL_GRAMMAR_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "link_block.h"
#include "wsl_records.h"

namespace limn::link::wsl {

inline constexpr char kRequestWord[] = "REQUEST";  // then one blank and the path
inline constexpr char kDeviceWord[] = "DEVICE_INFO";
inline constexpr char kUnitWord[] = "UNIT_INFO";
inline constexpr char kDataWord[] = "DATA";
inline constexpr char kEndWord[] = "END";
inline constexpr char kErrorWord[] = "ERROR";

// Digits of the numbers that say what a line carries.
inline constexpr int kDeviceNumberDigits = 2;
inline constexpr int kUnitNumberDigits = 1;  // both the column and the field
inline constexpr int kRowDigits = 10;

enum class Kind {
  kText,    // the rest of the line; the reader cuts it to the field
  kNumber,  // unsigned, written with `width` digits (leading zeros); at most `width` read
  kDouble,  // `width` (16) upper-case hex digits: the double's bytes, least significant first
  kCount,   // a number: the columns of the data (time and channels), which sizes the units
  kNote,    // one line per note; the reader appends each with its line end
};

struct Field {
  int number;  // on the line, after the word (and the column)
  int width;   // digits of a number or a double
  Kind kind;
  std::size_t offset;  // of the record's member
  std::size_t size;    // of the record's member, in bytes
};

#define LIMN_WSL_FIELD(number, width, kind, record, member) \
  Field { number, width, kind, offsetof(record, member), sizeof(record::member) }

inline constexpr Field kDeviceFields[] = {
    LIMN_WSL_FIELD(0, 0, Kind::kText, wsl_device, device_id),
    LIMN_WSL_FIELD(1, 10, Kind::kNumber, wsl_device, serial_no),
    LIMN_WSL_FIELD(2, 5, Kind::kNumber, wsl_device, firmware_version),
    LIMN_WSL_FIELD(3, 16, Kind::kDouble, wsl_device, latitude),
    LIMN_WSL_FIELD(4, 16, Kind::kDouble, wsl_device, longitude),
    LIMN_WSL_FIELD(5, 16, Kind::kDouble, wsl_device, elevation),
    LIMN_WSL_FIELD(6, 0, Kind::kText, wsl_device, device_name),
    LIMN_WSL_FIELD(7, 0, Kind::kText, wsl_device, site_name),
    LIMN_WSL_FIELD(8, 0, Kind::kText, wsl_device, logtype),
    LIMN_WSL_FIELD(9, 0, Kind::kText, wsl_device, logname),
    LIMN_WSL_FIELD(10, 16, Kind::kDouble, wsl_device, start_time),
    LIMN_WSL_FIELD(11, 16, Kind::kDouble, wsl_device, stop_time),
    LIMN_WSL_FIELD(12, 5, Kind::kCount, wsl_device, recorded_channels),
    LIMN_WSL_FIELD(13, 10, Kind::kNumber, wsl_device, interval),
    LIMN_WSL_FIELD(14, 10, Kind::kNumber, wsl_device, duration),
    LIMN_WSL_FIELD(15, 5, Kind::kNumber, wsl_device, avg_count),
    LIMN_WSL_FIELD(16, 5, Kind::kNumber, wsl_device, sample_interval),
    LIMN_WSL_FIELD(17, 0, Kind::kNote, wsl_device, comment),
};

inline constexpr Field kUnitFields[] = {
    LIMN_WSL_FIELD(0, 1, Kind::kNumber, wsl_unit, channel),
    LIMN_WSL_FIELD(1, 0, Kind::kText, wsl_unit, parameter),
    LIMN_WSL_FIELD(2, 0, Kind::kText, wsl_unit, text),
    LIMN_WSL_FIELD(3, 0, Kind::kText, wsl_unit, description),
    LIMN_WSL_FIELD(4, 0, Kind::kText, wsl_unit, sensor),
    LIMN_WSL_FIELD(5, 10, Kind::kNumber, wsl_unit, serial_no),
};

#undef LIMN_WSL_FIELD

// The field of `table` with `number`, null when there is none.
constexpr const Field* find_field(std::span<const Field> table, int number) {
  for (const Field& f : table)
    if (f.number == number) return &f;
  return nullptr;
}

// The largest value a number field holds.
constexpr std::uint32_t number_limit(const Field& f) {
  return f.size >= sizeof(std::uint32_t) ? UINT32_MAX : (std::uint32_t{1} << (8 * f.size)) - 1;
}

// A text field (kText, kNote): its bytes, of which size - 1 hold characters.
template <typename Record>
char* text_of(Record& record, const Field& f) {
  return reinterpret_cast<char*>(&record) + f.offset;
}
template <typename Record>
const char* text_of(const Record& record, const Field& f) {
  return reinterpret_cast<const char*>(&record) + f.offset;
}

// Number fields (kNumber, kCount) of 1, 2 or 4 bytes.
template <typename Record>
std::uint32_t number_of(const Record& record, const Field& f) {
  const char* at = reinterpret_cast<const char*>(&record) + f.offset;
  switch (f.size) {
    case 1: return static_cast<unsigned char>(*at);
    case 2: {
      std::uint16_t v;
      std::memcpy(&v, at, sizeof v);
      return v;
    }
    default: {
      std::uint32_t v;
      std::memcpy(&v, at, sizeof v);
      return v;
    }
  }
}
template <typename Record>
void set_number(Record& record, const Field& f, std::uint32_t value) {
  char* at = reinterpret_cast<char*>(&record) + f.offset;
  switch (f.size) {
    case 1: *at = static_cast<char>(value); break;
    case 2: {
      const auto v = static_cast<std::uint16_t>(value);
      std::memcpy(at, &v, sizeof v);
      break;
    }
    default: std::memcpy(at, &value, sizeof value);
  }
}

// Double fields (kDouble).
template <typename Record>
double double_of(const Record& record, const Field& f) {
  double v;
  std::memcpy(&v, reinterpret_cast<const char*>(&record) + f.offset, sizeof v);
  return v;
}
template <typename Record>
void set_double(Record& record, const Field& f, double value) {
  std::memcpy(reinterpret_cast<char*>(&record) + f.offset, &value, sizeof value);
}

// The agent's data block is named after the id of the thread that made it.
inline std::string data_block_name(std::uint32_t agent_thread_id) { return block_name(agent_thread_id); }

// The agent learns its module's process id from this variable, and is
// started beside the module as "wslagent32 0 1".
inline constexpr char kAgentName[] = "wslagent32";
inline constexpr const char* kAgentArguments[] = {"0", "1"};
inline constexpr char kParentVariable[] = "limn_pid";

}  // namespace limn::link::wsl

#endif
