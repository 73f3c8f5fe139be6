// Writes the seed corpora of the WSL fuzz targets from the test writer:
//   wsl_fuzz_seeds <folder>   makes <folder>/logfile_source, data_section, note
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "wsl_writer.h"

namespace fs = std::filesystem;
using namespace wsl::testing;

namespace {

// Shared start time: every note is stamped with it, and SmallData puts its records at its seconds
// plus r * 60.
const wsl::LogTime kStart{1356998400, 0};

// Builds data section fields holding `records` rows of `channels` values each. Channel 1 gets 0, 0
// and 3 in its first three fields, and every other channel c gets 1, 123456 and 1 + c. For
// SmallData(3, 2) the channels are {1, 123456, 1, 17} and {0, 0, 3, 17}.
DataFields SmallData(std::size_t records, std::size_t channels) {
  DataFields f;
  f.type_id = 30;
  f.serial = 123456;
  f.device_name = u"Level TROLL";
  f.site_name = u"Well";
  f.latitude = 47.5;
  for (std::size_t c = 0; c < channels; ++c) {
    f.channels.push_back({static_cast<std::uint16_t>(c == 1 ? 0 : 1), c == 1 ? 0u : 123456u,
                          static_cast<std::uint16_t>(c == 1 ? 3 : 1 + c), 17});
  }
  for (std::size_t r = 0; r < records; ++r) {
    // The index is cast to 32 bits before the multiply, so record r lies r * 60 seconds after
    // kStart; every record has 32768 in the second time field.
    RecordFields rec{wsl::LogTime{kStart.seconds + static_cast<std::uint32_t>(r) * 60, 32768}, {}};
    // Value c of record r is 1.5 * r + c, paired with c as a byte: with two channels, record 1
    // holds (1.5, 0) and (2.5, 1).
    for (std::size_t c = 0; c < channels; ++c) rec.values.push_back({1.5f * r + c, static_cast<std::uint8_t>(c)});
    f.records.push_back(rec);
  }
  return f;
}

// One encoded note per entry. The order matters: main takes entries 0 and 11 by index and names
// the files note_<index>. Indices 0 to 10 come from NoteBytes (kind 8 twice, with two different
// values), and 11 to 27 from ClassNoteBytes classes 0 to 16.
std::vector<Bytes> EveryNote() {
  // These three times feed only the log download and calibration payloads; epoch is used for both
  // ends of the download with an empty name.
  const wsl::SystemTime start{2013, 1, 2, 1, 0, 0, 0, 0};
  const wsl::SystemTime stop{2013, 2, 5, 1, 12, 30, 0, 0};
  const wsl::SystemTime epoch{1970, 1, 4, 1, 0, 0, 0, 0};
  return {
      NoteBytes(kStart, 1, TimePayload({1372950000, 0})),
      NoteBytes(kStart, 2, TimePayload({1372950000, 100})),
      NoteBytes(kStart, 3, {}),
      NoteBytes(kStart, 4, {}),
      NoteBytes(kStart, 5, {}),
      NoteBytes(kStart, 6, U16Payload(3)),
      NoteBytes(kStart, 7, U16Payload(4)),
      NoteBytes(kStart, 8, U16Payload(0xF012)),
      NoteBytes(kStart, 8, U16Payload(0x0012)),
      NoteBytes(kStart, 9, {}),
      NoteBytes(kStart, 0, TextPayload(u"old note")),
      ClassNoteBytes(kStart, 0, TextPayload(u"Hello")),
      ClassNoteBytes(kStart, 1, LogDownloadPayload(10, 20, start, stop, u"Log 1")),
      ClassNoteBytes(kStart, 1, LogDownloadPayload(10, 20, epoch, epoch, u"")),
      ClassNoteBytes(kStart, 2, SerialValuePayload(123, 0.65f)),
      ClassNoteBytes(kStart, 3, {}),
      ClassNoteBytes(kStart, 4, SerialValuePayload(1, 1.5f)),
      ClassNoteBytes(kStart, 5, SerialValuePayload(1, -0.5f)),
      ClassNoteBytes(kStart, 6, SerialValuePayload(1, 25.0f)),
      ClassNoteBytes(kStart, 7, SerialValuePayload(1, 0.02f)),
      ClassNoteBytes(kStart, 8, SerialValuesPayload(1, {1, 2, 3, 4, 5, 6, 7, 8})),
      ClassNoteBytes(kStart, 9, SerialU16Payload(1, 30)),
      ClassNoteBytes(kStart, 10, SerialValuePayload(1, 1.0f)),
      ClassNoteBytes(kStart, 11, SerialValuePayload(1, 1.02f)),
      ClassNoteBytes(kStart, 12, SerialValueUnitsPayload(1, 0.1f, 17)),
      ClassNoteBytes(kStart, 13, SerialValueUnitsPayload(1, 14.7f, 999)),
      ClassNoteBytes(kStart, 14, SerialPayload(1)),
      ClassNoteBytes(kStart, 15, NewLevelReferencePayload(1, 1, 2, 38, 3, 4, 17, 5, 1)),
      ClassNoteBytes(kStart, 16, CalibrationExpiredPayload(1, stop)),
  };
}

// Linear schedule, two channel map pairs, and tags switched on with one integer tag and one text
// tag.
ConfigurationFields LinearConfiguration() {
  ConfigurationFields c;
  c.name = u"Seed log";
  c.schedule = LinearScheduleBytes(3600, 60);
  c.channel_map = {{0, 1}, {1, 2}};
  c.with_tags = true;
  c.tags = {IntegerTagBytes(u"MetaVersion", 4, 1), TextTagBytes(u"SiteName", u"Well")};
  return c;
}

// Makes the folder and its parents on every call, so callers never create it first; a folder that
// already exists is kept.
void Put(const fs::path& dir, const std::string& name, const Bytes& bytes) {
  fs::create_directories(dir);
  WriteFile((dir / name).string(), bytes);
}

// Copies the characters of `text` as bytes, one byte per char.
void Put(const fs::path& dir, const std::string& name, const std::string& text) {
  Put(dir, name, Bytes(text.begin(), text.end()));
}

}  // namespace

// Returns 2 on a wrong argument count. The configuration, notes and data sections are built once
// and reused across several seed files.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wsl_fuzz_seeds <folder>\n");
    return 2;
  }
  const fs::path root = argv[1];
  const Bytes configuration = ConfigurationSection(LinearConfiguration());
  const Bytes notes = Concat(EveryNote());
  const Bytes data = DataSection(SmallData(3, 2));

  // Four seeds for the log file reader: two binary files and two text containers.
  const fs::path source = root / "logfile_source";
  BinaryFields binary;
  binary.configuration = configuration;
  binary.notes = notes;
  binary.data = data;
  Put(source, "binary_full", BinaryFile(binary));
  BinaryFields bare;
  // A two-byte configuration with no notes or data.
  bare.configuration = Bytes{0, 1};
  bare.text2 = std::u16string(130, u'x');  // L2 above 255
  Put(source, "binary_bare", BinaryFile(bare));
  ContainerFields container;
  container.configuration = configuration;
  // EveryNote is rebuilt twice here only to pick entry 0 (a NoteBytes time note) and entry 11 (the
  // "Hello" class note).
  container.notes = Concat({EveryNote()[0], EveryNote()[11]});
  container.data = DataSection(SmallData(2, 1));
  Put(source, "container_crlf", TextContainer(container));
  // The second container keeps the first one's configuration and notes, switches to LF with 7
  // bytes per line, and drops the data.
  container.line_end = "\n";
  container.bytes_per_line = 7;
  container.data.clear();
  Put(source, "container_lf_no_data", TextContainer(container));

  const fs::path data_dir = root / "data_section";
  Put(data_dir, "two_channels", data);
  // Two records of zero values each.
  Put(data_dir, "no_channels", DataSection(SmallData(2, 0)));
  Put(data_dir, "four_channels", DataSection(SmallData(5, 4)));
  DataFields wide = SmallData(3, 1);
  // One channel, but the record size is forced to 22, while the rest of the fields stay as
  // SmallData made them.
  wide.record_size = 22;
  Put(data_dir, "wide_records", DataSection(wide));

  const fs::path note_dir = root / "note";
  // The note folder holds all notes joined together, and then each one alone, as note_0 to
  // note_27.
  Put(note_dir, "every_note", notes);
  const std::vector<Bytes> each = EveryNote();
  for (std::size_t i = 0; i < each.size(); ++i) Put(note_dir, "note_" + std::to_string(i), each[i]);
  return 0;
}
