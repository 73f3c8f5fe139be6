// LogReader: the facade through which the WSL agent reads a log file. It
// owns one log object; every query copies its answer into a plain result
// record, so callers never hold pointers into the log. Times leave the
// facade as UTC calendar times (SystemTime), texts as owned UTF-16.
//
// Statuses are those of log_status.h; test them for negative (Failed()).
// When the reader holds no log object, every status-returning operation
// gives kStatusNoLogObject and every value-returning one 0.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "data_records.h"
#include "log_status.h"
#include "log_time.h"

namespace ISSystem {
class CISLogFile;
}

namespace limn::decode {

struct LinearSettings {
  std::uint32_t interval = 0;
  std::uint32_t duration = 0;  // seconds; 0 = no scheduled stop
};

struct LinearAverageSettings {
  std::uint16_t setting_a = 0;  // averaging count
  std::uint16_t setting_b = 0;  // sample interval
  std::uint32_t setting_c = 0;  // log interval
  std::uint32_t duration = 0;
};

struct LogarithmicSettings {
  std::uint32_t setting_a = 0;  // log interval
  std::uint32_t duration = 0;
};

struct EventSettings {
  std::uint16_t setting_a = 0;
  std::uint16_t setting_b = 0;
  std::uint16_t setting_c = 0;
  std::uint32_t setting_d = 0;  // log interval
  std::uint32_t duration = 0;
  std::uint32_t flag0 = 0;
  std::uint32_t flag1 = 0;
  std::uint32_t flag2 = 0;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

struct LogNote {
  std::uint32_t kind = 0;  // 0 to 9
  SystemTime time{};       // UTC
  std::u16string text;     // the note rendered as text
};

// The device's result record is the data section's device header
// (data_records.h): type_id, firmware_revision, serial_number, latitude,
// longitude, elevation, device_name, site_name.
using DeviceInfo = DeviceHeader;

// ChannelHeader (data_records.h) is the channel's result record:
// channel_index (from 0), sensor_id, parameter_id, units_id, sensor_serial.

struct RecordValue {
  float value = 0.0f;
  std::uint16_t status = 0;
};

class LogReader {
 public:
  // Creates the log object (none when that fails).
  LogReader();
  // Takes over a given log object; null makes a reader without one.
  explicit LogReader(std::unique_ptr<ISSystem::CISLogFile> log);
  ~LogReader();
  LogReader(const LogReader &) = delete;
  LogReader &operator=(const LogReader &) = delete;

  // Loads configuration, notes and all records into memory (load mode 3).
  // kStatusNoDataSection (positive) for a file without data section.
  LogStatus LoadFile(const std::u16string &path);

  // 1 linear, 2 linear average, 3 fast linear, 4 step linear, 5 true
  // logarithmic, 6 event; 0 when nothing is loaded.
  int GetLogType() const;
  LogStatus GetLogName(std::u16string &name) const;
  // 1 when the log's duration is not 0, else 0.
  int HasStopTime() const;
  LogStatus GetStartTime(SystemTime &time) const;
  // Start time plus the duration, clamped to 2020-01-01.
  LogStatus GetStopTime(SystemTime &time) const;

  // Settings of the log's own type; kStatusBadLogType and zeros otherwise.
  LogStatus GetLinearSettings(LinearSettings &settings) const;                // types 1, 3
  LogStatus GetLinearAverageSettings(LinearAverageSettings &settings) const;  // type 2
  // Returns 1 (not 0) on success for type 5: test for negative.
  LogStatus GetLogarithmicSettings(LogarithmicSettings &settings) const;
  LogStatus GetEventSettings(EventSettings &settings) const;  // type 6

  // kStatusNoNotes when the log has no notes.
  LogStatus GetNoteCount(std::uint32_t &count) const;
  // kStatusNoNotes, kStatusOutOfRange, or 0.
  LogStatus GetNote(std::uint32_t index, LogNote &note) const;

  // Zeros and empty texts when no data part was loaded.
  LogStatus GetDeviceInfo(DeviceInfo &info) const;
  std::uint16_t GetChannelCount() const;
  std::uint32_t GetRecordCount() const;
  LogStatus GetChannelHeader(std::uint16_t index, ChannelHeader &header) const;
  LogStatus GetRecordTime(std::uint32_t record, SystemTime &time) const;
  // A record holding fewer values than the channel count gives 0.0 and
  // status 0 for the missing ones.
  LogStatus GetRecordValue(std::uint32_t record, std::uint16_t channel, RecordValue &value) const;

  // Bulk forms of the two above for a run of records from `first`, one
  // call per run instead of one per value: the times as whole seconds
  // since 1970-01-01 UTC (GetRecordTime's time with its milliseconds
  // dropped), and one channel's values widened to double (0.0 where
  // GetRecordValue gives 0.0). kStatusOutOfRange, nothing written, when
  // the run passes the record count or the channel is not in the log.
  LogStatus GetRecordSeconds(std::uint32_t first, std::span<std::int64_t> seconds) const;
  LogStatus GetChannelValues(std::uint16_t channel, std::uint32_t first, std::span<double> values) const;

 private:
  std::unique_ptr<ISSystem::CISLogFile> log_;
};

}  // namespace limn::decode
