// Decoding the data section: all records in memory (load mode 3) or the
// headers only, with records read from the file on demand (load mode 4).
//
// A record size of 0 or one that cannot hold a record of the announced
// channel count (below 6 + 5n), and a section shorter than its fixed part
// and channel headers, are rejected before any count is computed, so a
// record count never exceeds what the section's bytes can hold.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "data_records.h"
#include "log_file_source.h"
#include "log_status.h"

namespace limn::decode {

// The 166-byte fixed part: version (kStatusBadVersion unless 1 and present),
// device header, channel count and record size.
LogStatus DecodeDataHeader(std::span<const std::uint8_t> fixed, DataPart& out);
// n channel headers from bytes (kStatusFail when fewer than 10n bytes), with
// the own-sensor rule for pressure and depth channels.
LogStatus DecodeChannelHeaders(std::span<const std::uint8_t> bytes, std::uint16_t count,
                               std::vector<ChannelHeader>& out);
// kStatusFail for a record size that cannot hold one record of the given
// channel count.
LogStatus CheckRecordSize(std::uint16_t record_size, std::uint16_t channels);
// (section length - 166 - 10n) / record size; kStatusFail when the section
// is shorter than 166 + 10n or the record size is unusable.
LogStatus ComputeRecordCount(std::uint64_t section_length, std::uint16_t channels, std::uint16_t record_size,
                             std::uint32_t& count);
// One record from its bytes; values and status bytes missing at the end
// read as 0.
void DecodeRecord(std::span<const std::uint8_t> bytes, std::uint16_t channels, LogRecord& out);

// Decodes a whole data section held in memory into out (cleared first).
LogStatus DecodeDataSection(std::span<const std::uint8_t> section, DataPart& out);

// Mode 3 from an open source: a data length of 0 gives kStatusNoDataSection,
// a section longer than the file kStatusFail; otherwise the headers, then
// the records in one read into the table, with the statuses of DecodeDataSection.
LogStatus LoadDataInMemory(LogFileSource& source, DataPart& out);
// Mode 3 from a path, through a second source: kStatusFileNotFound,
// kStatusOpenFailed, or the status above. The source is closed after use.
LogStatus LoadDataInMemory(const char* path, DataPart& out);

// Mode 4 from an open source, which out keeps for ReadRecord: headers
// decoded (kStatusBadVersion when the fixed part or the channel headers
// cannot be read), data start and record count set; a section whose
// records run past the end of the file gives kStatusFail. On failure out
// holds no source.
LogStatus LoadDataOnDemand(std::shared_ptr<LogFileSource> source, DataPart& out);
LogStatus LoadDataOnDemand(const char* path, DataPart& out);

// One record from the kept source: kStatusNoDataSection when there are no
// records, kStatusOutOfRange for index >= record count, kStatusNoSource
// without a kept source, kStatusRecordRead when the read fails.
LogStatus ReadRecord(const DataPart& part, std::uint32_t index, LogRecord& out);

}  // namespace limn::decode
