/*
 * Tests how level_conversion turns configuration word 1 into a device type, a conversion letter
 * and six numbers, that its measured value is worked out in float, and how version text and
 * start-time serials are formed. device_with fixes every float word but the level word, so each
 * table row varies only that word.
 */
#include "idc_info.h"
#include "idc_layout.h"
#include "idc_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace {

using limn::test::float_word;

// A quiet NaN bit pattern; it is passed as level_conversion's second argument in every call here.
const float nan = std::bit_cast<float>(0x7FC00000u);

// The fixed words make the computed measured value exactly 1.0: 0.0980665 * 100000 / (1000 *
// 9.80665) = 9806.65 / 9806.65.
idc_device device_with(uint32_t w1) {
  idc_device d{};
  d.config[limn::decode::config_word_level] = w1;
  d.config[limn::decode::config_word_depth] = float_word(2.5f);
  d.config[limn::decode::config_word_wellhead] = float_word(3.5f);
  d.config[limn::decode::config_word_offset] = float_word(4.5f);
  d.config[limn::decode::config_word_density] = float_word(1000.0f);
  d.config[limn::decode::config_word_pressure] = float_word(0.0980665f);
  return d;
}

struct LevelCase {
  uint32_t w1;
  const char *device_type, *conversion;
  // installation_depth, height_of_wellhead, offset, water_density, measured_value, depth_to_water; NaN =
  // unset
  float numbers[6];
};

const float N = std::bit_cast<float>(0x7FC00000u);
// By the rows, a zero top byte gives "VG" and any other "SG"; byte 2 selects "f" (1) or "g" (2),
// and 3 or 0xFF give an empty letter; with byte 2 zero, a low byte of 1 gives "o" while 0 and 2
// give "e". Computed rows expect measured 1.0 and depth_to_water 2.5 with installation_depth
// unset.
const LevelCase level_cases[] = {
    {0x00000001, "VG", "o", {N, N, N, N, N, N}},
    {0x00000000, "VG", "e", {N, N, N, N, N, N}},
    {0x00000002, "VG", "e", {N, N, N, N, N, N}},
    {0x01000001, "SG", "o", {N, N, N, N, N, N}},
    {0x00010000, "VG", "f", {2.5f, N, N, 1000.0f, N, N}},
    {0x02010000, "SG", "f", {N, N, N, 1000.0f, 1.0f, 2.5f}},  // byte 3 > 1: computed
    {0x01010100, "SG", "f", {N, N, N, 1000.0f, 1.0f, 2.5f}},  // byte 1 set: computed
    {0x01010000, "SG", "f", {2.5f, N, N, 1000.0f, N, N}},     // byte 3 == 1: not computed
    {0x00020000, "VG", "g", {2.5f, 3.5f, 4.5f, 1000.0f, N, N}},
    {0x02020000, "SG", "g", {N, 3.5f, 4.5f, 1000.0f, 1.0f, 2.5f}},
    {0x00030000, "VG", "", {N, N, N, N, N, N}},
    {0x02FF0100, "SG", "", {N, N, N, N, N, N}},
};

TEST(IdcInfo, LevelConversionByModeAndCase) {
  for (const LevelCase &c : level_cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.w1);
    const limn::decode::LevelConversion l = limn::decode::level_conversion(device_with(c.w1), nan);
    EXPECT_EQ(l.device_type, c.device_type);
    EXPECT_EQ(l.conversion, c.conversion);
    const float got[6] = {l.installation_depth, l.height_of_wellhead, l.offset,
                          l.water_density,      l.measured_value,     l.depth_to_water};
    for (int i = 0; i < 6; ++i) {
      // NaN never compares equal to itself, so unset fields are checked with isnan rather than
      // compared.
      if (std::isnan(c.numbers[i]))
        EXPECT_TRUE(std::isnan(got[i])) << i;
      else
        EXPECT_FLOAT_EQ(got[i], c.numbers[i]) << i;
    }
  }
}

TEST(IdcInfo, MeasuredValueIsComputedInSinglePrecision) {
  idc_device d = device_with(0x02010000);
  d.config[limn::decode::config_word_density] = float_word(998.2f);
  d.config[limn::decode::config_word_pressure] = float_word(0.3f);
  // Every operand is a float literal, so want is computed in single precision; comparing bit
  // patterns rejects a result rounded from double that lands on a different float.
  const float want = 0.3f * 100000.0f / (998.2f * 9.80665f);
  EXPECT_EQ(std::bit_cast<uint32_t>(limn::decode::level_conversion(d, nan).measured_value),
            std::bit_cast<uint32_t>(want));
}

TEST(IdcInfo, VersionTextAndStartTime) {
  idc_device d{};
  d.version_major = 3;
  d.version_minor = 10;
  // The minor number is printed in decimal with no padding, so minor 10 gives "3.10".
  EXPECT_EQ(limn::decode::version_text(d), "3.10");
  d.version_major = 255;
  d.version_minor = 255;
  EXPECT_EQ(limn::decode::version_text(d), "255.255");
  EXPECT_EQ(limn::decode::start_time_serial(0), 730486.0);
  // 43200 seconds adds 0.5, so the serial counts days of 86400 seconds from the value for 0.
  EXPECT_EQ(limn::decode::start_time_serial(43200), 730486.5);
}

}  // namespace
