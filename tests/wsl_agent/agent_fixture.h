// Shared by the agent's tests: a WSL log described by explicit field values
// (device, channels, records, notes of every kind and class, one schedule per
// log type), written in either layout with the test writer, and the reply
// lines and matrix the agent must produce from those values in the zone
// kZone with the C locale and default display settings.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "wsl_writer.h"

namespace limn::test {

using decode::LogTime;
using decode::SystemTime;
namespace w = limn::test;

// One hour east of UTC, European summer time.
inline constexpr const char* kZone = "CET-1CEST,M3.5.0,M10.5.0/3";
inline constexpr long kStandardOffset = 3600;  // seconds east of UTC in winter

// 2013-01-01 00:00:00 UTC and friends, as Unix seconds.
inline constexpr std::uint32_t kJan2013 = w::kLogStart.seconds;
inline constexpr std::uint32_t kJul2013 = 1372636800;  // 2013-07-01 00:00:00
inline constexpr std::uint32_t k2020 = 1577836800;

enum class Layout { kBinary, kText };

struct ChannelSpec {
  w::ChannelFields fields;
  // What the agent must send for it.
  const char* parameter;
  const char* text;
  const char* description;
  const char* sensor;
  std::uint32_t serial;
  const char* serial_text;  // as UNIT_INFO n 5 sends it
};

struct NoteSpec {
  w::Bytes bytes;
  std::string text;  // rendered text; empty: the note is malformed and dropped
  std::uint32_t time = 0;
};

struct ScheduleSpec {
  const char* name;
  std::uint16_t log_type;
  w::Bytes schedule;
  const char* word;
  std::uint32_t interval, duration;
  std::uint16_t avg_count, sample_interval;
  std::uint32_t stop_seconds;  // 0: no stop time
  // What the agent must send for it, written out.
  const char* stop_date;  // DEVICE_INFO 11: the stop time as a serial date's bytes
  const char* timing;     // DEVICE_INFO 13 to 16, one line each
};

inline std::string Fmt(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}
inline std::string G(float v) { return Fmt("%g", static_cast<double>(v)); }

// Local text of a UTC instant in the C locale: "%m/%d/%y %H:%M:%S" or,
// for comment lines, "%m/%d/%y %H:%M".
inline std::string LocalText(std::uint32_t utc, bool seconds) {
  const std::time_t t = utc;
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, seconds ? "%m/%d/%y %H:%M:%S" : "%m/%d/%y %H:%M", &tm);
  return buf;
}

inline SystemTime Calendar(std::uint32_t utc) { return limn::calendar_of_seconds(utc); }

// MATLAB serial date of a UTC instant in the zone's standard time: whole
// seconds since 1601-01-01 shifted by the standard offset, in days, plus the
// date number of 1601-01-01.
inline double SerialDate(std::uint32_t utc) {
  const long long since1601 = static_cast<long long>(utc) + 11644473600LL;
  return static_cast<double>(since1601 + kStandardOffset) / 86400.0 + 584755.0;
}

// The notes: every kind, every class, a malformed one. Times alternate
// between winter and summer.
inline std::vector<NoteSpec> AllNotes() {
  std::vector<NoteSpec> notes;
  std::uint32_t t = kJan2013 + 600;
  auto add = [&](w::Bytes bytes, std::string text) {
    notes.push_back({std::move(bytes), std::move(text), t});
    t = (t < kJul2013) ? t + (kJul2013 - kJan2013) + 3600 : t - (kJul2013 - kJan2013) + 3600;
  };
  auto cls = [&](std::uint8_t c, const w::Bytes& payload) {
    return w::ClassNoteBytes(LogTime{t, 0}, c, payload);
  };
  auto kind = [&](std::uint8_t k, const w::Bytes& payload) {
    return w::NoteBytes(LogTime{t, 0}, k, payload);
  };

  add(kind(0, w::TextPayload(u"Old style note")), "User Note: \"Old style note\"");
  add(cls(0, w::TextPayload(u"Calibrated in the field")), "User Note: \"Calibrated in the field\"");
  add(cls(1, w::LogDownloadPayload(55, 12, Calendar(kJan2013), Calendar(kJul2013), u"Spring")),
      "Log Download - Used Battery: 55% Used Memory: 12% Name: Spring Interval -  Start Time: " +
          LocalText(kJan2013, true) + " Stop Time: " + LocalText(kJul2013, true));
  add(cls(2, w::SerialValuePayload(123, 0.65f)), "Sensor: 123 TDS Factor: " + G(0.65f));
  add(cls(3, w::SerialPayload(1)), "Note Error");
  add(cls(4, w::SerialValuePayload(124, 1.5f)), "Sensor: 124 Cell Constant: 1.5");
  add(cls(5, w::SerialValuePayload(125, -0.25f)), "Sensor: 125 Cell Offset: -0.25");
  add(cls(6, w::SerialValuePayload(126, 25.0f)), "Sensor: 126 Reference Temperature: 25(C)");
  add(cls(7, w::SerialValuePayload(127, 0.0191f)), "Sensor: 127 Alpha: " + G(0.0191f));
  add(cls(8, w::SerialValuesPayload(128, {1, 2, 3, 4, 5, 6, 7, 8.5f})),
      "Sensor: 128 Beta: 1 2 3 4 5 6 7 8.5");
  add(cls(9, w::SerialU16Payload(129, 300)), "Sensor: 129 Cache Timeout: 300");
  add(cls(10, w::SerialValuePayload(130, 0.999f)),
      "Sensor: 130 Dynamic Specific Gravity Factor: " + G(0.999f));
  add(cls(11, w::SerialValuePayload(131, 1.025f)), "Sensor: 131 Specific Gravity: " + G(1.025f));
  add(cls(12, w::SerialValueUnitsPayload(132, 0.5f, 17)), "Sensor: 132 Zero Pressure Offset: 0.5(PSI)");
  add(cls(13, w::SerialValueUnitsPayload(133, 12.25f, 999)),
      "Sensor: 133 Level Reference Head Pressure: 12.25(Unknown)");
  add(cls(14, w::SerialPayload(134)), "Sensor: 134 Restore factory settings - Level");
  add(cls(15, w::NewLevelReferencePayload(135, 10, 2.5f, 38, 1.25f, 0.5f, 17, 12, 1)),
      "Sensor: 135 Set new reference: 10\nDepth: 2.5(ft)\nLevel Reference Head Pressure: 1.25(PSI)\n"
      "Zero Pressure Offset: 0.5(PSI)\nTemperature: 12(C)");
  const std::uint32_t expiry = kJul2013 + 14 * 86400 + 12 * 3600;  // 2013-07-15 12:00 UTC
  add(cls(16, w::CalibrationExpiredPayload(136, Calendar(expiry))),
      "Sensor: 136 Factory calibration has expired.: " + LocalText(expiry, true));
  add(cls(5, w::Bytes(9, 0)), "Note Error");                         // payload length does not match
  const std::uint32_t adjusted = kJan2013 + 31 * 86400 + 10 * 3600;  // 2013-02-01 10:00 UTC
  add(kind(1, w::TimePayload(LogTime{adjusted, 0})), "User Adjusted Time To: " + LocalText(adjusted, true));
  const std::uint32_t recovered = kJul2013 + 31 * 86400 + 10 * 3600;  // 2013-08-01 10:00 UTC
  add(kind(2, w::TimePayload(LogTime{recovered, 0})),
      "Fault Recovery Adjusted Time To (UTC): " + LocalText(recovered, true));
  add(kind(3, {}), "Device Reset");
  add(kind(4, {}), "Device Taken Offline");
  add(kind(5, {}), "Device Put Online");
  add(kind(6, w::U16Payload(3)), "Sensor Disabled: 3");
  add(kind(7, w::U16Payload(4)), "Sensor Enabled: 4");
  add(kind(8, w::U16Payload(0xF010)), "Manual Start Command");
  add(kind(8, w::U16Payload(0xF011)), "Restart Command");
  add(kind(8, w::U16Payload(0xF012)), "Suspend Command");
  add(kind(8, w::U16Payload(0xF013)), "Resume Command");
  add(kind(8, w::U16Payload(0xF014)), "Manual Stop Command");
  add(kind(8, w::U16Payload(0x0012)), "Unknown Data Log Command - Id:   12");
  add(kind(9, {}), "Log auto-started due to lost clock");
  add(kind(12, {}), "");  // kind above 9: dropped by the reader
  return notes;
}

inline std::vector<ChannelSpec> ThreeChannels() {
  return {
      {{4, 4242, 2, 35},
       "Pressure",
       "m",
       "Meters",
       "30 PSI full-scale gauge pressure with level and temperature (21m/69ft)",
       4242,
       "0000004242"},
      // No sensor of its own: the logger's (id 5000, channel 0's serial).
      {{0, 0, 3, 38}, "Depth", "ft", "Feet", "Unknown Sensor ID", 4242, "0000004242"},
      {{42, 77, 27, 999},
       "Unknown Parameter ID",
       "?",
       "Unknown Units ID",
       "Optical dissolved oxygen with temperature.",
       77,
       "0000000077"},
  };
}

struct RecordSpec {
  LogTime time;
  std::uint32_t whole_seconds;  // the time the matrix holds (fraction dropped)
  std::vector<float> values;
};

inline std::vector<RecordSpec> ThreeRecords() {
  return {
      {LogTime{kJan2013, 0}, kJan2013, {10.0f, 1.5f, -3.25f}},
      // Summer: the same one-hour shift; half a second is dropped.
      {LogTime{kJul2013 + 37815, 0x8000}, kJul2013 + 37815, {-1.5f, 0.0f, 1e6f}},
      // Past 2020-01-01 after rounding: clamped there.
      {LogTime{k2020 - 1, 0xFFFF}, k2020, {3.0e-3f, 42.0f, -0.0f}},
  };
}

inline std::vector<ScheduleSpec> Schedules() {
  return {
      {"linear", 1, w::LinearScheduleBytes(86400, 60), "linear", 60, 86400, 0, 0, kJan2013 + 86400,
       "5555551508702641",
       "DEVICE_INFO 13 0000000060\nDEVICE_INFO 14 0000086400\nDEVICE_INFO 15 00000\nDEVICE_INFO 16 00000"},
      {"linear_no_stop", 1, w::LinearScheduleBytes(0, 15), "linear", 15, 0, 0, 0, 0, "0000000000000000",
       "DEVICE_INFO 13 0000000015\nDEVICE_INFO 14 0000000000\nDEVICE_INFO 15 00000\nDEVICE_INFO 16 00000"},
      {"linear_past_2020", 1, w::LinearScheduleBytes(300000000, 60), "linear", 60, 300000000, 0, 0, k2020,
       "55555515FE832641",
       "DEVICE_INFO 13 0000000060\nDEVICE_INFO 14 0300000000\nDEVICE_INFO 15 00000\nDEVICE_INFO 16 00000"},
      {"linearavg", 2, w::LinearAverageScheduleBytes(0, 60, 10, 2), "linearavg", 60, 0, 10, 2, 0,
       "0000000000000000",
       "DEVICE_INFO 13 0000000060\nDEVICE_INFO 14 0000000000\nDEVICE_INFO 15 00010\nDEVICE_INFO 16 00002"},
      {"fastlinear", 3, w::LinearScheduleBytes(3600, 1), "fastlinear", 1, 3600, 0, 0, kJan2013 + 3600,
       "ABAAAA2A06702641",
       "DEVICE_INFO 13 0000000001\nDEVICE_INFO 14 0000003600\nDEVICE_INFO 15 00000\nDEVICE_INFO 16 00000"},
      {"steplinear", 4, w::StepScheduleBytes({{3600, 10}, {7200, 60}}), "steplinear", 0, 0, 0, 0,
       kJan2013 + 10800, "5555555506702641",
       "DEVICE_INFO 13 0000000000\nDEVICE_INFO 14 0000000000\nDEVICE_INFO 15 00000\nDEVICE_INFO 16 00000"},
      {"steplinear_open_end", 4, w::StepScheduleBytes({{3600, 10}, {0, 60}}), "steplinear", 0, 0, 0, 0, 0,
       "0000000000000000",
       "DEVICE_INFO 13 0000000000\nDEVICE_INFO 14 0000000000\nDEVICE_INFO 15 00000\nDEVICE_INFO 16 00000"},
      {"logarithmic", 5, w::LogarithmicScheduleBytes(172800, 30), "logarithmic", 30, 172800, 0, 0,
       kJan2013 + 172800, "555555150A702641",
       "DEVICE_INFO 13 0000000030\nDEVICE_INFO 14 0000172800\nDEVICE_INFO 15 00000\nDEVICE_INFO 16 00000"},
      {"event", 6, w::EventScheduleBytes(0, 900, 1, 2, 3, 0x0101, 0.5f, 1.5f, 2.5f), "event", 900, 0, 0, 0, 0,
       "0000000000000000",
       "DEVICE_INFO 13 0000000900\nDEVICE_INFO 14 0000000000\nDEVICE_INFO 15 00000\nDEVICE_INFO 16 00000"},
  };
}

struct LogCase {
  ScheduleSpec schedule;
  std::u16string log_name = u"Spring survey";
  std::uint16_t type_id = 2;
  const char* model = "Level TROLL 700";
  std::uint32_t serial = 2147483650u;  // above 2^31: sent unsigned
  std::uint16_t firmware = 215;
  std::u16string device_name = u"Well 7 \u2013 Zuid";
  std::string device_name_utf8 = "Well 7 \xE2\x80\x93 Zuid";
  std::u16string site_name = u"Polder\nNorth";
  std::string site_name_sent = "Polder North";  // a line break cannot end the line
  double latitude = 52.0, longitude = 4.25, elevation = -3.5;
  std::vector<ChannelSpec> channels = ThreeChannels();
  std::vector<RecordSpec> records = ThreeRecords();
  std::vector<NoteSpec> notes = AllNotes();
  bool with_data = true;
};

inline w::Bytes ConfigurationOf(const LogCase& s) {
  w::ConfigurationFields c;
  c.name = s.log_name;
  c.log_type = s.schedule.log_type;
  c.start = LogTime{kJan2013, 0};
  c.schedule = s.schedule.schedule;
  return w::ConfigurationSection(c);
}

inline w::Bytes DataOf(const LogCase& s) {
  w::DataFields d;
  d.type_id = s.type_id;
  d.serial = s.serial;
  d.device_name = s.device_name;
  d.firmware = s.firmware;
  d.site_name = s.site_name;
  d.latitude = s.latitude;
  d.longitude = s.longitude;
  d.elevation = s.elevation;
  for (const ChannelSpec& c : s.channels) d.channels.push_back(c.fields);
  for (const RecordSpec& r : s.records) {
    w::RecordFields rec;
    rec.time = r.time;
    for (float v : r.values) rec.values.push_back({v, 0});
    d.records.push_back(rec);
  }
  return w::DataSection(d);
}

inline w::Bytes NotesOf(const LogCase& s) {
  std::vector<w::Bytes> parts;
  for (const NoteSpec& n : s.notes) parts.push_back(n.bytes);
  return w::Concat(parts);
}

inline void WriteLog(const LogCase& s, Layout layout, const std::string& path) {
  const w::Bytes configuration = ConfigurationOf(s);
  const w::Bytes notes = NotesOf(s);
  const w::Bytes data = s.with_data ? DataOf(s) : w::Bytes{};
  if (layout == Layout::kBinary) {
    w::BinaryFields f;
    f.configuration = configuration;
    if (!notes.empty()) f.notes = notes;
    if (s.with_data) f.data = data;
    w::WriteFile(path, w::BinaryFile(f));
  } else {
    w::ContainerFields f;
    f.configuration = configuration;
    f.notes = notes;
    f.data = data;
    w::WriteFile(path, w::TextContainer(f));
  }
}

// The comment lines (DEVICE_INFO 17 values) of the notes.
inline std::vector<std::string> CommentLines(const LogCase& s) {
  std::vector<std::string> lines;
  for (const NoteSpec& n : s.notes) {
    if (n.text.empty()) continue;
    std::string text = LocalText(n.time, false) + "  " + n.text;
    for (std::size_t start = 0;;) {
      const std::size_t end = text.find('\n', start);
      lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return lines;
}

inline std::string Num(const char* format, unsigned long long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// Every reply line of a log with data, up to and without DATA and END.
// Numbers and doubles are written out as the agent must send them (the
// doubles' bytes least significant first), for the device values every
// case keeps and for the schedules' and channels' own.
inline std::vector<std::string> ReplyLines(const LogCase& s) {
  const LogCase defaults{};
  if (s.serial != defaults.serial || s.firmware != defaults.firmware || s.latitude != defaults.latitude ||
      s.longitude != defaults.longitude || s.elevation != defaults.elevation ||
      s.log_name != defaults.log_name)
    throw std::logic_error("ReplyLines has the lines of the default device values only");
  // DEVICE_INFO 12: the channels and the time column.
  const char* const columns[] = {"00001", "00002", "00003", "00004", "00005",
                                 "00006", "00007", "00008", "00009"};
  if (s.channels.size() >= std::size(columns)) throw std::logic_error("ReplyLines has up to eight channels");
  std::vector<std::string> l;
  l.push_back(std::string("DEVICE_INFO 00 ") + s.model);
  l.push_back("DEVICE_INFO 01 2147483650");
  l.push_back("DEVICE_INFO 02 00215");
  l.push_back("DEVICE_INFO 03 0000000000004A40");  // 52.0
  l.push_back("DEVICE_INFO 04 0000000000001140");  // 4.25
  l.push_back("DEVICE_INFO 05 0000000000000CC0");  // -3.5
  l.push_back("DEVICE_INFO 06 " + s.device_name_utf8);
  l.push_back("DEVICE_INFO 07 " + s.site_name_sent);
  l.push_back(std::string("DEVICE_INFO 08 ") + s.schedule.word);
  l.push_back("DEVICE_INFO 09 Spring survey");
  l.push_back("DEVICE_INFO 10 5555551506702641");  // 2013-01-01 01:00, standard time
  l.push_back(std::string("DEVICE_INFO 11 ") + s.schedule.stop_date);
  l.push_back(std::string("DEVICE_INFO 12 ") + columns[s.channels.size()]);
  for (std::string_view t = s.schedule.timing;; t.remove_prefix(t.find('\n') + 1)) {
    l.emplace_back(t.substr(0, t.find('\n')));
    if (t.find('\n') == std::string_view::npos) break;
  }
  for (const std::string& c : CommentLines(s)) l.push_back("DEVICE_INFO 17 " + c);
  l.push_back("UNIT_INFO 0 0 1");
  l.push_back("UNIT_INFO 0 1 Days since Jan 1, 0 A.D.");
  l.push_back("UNIT_INFO 0 2 date");
  l.push_back("UNIT_INFO 0 3 Matlab serial date");
  l.push_back("UNIT_INFO 0 4 Date and Time");
  l.push_back("UNIT_INFO 0 5 0000000000");
  for (std::size_t i = 0; i < s.channels.size(); ++i) {
    const ChannelSpec& c = s.channels[i];
    const std::string u = "UNIT_INFO " + std::to_string(i + 1) + " ";
    l.push_back(u + "0 " + std::to_string(i + 2));
    l.push_back(u + "1 " + c.parameter);
    l.push_back(u + "2 " + c.text);
    l.push_back(u + "3 " + c.description);
    l.push_back(u + "4 " + c.sensor);
    l.push_back(u + "5 " + c.serial_text);
  }
  return l;
}

// The matrix the block must hold, column by column.
inline std::vector<double> Matrix(const LogCase& s) {
  std::vector<double> m;
  for (const RecordSpec& r : s.records) m.push_back(SerialDate(r.whole_seconds));
  for (std::size_t c = 0; c < s.channels.size(); ++c) {
    for (const RecordSpec& r : s.records) m.push_back(static_cast<double>(r.values[c]));
  }
  return m;
}

// The whole environment of an agent started by a test: the test zone, the C
// locale and folders inside `dir`; nothing is inherited from the test run.
inline std::vector<std::string> AgentEnvironment(const std::string& dir) {
  const std::string config = dir + "/config";
  return {std::string("TZ=") + kZone, "LC_ALL=C", "XDG_CONFIG_HOME=" + config, "HOME=" + dir, "TMPDIR=" + dir,
          "PATH=/usr/bin:/bin"};
}

}  // namespace limn::test
