// The platform's byte-order loads and stores shared by the IDC decoder and
// the WSL reader: both orders, every width, fields at odd offsets, and
// stores that touch nothing beside their field.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "limn/byte_order.h"

namespace {

// Bytes that count upward, so each byte's position shows in a loaded value: the first two read
// little-endian give 0x0201.
constexpr std::array<std::uint8_t, 8> kCounting = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

// Usable in constant expressions, so layouts can be checked at compile time.
static_assert(limn::load_le16(kCounting.data()) == 0x0201);
static_assert(limn::load_be32(kCounting.data()) == 0x01020304u);
static_assert(limn::load_le64(kCounting, 0) == 0x0807060504030201ull);
// The lambda is called at once inside static_assert, so the stores must work in constant
// evaluation too; a big-endian store read back little-endian reverses the byte order, turning
// 0xA1B2C3D4 into 0xD4C3B2A1.
static_assert([] {
  std::array<std::uint8_t, 4> b{};
  limn::store_be32(b.data(), 0xA1B2C3D4u);
  return limn::load_le32(b.data()) == 0xD4C3B2A1u;
}());

// Expected results of every load width in both orders for a field starting at `at`.
struct WordCase {
  const char *name;
  std::size_t at;  // offset into kField
  std::uint16_t le16, be16;
  std::uint32_t le32, be32;
  std::uint64_t le64, be64;
};

// Top bits set in every width, so a sign extension or a lost byte shows.
constexpr std::array<std::uint8_t, 11> kField = {0x00, 0xFF, 0x80, 0x01, 0x7F, 0xFE,
                                                 0x10, 0x20, 0xC3, 0x3C, 0x99};

// At offset 1 the first bytes are FF 80, so le16 is 0x80FF and be16 is 0xFF80. The last case
// starts at 3, so its 64-bit field ends exactly on kField's final byte, 0x99.
const WordCase kWords[] = {
    {"at start", 0, 0xFF00, 0x00FF, 0x0180FF00u, 0x00FF8001u, 0x2010FE7F0180FF00ull, 0x00FF80017FFE1020ull},
    {"odd offset", 1, 0x80FF, 0xFF80, 0x7F0180FFu, 0xFF80017Fu, 0xC32010FE7F0180FFull, 0xFF80017FFE1020C3ull},
    {"last 8 bytes", 3, 0x7F01, 0x017F, 0x10FE7F01u, 0x017FFE10u, 0x993CC32010FE7F01ull,
     0x017FFE1020C33C99ull},
};

// Each case is checked through the pointer form and through the span form with an offset.
TEST(ByteOrder, LoadsEveryWidthInBothOrders) {
  for (const WordCase &c : kWords) {
    SCOPED_TRACE(c.name);
    const std::uint8_t *p = kField.data() + c.at;
    EXPECT_EQ(limn::load_le16(p), c.le16);
    EXPECT_EQ(limn::load_be16(p), c.be16);
    EXPECT_EQ(limn::load_le32(p), c.le32);
    EXPECT_EQ(limn::load_be32(p), c.be32);
    EXPECT_EQ(limn::load_le64(p), c.le64);
    EXPECT_EQ(limn::load_be64(p), c.be64);
    // The span forms read the same field.
    EXPECT_EQ(limn::load_le16(kField, c.at), c.le16);
    EXPECT_EQ(limn::load_be16(kField, c.at), c.be16);
    EXPECT_EQ(limn::load_le32(kField, c.at), c.le32);
    EXPECT_EQ(limn::load_be32(kField, c.at), c.be32);
    EXPECT_EQ(limn::load_le64(kField, c.at), c.le64);
    EXPECT_EQ(limn::load_be64(kField, c.at), c.be64);
  }
}

// 10.0f has the IEEE 754 single pattern 0x41200000 and -0.5 the double pattern 0xBFE0000000000000;
// these arrays hold those words in each byte order, and both values compare exactly.
TEST(ByteOrder, LoadsFloatsAsTheirBitPatterns) {
  const std::uint8_t le_ten[] = {0x00, 0x00, 0x20, 0x41};
  const std::uint8_t be_ten[] = {0x41, 0x20, 0x00, 0x00};
  const std::uint8_t le_minus_half[] = {0, 0, 0, 0, 0, 0, 0xE0, 0xBF};
  const std::uint8_t be_minus_half[] = {0xBF, 0xE0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(limn::load_le_f32(le_ten), 10.0f);
  EXPECT_EQ(limn::load_be_f32(be_ten), 10.0f);
  EXPECT_EQ(limn::load_le_f64(le_minus_half), -0.5);
  EXPECT_EQ(limn::load_be_f64(be_minus_half), -0.5);
  EXPECT_EQ(limn::load_le_f32(std::span<const std::uint8_t>(le_ten), 0), 10.0f);
  EXPECT_EQ(limn::load_be_f64(std::span<const std::uint8_t>(be_minus_half), 0), -0.5);
}

// Each store into the middle of a guarded buffer: the field's bytes as
// expected, the guards untouched, and the load of the same order gives the
// value back.
TEST(ByteOrder, StoresOnlyTheirFieldAndRoundTrip) {
  // The guard value differs from every byte any case stores, so a stray write beside the field
  // shows as a changed guard.
  constexpr std::uint8_t kGuard = 0x5A;
  // An odd offset, and in 16 bytes even an 8-byte field leaves guards on both sides.
  constexpr std::size_t kAt = 3;
  // Plain function pointers for the store and the check; the lambdas capture nothing, so they
  // convert to them.
  struct StoreCase {
    const char *name;
    void (*store)(std::uint8_t *);
    std::vector<std::uint8_t> field;
    bool (*loads_back)(const std::uint8_t *);
  };
  const StoreCase cases[] = {
      {"le16",
       [](std::uint8_t *p) { limn::store_le16(p, 0xBEEF); },
       {0xEF, 0xBE},
       [](const std::uint8_t *p) { return limn::load_le16(p) == 0xBEEF; }},
      {"be16",
       [](std::uint8_t *p) { limn::store_be16(p, 0xBEEF); },
       {0xBE, 0xEF},
       [](const std::uint8_t *p) { return limn::load_be16(p) == 0xBEEF; }},
      {"le32",
       [](std::uint8_t *p) { limn::store_le32(p, 0x89ABCDEFu); },
       {0xEF, 0xCD, 0xAB, 0x89},
       [](const std::uint8_t *p) { return limn::load_le32(p) == 0x89ABCDEFu; }},
      {"be32",
       [](std::uint8_t *p) { limn::store_be32(p, 0x89ABCDEFu); },
       {0x89, 0xAB, 0xCD, 0xEF},
       [](const std::uint8_t *p) { return limn::load_be32(p) == 0x89ABCDEFu; }},
      {"le64",
       [](std::uint8_t *p) { limn::store_le64(p, 0x8000000000000001ull); },
       {1, 0, 0, 0, 0, 0, 0, 0x80},
       [](const std::uint8_t *p) { return limn::load_le64(p) == 0x8000000000000001ull; }},
      {"be64",
       [](std::uint8_t *p) { limn::store_be64(p, 0x8000000000000001ull); },
       {0x80, 0, 0, 0, 0, 0, 0, 1},
       [](const std::uint8_t *p) { return limn::load_be64(p) == 0x8000000000000001ull; }},
      {"le f32",
       [](std::uint8_t *p) { limn::store_le_f32(p, 10.0f); },
       {0x00, 0x00, 0x20, 0x41},
       [](const std::uint8_t *p) { return limn::load_le_f32(p) == 10.0f; }},
      {"be f32",
       [](std::uint8_t *p) { limn::store_be_f32(p, 10.0f); },
       {0x41, 0x20, 0x00, 0x00},
       [](const std::uint8_t *p) { return limn::load_be_f32(p) == 10.0f; }},
      {"le f64",
       [](std::uint8_t *p) { limn::store_le_f64(p, -0.5); },
       {0, 0, 0, 0, 0, 0, 0xE0, 0xBF},
       [](const std::uint8_t *p) { return limn::load_le_f64(p) == -0.5; }},
      {"be f64",
       [](std::uint8_t *p) { limn::store_be_f64(p, -0.5); },
       {0xBF, 0xE0, 0, 0, 0, 0, 0, 0},
       [](const std::uint8_t *p) { return limn::load_be_f64(p) == -0.5; }},
  };
  // The buffer is filled afresh for each case, so one case's bytes cannot hide another's stray
  // write.
  for (const StoreCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::array<std::uint8_t, 16> buffer;
    buffer.fill(kGuard);
    c.store(buffer.data() + kAt);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      // Bytes from kAt up to kAt plus the field size must hold the expected field; every other
      // byte must still be the guard.
      const bool in_field = i >= kAt && i < kAt + c.field.size();
      EXPECT_EQ(buffer[i], in_field ? c.field[i - kAt] : kGuard) << "byte " << i;
    }
    // Loading in the same order from the same place must give the stored value back.
    EXPECT_TRUE(c.loads_back(buffer.data() + kAt));
  }
}

}  // namespace
