// LogFileSource over arbitrary bytes: the binary header, then the text
// container's line rules; whatever opens is read section by section and
// handed to the notes and data loaders.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "data_section.h"
#include "log_file_source.h"
#include "notes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  auto source = std::make_shared<limn::decode::LogFileSource>();
  if (limn::decode::Failed(source->OpenMemory(input))) return 0;

  std::vector<std::uint8_t> bytes;
  source->ReadConfiguration(bytes);
  std::vector<limn::decode::NoteRecord> notes;
  limn::decode::LoadNotes(*source, notes);
  source->ReadNotes(1, bytes);

  limn::decode::DataPart in_memory;
  limn::decode::LoadDataInMemory(*source, in_memory);

  // On demand: every read positions itself inside the data section.
  limn::decode::DataPart on_demand;
  if (limn::decode::Succeeded(limn::decode::LoadDataOnDemand(source, on_demand)) &&
      on_demand.record_count > 0) {
    limn::decode::LogRecord record;
    limn::decode::ReadRecord(on_demand, 0, record);
    limn::decode::ReadRecord(on_demand, on_demand.record_count - 1, record);
    limn::decode::ReadRecord(on_demand, on_demand.record_count, record);
  }
  source->SeekData(source->data_start() + static_cast<std::int64_t>(size % 64));
  source->ReadData(size % 17, bytes);
  source->Close();
  return 0;
}
