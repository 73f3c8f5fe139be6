/*
 * Holds the table-driven check sum to a bitwise rule (reflected polynomial 0xA001, start 0xFFFF):
 * the nine-digit check value, every length of 300 random bytes with and without a split, and
 * crc_repeat against feeding one byte at a time.
 */
#include "idc_crc.h"
#include "idc_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

TEST(IdcCrc, CheckValueOfTheNineDigits) {
  const char *digits = "123456789";
  std::span<const uint8_t> bytes{reinterpret_cast<const uint8_t *>(digits), 9};
  // 0x4B37 is the value this rule gives for the ASCII text "123456789", so the table code and the
  // bitwise code must both produce it.
  EXPECT_EQ(limn::decode::crc_update(limn::decode::crc_initial, bytes), 0x4B37);
  EXPECT_EQ(limn::test::crc16_bitwise(bytes), 0x4B37);
}

TEST(IdcCrc, TablesMatchTheBitwiseRuleAtEveryLengthAndSplit) {
  std::mt19937 rng(7);
  std::vector<uint8_t> data(300);
  for (auto &b : data) b = static_cast<uint8_t>(rng());
  for (size_t n = 0; n <= data.size(); ++n) {
    std::span<const uint8_t> all{data.data(), n};
    const uint16_t want = limn::test::crc16_bitwise(all);
    ASSERT_EQ(limn::decode::crc_update(limn::decode::crc_initial, all), want) << n;
    // Splitting at n / 3 (100 bytes become 33 then 67) checks that feeding the returned value back
    // in continues the same sum; for n below 3 the first part is empty.
    const size_t cut = n / 3;
    ASSERT_EQ(limn::decode::crc_update(limn::decode::crc_update(limn::decode::crc_initial, all.first(cut)),
                                       all.subspan(cut)),
              want)
        << n;
  }
}

TEST(IdcCrc, RepeatedByteEqualsFeedingItOneByOne) {
  for (uint8_t byte : {uint8_t(0xFF), uint8_t(0x00), uint8_t(0x5A)}) {
    uint16_t crc = 0x1234;
    for (uint64_t n = 0; n < 600; ++n) {
      // crc_repeat(start, byte, n) must equal n single-byte updates from the same start, so n = 0
      // must return 0x1234 unchanged.
      ASSERT_EQ(limn::decode::crc_repeat(0x1234, byte, n), crc) << int(byte) << " x " << n;
      crc = limn::decode::crc_update(crc, std::span<const uint8_t>(&byte, 1));
    }
  }
  // A long run: the same as two halves fed one after the other.
  const uint64_t big = (uint64_t(1) << 32) + 11;
  // big is 2^32 + 11, so the count must not be held in 32 bits; the halves are 2^31 + 5 and 2^31 +
  // 6 bytes.
  EXPECT_EQ(limn::decode::crc_repeat(0xFFFF, 0xFF, big),
            limn::decode::crc_repeat(limn::decode::crc_repeat(0xFFFF, 0xFF, big / 2), 0xFF, big - big / 2));
}

}  // namespace
