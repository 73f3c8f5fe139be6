/*
 * Turns a WSL data section into a DataPart in three steps: the 166-byte fixed header, then n
 * 10-byte channel headers, then a record count derived from the section length and the stated
 * record size. In memory mode the records are copied as one block into a RecordTable. In on-demand
 * mode only the headers are decoded and the source is kept, with data_start marking the first
 * record so ReadRecord can seek to any record by index. Every entry point clears its DataPart
 * first, and the steps run in this order because each needs values the previous one set.
 */
#include "data_section.h"

#include <algorithm>
#include <cstring>

#include "byte_stream.h"

namespace limn::decode {

LogStatus DecodeDataHeader(std::span<const std::uint8_t> fixed, DataPart& out) {
  ByteStream in(fixed);
  // The version is checked before the length, so a short buffer that starts with the wrong version
  // reports kStatusBadVersion, while a 10-byte buffer that starts with 1 reports kStatusFail.
  if (!in.Has(2) || in.ReadU16() != kDataFormatVersion) return kStatusBadVersion;
  // Without the whole fixed part the channel count and record size would
  // be guesses.
  if (fixed.size() < kDataFixedSize) return kStatusFail;
  DeviceHeader& d = out.device;
  d.type_id = in.ReadU16();
  d.serial_number = in.ReadU32();
  d.device_name = in.ReadFixedText(kDataNameUnits);
  d.firmware_revision = in.ReadU16();
  d.site_name = in.ReadFixedText(kDataNameUnits);
  d.latitude = in.ReadDouble();
  d.longitude = in.ReadDouble();
  d.elevation = in.ReadDouble();
  out.channel_count = in.ReadU16();
  out.record_size = in.ReadU16();
  return kStatusOk;
}

LogStatus DecodeChannelHeaders(std::span<const std::uint8_t> bytes, std::uint16_t count,
                               std::vector<ChannelHeader>& out) {
  out.clear();
  // Dividing the size avoids multiplying the count: 25 bytes hold 2 whole headers, so a count of 3
  // fails.
  if (bytes.size() / kChannelHeaderSize < count) return kStatusFail;
  ByteStream in(bytes);
  out.reserve(count);
  std::uint32_t own_serial = 0;
  for (std::uint16_t c = 0; c < count; ++c) {
    ChannelHeader h;
    h.channel_index = c;
    h.sensor_id = in.ReadU16();
    h.sensor_serial = in.ReadU32();
    h.parameter_id = in.ReadU16();
    h.units_id = in.ReadU16();
    // Only channel 0 supplies the own-sensor serial. A pressure or depth channel with zero id and
    // zero serial gets id 5000 and that serial, which stays 0 when channel 0 has none.
    if (c == 0 && h.sensor_serial != 0) own_serial = h.sensor_serial;
    if (h.sensor_id == 0 && h.sensor_serial == 0 &&
        (h.parameter_id == kParameterPressure || h.parameter_id == kParameterDepth)) {
      h.sensor_id = kOwnSensorId;
      h.sensor_serial = own_serial;
    }
    out.push_back(h);
  }
  return kStatusOk;
}

LogStatus CheckRecordSize(std::uint16_t record_size, std::uint16_t channels) {
  // With 4 channels a record needs 6 + 20 = 26 bytes, so 25 fails and 26 or 30 pass. Because
  // record_size is a u16, any channel count of 13106 or more always fails.
  return record_size == 0 || record_size < RecordBytes(channels) ? kStatusFail : kStatusOk;
}

LogStatus ComputeRecordCount(std::uint64_t section_length, std::uint16_t channels, std::uint16_t record_size,
                             std::uint32_t& count) {
  count = 0;
  const std::uint64_t headers = kDataFixedSize + kChannelHeaderSize * std::uint64_t{channels};
  if (section_length < headers) return kStatusFail;
  const LogStatus s = CheckRecordSize(record_size, channels);
  if (Failed(s)) return s;
  // With a 1000-byte section, 4 channels and record size 26, the headers take 206 bytes and 794 /
  // 26 gives 30 records; the 14 leftover bytes are ignored.
  const std::uint64_t records = (section_length - headers) / record_size;
  // Section lengths are below 4 GiB, so the count always fits.
  count = records > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(records);
  return kStatusOk;
}

void DecodeRecord(std::span<const std::uint8_t> bytes, std::uint16_t channels, LogRecord& out) {
  ByteStream in(bytes);
  out.time = in.ReadLogTime();
  out.values.assign(channels, ChannelValue{});
  for (ChannelValue& v : out.values) {
    v.value = in.ReadFloat();
    v.status = in.ReadU8();
  }
}

LogStatus DecodeDataSection(std::span<const std::uint8_t> section, DataPart& out) {
  out.Clear();
  LogStatus s = DecodeDataHeader(section, out);
  if (Failed(s)) return s;
  const std::uint16_t n = out.channel_count;
  // The subspan is in range because DecodeDataHeader has already rejected sections shorter than
  // 166 bytes.
  s = DecodeChannelHeaders(section.subspan(kDataFixedSize), n, out.channels);
  if (Failed(s)) return s;
  std::uint32_t count = 0;
  s = ComputeRecordCount(section.size(), n, out.record_size, count);
  if (Failed(s)) return s;

  // The records are read back to back at their decoded size; since the
  // record size is at least that size, count records always fit in the
  // bytes after the headers.
  out.records.Reset(count, n);
  const std::span<std::uint8_t> table = out.records.bytes();
  if (!table.empty())
    std::memcpy(table.data(), section.data() + kDataFixedSize + kChannelHeaderSize * n, table.size());
  out.record_count = count;
  return kStatusOk;
}

LogStatus LoadDataInMemory(LogFileSource& source, DataPart& out) {
  out.Clear();
  const std::uint64_t length = source.data_length();
  if (length == 0) return kStatusNoDataSection;
  // The whole section must be there before its stated length sizes
  // anything: a section longer than the file fails as its read would.
  if (source.data_length_in_file() < length) return kStatusFail;

  std::vector<std::uint8_t> bytes;
  // Never more than the fixed part is requested, so a section shorter than 166 bytes is passed
  // whole and DecodeDataHeader rejects it.
  LogStatus s =
      source.ReadData(static_cast<std::size_t>(std::min<std::uint64_t>(length, kDataFixedSize)), bytes);
  if (Failed(s)) return s;
  if (Failed(s = DecodeDataHeader(bytes, out))) return s;
  const std::uint16_t n = out.channel_count;
  // The channel headers are read with no position given, so the code relies on each ReadData
  // continuing where the previous one stopped.
  if (Failed(s = source.ReadData(kChannelHeaderSize * n, bytes))) return s;
  if (Failed(s = DecodeChannelHeaders(bytes, n, out.channels))) return s;
  std::uint32_t count = 0;
  if (Failed(s = ComputeRecordCount(length, n, out.record_size, count))) return s;

  // The records go from the file straight into the table, in one read.
  out.records.Reset(count, n);
  if (Failed(s = source.ReadData(out.records.bytes()))) return s;
  out.record_count = count;
  return kStatusOk;
}

LogStatus LoadDataInMemory(const char* path, DataPart& out) {
  out.Clear();
  if (!LogFileExists(path)) return kStatusFileNotFound;
  LogFileSource source;
  if (Failed(source.Open(path))) return kStatusOpenFailed;
  const LogStatus s = LoadDataInMemory(source, out);
  // The local source is closed whether loading succeeded or failed.
  source.Close();
  return s;
}

LogStatus LoadDataOnDemand(std::shared_ptr<LogFileSource> source, DataPart& out) {
  out.Clear();
  if (!source) return kStatusNoSource;
  const std::uint64_t length = source->data_length();
  if (length == 0) {
    // This closes the caller's source, which other holders of the shared pointer will also see as
    // closed.
    source->Close();
    return kStatusNoDataSection;
  }
  std::vector<std::uint8_t> bytes;
  // A failed read of either header block is reported as kStatusBadVersion rather than as a read
  // failure.
  if (Failed(source->ReadData(kDataFixedSize, bytes))) return kStatusBadVersion;
  LogStatus s = DecodeDataHeader(bytes, out);
  if (Failed(s)) return s;
  const std::uint16_t n = out.channel_count;
  if (Failed(source->ReadData(kChannelHeaderSize * n, bytes))) return kStatusBadVersion;
  s = DecodeChannelHeaders(bytes, n, out.channels);
  if (Failed(s)) return s;
  // A count is only handed out for records the file really holds.
  if (source->data_length_in_file() < length) return kStatusFail;
  std::uint32_t count = 0;
  s = ComputeRecordCount(length, n, out.record_size, count);
  if (Failed(s)) return s;
  // The cursor after the two header reads is taken as the first record's position. The source is
  // moved into out only on success, so any earlier return leaves out without one.
  out.data_start = source->data_cursor();
  out.record_count = count;
  out.source = std::move(source);
  return kStatusOk;
}

LogStatus LoadDataOnDemand(const char* path, DataPart& out) {
  out.Clear();
  if (!LogFileExists(path)) return kStatusFileNotFound;
  auto source = std::make_shared<LogFileSource>();
  if (Failed(source->Open(path))) return kStatusOpenFailed;
  return LoadDataOnDemand(std::move(source), out);
}

LogStatus ReadRecord(const DataPart& part, std::uint32_t index, LogRecord& out) {
  if (part.record_count == 0) return kStatusNoDataSection;
  if (index >= part.record_count) return kStatusOutOfRange;
  if (!part.source) return kStatusNoSource;
  // Records are strided by record_size, so with data_start 206, record size 26 and index 3 the
  // read starts at 284.
  const std::int64_t pos = part.data_start + std::int64_t{part.record_size} * index;
  std::vector<std::uint8_t> bytes;
  if (!part.source->SeekData(pos) || Failed(part.source->ReadData(part.record_size, bytes))) {
    return kStatusRecordRead;
  }
  // The whole record_size bytes are read, but only the first 6 + 5n are decoded; any padding after
  // them is skipped.
  DecodeRecord(bytes, part.channel_count, out);
  return kStatusOk;
}

}  // namespace limn::decode
