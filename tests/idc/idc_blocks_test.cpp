/*
 * Tests the IDC block decoder, which reads a file from a MemorySource into an idc_device, an
 * idc_summary and a VectorSink that builds the record matrix and the channel array. Files are put
 * together block by block with FileWriter, which can also append a check word. Each decode is
 * repeated at several chunk sizes and must give the same bytes every time. It is also compared
 * with reference_read, a plain byte-by-byte reading of the same file. The cases cover clean files,
 * every block type, a table of failures, truncation, the end block, unknown and mis-sized blocks,
 * the recording layout chosen by version, later blocks overriding earlier ones, and thousands of
 * randomly damaged files.
 */
#include "idc_blocks.h"
#include "idc_crc.h"
#include "idc_reference.h"
#include "idc_test_sink.h"
#include "idc_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>

namespace {

using namespace limn::test;

// Everything one decode yields. message() turns "no message set" into the string "<untouched>", so
// an expected message and an expected silence can be compared the same way.
struct Read {
  limn::decode::Outcome outcome;
  idc_device device{};
  idc_summary summary{};
  VectorSink sink;
  // result_of reduces the outcome to the decoder's 0 / -1 result.
  int result() const { return limn::decode::result_of(outcome); }
  std::string message() const { return limn::decode::message_of(outcome).value_or("<untouched>"); }
};

// The refuse flags make the sink fail to create the matrix or the channel array. chunk caps how
// many bytes the source hands over at a time, and SIZE_MAX means the whole file in one piece.
std::unique_ptr<Read> decode(const Bytes &file, bool refuse_matrix = false, bool refuse_channels = false,
                             size_t chunk = SIZE_MAX) {
  auto r = std::make_unique<Read>();
  std::memset(&r->device, 0, sizeof r->device);  // compared bytewise: padding too
  r->sink.refuse_matrix = refuse_matrix;
  r->sink.refuse_channels = refuse_channels;
  limn::decode::MemorySource source(file, chunk);
  r->outcome = limn::decode::decode(source, r->sink, r->device, r->summary);
  return r;
}

// Chunk boundaries anywhere (inside headers, fields, records) change nothing.
void expect_same_in_chunks(const Bytes &file, const Read &whole) {
  // One byte and five bytes put boundaries inside every header and field. record_size lines them
  // up with records, and 1000 spans several blocks at once.
  for (size_t chunk : {size_t(1), size_t(5), limn::decode::record_size, size_t(1000)}) {
    SCOPED_TRACE(testing::Message() << "chunk " << chunk);
    auto r = decode(file, false, false, chunk);
    ASSERT_EQ(r->outcome.status, whole.outcome.status);
    ASSERT_EQ(r->message(), whole.message());
    EXPECT_EQ(std::memcmp(&r->device, &whole.device, sizeof whole.device), 0);
    EXPECT_EQ(std::memcmp(&r->summary, &whole.summary, sizeof whole.summary), 0);
    // Sizes are asserted before the memcmp, so it never reads past the shorter vector.
    ASSERT_EQ(r->sink.matrix.size(), whole.sink.matrix.size());
    // The guard matters because data() of an empty vector may be null, and memcmp with a null
    // pointer is undefined even for length zero.
    if (!whole.sink.matrix.empty()) {
      EXPECT_EQ(std::memcmp(r->sink.matrix.data(), whole.sink.matrix.data(),
                            whole.sink.matrix.size() * sizeof(double)),
                0);
    }
    ASSERT_EQ(r->sink.channels.size(), whole.sink.channels.size());
    if (!whole.sink.channels.empty()) {
      EXPECT_EQ(std::memcmp(r->sink.channels.data(), whole.sink.channels.data(),
                            whole.sink.channels.size() * sizeof(idc_channel)),
                0);
    }
  }
}

// The decoder against the literal byte-by-byte reading.
void expect_as_reference(const Bytes &file) {
  const ReferenceResult want = reference_read(file);
  // When the reference reports beyond_cap there is nothing to compare against, so the file is
  // skipped.
  if (want.beyond_cap) return;
  auto got = decode(file);
  expect_same_in_chunks(file, *got);
  // The file declares more records than its bytes can hold. The decoder must fail whatever the
  // reference concluded. It keeps the reference's message when the reference failed too, and
  // reports bad_record_count when only the filler made the check sum match.
  if (want.records_past_end) {
    // Never decoded: the check sum decides, and a match is refused.
    EXPECT_EQ(got->result(), -1);
    // No more rows may have been produced than the file's own bytes can supply: the declared count
    // sizes nothing.
    EXPECT_LE(uint64_t(got->sink.rows) * limn::decode::record_size, file.size());
    if (want.result == -1) {
      EXPECT_EQ(got->message(), want.message.value_or("<untouched>"));
    } else {
      EXPECT_EQ(got->outcome.status, limn::decode::Status::bad_record_count);
    }
    return;
  }
  ASSERT_EQ(got->result(), want.result);
  ASSERT_EQ(got->message(), want.message.value_or("<untouched>"));
  // After a failure only the result and the message are compared; device, summary and sink
  // contents are left unchecked.
  if (want.result != 0) return;
  EXPECT_EQ(std::memcmp(&got->device, &want.device, sizeof want.device), 0);
  EXPECT_EQ(std::memcmp(&got->summary, &want.summary, sizeof want.summary), 0);
  ASSERT_EQ(got->sink.has_matrix, want.has_matrix);
  if (want.has_matrix) {
    ASSERT_EQ(got->sink.rows, want.rows);
    if (!want.matrix.empty()) {
      EXPECT_EQ(std::memcmp(got->sink.matrix.data(), want.matrix.data(), want.matrix.size() * sizeof(double)),
                0);
    }
  }
  ASSERT_EQ(got->sink.channels.size(), want.channels.size());
  if (!want.channels.empty()) {
    EXPECT_EQ(std::memcmp(got->sink.channels.data(), want.channels.data(),
                          want.channels.size() * sizeof(idc_channel)),
              0);
  }
}

// time, channel, value and word for each record. The 0xFFFFFFFF and 0x80000000 words check that
// the whole unsigned 32-bit range reaches the matrix unchanged, and the 0.0 time gives the bare
// serial offset.
const std::vector<Record> three_records{
    {45000.25, 1, 1.5f, 7}, {45000.5, 4, -2.25f, 0xFFFFFFFFu}, {0.0, 14, 3.0e-3f, 0x80000000u}};

// Device fields with distinct values, so a value stored in the wrong field shows up. The serial
// number fills all 32 bits.
Device device_fields() {
  Device d;
  d.version_minor = 2;
  d.version_major = 5;
  d.group = 9;
  d.device_class = 21;
  d.serial_no = 0xDEADBEEF;
  d.water_level = 3;
  d.device_id = "LEO Record";
  d.comment = "River gauge 12";
  return d;
}

// Identification, device and data blocks, followed by a check word that makes the check sum match.
// Several tests start from this file.
Bytes clean_file() {
  FileWriter w;
  w.block(0, identification_body("Reader_ST"))
      .block(1, device_body(device_fields()))
      .block(2, data_body(three_records));
  return w.with_checksum();
}

TEST(IdcBlocks, CleanFileYieldsMatrixAndDeviceFields) {
  const Bytes file = clean_file();
  auto r = decode(file);
  ASSERT_EQ(r->result(), 0);
  EXPECT_EQ(r->outcome.status, limn::decode::Status::checksum_ok);
  EXPECT_EQ(r->message(), "<untouched>");
  ASSERT_TRUE(r->sink.has_matrix);
  ASSERT_EQ(r->sink.rows, 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(r->sink.at(i, 0), three_records[i].time + limn::decode::ole_to_serial);
    EXPECT_EQ(r->sink.at(i, 1), three_records[i].channel);
    EXPECT_EQ(r->sink.at(i, 2), static_cast<double>(three_records[i].value));
    EXPECT_EQ(r->sink.at(i, 3), static_cast<double>(three_records[i].word));
  }
  EXPECT_EQ(r->sink.at(2, 0), 693960.0);  // time stamp 0.0
  const idc_device &d = r->device;
  EXPECT_EQ(d.version_minor, 2);
  EXPECT_EQ(d.version_major, 5);
  EXPECT_EQ(d.group, 9);
  EXPECT_EQ(d.device_class, 21);
  EXPECT_EQ(d.serial_no, 0xDEADBEEFu);
  EXPECT_EQ(d.water_level_config, 3);
  // The device block's version 5.2 selects the newer layout.
  EXPECT_EQ(d.newer_layout, 1);
  EXPECT_STREQ(d.device_id, "LEO Record");
  EXPECT_STREQ(d.comment, "River gauge 12");
  EXPECT_EQ(d.record_count, 3u);
  EXPECT_EQ(r->summary.word[IDC_SUMMARY_HAS_DATA], 1u);
  for (int c = 0; c < IDC_SUMMARY_CHANNELS; ++c)
    EXPECT_EQ(r->summary.word[IDC_SUMMARY_FIRST_CHANNEL + c], (c == 1 || c == 4 || c == 14) ? 1u : 0u) << c;
  expect_as_reference(file);
}

TEST(IdcBlocks, EveryBlockTypeFillsItsFields) {
  Configuration config;
  // Word i is 0x01020304 × (i+1), so each word is different and a shifted or swapped word fails
  // the comparison.
  for (size_t i = 0; i < limn::decode::config_word_count; ++i) config.words[i] = 0x01020304u * (i + 1);
  config.mask = 0x2B;  // 0x01 (no range), P1, T, TOB2
  config.ranges = {-1, 1, 0, 0, -5, 45, 0, 0, 10, 20};
  // start time, stop value, record mode, recorded channels, two values, fix counter, mod counter,
  // mod channel low, mod channel, fast mod counter, endless, newer layout.
  Recording rec{7200, 99, 3, 0x12, 1.5f, 2.5f, 86400, 60, 0x77, 4, 30, 1, true};
  std::vector<Channel> channels{{1, "P1", 2.0f, -0.5f, "Pressure"}, {16, "ABCDEFG", 0.25f, 4.0f, "Seven"}};
  FileWriter w;
  w.block(0, identification_body("Reader_ST"))
      .block(1, device_body(device_fields()))
      .block(3, channels_body(0x0013, channels))
      .block(4, configuration_body(config))
      .block(5, recording_body(rec))
      .block(6, {1})
      .block(7, {1})
      .block(8, battery_body(64));
  const Bytes file = w.with_checksum();
  auto r = decode(file);
  ASSERT_EQ(r->result(), 0) << r->message();
  const idc_device &d = r->device;
  for (size_t i = 0; i < limn::decode::config_word_count; ++i) EXPECT_EQ(d.config[i], 0x01020304u * (i + 1));
  EXPECT_EQ(d.available_channels, 0x2B);  // the configuration comes later than the channel list
  const float ranges[10] = {-1, 1, 0, 0, -5, 45, 0, 0, 10, 20};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(d.ranges[i], ranges[i]) << i;
  EXPECT_EQ(r->summary.word[IDC_SUMMARY_START_TIME], 7200u);
  EXPECT_EQ(r->summary.word[IDC_SUMMARY_STOP_VALUE], 99u);
  EXPECT_EQ(d.record_mode, 3);
  EXPECT_EQ(d.recorded_channels, 0x12);
  EXPECT_EQ(d.rec_values[0], 1.5f);
  EXPECT_EQ(d.rec_values[1], 2.5f);
  EXPECT_EQ(d.fix_counter, 86400u);
  EXPECT_EQ(d.mod_counter, 60);
  EXPECT_EQ(d.mod_channel_low, 0x77);
  EXPECT_EQ(d.mod_channel, 4);
  EXPECT_EQ(d.fast_mod_counter, 30);
  EXPECT_EQ(d.endless, 1);
  EXPECT_EQ(d.water_level_converted, 1);
  EXPECT_EQ(d.air_pressure_compensated, 1);
  EXPECT_EQ(d.battery_capacity, 64);
  EXPECT_EQ(d.channel_count, 2);
  ASSERT_EQ(r->sink.channels.size(), 2u);
  EXPECT_EQ(r->sink.channels[0].channel, 1);
  EXPECT_STREQ(r->sink.channels[0].text, "P1");
  EXPECT_EQ(r->sink.channels[0].multiplier, 2.0f);
  EXPECT_EQ(r->sink.channels[0].offset, -0.5f);
  EXPECT_STREQ(r->sink.channels[0].description, "Pressure");
  EXPECT_EQ(r->sink.channels[1].channel, 16);
  EXPECT_STREQ(r->sink.channels[1].text, "ABCDEFG");  // exactly seven characters
  // No data block was written, so there is no matrix and the has-data word stays 0.
  EXPECT_FALSE(r->sink.has_matrix);
  EXPECT_EQ(r->summary.word[IDC_SUMMARY_HAS_DATA], 0u);
  expect_as_reference(file);
}

// Records whose bytes run past the end and whose filler still matches the
// check sum: two steering bytes in the last record are chosen so that it does.
Bytes records_past_end_with_matching_sum() {
  std::vector<Record> records(2);
  FileWriter w;
  w.block(0, identification_body("Reader_ST")).block(2, data_body(records, 1000));
  Bytes file = w.blocks();
  file.resize(file.size() - 2);
  const uint64_t records_bytes = 1000 * limn::decode::record_size;
  const uint64_t present = 2 * limn::decode::record_size - 2 + 2;
  for (unsigned v = 0; v < 65536; ++v) {
    Bytes f = file;
    f.push_back(static_cast<uint8_t>(v));
    f.push_back(static_cast<uint8_t>(v >> 8));
    const uint16_t crc = limn::decode::crc_repeat(crc16_bitwise(f), 0xFF, records_bytes - present);
    if (crc == 0xFFFF) return f;
  }
  // If no value matches, the test is marked failed and the unsteered file is returned.
  ADD_FAILURE() << "no steering bytes found";
  return file;
}

// One row of the failure table. message is "<untouched>" when the decoder must set none.
struct FailureCase {
  const char *name;
  Bytes file;
  bool refuse_matrix, refuse_channels;
  int result;
  const char *message;
};

std::vector<FailureCase> failure_cases() {
  std::vector<FailureCase> cases;
  const Bytes clean = clean_file();
  Bytes swapped = clean;
  std::swap(swapped[swapped.size() - 1], swapped[swapped.size() - 2]);
  cases.push_back({"check sum bytes swapped", swapped, false, false, -1,
                   "File appears to be corrupt (data check sum is invalid)."});
  // "Reader_S" is one character short of the identification marker, so it is not found.
  cases.push_back({"marker cut short", FileWriter().block(0, identification_body("Reader_S")).with_checksum(),
                   false, false, -1, "File is invalid!!!"});
  cases.push_back({"matrix cannot be made", clean, true, false, -1, "mxCreateDoubleMatrix() failed."});
  const std::vector<Channel> one{{1, "P1", 1, 0, "x"}};
  // A refused channel array fails the decode without writing any message.
  cases.push_back({"channel array cannot be made",
                   FileWriter().block(3, channels_body(1, one)).with_checksum(), false, true, -1,
                   "<untouched>"});
  // The device block declares only 4 bytes, the third argument of block. The "too short" note it
  // leaves survives the later channel failure.
  cases.push_back(
      {"channel array fails after a short block: message stays",
       FileWriter().block(1, device_body(device_fields()), 4).block(3, channels_body(1, one)).with_checksum(),
       false, true, -1, "Data block is too short"});
  // Same short block, but the decode succeeds: a set message does not by itself mean failure.
  cases.push_back({"body longer than its length: reading goes on",
                   FileWriter()
                       .block(1, device_body(device_fields()), 4)
                       .block(2, data_body(three_records))
                       .with_checksum(),
                   false, false, 0, "Data block is too short"});
  cases.push_back({"negative record count",
                   FileWriter().block(2, data_body(three_records, -5)).with_checksum(), false, false, -1,
                   "Invalid record count -5 in data block."});
  // 0x7FFFFFFF records run past the end. The 0xFF filler then enters the check sum, which no
  // longer matches.
  cases.push_back({"record count far beyond the file",
                   FileWriter().block(2, data_body(three_records, 0x7FFFFFFF)).with_checksum(), false, false,
                   -1, "File appears to be corrupt (data check sum is invalid)."});
  cases.push_back({"records past the end with a matching check sum", records_past_end_with_matching_sum(),
                   false, false, -1, "Invalid record count 1000 in data block."});
  return cases;
}

TEST(IdcBlocks, FailureTable) {
  for (const FailureCase &c : failure_cases()) {
    SCOPED_TRACE(c.name);
    auto r = decode(c.file, c.refuse_matrix, c.refuse_channels);
    EXPECT_EQ(r->result(), c.result);
    EXPECT_EQ(r->message(), c.message);
    // Picked by name: every case that is about the record count. For each of them the sink must
    // never have been asked for a matrix.
    if (std::string(c.name).find("record") != std::string::npos) {
      EXPECT_EQ(r->sink.matrix_requests, 0);  // a count the file cannot hold sizes nothing
    }
    // reference_read has no sink that could refuse, so only cases without a refusal are compared
    // with it.
    if (!c.refuse_matrix && !c.refuse_channels) expect_as_reference(c.file);
  }
}

TEST(IdcBlocks, PastTheEndBytesReadAs255) {
  // An empty file is one end block: success, no matrix, the end-of-input note.
  auto empty = decode({});
  EXPECT_EQ(empty->result(), 0);
  EXPECT_EQ(empty->outcome.status, limn::decode::Status::end_block);
  EXPECT_EQ(empty->message(), "Input at end of file: ");
  EXPECT_FALSE(empty->sink.has_matrix);

  // A truncated file ends in the check-sum comparison, wherever it is cut.
  const Bytes sample = sample_file(40);
  // Cutting 2 bytes removes just the check word; the largest cut leaves 40 bytes. Every cut must
  // end in the same check-sum failure.
  for (size_t cut : {size_t(2), size_t(3), size_t(30), size_t(500), sample.size() - 40}) {
    SCOPED_TRACE(cut);
    const Bytes part(sample.begin(), sample.end() - cut);
    auto r = decode(part);
    EXPECT_EQ(r->result(), -1);
    EXPECT_EQ(r->message(), "File appears to be corrupt (data check sum is invalid).");
    expect_as_reference(part);
  }
}

TEST(IdcBlocks, EndBlockStopsWithoutCheckSum) {
  FileWriter w;
  // Block 255 ends decoding, so neither the three bytes after it nor the zero check word are read.
  w.block(255, {}).raw({0x00, 0x01, 0x02});
  auto r = decode(w.with_check_word(0x0000));
  EXPECT_EQ(r->result(), 0);
  EXPECT_EQ(r->message(), "<untouched>");
  EXPECT_FALSE(r->sink.has_matrix);
  // Blocks before it are decoded, a bad check sum after it is never looked at.
  FileWriter w2;
  w2.block(1, device_body(device_fields())).block(2, data_body(three_records)).block(255, {});
  auto r2 = decode(w2.with_check_word(0x1234));
  EXPECT_EQ(r2->result(), 0);
  EXPECT_EQ(r2->sink.rows, 3u);
}

// An identification block is not required.
TEST(IdcBlocks, FileWithoutIdentificationIsRead) {
  FileWriter w;
  w.block(1, device_body(device_fields())).block(2, data_body(three_records));
  auto r = decode(w.with_checksum());
  EXPECT_EQ(r->result(), 0);
  EXPECT_EQ(r->sink.rows, 3u);
}

TEST(IdcBlocks, IdentificationText) {
  // The marker must appear as a case-sensitive substring, and bytes 0x1F and 0xC4 inside it do not
  // break the match. "Read\x1F" "er_ST" is split because \x1Fe would otherwise be read as a single
  // hex escape.
  const struct {
    std::string text;
    int result;
  } cases[] = {{"Reader_ST", 0},
               {"KELLER Reader_ST v2.1", 0},
               {"Reader_S", -1},
               {"", -1},
               {"reader_st", -1},
               {"Read\x1F"
                "er_ST",
                0},
               {"Reader\xC4_ST\x01", 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    const Bytes file = FileWriter().block(0, identification_body(c.text)).with_checksum();
    EXPECT_EQ(decode(file)->result(), c.result);
    expect_as_reference(file);
  }
}

TEST(IdcBlocks, TextsKeepOnlyPrintableBytesAndTheirLimits) {
  Device d = device_fields();
  // Split for the same reason as the identification texts, since \x1FB would be one escape. 0x1F
  // and 0xC4 are dropped, while 0x7F is kept.
  d.device_id =
      "A\x1F"
      "B\xC4"
      "C\x7F";
  d.comment = std::string(500, 'c');
  std::vector<Channel> ch{
      {2, std::string("T\x1F\xC4x"), 1, 0, std::string(limn::decode::channel_description_size, 'd')}};
  FileWriter w;
  w.block(1, device_body(d)).block(3, channels_body(4, ch));
  const Bytes file = w.with_checksum();
  auto r = decode(file);
  ASSERT_EQ(r->result(), 0);
  EXPECT_STREQ(r->device.device_id, "ABC\x7F");
  // A 500-character comment comes back as 447 characters, and the channel text "T\x1F\xC4x" comes
  // back as "Tx".
  EXPECT_EQ(std::string(r->device.comment), std::string(447, 'c'));
  EXPECT_STREQ(r->sink.channels[0].text, "Tx");
  EXPECT_EQ(std::string(r->sink.channels[0].description), std::string(IDC_CHANNEL_DESCRIPTION_CHARS, 'd'));
  // A 70-character device id is cut to 64 characters.
  d.device_id = std::string(70, 'i');
  auto r2 = decode(FileWriter().block(1, device_body(d)).with_checksum());
  EXPECT_EQ(std::string(r2->device.device_id), std::string(64, 'i'));
  expect_as_reference(file);
}

TEST(IdcBlocks, UnknownBlockIsSkippedWholeAndChecked) {
  FileWriter w;
  // Block type 9 is unknown. It is skipped by its declared length, and the data block after it is
  // still read.
  w.block(9, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).block(2, data_body(three_records));
  EXPECT_EQ(decode(w.with_checksum())->result(), 0);
  EXPECT_EQ(decode(w.with_checksum())->sink.rows, 3u);
  // A check sum that left out the skipped bytes does not match.
  FileWriter w2;
  // Declares 10 body bytes but writes none, so `without` is the file minus those ten bytes. Using
  // its sum on the full file fails, which shows that skipped bytes count in the check sum.
  w2.block(9, {}, 10).block(2, data_body(three_records));
  Bytes without = w2.blocks();
  FileWriter w3;
  w3.block(9, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).block(2, data_body(three_records));
  EXPECT_EQ(decode(w3.with_check_word(crc16_bitwise(without)))->result(), -1);
}

TEST(IdcBlocks, HugeBlockLengthEndsInTheCheckSum) {
  FileWriter w;
  // The skip of nearly 4 GiB passes the end of the file. The data block is never reached, and the
  // 0xFF filler spoils the sum.
  w.block(9, {1, 2, 3}, 0xFFFFFFF0u).block(2, data_body(three_records));
  auto r = decode(w.with_checksum());
  EXPECT_EQ(r->result(), -1);
  EXPECT_EQ(r->message(), "File appears to be corrupt (data check sum is invalid).");
  EXPECT_FALSE(r->sink.has_matrix);
}

TEST(IdcBlocks, ShortDeclaredLengthContinuesAfterConsumedBytes) {
  FileWriter w;
  // The device block declares 4 bytes yet is read whole, so serial_no is filled. Reading goes on
  // after the bytes actually consumed, and the data block is still found.
  w.block(1, device_body(device_fields()), 4).block(2, data_body(three_records));
  auto r = decode(w.with_checksum());
  EXPECT_EQ(r->result(), 0);
  EXPECT_EQ(r->message(), "Data block is too short");
  EXPECT_EQ(r->device.serial_no, 0xDEADBEEFu);
  EXPECT_EQ(r->sink.rows, 3u);
}

TEST(IdcBlocks, VersionSelectsRecordingLayout) {
  const struct {
    uint8_t major, minor;
    bool newer;
  } cases[] = {{3, 9, false}, {3, 10, true}, {4, 0, true}, {2, 50, false}, {3, 255, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.major) << "." << int(c.minor));
    Device d = device_fields();
    d.version_major = c.major;
    d.version_minor = c.minor;
    Recording rec{};
    rec.fix_counter = 0x4321;
    rec.mod_counter = 0x0765;
    rec.mod_channel = 3;
    rec.fast_mod_counter = 0x0102;
    // The endless flag is stored as 0 here, because the stored value is 2 and only 1 counts as
    // yes.
    rec.endless = 2;  // only 1 means yes
    rec.newer = c.newer;
    const Bytes file = FileWriter().block(1, device_body(d)).block(5, recording_body(rec)).with_checksum();
    auto r = decode(file);
    ASSERT_EQ(r->result(), 0) << r->message();
    EXPECT_EQ(r->device.newer_layout, c.newer ? 1 : 0);
    EXPECT_EQ(r->device.fix_counter, 0x4321u);
    EXPECT_EQ(r->device.mod_counter, 0x0765);
    EXPECT_EQ(r->device.mod_channel, 3);
    EXPECT_EQ(r->device.fast_mod_counter, 0x0102);
    EXPECT_EQ(r->device.endless, 0);
    expect_as_reference(file);
  }
}

// The recording block comes first, before any version is known, and is read in the older layout.
// The device block that follows still sets newer_layout from its version 5.2.
TEST(IdcBlocks, RecordingBeforeIdentificationUsesOlderLayout) {
  Recording rec{};
  rec.fix_counter = 0x0011;
  rec.mod_counter = 0x0022;
  rec.newer = false;
  const Bytes file =
      FileWriter().block(5, recording_body(rec)).block(1, device_body(device_fields())).with_checksum();
  auto r = decode(file);
  ASSERT_EQ(r->result(), 0);
  EXPECT_EQ(r->device.newer_layout, 1);
  EXPECT_EQ(r->device.fix_counter, 0x11u);
  EXPECT_EQ(r->device.mod_counter, 0x22);
}

// The second data block replaces the rows and the record count. It also clears the earlier channel
// marks rather than adding to them.
TEST(IdcBlocks, SecondDataBlockReplacesMatrixAndChannelMarks) {
  const std::vector<Record> later{{1.0, 15, 9.0f, 1}, {2.0, 200, 8.0f, 2}};
  const Bytes file =
      FileWriter().block(2, data_body(three_records)).block(2, data_body(later)).with_checksum();
  auto r = decode(file);
  ASSERT_EQ(r->result(), 0);
  ASSERT_EQ(r->sink.rows, 2u);
  EXPECT_EQ(r->sink.at(1, 1), 200.0);
  EXPECT_EQ(r->device.record_count, 2u);
  for (int c = 0; c < IDC_SUMMARY_CHANNELS; ++c)
    EXPECT_EQ(r->summary.word[IDC_SUMMARY_FIRST_CHANNEL + c], 0u) << c;  // 15 and up mark nothing
  EXPECT_EQ(r->summary.word[22], 0u);
  expect_as_reference(file);
}

// In every test here mask bit k (k ≥ 1) goes with range entries 2(k−1) and 2(k−1)+1. Mask 0x04
// sets only bit 2, so only entries 2 and 3 become 30 and 40, and every other range keeps its value
// from the first block. available_channels, in contrast, takes the later mask whole.
TEST(IdcBlocks, LaterConfigurationKeepsRangesOfClearBits) {
  Configuration first;
  first.mask = 0x3E;
  first.ranges = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  Configuration second;
  second.mask = 0x04;
  second.ranges = {0, 0, 30, 40, 0, 0, 0, 0, 0, 0};
  const Bytes file =
      FileWriter().block(4, configuration_body(first)).block(4, configuration_body(second)).with_checksum();
  auto r = decode(file);
  ASSERT_EQ(r->result(), 0);
  const float want[10] = {1, 2, 30, 40, 5, 6, 7, 8, 9, 10};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(r->device.ranges[i], want[i]) << i;
  EXPECT_EQ(r->device.available_channels, 0x04);
}

TEST(IdcBlocks, FlagsAreOneOnlyForOne) {
  // 2 and 255 count as no: only 1 sets a flag.
  for (uint8_t v : {0, 1, 2, 255}) {
    auto r = decode(FileWriter().block(6, {v}).block(7, {v}).with_checksum());
    ASSERT_EQ(r->result(), 0);
    EXPECT_EQ(r->device.water_level_converted, v == 1);
    EXPECT_EQ(r->device.air_pressure_compensated, v == 1);
  }
}

// The later, empty channel list sets the count to 0 and leaves the sink without a channel array,
// even though the first list had one channel.
TEST(IdcBlocks, EmptyChannelListGivesNoArray) {
  const std::vector<Channel> one{{1, "P1", 1, 0, "x"}};
  auto r =
      decode(FileWriter().block(3, channels_body(1, one)).block(3, channels_body(2, {})).with_checksum());
  ASSERT_EQ(r->result(), 0);
  EXPECT_EQ(r->device.channel_count, 0);
  EXPECT_FALSE(r->sink.has_channels);
}

// Bulk decoding against the literal reading, over many damaged files.
TEST(IdcBlocks, MatchesByteByByteReadingOnDamagedFiles) {
  const Bytes sample = sample_file(12);
  // A fixed seed makes every damaged file the same on each run.
  std::mt19937 rng(20261214);
  for (int n = 0; n < 4000; ++n) {
    Bytes f = sample;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      const size_t at = rng() % f.size();
      // Each file gets 1 to 4 edits: overwrite a byte, truncate, insert a byte or erase one.
      switch (rng() % 4) {
        case 0: f[at] = static_cast<uint8_t>(rng()); break;
        case 1: f.resize(at); break;
        case 2: f.insert(f.begin() + at, static_cast<uint8_t>(rng())); break;
        default: f.erase(f.begin() + at); break;
      }
      // Editing stops on an empty file, since rng() % f.size() would divide by zero.
      if (f.empty()) break;
    }
    SCOPED_TRACE(n);
    expect_as_reference(f);
    // Stops at the first failing file, so one fault does not produce thousands of reports.
    if (HasFatalFailure() || HasNonfatalFailure()) return;
  }
}

}  // namespace
