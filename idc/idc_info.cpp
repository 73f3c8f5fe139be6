/*
 * Derives the info-structure values that are not plain copies of the device record.
 * level_conversion decodes the bytes of configuration word W1 into a device type and conversion
 * letter, then fills only the depth, density and pressure figures that the chosen mode uses.
 * version_text and start_time_serial format the version and the recording start. Each function
 * reads only its arguments, so they may be called in any order.
 */
#include "idc_info.h"

#include "idc_layout.h"

#include <bit>
#include <cstdio>

namespace limn::decode {
namespace {

uint8_t byte_of(uint32_t word, int n) { return static_cast<uint8_t>(word >> (8 * n)); }
float word_float(const idc_device &d, size_t n) { return std::bit_cast<float>(d.config[n]); }

constexpr double seconds_per_day = 86400.0;

}  // namespace

LevelConversion level_conversion(const idc_device &device, float nan) {
  const uint32_t w1 = device.config[config_word_level];
  const uint8_t type = byte_of(w1, level_byte_device_type);
  // Every number starts as the caller's nan, so modes that set nothing, mode 0 included, leave
  // them all nan.
  LevelConversion c{type != 0 ? "SG" : "VG", "", nan, nan, nan, nan, nan, nan};
  const uint8_t mode = byte_of(w1, level_byte_mode);
  // Example: W1 = 0x01020000 gives type 1 (SG) and mode 2 (g); computed byte 0 and type not above
  // 1, so W2 becomes installation_depth.
  const bool computed = type > 1 || byte_of(w1, level_byte_computed) != 0;
  if (mode == 0) {
    c.conversion = byte_of(w1, level_byte_kind) == 1 ? "o" : "e";
    return c;
  }
  // Modes above 2 return with conversion left empty.
  if (mode > 2) return c;
  c.conversion = mode == 1 ? "f" : "g";
  const float w2 = word_float(device, config_word_depth), w5 = word_float(device, config_word_density),
              w6 = word_float(device, config_word_pressure);
  c.water_density = w5;
  if (computed) {
    // Pressure in bar to metres of water, all in single precision.
    const float pascal_per_bar = 100000.0f, gravity = 9.80665f;
    // Example: 1 bar and density 1000 give 100000 / 9806.65 ≈ 10.197 m.
    c.measured_value = w6 * pascal_per_bar / (w5 * gravity);
    c.depth_to_water = w2;
  } else {
    c.installation_depth = w2;
  }
  if (mode == 2) {
    c.height_of_wellhead = word_float(device, config_word_wellhead);
    c.offset = word_float(device, config_word_offset);
  }
  return c;
}

std::string version_text(const idc_device &device) {
  char text[11];
  std::snprintf(text, sizeof text, "%d.%d", device.version_major, device.version_minor);
  return text;
}

// Example: 86400 seconds gives 1 + 730486 = 730487.0.
double start_time_serial(uint32_t seconds) { return seconds / seconds_per_day + serial_2000; }

}  // namespace limn::decode
