// Values of the info structure that the module derives from the device
// record rather than copying: version text, device type and the
// level-conversion settings held in configuration word W1.
#ifndef LIMNOTRACE_IDC_INFO_H
#define LIMNOTRACE_IDC_INFO_H

#include "idc_records.h"

#include <string>

namespace limn::decode {

inline constexpr double serial_2000 = 730486.0;  // 1 January 2000 as a serial date

struct LevelConversion {
  std::string device_type;  // "SG" or "VG"
  std::string conversion;   // "o", "e", "f", "g"; empty for an unknown mode
  float installation_depth;
  float height_of_wellhead;
  float offset;
  float water_density;
  float measured_value;
  float depth_to_water;
};

// Numbers not set by the mode are `nan`.
LevelConversion level_conversion(const idc_device &device, float nan);

// "major.minor".
std::string version_text(const idc_device &device);

// Recording start, seconds since 2000, as a serial date.
double start_time_serial(uint32_t seconds);

}  // namespace limn::decode

#endif
