// The IDC reader's seeds: a sample file, the old recording layout, every
// block kind, blocks cut short, an end block first, a record count past the
// end, and no bytes at all.
#include "idc_writer.h"
#include "seed_corpora.h"

namespace limn::test {

// Builds one corpus, target "idc" in fuzz/idc, whose seven seeds come from the writer helpers;
// only empty.idc has no bytes, and each name must differ, since WriteCorpus throws on a repeated
// one.
std::vector<Corpus> IdcCorpora() {
  using namespace limn::test;
  // The device block at version 3.9 feeds both old_layout.idc and short_block.idc.
  Device d;
  d.version_major = 3;
  d.version_minor = 9;
  // Two records shared by old_layout.idc and count_past_end.idc; the second seed passes 100 to
  // data_body with only these two records.
  const std::vector<Record> records{{45000.5, 1, 1.25f, 1}, {45000.6, 4, 12.0f, 2}};
  const std::vector<Channel> channels{{1, "P1", 1, 0, "Pressure"}};
  Configuration config;
  config.words[1] = 0x02020000;
  config.mask = 0x3F;
  // Setting newer to false makes the kind 5 block of old_layout.idc the old recording layout the
  // seed is named for.
  Recording old_layout;
  old_layout.newer = false;
  // end_first.idc ends with with_check_word(0) where every other written seed ends with
  // with_checksum().
  return {{"fuzz/idc",
           "idc",
           {
               {"sample.idc", sample_file(8)},
               {"old_layout.idc", FileWriter()
                                      .block(0, identification_body("Reader_ST"))
                                      .block(1, device_body(d))
                                      .block(5, recording_body(old_layout))
                                      .block(2, data_body(records))
                                      .with_checksum()},
               {"all_ranges.idc", FileWriter()
                                      .block(4, configuration_body(config))
                                      .block(3, channels_body(1, channels))
                                      .with_checksum()},
               {"short_block.idc", FileWriter()
                                       .block(1, device_body(d), 4)
                                       .block(9, {1, 2, 3})
                                       .block(6, {1})
                                       .block(7, {1})
                                       .block(8, battery_body(50))
                                       .with_checksum()},
               {"end_first.idc", FileWriter().block(255, {}).with_check_word(0)},
               {"count_past_end.idc", FileWriter().block(2, data_body(records, 100)).with_checksum()},
               {"empty.idc", {}},
           }}};
}

}  // namespace limn::test
