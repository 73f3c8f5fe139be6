// Bounded reads over one byte span. Everything inside a WSL section is
// big-endian; the outer binary header is little-endian (Load*LE helpers).
// A read that needs more bytes than remain yields 0 (0.0, an all-zero GUID,
// an empty text) and leaves the position where it was; the status-returning
// forms report the same case as kStatusFail. The stream never owns its bytes:
// the span must outlive it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "log_status.h"
#include "log_time.h"

namespace wsl {

struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::uint8_t data4[8] = {};
  bool operator==(const Guid&) const = default;
};

inline std::uint16_t LoadBE16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t LoadBE32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}
inline std::uint64_t LoadBE64(const std::uint8_t* p) {
  return (std::uint64_t{LoadBE32(p)} << 32) | LoadBE32(p + 4);
}
inline std::uint16_t LoadLE16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t LoadLE32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}
inline std::uint64_t LoadLE64(const std::uint8_t* p) {
  return std::uint64_t{LoadLE32(p)} | (std::uint64_t{LoadLE32(p + 4)} << 32);
}
inline float LoadBEFloat(const std::uint8_t* p) { return std::bit_cast<float>(LoadBE32(p)); }
inline double LoadBEDouble(const std::uint8_t* p) { return std::bit_cast<double>(LoadBE64(p)); }

class ByteStream {
 public:
  ByteStream() = default;
  explicit ByteStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t size() const { return bytes_.size(); }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return bytes_.size() - pos_; }
  bool at_end() const { return pos_ >= bytes_.size(); }
  bool Has(std::size_t n) const { return n <= remaining(); }

  // Value forms: 0 / 0.0 / zero GUID / empty text when short, position kept.
  std::uint8_t ReadU8();
  std::uint16_t ReadU16();
  std::uint32_t ReadU32();
  float ReadFloat();
  double ReadDouble();
  Guid ReadGuid();
  // N UTF-16 big-endian code units (2N bytes); zero units are dropped
  // wherever they stand.
  std::u16string ReadFixedText(std::size_t units);
  // u32 seconds, then u16 fraction, each read on its own (a missing
  // fraction reads as 0).
  LogTime ReadLogTime();

  // Status forms: kStatusFail when short, position kept, out untouched.
  LogStatus ReadU8(std::uint8_t& out);
  LogStatus ReadU16(std::uint16_t& out);
  LogStatus ReadU32(std::uint32_t& out);
  LogStatus ReadFloat(float& out);
  LogStatus ReadDouble(double& out);

  // The next n bytes as a view (empty and position kept when short).
  std::span<const std::uint8_t> ReadBytes(std::size_t n);
  // Everything after the position; the position moves to the end.
  std::span<const std::uint8_t> ReadRest();
  // Moves forward by n; false (position kept) when fewer remain.
  bool Skip(std::size_t n);

 private:
  const std::uint8_t* Take(std::size_t n);

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

}  // namespace wsl
