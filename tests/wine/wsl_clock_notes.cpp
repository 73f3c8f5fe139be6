// Test-only: writes a small WSL log whose notes show times as the display
// settings say (two clock settings), for the comparison that reads those
// settings from HKCU on Windows. Usage: wsl_clock_notes FILE
#include <cstdint>
#include <cstdio>
#include <exception>

#include "wsl_writer.h"

namespace {

namespace w = limn::test;
using limn::decode::LogTime;

constexpr std::uint32_t kStart = 1561984496;  // 2019-07-01 12:34:56 UTC, daylight time in Europe
constexpr std::uint32_t kInterval = 60;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  try {
    w::ConfigurationFields c;
    c.name = u"Clock notes";
    c.start = LogTime{kStart, 0};
    c.schedule = w::LinearScheduleBytes(2 * kInterval, kInterval);
    w::DataFields d;
    d.type_id = 2;
    d.serial = 4711;
    d.device_name = u"Clock";
    d.channels = {{4, 4711, 1, 1}};
    for (std::uint32_t i = 0; i < 2; ++i) {
      w::RecordFields r;
      r.time = LogTime{kStart + i * kInterval, 0};
      r.values = {{static_cast<float>(20 + i), 0}};
      d.records.push_back(r);
    }
    w::BinaryFields f;
    f.configuration = w::ConfigurationSection(c);
    f.data = w::DataSection(d);
    f.notes = w::Concat({
        w::NoteBytes(LogTime{kStart - 60, 0}, 1, w::TimePayload(LogTime{kStart, 0})),       // user clock set
        w::NoteBytes(LogTime{kStart + 30, 0}, 2, w::TimePayload(LogTime{kStart + 45, 0})),  // fault recovery
    });
    f.text1 = u"Clock";
    f.text2 = u"Bench";
    w::WriteFile(argv[1], w::BinaryFile(f));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
