// Test-only: writes the example WSL log (examples/sample.wsl) from explicit
// field values: a Level TROLL 700 in "Well 7", one day of pressure and
// temperature every 15 minutes, and a few notes. Usage: wsl_sample FILE
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <numbers>

#include "wsl_writer.h"

namespace {

namespace w = limn::test;
using limn::decode::LogTime;

// Before 2020: the agent clamps later time stamps.
constexpr std::uint32_t kStart = 1559520000;  // 2019-06-03 00:00:00 UTC
constexpr std::uint32_t kInterval = 900;      // 15 minutes
constexpr std::uint32_t kRecords = 96;        // one day
constexpr std::uint32_t kDuration = kInterval * kRecords;
constexpr std::uint32_t kSerial = 583214;

// Unix seconds as a file time: 100 ns ticks since 1601-01-01.
constexpr std::uint64_t FileTime(std::uint32_t unix_seconds) {
  return (static_cast<std::uint64_t>(unix_seconds) + 11644473600ull) * 10000000ull;
}

// A slow tide-like swing on a falling water column, and a daily
// temperature cycle lagging the sun, both smooth.
w::RecordFields Record(std::uint32_t i) {
  const double hours = i * (kInterval / 3600.0);
  const double pi = std::numbers::pi;
  const double pressure = 8.42 + 0.035 * std::sin(2 * pi * hours / 12.42) - 0.0025 * hours;
  const double temperature = 11.3 + 0.45 * std::sin(2 * pi * (hours - 9.0) / 24.0);
  w::RecordFields r;
  r.time = LogTime{kStart + i * kInterval, 0};
  r.values = {{static_cast<float>(std::round(pressure * 1000) / 1000), 0},
              {static_cast<float>(std::round(temperature * 100) / 100), 0}};
  return r;
}

w::Bytes Configuration() {
  w::ConfigurationFields c;
  c.name = u"Well 7 daily";
  c.log_type = 1;  // linear
  c.start = LogTime{kStart, 0};
  c.schedule = w::LinearScheduleBytes(kDuration, kInterval);
  return w::ConfigurationSection(c);
}

w::Bytes Data() {
  w::DataFields d;
  d.type_id = 2;  // Level TROLL 700
  d.serial = kSerial;
  d.device_name = u"Well 7";
  d.firmware = 215;
  d.site_name = u"North field";
  d.latitude = 52.3741;
  d.longitude = 4.8897;
  d.elevation = -2.1;
  // Sensor 4: 30 PSI gauge with level and temperature; parameter 2 in PSI
  // (units 17), parameter 1 in Celsius (units 1).
  d.channels = {{4, kSerial, 2, 17}, {4, kSerial, 1, 1}};
  for (std::uint32_t i = 0; i < kRecords; ++i) d.records.push_back(Record(i));
  return w::DataSection(d);
}

w::Bytes Notes() {
  return w::Concat({
      w::NoteBytes(LogTime{kStart - 3600, 0}, 3, {}),  // device reset
      w::ClassNoteBytes(LogTime{kStart - 1200, 0}, 0,
                        w::TextPayload(u"Installed at 6.2 m below the casing top")),
      w::NoteBytes(LogTime{kStart, 0}, 8, w::U16Payload(0xF010)),  // manual start command
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  try {
    w::BinaryFields f;
    f.configuration = Configuration();
    f.notes = Notes();
    f.data = Data();
    f.file_time = FileTime(kStart + kDuration + 600);
    f.text1 = u"Well 7";
    f.text2 = u"North field";
    w::WriteFile(argv[1], w::BinaryFile(f));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
