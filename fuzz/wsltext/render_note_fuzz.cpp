// RenderNote over arbitrary note records, including kinds and classes that
// decoding never yields, under display settings taken from the input.
//
// Input: kind, class, settings bits, pattern length n, n bytes of custom
// patterns (date and time split at the first '|'), then the payload.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "display_settings.h"
#include "limn/utf_text.h"
#include "note_text.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  tzset();
  std::setlocale(LC_ALL, "C");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  limn::decode::NoteRecord note;
  // Kinds 0..11 and classes 0..18: every valid one and a few beyond.
  note.kind = data[0] % 12;
  note.note_class = data[1] % 19;
  const std::uint8_t bits = data[2];
  std::size_t pattern_size = data[3];
  data += 4;
  size -= 4;
  if (pattern_size > size) pattern_size = size;
  const std::string_view patterns(reinterpret_cast<const char*>(data), pattern_size);
  note.payload.assign(data + pattern_size, data + size);

  limn::decode::DisplaySettings settings;
  settings.show_date_and_time = (bits & 1) != 0;
  settings.two_cols_date_and_time = (bits & 2) != 0;
  settings.use_utc = (bits & 4) != 0;
  settings.ignore_dst = (bits & 8) != 0;
  settings.use_custom_time_format = (bits & 16) != 0;
  settings.use_custom_list_separator = (bits & 32) != 0;
  const std::size_t bar = patterns.find('|');
  settings.custom_date_format = limn::utf8_to_utf16(patterns.substr(0, bar));
  settings.custom_time_format =
      bar == std::string_view::npos ? u"HH:mm:ss" : limn::utf8_to_utf16(patterns.substr(bar + 1));
  settings.custom_list_separator = u";";

  volatile std::size_t sink = limn::decode::RenderNote(note, settings).size();
  (void)sink;
  return 0;
}
