// Test-only IDC writer: builds files from explicit field values. Blocks come
// in any order, with any declared length and any check sum, so that broken
// files are as easy to make as sound ones.
#ifndef LIMNOTRACE_TEST_IDC_WRITER_H
#define LIMNOTRACE_TEST_IDC_WRITER_H

#include "idc_layout.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace limn::test {

using Bytes = std::vector<uint8_t>;

// CRC-16/MODBUS, bit by bit: the reference the reader's tables are held to.
uint16_t crc16_bitwise(std::span<const uint8_t> bytes);

struct Device {
  uint8_t version_minor = 0, version_major = 4, group = 5, device_class = 20;
  uint32_t serial_no = 12345;
  uint8_t water_level = 0;
  std::string device_id = "DCX-22";
  std::string comment = "";
};

struct Record {
  double time = 0;  // days since 30 Dec 1899
  uint8_t channel = 0;
  float value = 0;
  uint32_t word = 0;
};

struct Channel {
  uint8_t channel = 0;
  std::string text;  // written into limn::decode::channel_text_size bytes, zero padded
  float multiplier = 1, offset = 0;
  std::string description;  // written into limn::decode::channel_description_size bytes, zero padded
};

struct Configuration {
  std::array<uint32_t, decode::config_word_count> words{};
  uint16_t mask = 0;
  std::array<float, 2 * decode::config_range_count>
      ranges{};  // only the pairs whose mask bit is set are written
};

struct Recording {
  uint32_t start = 0, stop = 0;
  uint16_t record_mode = 0, recorded_channels = 0;
  float value1 = 0, value2 = 0;
  uint32_t fix_counter = 0;
  uint16_t mod_counter = 0;
  uint8_t mod_channel_low = 0, mod_channel = 0;
  uint16_t fast_mod_counter = 0;
  uint8_t endless = 0;
  bool newer = true;  // layout: 4+2 byte counters (newer) or one packed word
};

// Block bodies.
Bytes counted_text(const std::string &bytes);
Bytes identification_body(const std::string &text);
Bytes device_body(const Device &d);
// count overrides the stored record count.
Bytes data_body(std::span<const Record> records, std::optional<int32_t> count = {});
Bytes channels_body(uint16_t mask, std::span<const Channel> channels, std::optional<uint16_t> count = {});
Bytes configuration_body(const Configuration &c);
Bytes recording_body(const Recording &r);
Bytes battery_body(uint8_t capacity);

float word_float(uint32_t word);
uint32_t float_word(float value);

class FileWriter {
 public:
  // A block with its body; `length` overrides the declared body length.
  FileWriter &block(uint8_t type, const Bytes &body, std::optional<uint32_t> length = {}, uint8_t spare = 0);
  FileWriter &raw(const Bytes &bytes);

  const Bytes &blocks() const { return bytes_; }
  // The blocks followed by their correct check sum, low byte first.
  Bytes with_checksum() const;
  // The blocks followed by the given check word, low byte first.
  Bytes with_check_word(uint16_t word) const;

 private:
  Bytes bytes_;
};

void put16(Bytes &b, uint16_t v);
void put32(Bytes &b, uint32_t v);
void put_f32(Bytes &b, float v);
void put_f64(Bytes &b, double v);

// A small sound file: identification, device, channels, configuration,
// recording, flags, battery and `records` data records.
Bytes sample_file(uint32_t records);

bool write_bytes(const std::string &path, const Bytes &bytes);

}  // namespace limn::test

#endif
