// The device record and column descriptions of an imported WSL log, as the
// agent sends them in its DEVICE_INFO and UNIT_INFO lines. Texts are
// terminated UTF-8 byte strings cut to the field's capacity.
#ifndef LIMN_WSL_AGENT_WSL_RECORDS_H
#define LIMN_WSL_AGENT_WSL_RECORDS_H

#include <cstdint>

// Capacities in characters; the arrays hold one more byte.
inline constexpr int kDeviceIdLen = 19;
inline constexpr int kDeviceNameLen = 39;
inline constexpr int kSiteNameLen = 39;
inline constexpr int kLogTypeLen = 11;
inline constexpr int kLogNameLen = 39;
inline constexpr int kCommentLen = 4095;
inline constexpr int kParameterLen = 31;
inline constexpr int kUnitTextLen = 9;
inline constexpr int kUnitDescriptionLen = 31;
inline constexpr int kSensorLen = 99;

struct wsl_device {
  char device_id[kDeviceIdLen + 1];
  std::uint32_t serial_no;
  std::uint16_t firmware_version;  // hundredths
  double latitude;
  double longitude;
  double elevation;
  char device_name[kDeviceNameLen + 1];
  char site_name[kSiteNameLen + 1];
  char logtype[kLogTypeLen + 1];
  char logname[kLogNameLen + 1];
  double start_time;                // MATLAB serial dates
  double stop_time;                 // 0: the log has no stop time
  std::uint16_t recorded_channels;  // columns: channels + 1
  std::uint32_t interval;
  std::uint32_t duration;
  std::uint16_t avg_count;
  std::uint16_t sample_interval;
  char comment[kCommentLen + 1];  // one line per note, each ended by '\n'
};

// Column 0 is the time column, column c the log's channel c.
struct wsl_unit {
  std::uint8_t channel;  // the column's number counted from 1
  char parameter[kParameterLen + 1];
  char text[kUnitTextLen + 1];
  char description[kUnitDescriptionLen + 1];
  char sensor[kSensorLen + 1];
  std::uint32_t serial_no;
};

#endif
