/*
 * Implements ByteStream's reads, each of which goes through Take. Take moves the position only
 * when enough bytes remain, so a short read leaves the stream unchanged. Value forms then return
 * zero, while status forms return kStatusFail and leave their output alone.
 */
#include "byte_stream.h"

#include "limn/byte_order.h"

namespace limn::decode {

const std::uint8_t* ByteStream::Take(std::size_t n) {
  if (!Has(n)) return nullptr;
  // The pointer goes into the caller's span, which must stay alive while the pointer is used.
  const std::uint8_t* p = bytes_.data() + pos_;
  pos_ += n;
  return p;
}

std::uint8_t ByteStream::ReadU8() {
  const std::uint8_t* p = Take(1);
  return p ? p[0] : 0;
}

std::uint16_t ByteStream::ReadU16() {
  const std::uint8_t* p = Take(2);
  return p ? limn::load_be16(p) : 0;
}

std::uint32_t ByteStream::ReadU32() {
  const std::uint8_t* p = Take(4);
  return p ? limn::load_be32(p) : 0;
}

float ByteStream::ReadFloat() {
  const std::uint8_t* p = Take(4);
  return p ? limn::load_be_f32(p) : 0.0f;
}

double ByteStream::ReadDouble() {
  const std::uint8_t* p = Take(8);
  return p ? limn::load_be_f64(p) : 0.0;
}

Guid ByteStream::ReadGuid() {
  Guid g;
  const std::uint8_t* p = Take(16);
  if (!p) return g;
  // The first three GUID fields are big-endian; the last eight bytes are copied in stream order.
  g.data1 = limn::load_be32(p);
  g.data2 = limn::load_be16(p + 4);
  g.data3 = limn::load_be16(p + 6);
  for (int i = 0; i < 8; ++i) g.data4[i] = p[8 + i];
  return g;
}

std::u16string ByteStream::ReadFixedText(std::size_t units) {
  std::u16string text;
  // Comparing against remaining() / 2 avoids the overflow that units * 2 could produce for a huge
  // count.
  if (units > remaining() / 2) return text;
  const std::uint8_t* p = Take(units * 2);
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t unit = static_cast<char16_t>(limn::load_be16(p + 2 * i));
    if (unit != 0) text.push_back(unit);
  }
  return text;
}

LogTime ByteStream::ReadLogTime() {
  LogTime t;
  // Two separate reads: with only four bytes left, the seconds are read and the fraction comes
  // back as 0.
  t.seconds = ReadU32();
  t.fraction = ReadU16();
  return t;
}

LogStatus ByteStream::ReadU8(std::uint8_t& out) {
  const std::uint8_t* p = Take(1);
  if (!p) return kStatusFail;
  out = p[0];
  return kStatusOk;
}

LogStatus ByteStream::ReadU16(std::uint16_t& out) {
  const std::uint8_t* p = Take(2);
  if (!p) return kStatusFail;
  out = limn::load_be16(p);
  return kStatusOk;
}

LogStatus ByteStream::ReadU32(std::uint32_t& out) {
  const std::uint8_t* p = Take(4);
  if (!p) return kStatusFail;
  out = limn::load_be32(p);
  return kStatusOk;
}

LogStatus ByteStream::ReadFloat(float& out) {
  const std::uint8_t* p = Take(4);
  if (!p) return kStatusFail;
  out = limn::load_be_f32(p);
  return kStatusOk;
}

LogStatus ByteStream::ReadDouble(double& out) {
  const std::uint8_t* p = Take(8);
  if (!p) return kStatusFail;
  out = limn::load_be_f64(p);
  return kStatusOk;
}

std::span<const std::uint8_t> ByteStream::ReadBytes(std::size_t n) {
  const std::uint8_t* p = Take(n);
  if (!p) return {};
  return {p, n};
}

std::span<const std::uint8_t> ByteStream::ReadRest() {
  // At the end of the stream this returns an empty span.
  std::span<const std::uint8_t> rest = bytes_.subspan(pos_);
  pos_ = bytes_.size();
  return rest;
}

bool ByteStream::Skip(std::size_t n) { return Take(n) != nullptr; }

}  // namespace limn::decode
