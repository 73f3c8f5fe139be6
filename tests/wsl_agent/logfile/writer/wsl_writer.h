// Test-only writer of WSL log files: builds section bytes and both physical
// layouts (binary and text container) from explicit field values. Every
// field can be set to a wrong value, so tests can write broken files too.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "log_time.h"

namespace limn::test {

using Bytes = std::vector<std::uint8_t>;

// 2013-01-01 00:00:00 UTC, a Tuesday: where the written logs start.
inline constexpr decode::LogTime kLogStart{1356998400, 0};

// Sizes that tests reach into, stated here on their own rather than taken
// from the reader, so that a wrong size there shows.
inline constexpr std::size_t kNameUnits = 32;  // log, tag, device and site names
inline constexpr std::size_t kNameBytes = 2 * kNameUnits;
inline constexpr std::size_t kTagBlockHeaderBytes = 4;          // version, count
inline constexpr std::size_t kTagHeaderBytes = kNameBytes + 4;  // name, type, value length
inline constexpr std::size_t kBinaryHeaderBytes = 66;           // signature to L2, both texts empty
inline constexpr std::size_t kDataFixedBytes = 166;             // device header
inline constexpr std::size_t kChannelHeaderBytes = 10;
inline constexpr std::size_t kRecordTimeBytes = 6;
inline constexpr std::size_t kRecordValueBytes = 5;  // float and status byte
// Where the first record starts, and how long a record is, for n channels.
constexpr std::size_t FirstRecordAt(std::size_t channels) {
  return kDataFixedBytes + kChannelHeaderBytes * channels;
}
constexpr std::size_t RecordSize(std::size_t channels) {
  return kRecordTimeBytes + kRecordValueBytes * channels;
}

// Big-endian field writer for section contents.
class BeWriter {
 public:
  BeWriter& U8(std::uint8_t v);
  BeWriter& U16(std::uint16_t v);
  BeWriter& U32(std::uint32_t v);
  BeWriter& U64(std::uint64_t v);
  BeWriter& Float(float v);
  BeWriter& Double(double v);
  // Exactly `units` UTF-16 code units: text cut or padded with zero units.
  BeWriter& FixedText(const std::u16string& text, std::size_t units);
  // The text's code units, no padding.
  BeWriter& Units(const std::u16string& text);
  BeWriter& Time(decode::LogTime t);
  // Eight u16: year, month, day of week, day, hour, minute, second, ms.
  BeWriter& Calendar(const decode::SystemTime& t);
  BeWriter& Raw(std::span<const std::uint8_t> bytes);
  const Bytes& bytes() const { return bytes_; }
  Bytes Take() { return std::move(bytes_); }

 private:
  // n more bytes at the end, for the caller to fill.
  std::uint8_t* Grow(std::size_t n);

  Bytes bytes_;
};

// ---- configuration section ----

Bytes LinearScheduleBytes(std::uint32_t duration, std::uint32_t interval);
Bytes LinearAverageScheduleBytes(std::uint32_t duration, std::uint32_t c, std::uint16_t a, std::uint16_t b);
// Steps as {duration, interval}; count overrides the stated step count.
Bytes StepScheduleBytes(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& steps,
                        std::optional<std::uint16_t> count = std::nullopt);
Bytes LogarithmicScheduleBytes(std::uint32_t duration, std::uint32_t a);
Bytes EventScheduleBytes(std::uint32_t duration, std::uint32_t d, std::uint16_t c, std::uint16_t a,
                         std::uint16_t b, std::uint16_t flag_word, float x, float y, float z);

// One meta tag: name (32 units), type, value length, value bytes as given.
Bytes MetaTagBytes(const std::u16string& name, std::uint16_t type, std::uint16_t length,
                   std::span<const std::uint8_t> value);
// Typed forms: integer-like types 1-5, 8, 11, 12, 14 written at their width.
Bytes IntegerTagBytes(const std::u16string& name, std::uint16_t type, std::uint32_t value);
Bytes TextTagBytes(const std::u16string& name, const std::u16string& text);
Bytes TimeTagBytes(const std::u16string& name, decode::LogTime time);

struct ConfigurationFields {
  std::uint16_t version = 1;
  std::u16string name = u"Log";
  std::uint16_t word1 = 4096;
  std::uint16_t word2 = 0;
  std::uint16_t log_type = 1;
  std::uint16_t layout_version = 1;
  decode::LogTime start = kLogStart;
  Bytes schedule = LinearScheduleBytes(0, 60);
  std::uint16_t map_version = 1;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> channel_map;
  bool with_tags = false;  // write the tag block (version, count, tags)
  std::uint16_t tag_version = 1;
  std::optional<std::uint16_t> tag_count;  // default: tags.size()
  std::vector<Bytes> tags;
};
Bytes ConfigurationSection(const ConfigurationFields& f);

// ---- data section ----

struct ChannelFields {
  std::uint16_t sensor_id = 0;
  std::uint32_t sensor_serial = 0;
  std::uint16_t parameter_id = 0;
  std::uint16_t units_id = 0;
};

struct RecordFields {
  decode::LogTime time;
  std::vector<std::pair<float, std::uint8_t>> values;  // value, status byte
};

struct DataFields {
  std::uint16_t version = 1;
  std::uint16_t type_id = 0;
  std::uint32_t serial = 0;
  std::u16string device_name;
  std::uint16_t firmware = 0;
  std::u16string site_name;
  double latitude = 0;
  double longitude = 0;
  double elevation = 0;
  std::vector<ChannelFields> channels;
  std::optional<std::uint16_t> channel_count;  // default: channels.size()
  std::optional<std::uint16_t> record_size;    // default: 6 + 5n
  std::vector<RecordFields> records;
};
Bytes DataSection(const DataFields& f);

// The logger the tests, fuzz seeds and benchmark share: a level logger whose
// channel 0 is its own pressure sensor (sensor id and serial 0 in the file,
// so the reader gives it the logger's), channel 1 a temperature probe, any
// further channel a probe of its own. Records a minute apart from kLogStart,
// half a second past the minute; record r holds 10 + r with status r on
// channel 0, 4.5 - r on channel 1 and r + c on channel c beyond.
DataFields LoggerData(std::size_t channels, std::size_t records);
// The usual case: pressure and temperature.
inline DataFields TwoChannelData(std::size_t records) { return LoggerData(2, records); }

// ---- notes ----

// A note record: L = 8 + payload size unless length is given.
Bytes NoteBytes(decode::LogTime time, std::uint8_t kind, std::span<const std::uint8_t> payload,
                std::optional<std::uint8_t> length = std::nullopt);
// A kind-0 note of the new form: marker 2, class, sub-code, payload.
Bytes ClassNoteBytes(decode::LogTime time, std::uint8_t note_class, std::span<const std::uint8_t> payload,
                     std::uint8_t sub_code = 0);
Bytes Concat(const std::vector<Bytes>& parts);

// Payloads of the note kinds and classes.
Bytes TimePayload(decode::LogTime t);
Bytes U16Payload(std::uint16_t v);
Bytes TextPayload(const std::u16string& text);
Bytes SerialPayload(std::uint32_t serial);
Bytes SerialValuePayload(std::uint32_t serial, float value);
Bytes SerialValuesPayload(std::uint32_t serial, const std::vector<float>& values);
Bytes SerialU16Payload(std::uint32_t serial, std::uint16_t v);
Bytes SerialValueUnitsPayload(std::uint32_t serial, float value, std::uint16_t units);
Bytes LogDownloadPayload(std::uint16_t battery, std::uint16_t memory, const decode::SystemTime& start,
                         const decode::SystemTime& stop, const std::u16string& name);
Bytes NewLevelReferencePayload(std::uint32_t serial, float a, float b, std::uint16_t units_a, float c,
                               float d, std::uint16_t units_b, float e, std::uint16_t units_c);
Bytes CalibrationExpiredPayload(std::uint32_t serial, const decode::SystemTime& date);

// ---- layouts ----

struct BinaryFields {
  std::optional<Bytes> configuration;  // nullopt: position 0 (absent)
  std::optional<Bytes> notes;
  std::optional<Bytes> data;
  std::uint64_t file_time = 130000000000000000ull;
  std::u16string text1 = u"Header one";
  std::u16string text2 = u"Header two";
  std::optional<std::uint32_t> length1;  // stated byte length of text 1
  std::optional<std::uint32_t> length2;
  // Stated section lengths (default: the bytes' size) and positions
  // (default: where the writer puts them).
  std::optional<std::uint64_t> configuration_length, notes_length, data_length;
  std::optional<std::int64_t> configuration_position, notes_position, data_position;
  std::string signature = std::string("InSitu Log File Version 2") + '\0';
};
Bytes BinaryFile(const BinaryFields& f);

// Lines of one hex section: OPEN, header, <Bytes>, hex lines, </Bytes>,
// CLOSE. size overrides the stated Size.
std::vector<std::string> HexSectionLines(const std::string& open, const std::string& close,
                                         const Bytes& bytes, std::optional<int> size = std::nullopt,
                                         std::size_t bytes_per_line = 32, int version = 1);

struct ContainerFields {
  Bytes configuration;
  Bytes notes;
  Bytes data;
  std::optional<int> total_size;  // default: the sum of the three sizes
  std::size_t bytes_per_line = 32;
  std::string line_end = "\r\n";
};
std::vector<std::string> ContainerLines(const ContainerFields& f);
std::string JoinLines(const std::vector<std::string>& lines, const std::string& line_end = "\r\n");
std::string TextContainer(const ContainerFields& f);

// Writes bytes to a file; throws std::runtime_error on failure.
void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes);
void WriteFile(const std::string& path, const std::string& text);

}  // namespace limn::test
