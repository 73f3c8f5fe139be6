// The WSL reader's seeds: whole files in both layouts, data sections,
// every note kind and class, and configuration sections of every log type.
#include "seed_corpora.h"
#include "wsl_writer.h"

namespace limn::test {

namespace {

using namespace limn::test;

// Returns 29 notes in a fixed order: 11 of kind with no class, then 18 class notes. Index 0 is the
// first kind 1 note and index 11 the class 0 "Hello". LogFileSources picks those two by index, and
// Notes names its seeds by index, so reordering changes both.
std::vector<Bytes> EveryNote() {
  // start and stop feed the class 1 download note; stop also feeds the class 16 note. The class 1
  // note is written a second time with epoch at both ends and an empty name.
  const decode::SystemTime start{2013, 1, 2, 1, 0, 0, 0, 0};
  const decode::SystemTime stop{2013, 2, 5, 1, 12, 30, 0, 0};
  const decode::SystemTime epoch{1970, 1, 4, 1, 0, 0, 0, 0};
  // Kind 8 appears twice, with payloads 0xF012 and 0x0012 that differ only in the high byte.
  return {
      NoteBytes(kLogStart, 1, TimePayload({1372950000, 0})),
      NoteBytes(kLogStart, 2, TimePayload({1372950000, 100})),
      NoteBytes(kLogStart, 3, {}),
      NoteBytes(kLogStart, 4, {}),
      NoteBytes(kLogStart, 5, {}),
      NoteBytes(kLogStart, 6, U16Payload(3)),
      NoteBytes(kLogStart, 7, U16Payload(4)),
      NoteBytes(kLogStart, 8, U16Payload(0xF012)),
      NoteBytes(kLogStart, 8, U16Payload(0x0012)),
      NoteBytes(kLogStart, 9, {}),
      NoteBytes(kLogStart, 0, TextPayload(u"old note")),
      ClassNoteBytes(kLogStart, 0, TextPayload(u"Hello")),
      ClassNoteBytes(kLogStart, 1, LogDownloadPayload(10, 20, start, stop, u"Log 1")),
      ClassNoteBytes(kLogStart, 1, LogDownloadPayload(10, 20, epoch, epoch, u"")),
      ClassNoteBytes(kLogStart, 2, SerialValuePayload(123, 0.65f)),
      ClassNoteBytes(kLogStart, 3, {}),
      ClassNoteBytes(kLogStart, 4, SerialValuePayload(1, 1.5f)),
      ClassNoteBytes(kLogStart, 5, SerialValuePayload(1, -0.5f)),
      ClassNoteBytes(kLogStart, 6, SerialValuePayload(1, 25.0f)),
      ClassNoteBytes(kLogStart, 7, SerialValuePayload(1, 0.02f)),
      ClassNoteBytes(kLogStart, 8, SerialValuesPayload(1, {1, 2, 3, 4, 5, 6, 7, 8})),
      ClassNoteBytes(kLogStart, 9, SerialU16Payload(1, 30)),
      ClassNoteBytes(kLogStart, 10, SerialValuePayload(1, 1.0f)),
      ClassNoteBytes(kLogStart, 11, SerialValuePayload(1, 1.02f)),
      ClassNoteBytes(kLogStart, 12, SerialValueUnitsPayload(1, 0.1f, 17)),
      ClassNoteBytes(kLogStart, 13, SerialValueUnitsPayload(1, 14.7f, 999)),
      ClassNoteBytes(kLogStart, 14, SerialPayload(1)),
      ClassNoteBytes(kLogStart, 15, NewLevelReferencePayload(1, 1, 2, 38, 3, 4, 17, 5, 1)),
      ClassNoteBytes(kLogStart, 16, CalibrationExpiredPayload(1, stop)),
  };
}

// Only the logfile_source seeds use this configuration: tagged, with a linear schedule and two
// channel-map pairs.
ConfigurationFields LinearConfiguration() {
  ConfigurationFields c;
  c.name = u"Seed log";
  c.schedule = LinearScheduleBytes(3600, 60);
  c.channel_map = {{0, 1}, {1, 2}};
  c.with_tags = true;
  c.tags = {IntegerTagBytes(u"MetaVersion", 4, 1), TextTagBytes(u"SiteName", u"Well")};
  return c;
}

// binary_full wraps the three sections it is given. binary_bare sets just two configuration bytes
// and the long text2, leaving the other BinaryFields as constructed.
Corpus LogFileSources(const Bytes& configuration, const Bytes& notes, const Bytes& data) {
  BinaryFields binary;
  binary.configuration = configuration;
  binary.notes = notes;
  binary.data = data;
  BinaryFields bare;
  bare.configuration = Bytes{0, 1};
  bare.text2 = std::u16string(130, u'x');  // L2 above 255
  ContainerFields container;
  container.configuration = configuration;
  container.notes = Concat({EveryNote()[0], EveryNote()[11]});
  container.data = DataSection(LoggerData(1, 2));
  // The copy is made after container is filled, so it keeps the same configuration, notes and data
  // before changing the line end and line width and clearing the data.
  ContainerFields lf_no_data = container;
  lf_no_data.line_end = "\n";
  lf_no_data.bytes_per_line = 7;
  lf_no_data.data.clear();
  return {"fuzz/wsl",
          "logfile_source",
          {{"binary_full", BinaryFile(binary)},
           {"binary_bare", BinaryFile(bare)},
           {"container_crlf", TextBytes(TextContainer(container))},
           {"container_lf_no_data", TextBytes(TextContainer(lf_no_data))}}};
}

// WslCorpora passes the same data bytes that binary_full embeds, so two_channels equals that
// file's data section.
Corpus DataSections(const Bytes& two_channels) {
  DataFields wide = LoggerData(1, 3);
  // Overrides the record size that LoggerData(1, 3) set; the channel count stays 1.
  wide.record_size = 22;
  return {"fuzz/wsl",
          "data_section",
          {{"two_channels", two_channels},
           {"no_channels", DataSection(LoggerData(0, 2))},
           {"four_channels", DataSection(LoggerData(4, 5))},
           {"wide_records", DataSection(wide)}}};
}

// every_note is the concatenation of all notes. note_0 to note_28 then hold one note each,
// numbered by EveryNote index.
Corpus Notes(const Bytes& every_note) {
  Corpus corpus{"fuzz/wsl", "note", {{"every_note", every_note}}};
  const std::vector<Bytes> each = EveryNote();
  for (std::size_t i = 0; i < each.size(); ++i)
    corpus.seeds.push_back({"note_" + std::to_string(i), each[i]});
  return corpus;
}

// One section per log type, a tag of every type, and a tag block of a
// version the reader does not know.
Corpus Configurations() {
  // Every section made here has the name "Seed" and the channel map {1,2},{3,4}; only the log type
  // and the schedule vary.
  auto of_type = [](std::uint16_t log_type, Bytes schedule) {
    ConfigurationFields c;
    c.name = u"Seed";
    c.log_type = log_type;
    c.schedule = std::move(schedule);
    c.channel_map = {{1, 2}, {3, 4}};
    return c;
  };
  // Log type 2 is the only section here with layout_version changed to 2.
  ConfigurationFields linear_average = of_type(2, LinearAverageScheduleBytes(7200, 600, 12, 5));
  linear_average.layout_version = 2;
  // Log type 1 with a zero first schedule value. The tag list covers integer widths, float,
  // double, text, time and GUID, plus "Odd", whose stated size exceeds its payload.
  ConfigurationFields tagged = of_type(1, LinearScheduleBytes(0, 60));
  tagged.with_tags = true;
  tagged.tags = {
      IntegerTagBytes(u"MetaVersion", 4, 0),
      IntegerTagBytes(u"u8", 1, 200),
      IntegerTagBytes(u"i16", 2, 0xFFFE),
      IntegerTagBytes(u"DeviceTypeId", 3, 16),
      IntegerTagBytes(u"DeviceSerialNum", 5, 123456),
      MetaTagBytes(u"float", 6, 4, BeWriter().Float(10.0f).bytes()),
      MetaTagBytes(u"double", 7, 8, BeWriter().Double(10.0).bytes()),
      IntegerTagBytes(u"flag", 8, 1),
      TextTagBytes(u"SiteName", u"North Pond"),
      TimeTagBytes(u"CreateDateTime", decode::LogTime{kLogStart.seconds, 0x8000}),
      IntegerTagBytes(u"v11", 11, 7),
      IntegerTagBytes(u"v12", 12, 8),
      MetaTagBytes(u"GUID", 13, 16, Bytes(16, 0xAB)),
      IntegerTagBytes(u"i8", 14, 0x80),
      IntegerTagBytes(u"SensorSlot 01", 3, 4),
      IntegerTagBytes(u"ParameterNumber 00", 3, 11),
      IntegerTagBytes(u"UnitId 00", 3, 3),
      MetaTagBytes(u"Odd", 9, 7, TextPayload(u"abc")),  // states one byte more than it has
  };
  // Copied after the tags are set, so it differs from tagged only in tag_version.
  ConfigurationFields tag_version_2 = tagged;
  tag_version_2.tag_version = 2;
  // Log types 1 to 6 each get one seed. The two tag seeds reuse type 1 with the tagged fields.
  return {"fuzz/wsl",
          "configuration",
          {
              {"linear", ConfigurationSection(of_type(1, LinearScheduleBytes(3600, 60)))},
              {"linear_average", ConfigurationSection(linear_average)},
              {"fast_linear", ConfigurationSection(of_type(3, LinearScheduleBytes(0, 1)))},
              {"step_linear",
               ConfigurationSection(of_type(4, StepScheduleBytes({{3600, 10}, {7200, 60}, {0, 600}})))},
              {"logarithmic", ConfigurationSection(of_type(5, LogarithmicScheduleBytes(1800, 44)))},
              {"event",
               ConfigurationSection(of_type(6, EventScheduleBytes(900, 15, 3, 1, 2, 5, 1.5f, -2.0f, 8.0f)))},
              {"all_tag_types", ConfigurationSection(tagged)},
              {"tag_block_version_2", ConfigurationSection(tag_version_2)},
          }};
}

}  // namespace

// Builds the three shared sections once. notes appears both in binary_full and as every_note, and
// data both in binary_full and as two_channels.
std::vector<Corpus> WslCorpora() {
  const Bytes configuration = ConfigurationSection(LinearConfiguration());
  const Bytes notes = Concat(EveryNote());
  const Bytes data = DataSection(TwoChannelData(3));
  return {LogFileSources(configuration, notes, data), DataSections(data), Notes(notes), Configurations()};
}

}  // namespace limn::test
