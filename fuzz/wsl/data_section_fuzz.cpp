// The data section decoded from one span, then the same bytes as the data
// section of a file: loaded in batches (load mode 3) and on demand (mode 4),
// each compared with the span's result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "data_section.h"
#include "log_file_source.h"

namespace {

// A minimal binary-layout file holding the input as its data section.
std::vector<std::uint8_t> BinaryFileWithData(std::span<const std::uint8_t> section) {
  std::vector<std::uint8_t> file(limn::decode::kBinarySignature,
                                 limn::decode::kBinarySignature + limn::decode::kBinarySignatureSize);
  file.resize(limn::decode::kBinaryFixedHeaderSize + 4, 0);  // no header texts
  const std::uint64_t position = file.size();
  for (int i = 0; i < 8; ++i)
    file[limn::decode::kBinaryOffsetDataPos + i] = static_cast<std::uint8_t>(position >> (8 * i));
  file.resize(file.size() + 8, 0);
  for (int i = 0; i < 8; ++i)
    file.push_back(static_cast<std::uint8_t>(std::uint64_t{section.size()} >> (8 * i)));
  file.insert(file.end(), section.begin(), section.end());
  return file;
}

bool SameValue(const limn::decode::ChannelValue& a, const limn::decode::ChannelValue& b) {
  return std::memcmp(&a.value, &b.value, sizeof a.value) == 0 && a.status == b.status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> section(data, size);
  limn::decode::DataPart in_memory;
  const limn::decode::LogStatus memory_status = limn::decode::DecodeDataSection(section, in_memory);

  const std::vector<std::uint8_t> file = BinaryFileWithData(section);
  limn::decode::LogFileSource batched_source;
  if (limn::decode::Failed(batched_source.OpenMemory(file))) std::abort();
  limn::decode::DataPart batched;
  const limn::decode::LogStatus batched_status = limn::decode::LoadDataInMemory(batched_source, batched);
  if (size > 0 && batched_status != memory_status) std::abort();
  if (limn::decode::Succeeded(batched_status) && size > 0) {
    if (batched.record_count != in_memory.record_count) std::abort();
    for (std::uint32_t r = 0; r < batched.record_count; ++r) {
      if (!(batched.records.time(r) == in_memory.records.time(r))) std::abort();
      for (std::uint16_t c = 0; c < batched.channel_count; ++c) {
        if (!SameValue(batched.records.value(r, c), in_memory.records.value(r, c))) std::abort();
      }
    }
  }

  auto source = std::make_shared<limn::decode::LogFileSource>();
  if (limn::decode::Failed(source->OpenMemory(file))) std::abort();
  limn::decode::DataPart on_demand;
  const limn::decode::LogStatus demand_status = limn::decode::LoadDataOnDemand(source, on_demand);
  if (limn::decode::Failed(memory_status) || limn::decode::Failed(demand_status)) return 0;

  // Both paths agree on every count; with the record size at 6 + 5n they
  // agree on every record too.
  if (on_demand.record_count != in_memory.record_count || on_demand.channel_count != in_memory.channel_count)
    std::abort();
  const bool packed = in_memory.record_size == limn::decode::RecordBytes(in_memory.channel_count);
  for (std::uint32_t r = 0; r < on_demand.record_count && r < 64; ++r) {
    limn::decode::LogRecord record;
    if (limn::decode::ReadRecord(on_demand, r, record) != limn::decode::kStatusOk) std::abort();
    if (!packed) continue;
    if (!(record.time == in_memory.records.time(r))) std::abort();
    for (std::uint16_t c = 0; c < on_demand.channel_count; ++c) {
      if (!SameValue(record.values[c], in_memory.records.value(r, c))) std::abort();
    }
  }
  return 0;
}
