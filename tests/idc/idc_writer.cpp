/*
 * Builds IDC byte images for tests: little-endian put helpers append values, one builder per block
 * type produces a body, and FileWriter prefixes each body with a header and can append a check
 * word over everything written. sample_file composes a complete file from these pieces, and
 * write_bytes saves an image to disk. Bodies match the layouts the reference reader expects, and
 * optional counts and lengths let tests write images that disagree with themselves.
 */
#include "idc_writer.h"

#include "idc_layout.h"
#include "limn/byte_order.h"

#include <bit>
#include <cmath>
#include <cstdio>

namespace limn::test {

// No final xor is applied; this is the same per-byte step Reader::get uses, so writer and
// reference agree on the check word.
uint16_t crc16_bitwise(std::span<const uint8_t> bytes) {
  uint16_t crc = 0xFFFF;
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

namespace {
// n more bytes at the end of b, for the caller to fill.
uint8_t *grow(Bytes &b, size_t n) {
  // resize may move the storage, so the returned pointer is valid only until the buffer next
  // grows.
  b.resize(b.size() + n);
  return b.data() + b.size() - n;
}
}  // namespace

// Each helper writes the lowest byte first, e.g. put16 of 0x1234 appends 0x34 then 0x12.
void put16(Bytes &b, uint16_t v) { limn::store_le16(grow(b, 2), v); }
void put32(Bytes &b, uint32_t v) { limn::store_le32(grow(b, 4), v); }
void put_f32(Bytes &b, float v) { limn::store_le_f32(grow(b, 4), v); }
void put_f64(Bytes &b, double v) { limn::store_le_f64(grow(b, 8), v); }
float word_float(uint32_t word) { return std::bit_cast<float>(word); }
uint32_t float_word(float value) { return std::bit_cast<uint32_t>(value); }

namespace {
void put_fixed(Bytes &b, const std::string &text, size_t size) {
  // Text longer than size is cut, shorter text is padded with zeros; a text that fills the field
  // gets no terminator.
  for (size_t i = 0; i < size; ++i) b.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}
}  // namespace

Bytes counted_text(const std::string &bytes) {
  Bytes b;
  // Two-byte little-endian length, then the raw bytes with no terminator.
  put16(b, static_cast<uint16_t>(bytes.size()));
  b.insert(b.end(), bytes.begin(), bytes.end());
  return b;
}

Bytes identification_body(const std::string &text) { return counted_text(text); }

Bytes device_body(const Device &d) {
  // Minor comes before major, the order the reader takes them in.
  Bytes b{d.version_minor, d.version_major, d.group, d.device_class};
  put32(b, d.serial_no);
  b.push_back(d.water_level);
  Bytes id = counted_text(d.device_id), comment = counted_text(d.comment);
  b.insert(b.end(), id.begin(), id.end());
  b.insert(b.end(), comment.begin(), comment.end());
  return b;
}

Bytes data_body(std::span<const Record> records, std::optional<int32_t> count) {
  Bytes b;
  // count lets a test declare a number of records that differs from those written, including a
  // negative one.
  put32(b, static_cast<uint32_t>(count.value_or(static_cast<int32_t>(records.size()))));
  // Each record takes 24 bytes: f64 time, channel byte, three filler bytes, f32 value, u32 word
  // and four filler bytes.
  for (const Record &r : records) {
    put_f64(b, r.time);
    b.push_back(r.channel);
    b.insert(b.end(), {0xAA, 0xBB, 0xCC});  // up to the value
    put_f32(b, r.value);
    put32(b, r.word);
    put32(b, 0xDDEEFF00u);
  }
  return b;
}

Bytes channels_body(uint16_t mask, std::span<const Channel> channels, std::optional<uint16_t> count) {
  Bytes b;
  put16(b, mask);
  // As with data_body, count may differ from the entries written.
  put16(b, count.value_or(static_cast<uint16_t>(channels.size())));
  for (const Channel &c : channels) {
    b.push_back(c.channel);
    put_fixed(b, c.text, decode::channel_text_size);
    put_f32(b, c.multiplier);
    put_f32(b, c.offset);
    put_fixed(b, c.description, decode::channel_description_size);
    // Each entry is one channel byte, the text field, two floats, the description field and three
    // filler bytes.
    b.insert(b.end(), {0x11, 0x22, 0x33});  // up to the descriptor's size
  }
  return b;
}

Bytes configuration_body(const Configuration &c) {
  Bytes b;
  for (uint32_t w : c.words) put32(b, w);
  put16(b, c.mask);
  for (size_t i = 0; i < decode::config_range_count; ++i) {
    // A pair of floats is written only for set bits, the same rule the reader uses to read them.
    if (c.mask & (decode::config_first_range_bit << i)) {
      put_f32(b, c.ranges[2 * i]);
      put_f32(b, c.ranges[2 * i + 1]);
    }
  }
  return b;
}

Bytes recording_body(const Recording &r) {
  Bytes b;
  put32(b, r.start);
  put32(b, r.stop);
  // As one little-endian word this is record_mode in the first two bytes and recorded_channels in
  // the next two, matching two 16-bit reads.
  put32(b, r.record_mode | (static_cast<uint32_t>(r.recorded_channels) << 16));
  put_f32(b, r.value1);
  put_f32(b, r.value2);
  if (r.newer) {
    put32(b, r.fix_counter);
    put16(b, r.mod_counter);
  } else {
    // The older layout packs the mod counter in the low half and the low 16 bits of fix_counter in
    // the high half, so a reader sees mod then fix, two bytes each.
    put32(b, r.mod_counter | (static_cast<uint32_t>(r.fix_counter & 0xFFFF) << 16));
  }
  b.push_back(r.mod_channel_low);
  b.push_back(r.mod_channel);
  put16(b, r.fast_mod_counter);
  b.push_back(r.endless);
  return b;
}

Bytes battery_body(uint8_t capacity) {
  Bytes b{capacity};
  b.insert(b.end(), decode::battery_filler, 0x5A);
  return b;
}

FileWriter &FileWriter::block(uint8_t type, const Bytes &body, std::optional<uint32_t> length,
                              uint8_t spare) {
  // length lets a test write a header that disagrees with the body; the body is appended unchanged
  // either way.
  const uint32_t l = length.value_or(static_cast<uint32_t>(body.size()));
  uint8_t *h = grow(bytes_, decode::header_size);
  h[decode::header_offset_type] = type;
  h[decode::header_offset_spare] = spare;
  // Two 16-bit halves, high half first, each little-endian.
  limn::store_le16(h + decode::header_offset_length_high, static_cast<uint16_t>(l >> 16));
  limn::store_le16(h + decode::header_offset_length_low, static_cast<uint16_t>(l));
  bytes_.insert(bytes_.end(), body.begin(), body.end());
  return *this;
}

FileWriter &FileWriter::raw(const Bytes &bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

// The check word covers every byte appended so far and is stored little-endian after the last
// block.
Bytes FileWriter::with_checksum() const { return with_check_word(crc16_bitwise(bytes_)); }

// Any word may be appended, so tests can write a wrong check word.
Bytes FileWriter::with_check_word(uint16_t word) const {
  Bytes b = bytes_;
  put16(b, word);
  return b;
}

Bytes sample_file(uint32_t records) {
  Device device;
  device.version_major = 5;
  device.version_minor = 2;
  device.serial_no = 48213;
  device.device_id = "DCX-22 AA";
  device.comment = "Well 7, north field";
  std::vector<Channel> channels{{1, "P1", 1.0f, 0.0f, "Pressure 1"},
                                {4, "TOB1", 1.0f, 0.0f, "Temperature of sensor 1"}};
  Configuration config;
  config.words[1] = 0x01010000;  // mode 1 (level conversion "f"), SG device, not computed
  config.words[2] = float_word(12.5f);
  config.words[5] = float_word(998.2f);
  config.mask = 0x12;
  config.ranges = {0.0f, 3.0f, 0, 0, 0, 0, -10.0f, 80.0f, 0, 0};
  Recording rec;
  rec.start = 757382400;  // 2024-01-01 00:00
  rec.record_mode = 1;
  rec.recorded_channels = 0x12;
  rec.fix_counter = 900;
  std::vector<Record> data;
  const double start = 45292.0;  // 2024-01-01 as an OLE date
  for (uint32_t i = 0; i < records; ++i) {
    // Records come in pairs sharing a time; each step adds 900 s as a fraction of a day, and the
    // phase completes one sine period every 96 steps.
    const double t = start + (i / 2) * (900.0 / 86400.0);
    const double phase = (i / 2) * 2 * 3.14159265358979 / 96.0;
    // Even indices give channel 1 near 1.2, odd ones channel 4 near 9.0; each record's word is its
    // index i.
    if (i % 2 == 0)
      data.push_back({t, 1, static_cast<float>(1.2 + 0.15 * std::sin(phase) + 0.001 * (i % 7)), i});
    else
      data.push_back({t, 4, static_cast<float>(9.0 + 1.5 * std::sin(phase - 0.8)), i});
  }
  FileWriter w;
  // The data block is written last, so the check word follows it directly and no end block is
  // written.
  w.block(decode::block_identification, identification_body("Keller Reader_ST file"))
      .block(decode::block_device, device_body(device))
      .block(decode::block_channels, channels_body(0x12, channels))
      .block(decode::block_configuration, configuration_body(config))
      .block(decode::block_recording, recording_body(rec))
      .block(decode::block_level_conversion, {1})
      .block(decode::block_compensation, {0})
      .block(decode::block_battery, battery_body(87))
      .block(decode::block_data, data_body(data));
  return w.with_checksum();
}

bool write_bytes(const std::string &path, const Bytes &bytes) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose runs even after a short write, so the file is always closed; true only if both the
  // write and the close succeed.
  return std::fclose(f) == 0 && ok;
}

}  // namespace limn::test
