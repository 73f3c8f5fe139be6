// The data part of a WSL log: device header, channel headers and records.
//
// Data section (big-endian), fixed part of 166 bytes:
//   0 u16 version (1), 2 u16 device type id, 4 u32 serial number,
//   8 device name (32 UTF-16 units), 72 u16 firmware revision,
//   74 site name (32 units), 138 double latitude, 146 double longitude,
//   154 double elevation, 162 u16 channel count n, 164 u16 record size;
// then n channel headers of 10 bytes (u16 sensor id, u32 sensor serial,
// u16 parameter id, u16 units id) and the records back to back: a LogTime
// and per channel a float value and a status byte (6 + 5n bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "limn/byte_order.h"
#include "limn/page_buffer.h"
#include "log_time.h"

namespace limn::decode {

class LogFileSource;

inline constexpr std::uint16_t kDataFormatVersion = 1;
inline constexpr std::size_t kDataOffsetVersion = 0;
inline constexpr std::size_t kDataOffsetTypeId = 2;
inline constexpr std::size_t kDataOffsetSerial = 4;
inline constexpr std::size_t kDataOffsetDeviceName = 8;
inline constexpr std::size_t kDataOffsetFirmware = 72;
inline constexpr std::size_t kDataOffsetSiteName = 74;
inline constexpr std::size_t kDataOffsetLatitude = 138;
inline constexpr std::size_t kDataOffsetLongitude = 146;
inline constexpr std::size_t kDataOffsetElevation = 154;
inline constexpr std::size_t kDataOffsetChannelCount = 162;
inline constexpr std::size_t kDataOffsetRecordSize = 164;
inline constexpr std::size_t kDataFixedSize = 166;
inline constexpr std::size_t kDataNameUnits = 32;
inline constexpr std::size_t kChannelHeaderSize = 10;
inline constexpr std::size_t kRecordTimeSize = 6;
inline constexpr std::size_t kRecordValueSize = 5;  // float + status byte

// Parameters 2 (pressure) and 3 (depth) on a channel without sensor id and
// serial belong to the logger's own sensor: id 5000, serial of channel 0.
inline constexpr std::uint16_t kOwnSensorId = 5000;
inline constexpr std::uint16_t kParameterPressure = 2;
inline constexpr std::uint16_t kParameterDepth = 3;

// Bytes one record of n channels takes when decoded.
constexpr std::size_t RecordBytes(std::size_t channels) {
  return kRecordTimeSize + kRecordValueSize * channels;
}

struct DeviceHeader {
  std::uint16_t type_id = 0;
  std::uint16_t firmware_revision = 0;
  std::uint32_t serial_number = 0;
  double latitude = 0;
  double longitude = 0;
  double elevation = 0;
  std::u16string device_name;
  std::u16string site_name;
};

struct ChannelHeader {
  std::uint16_t channel_index = 0;
  std::uint16_t sensor_id = 0;
  std::uint16_t parameter_id = 0;
  std::uint16_t units_id = 0;
  std::uint32_t sensor_serial = 0;
};

struct ChannelValue {
  float value = 0;
  std::uint16_t status = 0;
};

struct LogRecord {
  LogTime time;
  std::vector<ChannelValue> values;
};

// All records of a log in memory, as the section holds them: one block of
// bytes, record after record at their decoded size, filled by one read
// and decoded when asked. No per-record storage, and no pass over the
// records before they are used.
class RecordTable {
 public:
  RecordTable() = default;
  RecordTable(const RecordTable& other) { CopyFrom(other); }
  RecordTable& operator=(const RecordTable& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  RecordTable(RecordTable&&) noexcept = default;
  RecordTable& operator=(RecordTable&&) noexcept = default;

  void Clear() {
    records_ = 0;
    channels_ = 0;
    bytes_.reset();
  }
  // Sizes the table once for `records` records of `channels` channels, to
  // be filled through bytes(); all zero until then. Throws std::bad_alloc
  // when memory is short.
  void Reset(std::size_t records, std::size_t channels) {
    Clear();
    if (records != 0 && RecordBytes(channels) > SIZE_MAX / records) throw std::bad_alloc();
    if (bytes_.allocate(records * RecordBytes(channels)) != 0) throw std::bad_alloc();
    records_ = records;
    channels_ = channels;
  }
  std::span<std::uint8_t> bytes() { return {bytes_.data(), bytes_.size()}; }
  std::size_t record_count() const { return records_; }
  std::size_t channel_count() const { return channels_; }
  LogTime time(std::size_t record) const {
    const std::uint8_t* p = row(record);
    return LogTime{limn::load_be32(p), limn::load_be16(p + 4)};
  }
  float value_of(std::size_t record, std::size_t channel) const {
    return limn::load_be_f32(row(record) + kRecordTimeSize + kRecordValueSize * channel);
  }
  // The values of one channel for the records from `first` on, widened.
  void values_of(std::size_t channel, std::size_t first, std::span<double> out) const {
    const std::size_t step = RecordBytes(channels_);
    const std::uint8_t* p = row(first) + kRecordTimeSize + kRecordValueSize * channel;
    for (double& v : out) {
      v = limn::load_be_f32(p);
      p += step;
    }
  }
  ChannelValue value(std::size_t record, std::size_t channel) const {
    const std::uint8_t* p = row(record) + kRecordTimeSize + kRecordValueSize * channel;
    return ChannelValue{limn::load_be_f32(p), p[4]};
  }

 private:
  void CopyFrom(const RecordTable& other) {
    Reset(other.records_, other.channels_);
    if (bytes_.size() > 0) std::memcpy(bytes_.data(), other.bytes_.data(), bytes_.size());
  }
  const std::uint8_t* row(std::size_t record) const {
    return bytes_.data() + record * RecordBytes(channels_);
  }

  std::size_t records_ = 0;
  std::size_t channels_ = 0;
  limn::PageBuffer bytes_;
};

// What the data section contributes to a log (CISLogFileDataAndCfg).
struct DataPart {
  std::uint16_t channel_count = 0;
  std::uint16_t record_size = 0;
  std::uint32_t record_count = 0;
  std::int64_t data_start = 0;  // first record's position, for on-demand reads
  DeviceHeader device;
  std::vector<ChannelHeader> channels;
  RecordTable records;                    // load mode 3
  std::shared_ptr<LogFileSource> source;  // load mode 4; shared between copies

  void Clear() { *this = DataPart{}; }
};

}  // namespace limn::decode
