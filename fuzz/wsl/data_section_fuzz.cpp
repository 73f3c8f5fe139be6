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
  std::vector<std::uint8_t> file(wsl::kBinarySignature, wsl::kBinarySignature + wsl::kBinarySignatureSize);
  file.resize(wsl::kBinaryFixedHeaderSize + 4, 0);  // no header texts
  const std::uint64_t position = file.size();
  for (int i = 0; i < 8; ++i)
    file[wsl::kBinaryOffsetDataPos + i] = static_cast<std::uint8_t>(position >> (8 * i));
  file.resize(file.size() + 8, 0);
  for (int i = 0; i < 8; ++i)
    file.push_back(static_cast<std::uint8_t>(std::uint64_t{section.size()} >> (8 * i)));
  file.insert(file.end(), section.begin(), section.end());
  return file;
}

bool SameValue(const wsl::ChannelValue& a, const wsl::ChannelValue& b) {
  return std::memcmp(&a.value, &b.value, sizeof a.value) == 0 && a.status == b.status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> section(data, size);
  wsl::DataPart in_memory;
  const wsl::LogStatus memory_status = wsl::DecodeDataSection(section, in_memory);

  const std::vector<std::uint8_t> file = BinaryFileWithData(section);
  wsl::LogFileSource batched_source;
  if (wsl::Failed(batched_source.OpenMemory(file))) std::abort();
  wsl::DataPart batched;
  const wsl::LogStatus batched_status = wsl::LoadDataInMemory(batched_source, batched);
  if (size > 0 && batched_status != memory_status) std::abort();
  if (wsl::Succeeded(batched_status) && size > 0) {
    if (batched.record_count != in_memory.record_count) std::abort();
    for (std::uint32_t r = 0; r < batched.record_count; ++r) {
      if (!(batched.records.time(r) == in_memory.records.time(r))) std::abort();
      for (std::uint16_t c = 0; c < batched.channel_count; ++c) {
        if (!SameValue(batched.records.value(r, c), in_memory.records.value(r, c))) std::abort();
      }
    }
  }

  auto source = std::make_shared<wsl::LogFileSource>();
  if (wsl::Failed(source->OpenMemory(file))) std::abort();
  wsl::DataPart on_demand;
  const wsl::LogStatus demand_status = wsl::LoadDataOnDemand(source, on_demand);
  if (wsl::Failed(memory_status) || wsl::Failed(demand_status)) return 0;

  // Both paths agree on every count; with the record size at 6 + 5n they
  // agree on every record too.
  if (on_demand.record_count != in_memory.record_count || on_demand.channel_count != in_memory.channel_count)
    std::abort();
  const bool packed = in_memory.record_size == wsl::RecordBytes(in_memory.channel_count);
  for (std::uint32_t r = 0; r < on_demand.record_count && r < 64; ++r) {
    wsl::LogRecord record;
    if (wsl::ReadRecord(on_demand, r, record) != wsl::kStatusOk) std::abort();
    if (!packed) continue;
    if (!(record.time == in_memory.records.time(r))) std::abort();
    for (std::uint16_t c = 0; c < on_demand.channel_count; ++c) {
      if (!SameValue(record.values[c], in_memory.records.value(r, c))) std::abort();
    }
  }
  return 0;
}
