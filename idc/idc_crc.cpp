#include "idc_crc.h"

#include "limn/byte_order.h"

#include <array>

namespace limn::decode {
namespace {

constexpr uint16_t poly = 0xA001;

constexpr uint16_t step_bits(uint16_t crc) {
  for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ poly : crc >> 1;
  return crc;
}

// Slicing by eight: table k holds the effect of a byte followed by k zero
// bytes, so eight bytes cost eight look-ups and no bit loop.
using Tables = std::array<std::array<uint16_t, 256>, 8>;

constexpr Tables make_tables() {
  Tables t{};
  for (unsigned b = 0; b < 256; ++b) t[0][b] = step_bits(static_cast<uint16_t>(b));
  for (unsigned k = 1; k < 8; ++k)
    for (unsigned b = 0; b < 256; ++b)
      t[k][b] = static_cast<uint16_t>((t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF]);
  return t;
}

constexpr Tables tables = make_tables();

// One byte step is affine over GF(2)^16: f(x) = M x ^ c. Columns of M are the
// images of the unit vectors.
struct Affine {
  std::array<uint16_t, 16> column;
  uint16_t constant;

  uint16_t linear(uint16_t x) const {
    uint16_t r = 0;
    for (int i = 0; i < 16; ++i)
      if (x & (1u << i)) r ^= column[i];
    return r;
  }
  uint16_t apply(uint16_t x) const { return static_cast<uint16_t>(linear(x) ^ constant); }
};

// (g after f)(x) = g(f(x)).
Affine compose(const Affine &g, const Affine &f) {
  Affine r{};
  for (int i = 0; i < 16; ++i) r.column[i] = g.linear(f.column[i]);
  r.constant = g.apply(f.constant);
  return r;
}

Affine byte_step(uint8_t byte) {
  Affine f{};
  auto step = [byte](uint16_t x) { return static_cast<uint16_t>((x >> 8) ^ tables[0][(x ^ byte) & 0xFF]); };
  f.constant = step(0);
  for (int i = 0; i < 16; ++i)
    f.column[i] = static_cast<uint16_t>(step(static_cast<uint16_t>(1u << i)) ^ f.constant);
  return f;
}

}  // namespace

uint16_t crc_update(uint16_t crc, std::span<const uint8_t> bytes) {
  const uint8_t *p = bytes.data();
  size_t n = bytes.size();
  while (n >= 8) {
    const uint16_t x = static_cast<uint16_t>(crc ^ limn::load_le16(p));
    crc = static_cast<uint16_t>(tables[7][x & 0xFF] ^ tables[6][x >> 8] ^ tables[5][p[2]] ^ tables[4][p[3]] ^
                                tables[3][p[4]] ^ tables[2][p[5]] ^ tables[1][p[6]] ^ tables[0][p[7]]);
    p += 8;
    n -= 8;
  }
  while (n--) crc = static_cast<uint16_t>((crc >> 8) ^ tables[0][(crc ^ *p++) & 0xFF]);
  return crc;
}

uint16_t crc_repeat(uint16_t crc, uint8_t byte, uint64_t count) {
  // Short runs (a field or a record past the end) are cheaper stepped.
  if (count <= 512) {
    for (uint64_t i = 0; i < count; ++i)
      crc = static_cast<uint16_t>((crc >> 8) ^ tables[0][(crc ^ byte) & 0xFF]);
    return crc;
  }
  Affine power = byte_step(byte);
  Affine result{};
  for (int i = 0; i < 16; ++i) result.column[i] = static_cast<uint16_t>(1u << i);
  while (count) {
    if (count & 1) result = compose(power, result);
    power = compose(power, power);
    count >>= 1;
  }
  return result.apply(crc);
}

}  // namespace limn::decode
