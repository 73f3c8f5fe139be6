// Test-only: writes the example file and the fuzz seed corpus from the
// writer. Usage: idc_samples EXAMPLE_FILE CORPUS_DIR
#include "idc_writer.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace idc_test;

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s EXAMPLE_FILE CORPUS_DIR\n", argv[0]);
    return 2;
  }
  bool ok = write_bytes(argv[1], sample_file(2 * 96 * 3));  // three days, two channels, 15 minutes
  const std::string dir = argv[2];
  Device d;
  d.version_major = 3;
  d.version_minor = 9;
  const std::vector<Record> records{{45000.5, 1, 1.25f, 1}, {45000.6, 4, 12.0f, 2}};
  const std::vector<Channel> channels{{1, "P1", 1, 0, "Pressure"}};
  Configuration config;
  config.words[1] = 0x02020000;
  config.mask = 0x3F;
  Recording old_layout;
  old_layout.newer = false;
  const std::vector<std::pair<std::string, Bytes>> seeds{
      {"sample", sample_file(8)},
      {"old_layout", FileWriter().block(0, identification_body("Reader_ST")).block(1, device_body(d))
                         .block(5, recording_body(old_layout)).block(2, data_body(records)).with_checksum()},
      {"all_ranges", FileWriter().block(4, configuration_body(config)).block(3, channels_body(1, channels))
                         .with_checksum()},
      {"short_block", FileWriter().block(1, device_body(d), 4).block(9, {1, 2, 3}).block(6, {1}).block(7, {1})
                          .block(8, battery_body(50)).with_checksum()},
      {"end_first", FileWriter().block(255, {}).with_check_word(0)},
      {"count_past_end", FileWriter().block(2, data_body(records, 100)).with_checksum()},
      {"empty", {}},
  };
  for (const auto &[name, bytes] : seeds) ok = write_bytes(dir + "/" + name + ".idc", bytes) && ok;
  return ok ? 0 : 1;
}
