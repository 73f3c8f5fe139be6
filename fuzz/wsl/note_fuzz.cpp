// DecodeNote on the input as one record, and the notes walk over it as a
// whole section; every decoded note is rendered under the default display
// settings and under UTC with custom patterns.
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "display_settings.h"
#include "note_text.h"
#include "notes.h"

// A zone with daylight saving time given by rule, so local-time conversions
// need no zone file.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  setenv("LC_ALL", "C", 1);
  return 0;
}

// Rendering is slow next to decoding; the first notes of an input are
// enough to reach every kind and class.
constexpr std::size_t kNotesRendered = 16;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  static const limn::decode::DisplaySettings kDefaults;
  static const limn::decode::DisplaySettings kCustom = [] {
    limn::decode::DisplaySettings s;
    s.use_utc = true;
    s.two_cols_date_and_time = true;
    s.use_custom_time_format = true;
    s.custom_date_format = u"dd.MM.yyyy";
    s.custom_time_format = u"hh:mm:ss.ms";
    s.use_custom_list_separator = true;
    s.custom_list_separator = u";";
    return s;
  }();

  std::vector<limn::decode::NoteRecord> notes(1);
  if (limn::decode::Failed(limn::decode::DecodeNote(input, notes[0]))) notes.clear();
  limn::decode::DecodeNotesSection(input, notes);

  std::size_t total = 0;
  for (std::size_t i = 0; i < notes.size() && i < kNotesRendered; ++i) {
    total += limn::decode::RenderNote(notes[i], kDefaults).size();
    total += limn::decode::RenderNote(notes[i], kCustom).size();
  }
  volatile std::size_t sink = total;
  (void)sink;
  return 0;
}
