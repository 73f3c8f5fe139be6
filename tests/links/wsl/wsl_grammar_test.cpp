// The WSL link's reply lines from end to end: records written by the
// agent's writer and read back by the module's reader come out as they went
// in, apart from what the lines cannot carry (line breaks in a text, a last
// note without its line end).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "agent_import.h"
#include "wsl_reply.h"

namespace {

// One round trip: the record and units handed to the writer, and the ones the reader must produce,
// which differ only where a line cannot carry a text.
struct Case {
  const char* name;
  wsl_device device;  // what the agent sends
  std::vector<wsl_unit> units;
  wsl_device expected;  // what the module reads
  std::vector<wsl_unit> expected_units;
};

wsl_device device(const char* id, std::uint32_t serial, std::uint16_t firmware, double lat, double lon,
                  double elevation, const char* name, const char* site, const char* type, const char* log,
                  double start, double stop, std::uint16_t columns, std::uint32_t interval,
                  std::uint32_t duration, std::uint16_t avg, std::uint16_t sample, const char* comment) {
  // d{} zeroes the record first, so any bytes that strncpy does not write stay zero.
  wsl_device d{};
  std::strncpy(d.device_id, id, kDeviceIdLen);
  d.serial_no = serial;
  d.firmware_version = firmware;
  d.latitude = lat;
  d.longitude = lon;
  d.elevation = elevation;
  std::strncpy(d.device_name, name, kDeviceNameLen);
  std::strncpy(d.site_name, site, kSiteNameLen);
  std::strncpy(d.logtype, type, kLogTypeLen);
  std::strncpy(d.logname, log, kLogNameLen);
  d.start_time = start;
  d.stop_time = stop;
  d.recorded_channels = columns;
  d.interval = interval;
  d.duration = duration;
  d.avg_count = avg;
  d.sample_interval = sample;
  std::strncpy(d.comment, comment, kCommentLen);
  return d;
}

wsl_unit unit(std::uint8_t channel, const char* parameter, const char* text, const char* description,
              const char* sensor, std::uint32_t serial) {
  wsl_unit u{};
  u.channel = channel;
  std::strncpy(u.parameter, parameter, kParameterLen);
  std::strncpy(u.text, text, kUnitTextLen);
  std::strncpy(u.description, description, kUnitDescriptionLen);
  std::strncpy(u.sensor, sensor, kSensorLen);
  u.serial_no = serial;
  return u;
}

// Three cases: ordinary values; texts that fill every field alongside extreme numbers; and line
// breaks inside texts.
std::vector<Case> cases() {
  // A NaN whose payload bits must survive the trip; expect_same compares the bit patterns, not the
  // values.
  const double nan_with_payload = std::bit_cast<double>(std::uint64_t{0x7FF800000000BEEF});
  const std::string full_id(kDeviceIdLen, 'I');
  const std::string full_name(kDeviceNameLen, 'N');
  const std::string full_type(kLogTypeLen, 'T');
  const std::string full_sensor(kSensorLen, 'S');
  const std::string full_parameter(kParameterLen, 'P');
  const std::string full_text(kUnitTextLen, 'U');
  const std::string full_description(kUnitDescriptionLen, 'D');

  std::vector<Case> out;
  {
    const wsl_device d = device("Level TROLL 700", 123456, 215, 52.25, -4.5, 0.0, "Well 7", "", "linearavg",
                                "Spring", 734139.0 + 1.0 / 24, 0.0, 3, 60, 86400, 10, 2,
                                "01/01/10 01:00  first\n01/01/10 02:00  second\n");
    const std::vector<wsl_unit> u = {
        unit(1, "Days since Jan 1, 0 A.D.", "date", "Matlab serial date", "Date and Time", 0),
        unit(2, "Pressure", "m", "Meters", "30 PSI gauge", 4242),
        unit(3, "Temperature", "C", "Celsius", "Temperature", 7)};
    out.push_back({"two_channels", d, u, d, u});
  }
  {
    // Negative zero, infinity, the NaN, the smallest denormal, -1e300 and the largest integers of
    // each width check that every number goes through exactly.
    const wsl_device d =
        device(full_id.c_str(), UINT32_MAX, UINT16_MAX, -0.0, std::numeric_limits<double>::infinity(),
               nan_with_payload, full_name.c_str(), full_name.c_str(), full_type.c_str(), full_name.c_str(),
               std::numeric_limits<double>::denorm_min(), -1e300, 9, UINT32_MAX, 0, UINT16_MAX, 0, "");
    std::vector<wsl_unit> u;
    for (std::uint8_t c = 1; c <= 9; ++c)
      u.push_back(unit(c, full_parameter.c_str(), full_text.c_str(), full_description.c_str(),
                       full_sensor.c_str(), c == 9 ? UINT32_MAX : c));
    out.push_back({"widest_values_and_eight_channels", d, u, d, u});
  }
  {
    const wsl_device d = device("id\r\nDATA 1 X", 1, 1, 1.0, 2.0, 3.0, "a\nb", "c\rd", "t", "l", 1.0, 2.0, 2,
                                1, 1, 1, 1, "note one\r\nnote two\nno line end");
    const std::vector<wsl_unit> u = {unit(1, "p\nq", "t", "d", "s\r", 1), unit(2, "p", "t\n", "d", "s", 2)};
    // Each CR or LF inside a one-line field becomes one blank, so "\r\n" gives two blanks and the
    // text "DATA 1 X" stays inside the id. In the comment, a CR becomes a blank, each LF still
    // ends a note, and the last note, which has no line end, is dropped.
    const wsl_device e = device("id  DATA 1 X", 1, 1, 1.0, 2.0, 3.0, "a b", "c d", "t", "l", 1.0, 2.0, 2, 1,
                                1, 1, 1, "note one \nnote two\n");
    const std::vector<wsl_unit> eu = {unit(1, "p q", "t", "d", "s ", 1), unit(2, "p", "t ", "d", "s", 2)};
    out.push_back({"line_breaks_become_blanks", d, u, e, eu});
  }
  return out;
}

// Comparing bit patterns tells -0.0 from 0.0 and keeps NaN payloads, where == would find a NaN
// unequal to itself.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

void expect_same(const wsl_device& got, const wsl_device& want, const std::string& name) {
  EXPECT_STREQ(got.device_id, want.device_id) << name;
  EXPECT_EQ(got.serial_no, want.serial_no) << name;
  EXPECT_EQ(got.firmware_version, want.firmware_version) << name;
  EXPECT_EQ(bits(got.latitude), bits(want.latitude)) << name;
  EXPECT_EQ(bits(got.longitude), bits(want.longitude)) << name;
  EXPECT_EQ(bits(got.elevation), bits(want.elevation)) << name;
  EXPECT_STREQ(got.device_name, want.device_name) << name;
  EXPECT_STREQ(got.site_name, want.site_name) << name;
  EXPECT_STREQ(got.logtype, want.logtype) << name;
  EXPECT_STREQ(got.logname, want.logname) << name;
  EXPECT_EQ(bits(got.start_time), bits(want.start_time)) << name;
  EXPECT_EQ(bits(got.stop_time), bits(want.stop_time)) << name;
  EXPECT_EQ(got.recorded_channels, want.recorded_channels) << name;
  EXPECT_EQ(got.interval, want.interval) << name;
  EXPECT_EQ(got.duration, want.duration) << name;
  EXPECT_EQ(got.avg_count, want.avg_count) << name;
  EXPECT_EQ(got.sample_interval, want.sample_interval) << name;
  EXPECT_STREQ(got.comment, want.comment) << name;
}

void expect_same(const wsl_unit& got, const wsl_unit& want, const std::string& name) {
  EXPECT_EQ(got.channel, want.channel) << name;
  EXPECT_STREQ(got.parameter, want.parameter) << name;
  EXPECT_STREQ(got.text, want.text) << name;
  EXPECT_STREQ(got.description, want.description) << name;
  EXPECT_STREQ(got.sensor, want.sensor) << name;
  EXPECT_EQ(got.serial_no, want.serial_no) << name;
}

// open_memstream collects everything write_reply prints; text and size are final only after
// fclose, and the buffer is released with free.
std::string written(const limn::agent::ImportResult& result) {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  EXPECT_NE(out, nullptr);
  EXPECT_EQ(limn::agent::write_reply(out, result), 0);
  std::fclose(out);
  std::string s(text, size);
  std::free(text);
  return s;
}

TEST(WslGrammar, WriterToReaderRoundTrip) {
  for (const Case& c : cases()) {
    limn::agent::ImportResult result;
    result.device = std::make_unique<wsl_device>(c.device);
    result.units = c.units;
    // Five rows of 8 bytes per channel: with 3 channels that is 5 * 3 * 8 = 120 bytes, and the
    // reader must report 120 / (3 * 8) = 5 rows.
    result.size = 5u * c.device.recorded_channels * 8;  // five rows
    result.block_name = "LIMN_MEMORY_0000ABCD";

    std::istringstream lines(written(result));
    limn::module::Reply reply;
    int last = 0;
    int count = 0;
    // Lines are read until parse_reply_line returns something other than 0; each result must be 0
    // (more lines to come) or kEndOfReply, and err_msg is shown when a line fails.
    for (std::string line; last == 0 && std::getline(lines, line); ++count) {
      last = limn::module::parse_reply_line(line.c_str(), reply);
      ASSERT_TRUE(last == 0 || last == limn::module::kEndOfReply)
          << c.name << ": " << line << ": " << err_msg;
    }
    // The reply must finish with its end line, with nothing written after it.
    EXPECT_EQ(last, limn::module::kEndOfReply) << c.name;
    std::string rest;
    EXPECT_FALSE(std::getline(lines, rest)) << c.name << ": a line after END";

    expect_same(reply.device, c.expected, c.name);
    // The unit count is asserted first so that the indexing below stays within both vectors.
    ASSERT_EQ(reply.units.size(), c.expected_units.size()) << c.name;
    for (std::size_t i = 0; i < reply.units.size(); ++i)
      expect_same(reply.units[i], c.expected_units[i], std::string(c.name) + " unit " + std::to_string(i));
    EXPECT_TRUE(reply.have_data) << c.name;
    EXPECT_EQ(reply.rows, 5u) << c.name;
    EXPECT_EQ(reply.block_name, "LIMN_MEMORY_0000ABCD") << c.name;
  }
}

}  // namespace
