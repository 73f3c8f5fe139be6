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
#include <memory>
#include <string>
#include <vector>

#include "limn/prefault.h"
#include "log_time.h"

namespace wsl {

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

// All records of a log in memory: one time per record and flat
// record-major arrays of values and status bytes (record r, channel c at
// r * channels + c), so a large log costs 5 bytes per value.
class RecordTable {
 public:
  void Clear() {
    channels_ = 0;
    times_.clear();
    values_.clear();
    statuses_.clear();
  }
  // Sizes the table once; times and values are zero.
  void Reset(std::size_t records, std::size_t channels) {
    channels_ = channels;
    Size(times_, records, LogTime{});
    Size(values_, records * channels, 0.0f);
    Size(statuses_, records * channels, std::uint8_t{0});
  }
  std::size_t record_count() const { return times_.size(); }
  std::size_t channel_count() const { return channels_; }
  LogTime& time(std::size_t record) { return times_[record]; }
  const LogTime& time(std::size_t record) const { return times_[record]; }
  ChannelValue value(std::size_t record, std::size_t channel) const {
    const std::size_t i = record * channels_ + channel;
    return ChannelValue{values_[i], statuses_[i]};
  }
  // The channel_count() values and status bytes of one record.
  float* value_row(std::size_t record) { return values_.data() + record * channels_; }
  const float* value_row(std::size_t record) const { return values_.data() + record * channels_; }
  std::uint8_t* status_row(std::size_t record) { return statuses_.data() + record * channels_; }

 private:
  // A large log's table takes megabytes: its pages are made present in one
  // call before they are first written, not one fault at a time.
  template <typename T>
  static void Size(std::vector<T>& v, std::size_t n, const T& value) {
    v.clear();
    v.reserve(n);
    limn::prefault(v.data(), n * sizeof(T), limn::PageUse::kWrite);
    v.assign(n, value);
  }

  std::size_t channels_ = 0;
  std::vector<LogTime> times_;
  std::vector<float> values_;
  std::vector<std::uint8_t> statuses_;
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

}  // namespace wsl
