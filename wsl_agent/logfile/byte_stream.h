// Bounded reads over one byte span. Everything inside a WSL section is
// big-endian; the outer binary header is little-endian (limn::load_le*).
// A read that needs more bytes than remain yields 0 (0.0, an all-zero GUID,
// an empty text) and leaves the position where it was; the status-returning
// forms report the same case as kStatusFail. The stream never owns its bytes:
// the span must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "log_status.h"
#include "log_time.h"

namespace limn::decode {

struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::uint8_t data4[8] = {};
  bool operator==(const Guid&) const = default;
};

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

}  // namespace limn::decode
