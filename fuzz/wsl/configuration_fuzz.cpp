// Configuration section decoding, then everything that works on what it
// decoded: durations, the tag store and the meta-version upgrade.
#include <cstddef>
#include <cstdint>
#include <span>

#include "configuration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  limn::decode::LogConfiguration config;
  const limn::decode::LogStatus status =
      limn::decode::DecodeConfiguration(std::span<const std::uint8_t>(data, size), config);
  if (limn::decode::Failed(status)) return 0;

  volatile std::uint32_t sink = limn::decode::LogDuration(config);
  for (const limn::decode::MetaTag &tag : config.tags)
    sink = sink + limn::decode::TagInteger(tag) + limn::decode::KeyIdOfName(tag.name);

  // Notes render as their payload bytes read as text, so the level-reference
  // search sees input-driven texts.
  std::vector<limn::decode::NoteRecord> notes(1);
  notes[0].payload.assign(data, data + size);
  limn::decode::UpgradeInputs inputs;
  inputs.notes = &notes;
  inputs.render_note = [](const limn::decode::NoteRecord &note) {
    return std::u16string(note.payload.begin(), note.payload.end());
  };
  inputs.channel_count = static_cast<std::uint16_t>(size % 40);
  for (std::uint16_t c = 0; c < inputs.channel_count; ++c)
    inputs.channels.push_back({c, static_cast<std::uint16_t>(c * 3), 2, 17, c});
  limn::decode::UpgradeMetaVersion(config.tags, inputs);
  sink = sink + limn::decode::MetaVersion(config.tags) + limn::decode::CreateDateTime(config.tags).seconds;
  return 0;
}
