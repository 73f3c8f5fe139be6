/*
 * Tests the decoding of a logger data section, made of a fixed header, one header per channel and
 * fixed-size records, and the loading of that section from a log file source. DecodeDataSection
 * turns a whole byte section into a DataPart with every record held in memory. LoadDataInMemory
 * does the same through a LogFileSource. LoadDataOnDemand keeps only the headers and a shared
 * source, and ReadRecord then seeks to and decodes one record per call. The test helpers build
 * sections, binary files and text containers from field structs, so each case states its input as
 * fields and its expected result as numbers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data_section.h"
#include "log_file_source.h"
#include "wsl_test_files.h"
#include "wsl_writer.h"

namespace limn::decode {
namespace {

using test::Bytes;
using test::ChannelFields;
using test::DataFields;
using test::FirstRecordAt;
using test::kDataFixedBytes;
using test::kRecordTimeBytes;
using test::RecordFields;
using test::RecordSize;
using test::TwoChannelData;

TEST(DataSection, DecodesHeaderChannelsAndRecords) {
  // Three records over two channels; the device fields checked below are the ones TwoChannelData
  // writes into the fixed part.
  const DataFields f = TwoChannelData(3);
  DataPart part;
  ASSERT_EQ(DecodeDataSection(test::DataSection(f), part), kStatusOk);
  EXPECT_EQ(part.device.type_id, 16);
  EXPECT_EQ(part.device.serial_number, 123456u);
  EXPECT_EQ(part.device.device_name, u"Troll 500");
  EXPECT_EQ(part.device.firmware_revision, 215);
  EXPECT_EQ(part.device.site_name, u"North Pond");
  EXPECT_EQ(part.device.latitude, 47.5);
  EXPECT_EQ(part.device.longitude, -8.25);
  EXPECT_EQ(part.device.elevation, 410.0);
  EXPECT_EQ(part.channel_count, 2);
  // Each record is a 6-byte time plus 5 bytes per channel (a 4-byte float and a status byte), so
  // two channels give 6 + 10 = 16.
  EXPECT_EQ(part.record_size, RecordSize(2));
  ASSERT_EQ(part.channels.size(), 2u);
  EXPECT_EQ(part.channels[1].channel_index, 1);
  EXPECT_EQ(part.channels[1].sensor_id, 34);
  EXPECT_EQ(part.channels[1].sensor_serial, 999u);
  EXPECT_EQ(part.channels[1].parameter_id, 1);
  EXPECT_EQ(part.channels[1].units_id, 1);
  ASSERT_EQ(part.record_count, 3u);
  ASSERT_EQ(part.records.record_count(), 3u);
  for (std::uint32_t r = 0; r < 3; ++r) {
    EXPECT_EQ(part.records.time(r), f.records[r].time);
    for (std::size_t c = 0; c < 2; ++c) {
      EXPECT_EQ(part.records.value(r, c).value, f.records[r].values[c].first);
      EXPECT_EQ(part.records.value(r, c).status, f.records[r].values[c].second);
    }
  }
  // A section decoded from bytes keeps no source, which is what later makes ReadRecord answer
  // kStatusNoSource for such a part.
  EXPECT_FALSE(part.source);
}

TEST(DataSection, ValueBytesAreBigEndianFloats) {
  Bytes section = test::DataSection(TwoChannelData(1));
  // The first record starts right after the two channel headers, and its first value follows the
  // record's time bytes.
  const std::size_t first_value = FirstRecordAt(2) + kRecordTimeBytes;
  // 0x41200000 is 10.0 as an IEEE-754 single-precision float stored most significant byte first,
  // so decoding it as 10.0f proves the byte order.
  section[first_value] = 0x41;
  section[first_value + 1] = 0x20;
  section[first_value + 2] = 0x00;
  section[first_value + 3] = 0x00;
  DataPart part;
  ASSERT_EQ(DecodeDataSection(section, part), kStatusOk);
  EXPECT_EQ(part.records.value(0, 0).value, 10.0f);
}

// Record counts derived from the section length: two channels, record
// size 16, some bytes after the channel headers.
TEST(DataSection, RecordCountFromSectionLength) {
  struct Case {
    std::size_t bytes_after_headers;
    std::uint32_t records;
  } cases[] = {{0, 0}, {15, 0}, {16, 1}, {47, 2}, {48, 3}, {49, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes_after_headers);
    Bytes section = test::DataSection(TwoChannelData(4));
    // Cutting a four-record section to the headers plus the case's bytes makes the count depend on
    // the length alone.
    section.resize(FirstRecordAt(2) + c.bytes_after_headers);
    DataPart part;
    ASSERT_EQ(DecodeDataSection(section, part), kStatusOk);
    EXPECT_EQ(part.record_count, c.records);
    EXPECT_EQ(part.records.record_count(), c.records);
    // Seeded with 99 so a call that left the count untouched would fail the check.
    std::uint32_t count = 99;
    ASSERT_EQ(ComputeRecordCount(section.size(), 2, RecordSize(2), count), kStatusOk);
    EXPECT_EQ(count, c.records);
  }
}

// A stated record size above 6 + 5n sets the count; the records are still
// read back to back at their decoded size.
TEST(DataSection, LargerRecordSizeCountsButRecordsAreBackToBack) {
  DataFields f;
  f.channels = {{1, 9, 1, 1}};
  // One channel decodes to 6 + 5 = 11 bytes per record, but the header states 22.
  f.record_size = 22;
  // Four 11-byte records make 44 bytes after the headers; dividing by the stated 22 gives 2.
  for (std::uint32_t r = 0; r < 4; ++r) f.records.push_back({LogTime{r, 0}, {{1.5f * r, 0}}});
  DataPart part;
  ASSERT_EQ(DecodeDataSection(test::DataSection(f), part), kStatusOk);
  ASSERT_EQ(part.record_count, 2u);  // 44 bytes / 22
  // Record 1 is read from byte 11, right behind record 0, not from byte 22, so it still holds the
  // second record's time and value.
  EXPECT_EQ(part.records.time(1).seconds, 1u);
  EXPECT_EQ(part.records.value(1, 0).value, 1.5f);
}

// Malformed sections: each rejected with its status before any count is
// computed.
TEST(DataSection, MalformedSections) {
  struct Case {
    const char* name;
    Bytes section;
    LogStatus expected;
  };
  DataFields version2 = TwoChannelData(1);
  version2.version = 2;
  DataFields size0 = TwoChannelData(1);
  size0.record_size = 0;
  DataFields size_short = TwoChannelData(1);
  size_short.record_size = RecordSize(2) - 1;
  DataFields more_channels = TwoChannelData(0);
  // The count claims 3 channels while only two headers are written, so the reader runs out of
  // bytes.
  more_channels.channel_count = 3;  // headers for 2 only
  DataFields huge_count = TwoChannelData(0);
  huge_count.channels.clear();
  // 65535 announced channels with no headers: the section is far too short for them, and decoding
  // must fail without sizing anything by that count.
  huge_count.channel_count = 0xFFFF;
  Bytes cut_fixed = test::DataSection(TwoChannelData(2));
  // One byte short of the fixed part, so the header cannot be read in full.
  cut_fixed.resize(kDataFixedBytes - 1);
  Bytes cut_headers = test::DataSection(TwoChannelData(0));
  cut_headers.resize(FirstRecordAt(2) - 1);
  // Inputs shorter than two bytes, or with a version other than 1, give kStatusBadVersion; a
  // readable version with anything missing or inconsistent after it gives kStatusFail.
  const Case cases[] = {
      {"empty", {}, kStatusBadVersion},
      {"one byte", {0x00}, kStatusBadVersion},
      {"version 0", {0x00, 0x00}, kStatusBadVersion},
      {"version 2", test::DataSection(version2), kStatusBadVersion},
      {"only the version", {0x00, 0x01}, kStatusFail},
      {"fixed part cut short", cut_fixed, kStatusFail},
      {"channel headers cut short", cut_headers, kStatusFail},
      {"more channels announced than present", test::DataSection(more_channels), kStatusFail},
      {"65535 channels in a short section", test::DataSection(huge_count), kStatusFail},
      {"record size 0", test::DataSection(size0), kStatusFail},
      {"record size below 6 + 5n", test::DataSection(size_short), kStatusFail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataPart part;
    EXPECT_EQ(DecodeDataSection(c.section, part), c.expected);
    // After any failure the part must hold no records, not a partial result.
    EXPECT_EQ(part.record_count, 0u);
    EXPECT_EQ(part.records.record_count(), 0u);
  }
  // Seeded with 7 so the failing call below must reset the count to 0.
  std::uint32_t count = 7;
  // 100 bytes is a length that, in LoadData, leaves the fixed part unreadable, so counting fails
  // and zeroes the result.
  EXPECT_EQ(ComputeRecordCount(100, 0, RecordSize(0), count), kStatusFail);
  EXPECT_EQ(count, 0u);
  // A section exactly the fixed part long still fails when the record size is 0, while the same
  // length with the minimal size counts 0 records.
  EXPECT_EQ(ComputeRecordCount(kDataFixedBytes, 0, 0, count), kStatusFail);
  EXPECT_EQ(ComputeRecordCount(kDataFixedBytes, 0, RecordSize(0), count), kStatusOk);
  EXPECT_EQ(count, 0u);
}

TEST(DataSection, NoChannelsRecordsOfTimesOnly) {
  DataFields f;
  // With no channels each record is only its 6-byte time, so two records take 12 bytes.
  f.records = {{LogTime{5, 0}, {}}, {LogTime{6, 1}, {}}};
  DataPart part;
  ASSERT_EQ(DecodeDataSection(test::DataSection(f), part), kStatusOk);
  EXPECT_EQ(part.record_size, RecordSize(0));
  ASSERT_EQ(part.record_count, 2u);
  EXPECT_EQ(part.records.time(1), (LogTime{6, 1}));
}

// Channels without sensor id and serial that measure pressure or depth
// belong to the logger's own sensor.
TEST(DataSection, OwnSensorRule) {
  struct Case {
    const char* name;
    // ChannelFields here are in the order sensor id, sensor serial, parameter id, units id.
    ChannelFields first;
    ChannelFields second;
    std::uint16_t sensor_id;
    std::uint32_t serial;
  } cases[] = {
      {"depth channel takes channel 0's serial", {1, 123456, 1, 1}, {0, 0, 3, 38}, 5000, 123456},
      {"pressure channel too", {1, 123456, 1, 1}, {0, 0, 2, 17}, 5000, 123456},
      {"other parameters stay", {1, 123456, 1, 1}, {0, 0, 1, 1}, 0, 0},
      {"a sensor id keeps the channel", {1, 123456, 1, 1}, {7, 0, 3, 38}, 7, 0},
      {"a serial keeps the channel", {1, 123456, 1, 1}, {0, 5, 3, 38}, 0, 5},
      {"channel 0 without serial gives 0", {1, 0, 1, 1}, {0, 0, 3, 38}, 5000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataFields f;
    f.channels = {c.first, c.second};
    DataPart part;
    ASSERT_EQ(DecodeDataSection(test::DataSection(f), part), kStatusOk);
    EXPECT_EQ(part.channels[1].sensor_id, c.sensor_id);
    EXPECT_EQ(part.channels[1].sensor_serial, c.serial);
    EXPECT_EQ(part.channels[1].parameter_id, c.second.parameter_id);
    EXPECT_EQ(part.channels[1].units_id, c.second.units_id);
  }
  // Channel 0 itself: serial 0, so the rule gives it id 5000 and serial 0.
  DataFields own;
  // With a single channel the serial it borrows is its own, which is 0.
  own.channels = {{0, 0, 2, 17}};
  DataPart part;
  ASSERT_EQ(DecodeDataSection(test::DataSection(own), part), kStatusOk);
  EXPECT_EQ(part.channels[0].sensor_id, 5000);
  EXPECT_EQ(part.channels[0].sensor_serial, 0u);
}

TEST(DataSection, ShortRecordReadsMissingValuesAsZero) {
  // Time is four big-endian bytes of seconds and two of fraction, here 9 and 0x8000, then each
  // channel is a float and a status byte.
  const Bytes bytes = {0,    0,    0, 9, 0x80, 0,  // time 9.5 s
                       0x41, 0x20, 0, 0, 3,        // 10.0, status 3
                       0x40, 0x00, 0};             // cut inside the second value
  LogRecord rec;
  // Asks for three values from 14 bytes, while a full record of three channels would need 21.
  DecodeRecord(bytes, 3, rec);
  EXPECT_EQ(rec.time, (LogTime{9, 0x8000}));
  ASSERT_EQ(rec.values.size(), 3u);
  EXPECT_EQ(rec.values[0].value, 10.0f);
  EXPECT_EQ(rec.values[0].status, 3);
  // Fields are read in sequence: a value that does not fit reads 0.0 and
  // the status byte is the next byte that remains.
  EXPECT_EQ(rec.values[1].value, 0.0f);
  // The three bytes left for the second float are too few, so the float reads 0.0 and its status
  // takes the first of them, 0x40; the third value then finds two bytes, reads 0.0, and takes
  // status 0.
  EXPECT_EQ(rec.values[1].status, 0x40);
  EXPECT_EQ(rec.values[2].value, 0.0f);
  EXPECT_EQ(rec.values[2].status, 0);
  DecodeRecord(Bytes{0, 0, 1, 0}, 1, rec);  // time without fraction
  // Bytes 0,0,1,0 read as 256 seconds, and the missing fraction reads 0.
  EXPECT_EQ(rec.time, (LogTime{256, 0}));
}

// ---- loading from a source ----

std::shared_ptr<LogFileSource> BinarySource(const std::optional<Bytes>& data) {
  // A binary log with a minimal configuration block and empty notes; a nullopt data argument
  // writes a file without a data section.
  test::BinaryFields f;
  f.configuration = Bytes{0, 1};
  f.notes = Bytes{};
  f.data = data;
  auto source = std::make_shared<LogFileSource>();
  // EXPECT rather than ASSERT, since a helper returning a value cannot use ASSERT; a failed open
  // still marks the test as failed.
  EXPECT_EQ(source->OpenMemory(test::BinaryFile(f)), kStatusOk);
  return source;
}

std::shared_ptr<LogFileSource> ContainerSource(const Bytes& data) {
  test::ContainerFields f;
  f.configuration = Bytes{0, 1};
  f.data = data;
  // Builds the same sections as a text container, whose bytes the source parses from memory.
  const std::string text = test::TextContainer(f);
  auto source = std::make_shared<LogFileSource>();
  EXPECT_EQ(source->OpenMemory(std::span<const std::uint8_t>(
                reinterpret_cast<const std::uint8_t*>(text.data()), text.size())),
            kStatusOk);
  return source;
}

TEST(LoadData, InMemoryFromBothLayouts) {
  const Bytes section = test::DataSection(TwoChannelData(5));
  // Both layouts must yield the same part, so the loader does not depend on how the section is
  // packaged.
  for (auto source : {BinarySource(section), ContainerSource(section)}) {
    DataPart part;
    ASSERT_EQ(LoadDataInMemory(*source, part), kStatusOk);
    EXPECT_EQ(part.record_count, 5u);
    // The test expects the first channel of record 4 to read 14.0, as record 2 reads 12.0 in
    // FromPaths.
    EXPECT_EQ(part.records.value(4, 0).value, 14.0f);
  }
}

// Loading from a source reads the records in batches; the result equals
// decoding the whole section at once, across batch boundaries too.
TEST(LoadData, BatchedLoadEqualsWholeSectionDecode) {
  DataFields f;
  f.channels = {{1, 5, 1, 1}, {1, 5, 2, 17}, {1, 5, 3, 38}};
  // Three channels make 6 + 15 = 21-byte records; 60000 of them are 1,260,000 bytes, enough to
  // span several read batches.
  for (std::uint32_t r = 0; r < 60000; ++r) {  // 21 bytes each: about 1.2 MiB
    f.records.push_back({LogTime{r, static_cast<std::uint16_t>(r * 7)},
                         {{r * 0.5f, static_cast<std::uint8_t>(r)}, {-1.0f * r, 1}, {r / 3.0f, 2}}});
  }
  Bytes section = test::DataSection(f);
  // Dropping 5 bytes leaves the last record with 16 of its 21 bytes, so only 59999 records count.
  section.resize(section.size() - 5);  // the last record is incomplete
  DataPart whole;
  ASSERT_EQ(DecodeDataSection(section, whole), kStatusOk);
  ASSERT_EQ(whole.record_count, 59999u);
  for (auto source : {BinarySource(section), ContainerSource(section)}) {
    DataPart part;
    ASSERT_EQ(LoadDataInMemory(*source, part), kStatusOk);
    ASSERT_EQ(part.record_count, whole.record_count);
    for (std::uint32_t r = 0; r < part.record_count; ++r) {
      // The record index is streamed into the message so the first mismatch names its record.
      ASSERT_EQ(part.records.time(r), whole.records.time(r)) << r;
      for (std::uint16_t c = 0; c < 3; ++c) {
        ASSERT_EQ(part.records.value(r, c).value, whole.records.value(r, c).value) << r;
        ASSERT_EQ(part.records.value(r, c).status, whole.records.value(r, c).status) << r;
      }
    }
  }
}

// Malformed sections loaded from a source, in memory and on demand: both
// refuse them and keep nothing. In memory the status is that of decoding the
// section; on demand a fixed part or channel headers that cannot be read
// count as a bad version.
TEST(LoadData, MalformedSectionsInBothModes) {
  struct Case {
    const char* name;
    Bytes section;
    LogStatus in_memory;
    LogStatus on_demand;
  };
  DataFields version2 = TwoChannelData(1);
  version2.version = 2;
  DataFields size0 = TwoChannelData(1);
  size0.record_size = 0;
  DataFields size_short = TwoChannelData(1);
  // 10 is below the 16 bytes that two channels need.
  size_short.record_size = 10;
  Bytes cut_fixed = test::DataSection(TwoChannelData(0));
  // 100 bytes cannot hold the fixed part, yet the in-memory and on-demand paths report it
  // differently.
  cut_fixed.resize(100);
  Bytes cut_headers = test::DataSection(TwoChannelData(0));
  cut_headers.resize(FirstRecordAt(2) - 5);
  const Case cases[] = {
      {"version 2", test::DataSection(version2), kStatusBadVersion, kStatusBadVersion},
      {"fixed part unreadable", cut_fixed, kStatusFail, kStatusBadVersion},
      {"channel headers unreadable", cut_headers, kStatusFail, kStatusBadVersion},
      {"record size 0", test::DataSection(size0), kStatusFail, kStatusFail},
      {"record size below 6 + 5n", test::DataSection(size_short), kStatusFail, kStatusFail},
      {"one byte", Bytes{0}, kStatusBadVersion, kStatusBadVersion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataPart decoded;
    ASSERT_EQ(DecodeDataSection(c.section, decoded), c.in_memory);
    // Every case must be a failure of DecodeDataSection, so both loaders are checked against
    // inputs that are wrong, not merely different.
    ASSERT_TRUE(Failed(c.in_memory));
    DataPart loaded;
    EXPECT_EQ(LoadDataInMemory(*BinarySource(c.section), loaded), c.in_memory);
    EXPECT_EQ(loaded.record_count, 0u);
    DataPart part;
    EXPECT_EQ(LoadDataOnDemand(BinarySource(c.section), part), c.on_demand);
    // A failed on-demand load must not keep the source, so no later ReadRecord can reach the file.
    EXPECT_FALSE(part.source);
    EXPECT_EQ(part.record_count, 0u);
  }
  DataPart none;
  // An empty source pointer is refused with its own status before anything is read.
  EXPECT_EQ(LoadDataOnDemand(std::shared_ptr<LogFileSource>(), none), kStatusNoSource);
}

TEST(LoadData, WithoutDataSection) {
  // The binary file without a data section and the container with an empty one both count as
  // having no data section.
  for (auto source : {BinarySource(std::nullopt), ContainerSource(Bytes{})}) {
    DataPart part;
    EXPECT_EQ(LoadDataInMemory(*source, part), kStatusNoDataSection);
    EXPECT_EQ(part.channel_count, 0);
    EXPECT_EQ(part.record_count, 0u);
    DataPart on_demand;
    EXPECT_EQ(LoadDataOnDemand(source, on_demand), kStatusNoDataSection);
    EXPECT_FALSE(on_demand.source);
  }
}

TEST(LoadData, SectionLongerThanTheFileFailsTheRead) {
  test::BinaryFields f;
  f.configuration = Bytes{0, 1};
  f.data = test::DataSection(TwoChannelData(2));
  // The header states one byte more than the file holds after the section.
  f.data_length = f.data->size() + 1;
  LogFileSource source;
  ASSERT_EQ(source.OpenMemory(test::BinaryFile(f)), kStatusOk);
  // The source reports only the bytes that really follow, while the load still fails because the
  // stated length cannot be read.
  EXPECT_EQ(source.data_length_in_file(), f.data->size());
  DataPart part;
  EXPECT_EQ(LoadDataInMemory(source, part), kStatusFail);
  EXPECT_EQ(part.record_count, 0u);

  // A stated length near 4 GiB: refused before anything is sized by it,
  // in memory and on demand (no record count beyond the file's bytes).
  f.data_length = 0xFFFFFFFFu;
  auto huge = std::make_shared<LogFileSource>();
  ASSERT_EQ(huge->OpenMemory(test::BinaryFile(f)), kStatusOk);
  EXPECT_EQ(LoadDataInMemory(*huge, part), kStatusFail);
  // Moves the source back to the section start before the on-demand load, so it begins from the
  // same position as a fresh source.
  ASSERT_TRUE(huge->SeekData(huge->data_start()));
  DataPart on_demand;
  EXPECT_EQ(LoadDataOnDemand(huge, on_demand), kStatusFail);
  EXPECT_EQ(on_demand.record_count, 0u);
  EXPECT_FALSE(on_demand.source);
}

TEST(LoadData, FromPaths) {
  test::TempFolder dir;
  test::BinaryFields f;
  f.configuration = Bytes{0, 1};
  f.data = test::DataSection(TwoChannelData(3));
  const std::string path = dir.File("log.wsl");
  test::WriteFile(path, test::BinaryFile(f));
  const std::string junk = dir.File("junk.wsl");
  // A text file that is neither layout, so opening it fails rather than finding the file missing.
  test::WriteFile(junk, std::string("no log\n"));

  DataPart part;
  EXPECT_EQ(LoadDataInMemory(path.c_str(), part), kStatusOk);
  EXPECT_EQ(part.record_count, 3u);
  EXPECT_EQ(LoadDataInMemory(dir.File("missing.wsl").c_str(), part), kStatusFileNotFound);
  EXPECT_EQ(LoadDataInMemory(junk.c_str(), part), kStatusOpenFailed);
  // An empty name gives the temporary folder's own path, which exists but cannot be opened as a
  // log.
  EXPECT_EQ(LoadDataInMemory(dir.File("").c_str(), part), kStatusOpenFailed);  // a folder

  DataPart on_demand;
  ASSERT_EQ(LoadDataOnDemand(path.c_str(), on_demand), kStatusOk);
  ASSERT_TRUE(on_demand.source);
  // An on-demand part loaded from a path keeps its own open source, so records can be read after
  // this call returns.
  EXPECT_TRUE(on_demand.source->is_open());
  LogRecord rec;
  ASSERT_EQ(ReadRecord(on_demand, 2, rec), kStatusOk);
  EXPECT_EQ(rec.values[0].value, 12.0f);
  EXPECT_EQ(LoadDataOnDemand(dir.File("missing.wsl").c_str(), on_demand), kStatusFileNotFound);
  EXPECT_EQ(LoadDataOnDemand(junk.c_str(), on_demand), kStatusOpenFailed);
}

TEST(LoadData, OnDemandReadsTheSameRecordsAsInMemory) {
  const Bytes section = test::DataSection(TwoChannelData(6));
  DataPart all;
  ASSERT_EQ(DecodeDataSection(section, all), kStatusOk);
  for (auto source : {BinarySource(section), ContainerSource(section)}) {
    const std::int64_t first = source->data_start();
    DataPart part;
    ASSERT_EQ(LoadDataOnDemand(source, part), kStatusOk);
    EXPECT_EQ(part.record_count, 6u);
    // data_start points at record 0 in the file, past the fixed part and both channel headers.
    EXPECT_EQ(part.data_start, first + static_cast<std::int64_t>(FirstRecordAt(2)));
    // No record is decoded at load time; only the headers and the count are kept.
    EXPECT_EQ(part.records.record_count(), 0u);
    EXPECT_EQ(part.device.site_name, u"North Pond");
    ASSERT_EQ(part.channels.size(), 2u);
    // Out of order on purpose: every read positions itself.
    for (std::uint32_t r : {5u, 0u, 3u, 1u, 4u, 2u}) {
      LogRecord rec;
      ASSERT_EQ(ReadRecord(part, r, rec), kStatusOk);
      EXPECT_EQ(rec.time, all.records.time(r));
      ASSERT_EQ(rec.values.size(), 2u);
      EXPECT_EQ(rec.values[1].value, all.records.value(r, 1).value);
      EXPECT_EQ(rec.values[1].status, all.records.value(r, 1).status);
    }
    LogRecord rec;
    // An index equal to the count is already out of range, and so is the largest 32-bit index.
    EXPECT_EQ(ReadRecord(part, 6, rec), kStatusOutOfRange);
    EXPECT_EQ(ReadRecord(part, 0xFFFFFFFFu, rec), kStatusOutOfRange);
  }
}

TEST(LoadData, ReadRecordStatuses) {
  LogRecord rec;
  DataPart empty;
  // A default part has neither records nor source, which reports as no data section.
  EXPECT_EQ(ReadRecord(empty, 0, rec), kStatusNoDataSection);

  DataPart in_memory;
  ASSERT_EQ(DecodeDataSection(test::DataSection(TwoChannelData(2)), in_memory), kStatusOk);
  EXPECT_EQ(ReadRecord(in_memory, 0, rec), kStatusNoSource);

  DataPart part;
  ASSERT_EQ(LoadDataOnDemand(BinarySource(test::DataSection(TwoChannelData(2))), part), kStatusOk);
  // Raising the count past the real records makes index 2 pass the range check but fail when its
  // bytes are read.
  part.record_count = 3;  // one more than the section holds
  EXPECT_EQ(ReadRecord(part, 2, rec), kStatusRecordRead);
  part.source->Close();
  // After the source is closed even a valid index fails the read.
  EXPECT_EQ(ReadRecord(part, 0, rec), kStatusRecordRead);
}

TEST(LoadData, KeptSourceIsSharedBetweenCopies) {
  DataPart part;
  ASSERT_EQ(LoadDataOnDemand(BinarySource(test::DataSection(TwoChannelData(2))), part), kStatusOk);
  std::weak_ptr<LogFileSource> watch = part.source;
  DataPart copy = part;
  // The temporary returned by BinarySource is gone, so the two owners are the part and its copy.
  EXPECT_EQ(part.source.use_count(), 2);
  part.Clear();
  // Clearing one part drops only its own reference; the source lives while the copy holds it.
  ASSERT_FALSE(watch.expired());
  LogRecord rec;
  EXPECT_EQ(ReadRecord(copy, 1, rec), kStatusOk);
  copy.Clear();
  // The last holder is cleared, so the source is released.
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace limn::decode
