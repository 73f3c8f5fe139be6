/*
 * Checks ByteStream, a reader over a byte vector that takes big-endian integers, floats, doubles,
 * GUIDs, log times and fixed-length UTF-16 text in sequence. It also checks the little- and
 * big-endian load helpers from limn/byte_order.h. A value-returning read that lacks bytes gives
 * zero or empty and leaves the position unchanged. The status-returning overloads instead report
 * kStatusFail and leave their output untouched. Fixed text drops every zero code unit wherever it
 * stands, not only the trailing ones.
 */
#include "byte_stream.h"

#include "limn/byte_order.h"

#include <gtest/gtest.h>

#include <vector>

namespace limn::decode {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ByteStream, ReadsBigEndianFieldsInSequence) {
  // The float bytes 41 20 00 00 and the double bytes 40 24 followed by six zeros are the IEEE 754
  // encodings of 10. That matches the expected values, and all 19 bytes are consumed.
  const Bytes b = {0x7F, 0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF, 0x41, 0x20, 0x00,
                   0x00, 0x40, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  ByteStream in(b);
  EXPECT_EQ(in.ReadU8(), 0x7F);
  EXPECT_EQ(in.ReadU16(), 0x1234);
  EXPECT_EQ(in.ReadU32(), 0x89ABCDEFu);
  EXPECT_EQ(in.ReadFloat(), 10.0f);
  EXPECT_EQ(in.ReadDouble(), 10.0);
  EXPECT_TRUE(in.at_end());
}

TEST(ByteStream, LittleEndianHelpers) {
  const Bytes b = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  EXPECT_EQ(limn::load_le16(b.data()), 0x0201);
  EXPECT_EQ(limn::load_le32(b.data()), 0x04030201u);
  EXPECT_EQ(limn::load_le64(b.data()), 0x0807060504030201ull);
  EXPECT_EQ(limn::load_be64(b.data()), 0x0102030405060708ull);
}

// Each read with one byte too few: zero value, position unchanged.
struct ShortRead {
  // needs is the number of bytes the read consumes. The text case reads 3 UTF-16 units, which is 6
  // bytes.
  const char* name;
  std::size_t needs;
  bool (*read_is_zero)(ByteStream&);
};

// Captureless lambdas convert to plain function pointers, so a fixed array can hold one read per
// case.
const ShortRead kShortReads[] = {
    {"u8", 1, [](ByteStream& s) { return s.ReadU8() == 0; }},
    {"u16", 2, [](ByteStream& s) { return s.ReadU16() == 0; }},
    {"u32", 4, [](ByteStream& s) { return s.ReadU32() == 0; }},
    {"float", 4, [](ByteStream& s) { return s.ReadFloat() == 0.0f; }},
    {"double", 8, [](ByteStream& s) { return s.ReadDouble() == 0.0; }},
    {"guid", 16, [](ByteStream& s) { return s.ReadGuid() == Guid{}; }},
    {"text of 3 units", 6, [](ByteStream& s) { return s.ReadFixedText(3).empty(); }},
};

TEST(ByteStream, ShortReadsGiveZeroAndKeepPosition) {
  for (const ShortRead& c : kShortReads) {
    SCOPED_TRACE(c.name);
    // With needs+1 bytes and 2 skipped, needs-1 bytes remain, exactly one short. For u32 that is 5
    // bytes, 2 skipped and 3 left.
    Bytes b(c.needs + 1, 0xFF);  // one lead byte, then one byte too few
    ByteStream in(b);
    in.Skip(2);
    EXPECT_TRUE(c.read_is_zero(in));
    EXPECT_EQ(in.position(), 2u);
  }
}

TEST(ByteStream, StatusFormsReportShortReads) {
  const Bytes b = {0x00, 0x05, 0x01};
  ByteStream in(b);
  std::uint16_t v16 = 7;
  EXPECT_EQ(in.ReadU16(v16), kStatusOk);
  EXPECT_EQ(v16, 5);
  std::uint32_t v32 = 9;
  // After the u16 only one byte remains. The 4-byte read fails, v32 keeps 9 and the position stays
  // at 2.
  EXPECT_EQ(in.ReadU32(v32), kStatusFail);
  EXPECT_EQ(v32, 9u);
  EXPECT_EQ(in.position(), 2u);
  double d = 1;
  EXPECT_EQ(in.ReadDouble(d), kStatusFail);
  std::uint8_t v8 = 0;
  EXPECT_EQ(in.ReadU8(v8), kStatusOk);
  EXPECT_EQ(v8, 1);
  // Once the last byte has been read, even a one-byte read fails.
  EXPECT_EQ(in.ReadU8(v8), kStatusFail);
}

TEST(ByteStream, GuidFieldsAreBigEndian) {
  const Bytes b = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                   0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10};
  ByteStream in(b);
  const Guid g = in.ReadGuid();
  EXPECT_EQ(g.data1, 0x01020304u);
  EXPECT_EQ(g.data2, 0x0506);
  EXPECT_EQ(g.data3, 0x0708);
  EXPECT_EQ(g.data4[0], 0x09);
  EXPECT_EQ(g.data4[7], 0x10);
}

TEST(ByteStream, FixedTextDropsZeroUnitsWhereverTheyStand) {
  // 32 units: "Troll6" then 26 zero units.
  Bytes b(64, 0);
  const char16_t word[] = u"Troll6";
  // The text is big-endian UTF-16, so each high byte stays zero and the ASCII code goes at the odd
  // offset.
  for (int i = 0; i < 6; ++i) b[2 * i + 1] = static_cast<std::uint8_t>(word[i]);
  ByteStream in(b);
  EXPECT_EQ(in.ReadFixedText(32), u"Troll6");
  EXPECT_TRUE(in.at_end());

  // A zero unit between two letters: the letters join. Non-ASCII units stay.
  const Bytes joined = {0x00, 'A', 0x00, 0x00, 0x00, 'B', 0x00, 0xB5};
  ByteStream j(joined);
  // The zero unit in the middle is dropped. 0x00B5 stays as one unit and is not folded or removed.
  EXPECT_EQ(j.ReadFixedText(4), u"AB\u00B5");
}

TEST(ByteStream, LogTimeWithMissingFractionReadsZeroFraction) {
  // The four seconds bytes give 256. The single fifth byte is too little for the fraction, which
  // then reads as 0 without consuming that byte.
  const Bytes b = {0x00, 0x00, 0x01, 0x00, 0x80};
  ByteStream in(b);
  const LogTime t = in.ReadLogTime();
  EXPECT_EQ(t.seconds, 256u);
  EXPECT_EQ(t.fraction, 0);
  EXPECT_EQ(in.position(), 4u);
}

TEST(ByteStream, BytesSkipAndRest) {
  const Bytes b = {1, 2, 3, 4, 5};
  ByteStream in(b);
  // Skipping past the end fails without moving. ReadBytes of 9 with only 5 present returns nothing
  // and also stays at position 0.
  EXPECT_FALSE(in.Skip(6));
  EXPECT_EQ(in.position(), 0u);
  EXPECT_TRUE(in.ReadBytes(9).empty());
  auto two = in.ReadBytes(2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1], 2);
  auto rest = in.ReadRest();
  ASSERT_EQ(rest.size(), 3u);
  EXPECT_EQ(rest[0], 3);
  EXPECT_TRUE(in.at_end());
  EXPECT_TRUE(in.ReadRest().empty());
}

}  // namespace
}  // namespace limn::decode
