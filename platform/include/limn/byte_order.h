// Little- and big-endian fields in byte buffers, assembled byte by byte so
// that neither the host's byte order nor the field's alignment matters.
// Header only: decoders and test writers include it without linking the
// platform library.
//
// Every function touches exactly the bytes of its field and never checks a
// length: the caller has checked that the field lies inside its buffer. The
// pointer forms need `p` to point at that many bytes; the span forms of the
// loads need `at` plus the field's size to be at most the span's size
// (asserted in debug builds).
#ifndef LIMN_PLATFORM_BYTE_ORDER_H
#define LIMN_PLATFORM_BYTE_ORDER_H

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace limn {
namespace detail {

template <typename T>
concept Word = std::is_unsigned_v<T> &&(sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);

template <Word T>
constexpr T load_le(const std::uint8_t* p) {
  T v = 0;
  for (std::size_t i = sizeof(T); i-- > 0;) v = static_cast<T>((v << 8) | p[i]);
  return v;
}

template <Word T>
constexpr T load_be(const std::uint8_t* p) {
  T v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v = static_cast<T>((v << 8) | p[i]);
  return v;
}

template <Word T>
constexpr void store_le(std::uint8_t* p, T v) {
  for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

template <Word T>
constexpr void store_be(std::uint8_t* p, T v) {
  for (std::size_t i = 0; i < sizeof(T); ++i)
    p[i] = static_cast<std::uint8_t>(v >> (8 * (sizeof(T) - 1 - i)));
}

// The field of n bytes at `at`, which the caller has found inside `bytes`.
constexpr const std::uint8_t* field(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t n) {
  assert(at <= bytes.size() && n <= bytes.size() - at);
  return bytes.data() + at;
}

}  // namespace detail

// ---- loads from a pointer ----

constexpr std::uint16_t load_le16(const std::uint8_t* p) { return detail::load_le<std::uint16_t>(p); }
constexpr std::uint32_t load_le32(const std::uint8_t* p) { return detail::load_le<std::uint32_t>(p); }
constexpr std::uint64_t load_le64(const std::uint8_t* p) { return detail::load_le<std::uint64_t>(p); }
constexpr float load_le_f32(const std::uint8_t* p) { return std::bit_cast<float>(load_le32(p)); }
constexpr double load_le_f64(const std::uint8_t* p) { return std::bit_cast<double>(load_le64(p)); }

constexpr std::uint16_t load_be16(const std::uint8_t* p) { return detail::load_be<std::uint16_t>(p); }
constexpr std::uint32_t load_be32(const std::uint8_t* p) { return detail::load_be<std::uint32_t>(p); }
constexpr std::uint64_t load_be64(const std::uint8_t* p) { return detail::load_be<std::uint64_t>(p); }
constexpr float load_be_f32(const std::uint8_t* p) { return std::bit_cast<float>(load_be32(p)); }
constexpr double load_be_f64(const std::uint8_t* p) { return std::bit_cast<double>(load_be64(p)); }

// ---- loads from a span at an offset ----

constexpr std::uint16_t load_le16(std::span<const std::uint8_t> b, std::size_t at) {
  return load_le16(detail::field(b, at, 2));
}
constexpr std::uint32_t load_le32(std::span<const std::uint8_t> b, std::size_t at) {
  return load_le32(detail::field(b, at, 4));
}
constexpr std::uint64_t load_le64(std::span<const std::uint8_t> b, std::size_t at) {
  return load_le64(detail::field(b, at, 8));
}
constexpr float load_le_f32(std::span<const std::uint8_t> b, std::size_t at) {
  return load_le_f32(detail::field(b, at, 4));
}
constexpr double load_le_f64(std::span<const std::uint8_t> b, std::size_t at) {
  return load_le_f64(detail::field(b, at, 8));
}

constexpr std::uint16_t load_be16(std::span<const std::uint8_t> b, std::size_t at) {
  return load_be16(detail::field(b, at, 2));
}
constexpr std::uint32_t load_be32(std::span<const std::uint8_t> b, std::size_t at) {
  return load_be32(detail::field(b, at, 4));
}
constexpr std::uint64_t load_be64(std::span<const std::uint8_t> b, std::size_t at) {
  return load_be64(detail::field(b, at, 8));
}
constexpr float load_be_f32(std::span<const std::uint8_t> b, std::size_t at) {
  return load_be_f32(detail::field(b, at, 4));
}
constexpr double load_be_f64(std::span<const std::uint8_t> b, std::size_t at) {
  return load_be_f64(detail::field(b, at, 8));
}

// ---- stores to a pointer ----

constexpr void store_le16(std::uint8_t* p, std::uint16_t v) { detail::store_le(p, v); }
constexpr void store_le32(std::uint8_t* p, std::uint32_t v) { detail::store_le(p, v); }
constexpr void store_le64(std::uint8_t* p, std::uint64_t v) { detail::store_le(p, v); }
constexpr void store_le_f32(std::uint8_t* p, float v) { store_le32(p, std::bit_cast<std::uint32_t>(v)); }
constexpr void store_le_f64(std::uint8_t* p, double v) { store_le64(p, std::bit_cast<std::uint64_t>(v)); }

constexpr void store_be16(std::uint8_t* p, std::uint16_t v) { detail::store_be(p, v); }
constexpr void store_be32(std::uint8_t* p, std::uint32_t v) { detail::store_be(p, v); }
constexpr void store_be64(std::uint8_t* p, std::uint64_t v) { detail::store_be(p, v); }
constexpr void store_be_f32(std::uint8_t* p, float v) { store_be32(p, std::bit_cast<std::uint32_t>(v)); }
constexpr void store_be_f64(std::uint8_t* p, double v) { store_be64(p, std::bit_cast<std::uint64_t>(v)); }

}  // namespace limn

#endif
