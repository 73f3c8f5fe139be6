// The log object and the LogReader facade on files written by the test
// writer: every status the reader returns, every log type, load modes 1-4,
// the meta-version upgrade on load, copies and concurrent use.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data_section.h"
#include "limn/calendar_time.h"
#include "limn/utf_text.h"
#include "log_file.h"
#include "log_file_source.h"
#include "log_reader.h"
#include "notes.h"
#include "wsl_test_files.h"
#include "wsl_writer.h"

namespace {

using namespace limn::decode;
using namespace limn::test;
using ISSystem::CISLogFile;

// Converts a UTF-8 path from the test folder into the UTF-16 form that LoadFile and Load take.
std::u16string Wide(const std::string &path) { return limn::utf8_to_utf16(path); }

// Turns the case's description into a gtest name by replacing each character that is not a letter
// or digit with '_'. For example, "log type 7" becomes "log_type_7". The cast to unsigned char
// keeps isalnum defined for bytes above 127.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case> &info) {
  std::string name;
  for (const char *p = info.param.what; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

// A linear-schedule configuration named "Well 7" that starts at kLogStart with a 60-second
// interval. The default duration of 0 gives a log with no stop time, as the "fast linear" case
// shows.
ConfigurationFields Linear(std::uint32_t duration = 0) {
  ConfigurationFields f;
  f.name = u"Well 7";
  f.start = kLogStart;
  f.schedule = LinearScheduleBytes(duration, 60);
  return f;
}

// A note of class 0 carrying a text payload; the reader shows it as "User Note: " followed by the
// quoted text.
Bytes UserNote(std::uint32_t seconds, const std::u16string &text) {
  return ClassNoteBytes(LogTime{seconds, 0}, 0, TextPayload(text));
}

// Three notes at start +5, +9 and +10 seconds. The reader shows them as the user note, "Suspend
// Command" for kind 8 and "Device Reset" for kind 3. LoadUpgradesOldLogs takes the user note's
// time as the creation time.
Bytes SomeNotes() {
  return Concat({UserNote(kLogStart.seconds + 5, u"Level reference initialized to: 3 ft"),
                 NoteBytes(LogTime{kLogStart.seconds + 9, 0}, 8, U16Payload(0xF012)),
                 NoteBytes(LogTime{kLogStart.seconds + 10, 0}, 3, {})});
}

// A binary file with all three sections filled: a one-hour linear configuration, three notes, and
// two channels with three records.
BinaryFields FullBinary() {
  BinaryFields f;
  f.configuration = ConfigurationSection(Linear(3600));
  f.notes = SomeNotes();
  f.data = DataSection(TwoChannelData(3));
  return f;
}

// The same sections as FullBinary in the text container, so the Layouts tests expect identical
// answers from both layouts.
ContainerFields FullContainer() {
  ContainerFields f;
  f.configuration = ConfigurationSection(Linear(3600));
  f.notes = SomeNotes();
  f.data = DataSection(TwoChannelData(3));
  return f;
}

// Writes bytes or text into the per-test folder and returns the path. Writing the same name again
// replaces the earlier file.
class ReaderFiles : public ::testing::Test {
 protected:
  std::string Write(const std::string &name, const Bytes &bytes) {
    const std::string path = folder_.File(name);
    WriteFile(path, bytes);
    return path;
  }
  std::string Write(const std::string &name, const std::string &text) {
    const std::string path = folder_.File(name);
    WriteFile(path, text);
    return path;
  }
  TempFolder folder_;
};

// ---- a reader without a loaded file, and without a log object ----------------------

TEST(LogReaderEmpty, AnswersAsTheEmptyLog) {
  // A reader with nothing loaded answers as an empty log. Counts and the log type are 0, and the
  // start is the 1970 epoch with day of week 4. The name and device fields are cleared even though
  // they held values before. Note queries give NoNotes and index queries give OutOfRange. The
  // linear settings are zeroed while the status is BadLogType.
  LogReader reader;
  EXPECT_EQ(reader.GetLogType(), 0);
  EXPECT_EQ(reader.GetChannelCount(), 0);
  EXPECT_EQ(reader.GetRecordCount(), 0u);
  EXPECT_EQ(reader.HasStopTime(), 0);
  std::uint32_t count = 7;
  EXPECT_EQ(reader.GetNoteCount(count), kStatusNoNotes);
  LogNote note;
  EXPECT_EQ(reader.GetNote(0, note), kStatusNoNotes);
  LinearSettings linear{1, 2};
  EXPECT_EQ(reader.GetLinearSettings(linear), kStatusBadLogType);
  EXPECT_EQ(linear.interval, 0u);
  SystemTime start;
  EXPECT_EQ(reader.GetStartTime(start), kStatusOk);
  EXPECT_EQ(start, SystemTime1970());
  EXPECT_EQ(start, (SystemTime{1970, 1, 4, 1, 0, 0, 0, 0}));
  std::u16string name = u"x";
  EXPECT_EQ(reader.GetLogName(name), kStatusOk);
  EXPECT_EQ(name, u"");
  DeviceInfo device;
  device.serial_number = 5;
  EXPECT_EQ(reader.GetDeviceInfo(device), kStatusOk);
  EXPECT_EQ(device.serial_number, 0u);
  ChannelHeader header;
  EXPECT_EQ(reader.GetChannelHeader(0, header), kStatusOutOfRange);
  SystemTime t;
  EXPECT_EQ(reader.GetRecordTime(0, t), kStatusOutOfRange);
  RecordValue v;
  EXPECT_EQ(reader.GetRecordValue(0, 0, v), kStatusOutOfRange);
}

TEST(LogReaderEmpty, WithoutALogObjectEveryStatusIsNoInterface) {
  // Without a log object, every call that returns a status returns NoLogObject, including
  // LoadFile. The count queries, which return plain numbers, give 0.
  LogReader reader(nullptr);
  std::u16string text;
  SystemTime time;
  LinearSettings linear;
  LinearAverageSettings average;
  LogarithmicSettings logarithmic;
  EventSettings event;
  std::uint32_t count = 0;
  LogNote note;
  DeviceInfo device;
  ChannelHeader header;
  RecordValue value;
  std::int64_t seconds[1];
  double values[1];
  const LogStatus statuses[] = {reader.LoadFile(u"/nonexistent"),
                                reader.GetLogName(text),
                                reader.GetStartTime(time),
                                reader.GetStopTime(time),
                                reader.GetLinearSettings(linear),
                                reader.GetLinearAverageSettings(average),
                                reader.GetLogarithmicSettings(logarithmic),
                                reader.GetEventSettings(event),
                                reader.GetNoteCount(count),
                                reader.GetNote(0, note),
                                reader.GetDeviceInfo(device),
                                reader.GetChannelHeader(0, header),
                                reader.GetRecordTime(0, time),
                                reader.GetRecordValue(0, 0, value),
                                reader.GetRecordSeconds(0, seconds),
                                reader.GetChannelValues(0, 0, values)};
  for (LogStatus status : statuses) EXPECT_EQ(status, kStatusNoLogObject);
  EXPECT_EQ(reader.GetLogType(), 0);
  EXPECT_EQ(reader.HasStopTime(), 0);
  EXPECT_EQ(reader.GetChannelCount(), 0);
  EXPECT_EQ(reader.GetRecordCount(), 0u);
}

// ---- load statuses -----------------------------------------------------------------

struct LoadCase {
  const char *what;
  // Holds the file contents as a byte string; binary files go through AsText.
  std::string contents;  // written as is; empty with no_file: nothing written
  LogStatus status;
  bool no_file = false;
};

// Copies the bytes unchanged into a string so binary files fit the same string field as text
// containers.
std::string AsText(const Bytes &b) { return std::string(b.begin(), b.end()); }

// Applies one change to the full binary fields before writing them. The capture-free lambdas in
// LoadCases convert to this function pointer.
std::string BinaryWith(void (*change)(BinaryFields &)) {
  BinaryFields f = FullBinary();
  change(f);
  return AsText(BinaryFile(f));
}

// Drops every container line that contains the tag, so the file lacks that section's markup.
std::string ContainerWithout(const std::string &tag) {
  std::vector<std::string> lines = ContainerLines(FullContainer());
  std::vector<std::string> kept;
  for (const std::string &line : lines)
    if (line.find(tag) == std::string::npos) kept.push_back(line);
  return JoinLines(kept);
}

// Each failing section maps to its own status. One byte of data gives BadVersion but 100 bytes
// give Fail, so the version is checked before the fixed part's length. A missing or empty data
// section gives NoDataSection. A notes length beyond the file still loads through LoadFile.
std::vector<LoadCase> LoadCases() {
  return {
      {"binary", BinaryWith([](BinaryFields &) {}), kStatusOk},
      {"container", TextContainer(FullContainer()), kStatusOk},
      {"missing file", "", kStatusFileNotFound, true},
      {"not a log file", "just some text\n", kStatusContainerHeader},
      {"empty file", "", kStatusContainerHeader},
      {"container without configuration", ContainerWithout("Configuration>"), kStatusContainerConfiguration},
      {"container without notes", ContainerWithout("Notes>"), kStatusContainerNotes},
      {"container without data", ContainerWithout("LogData>"), kStatusContainerData},
      {"container without closing line", ContainerWithout("</InSituLogFile>"), kStatusContainerClose},
      {"container sizes do not add up",
       [] {
         ContainerFields f = FullContainer();
         // Declares one byte more than the three sections hold, so the size check fails.
         f.total_size = static_cast<int>(f.configuration.size() + f.notes.size() + f.data.size() + 1);
         return TextContainer(f);
       }(),
       kStatusContainerSize},
      {"binary without configuration", BinaryWith([](BinaryFields &f) { f.configuration.reset(); }),
       kStatusFail},
      {"configuration version 2", BinaryWith([](BinaryFields &f) {
         ConfigurationFields c = Linear();
         c.version = 2;
         f.configuration = ConfigurationSection(c);
       }),
       kStatusBadVersion},
      {"log type 7", BinaryWith([](BinaryFields &f) {
         ConfigurationFields c = Linear();
         c.log_type = 7;
         f.configuration = ConfigurationSection(c);
       }),
       kStatusBadLogType},
      {"16 steps", BinaryWith([](BinaryFields &f) {
         ConfigurationFields c = Linear();
         c.log_type = 4;
         // Sixteen steps of 60 seconds each are refused as a bad layout.
         c.schedule = StepScheduleBytes(std::vector<std::pair<std::uint32_t, std::uint32_t>>(16, {60, 1}));
         f.configuration = ConfigurationSection(c);
       }),
       kStatusBadLayout},
      {"unknown tag type", BinaryWith([](BinaryFields &f) {
         ConfigurationFields c = Linear();
         c.with_tags = true;
         // A tag of type 15 is not a known type, so the configuration layout is refused.
         c.tags = {MetaTagBytes(u"X", 15, 0, {})};
         f.configuration = ConfigurationSection(c);
       }),
       kStatusBadLayout},
      {"no data section", BinaryWith([](BinaryFields &f) { f.data.reset(); }), kStatusNoDataSection},
      {"empty data section", BinaryWith([](BinaryFields &f) { f.data = Bytes{}; }), kStatusNoDataSection},
      {"data version 2", BinaryWith([](BinaryFields &f) {
         DataFields d = TwoChannelData(3);
         d.version = 2;
         f.data = DataSection(d);
       }),
       kStatusBadVersion},
      {"record size 0", BinaryWith([](BinaryFields &f) {
         DataFields d = TwoChannelData(3);
         d.record_size = 0;
         f.data = DataSection(d);
       }),
       kStatusFail},
      {"data shorter than its fixed part", BinaryWith([](BinaryFields &f) { f.data->resize(100); }),
       kStatusFail},
      {"data of one byte", BinaryWith([](BinaryFields &f) { f.data->resize(1); }), kStatusBadVersion},
      {"channel headers cut short", BinaryWith([](BinaryFields &f) { f.data->resize(FirstRecordAt(2) - 5); }),
       kStatusFail},
      {"notes section cut short still loads", BinaryWith([](BinaryFields &f) { f.notes_length = 100000; }),
       kStatusOk},
  };
}

class LoadStatus : public ReaderFiles, public ::testing::WithParamInterface<LoadCase> {};

// Only a failed status is checked afterwards for emptiness; NoDataSection counts as success and is
// left out.
TEST_P(LoadStatus, LoadFileReturns) {
  const LoadCase &c = GetParam();
  const std::string path = c.no_file ? folder_.File("absent.wsl") : Write("log.wsl", c.contents);
  LogReader reader;
  EXPECT_EQ(reader.LoadFile(Wide(path)), c.status) << c.what;
  if (Failed(c.status)) {
    // A failed load leaves no data behind.
    EXPECT_EQ(reader.GetRecordCount(), 0u);
    EXPECT_EQ(reader.GetChannelCount(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, LoadStatus, ::testing::ValuesIn(LoadCases()), CaseName<LoadCase>);

// The data-part statuses the data decoder tests reach through the open log
// mentioned above are joined here by those only a log object or a source
// gives.
TEST_F(ReaderFiles, StatusesOfPathsAndSources) {
  // An empty path gives FileNotFound while a folder gives OpenFailed. LogFileSource::Open tells a
  // null path apart from an empty one. Load modes 0 and 5 fail on a valid file, so only modes 1 to
  // 4 are accepted.
  LogReader reader;
  EXPECT_EQ(reader.LoadFile(u""), kStatusFileNotFound);
  EXPECT_EQ(reader.LoadFile(Wide(folder_.File(""))), kStatusOpenFailed);  // a folder
  LogFileSource source;
  EXPECT_EQ(source.Open(nullptr), kStatusNoPath);
  EXPECT_EQ(source.Open(""), kStatusEmptyPath);
  CISLogFile log;
  EXPECT_EQ(log.Load(Wide(Write("a.wsl", BinaryFile(FullBinary()))), 5), kStatusFail);
  EXPECT_EQ(log.Load(Wide(Write("a.wsl", BinaryFile(FullBinary()))), 0), kStatusFail);
}

// A missing data section is reported but counts as success. The configuration and all three notes
// are still loaded, and there are no channels or records.
TEST_F(ReaderFiles, NoDataSectionLoadsAsSuccessWithoutChannels) {
  BinaryFields f = FullBinary();
  f.data.reset();
  LogReader reader;
  const LogStatus status = reader.LoadFile(Wide(Write("nodata.wsl", BinaryFile(f))));
  EXPECT_EQ(status, kStatusNoDataSection);
  EXPECT_TRUE(Succeeded(status));
  EXPECT_EQ(reader.GetLogType(), 1);
  EXPECT_EQ(reader.GetChannelCount(), 0);
  EXPECT_EQ(reader.GetRecordCount(), 0u);
  std::uint32_t count = 0;
  EXPECT_EQ(reader.GetNoteCount(count), kStatusOk);
  EXPECT_EQ(count, 3u);
}

// An exception inside a load ends it with kStatusUnexpected and an empty log.
class ThrowingLog : public CISLogFile {
 public:
  // Throws on the first call only. The load fails with the exception, while any later Clear works,
  // so the log can end up empty. The test expects log type 0 afterwards.
  void Clear() override {
    if (!thrown_) {
      thrown_ = true;
      throw std::bad_alloc();
    }
    CISLogFile::Clear();
  }

 private:
  bool thrown_ = false;
};

TEST_F(ReaderFiles, ExceptionDuringLoadIsUnexpected) {
  // The reader takes ownership of the log object it is given.
  LogReader reader(std::make_unique<ThrowingLog>());
  EXPECT_EQ(reader.LoadFile(Wide(Write("a.wsl", BinaryFile(FullBinary())))), kStatusUnexpected);
  EXPECT_EQ(reader.GetLogType(), 0);
}

// ---- contents ----------------------------------------------------------------------

class Layouts : public ReaderFiles, public ::testing::WithParamInterface<bool> {
 protected:
  // The test parameter chooses the layout: true writes the text container and false writes the
  // binary file.
  std::string WriteFull() {
    return GetParam() ? Write("full.wsl", TextContainer(FullContainer()))
                      : Write("full.wsl", BinaryFile(FullBinary()));
  }
};

// Both layouts must give the same device fields, channel headers and records. There are two
// channels and three records, with record 2 at 00:00:02.500. Indexes one past the last channel,
// record or note give OutOfRange.
TEST_P(Layouts, ReaderGivesDeviceChannelsRecordsAndNotes) {
  LogReader reader;
  ASSERT_EQ(reader.LoadFile(Wide(WriteFull())), kStatusOk);
  std::u16string name;
  ASSERT_EQ(reader.GetLogName(name), kStatusOk);
  EXPECT_EQ(name, u"Well 7");

  DeviceInfo device;
  ASSERT_EQ(reader.GetDeviceInfo(device), kStatusOk);
  EXPECT_EQ(device.type_id, 16);
  EXPECT_EQ(device.firmware_revision, 215);
  EXPECT_EQ(device.serial_number, 123456u);
  EXPECT_EQ(device.latitude, 47.5);
  EXPECT_EQ(device.longitude, -8.25);
  EXPECT_EQ(device.elevation, 410.0);
  EXPECT_EQ(device.device_name, u"Troll 500");
  EXPECT_EQ(device.site_name, u"North Pond");

  ASSERT_EQ(reader.GetChannelCount(), 2);
  ChannelHeader header;
  ASSERT_EQ(reader.GetChannelHeader(0, header), kStatusOk);
  EXPECT_EQ(header.channel_index, 0);
  EXPECT_EQ(header.sensor_id, 5000);  // the logger's own pressure sensor
  EXPECT_EQ(header.sensor_serial, 0u);
  EXPECT_EQ(header.parameter_id, 2);
  EXPECT_EQ(header.units_id, 17);
  ASSERT_EQ(reader.GetChannelHeader(1, header), kStatusOk);
  EXPECT_EQ(header.channel_index, 1);
  EXPECT_EQ(header.sensor_id, 34);
  EXPECT_EQ(header.sensor_serial, 999u);
  EXPECT_EQ(reader.GetChannelHeader(2, header), kStatusOutOfRange);

  ASSERT_EQ(reader.GetRecordCount(), 3u);
  SystemTime time;
  ASSERT_EQ(reader.GetRecordTime(2, time), kStatusOk);
  EXPECT_EQ(time, (SystemTime{2013, 1, 2, 1, 0, 2, 0, 500}));
  EXPECT_EQ(reader.GetRecordTime(3, time), kStatusOutOfRange);
  RecordValue value;
  ASSERT_EQ(reader.GetRecordValue(1, 0, value), kStatusOk);
  EXPECT_EQ(value.value, 11.0f);
  EXPECT_EQ(value.status, 1);
  ASSERT_EQ(reader.GetRecordValue(2, 1, value), kStatusOk);
  EXPECT_EQ(value.value, 2.5f);
  EXPECT_EQ(reader.GetRecordValue(3, 0, value), kStatusOutOfRange);
  EXPECT_EQ(reader.GetRecordValue(0, 2, value), kStatusOutOfRange);

  std::uint32_t count = 0;
  ASSERT_EQ(reader.GetNoteCount(count), kStatusOk);
  ASSERT_EQ(count, 3u);
  LogNote note;
  ASSERT_EQ(reader.GetNote(0, note), kStatusOk);
  EXPECT_EQ(note.kind, 0u);
  EXPECT_EQ(note.time, (SystemTime{2013, 1, 2, 1, 0, 0, 5, 0}));
  EXPECT_EQ(note.text, u"User Note: \"Level reference initialized to: 3 ft\"");
  ASSERT_EQ(reader.GetNote(1, note), kStatusOk);
  EXPECT_EQ(note.kind, 8u);
  EXPECT_EQ(note.text, u"Suspend Command");
  ASSERT_EQ(reader.GetNote(2, note), kStatusOk);
  EXPECT_EQ(note.text, u"Device Reset");
  EXPECT_EQ(reader.GetNote(3, note), kStatusOutOfRange);
}

// Mode 1 loads the configuration only and mode 2 adds the notes. Mode 3 also loads the channels
// and records into memory. Mode 4 has the same counts but keeps the file as a source, and
// MetaVersion becomes 1 only when channels were loaded.
TEST_P(Layouts, LoadModesLoadWhatTheySay) {
  const std::u16string path = Wide(WriteFull());
  struct Expect {
    int mode;
    LogStatus status;
    bool notes;
    std::uint16_t channels;
    std::uint32_t records;
    std::size_t in_memory;
    bool source;
  };
  const Expect cases[] = {{1, kStatusOk, false, 0, 0, 0, false},
                          {2, kStatusOk, true, 0, 0, 0, false},
                          {3, kStatusOk, true, 2, 3, 3, false},
                          {4, kStatusOk, true, 2, 3, 0, true}};
  for (const Expect &e : cases) {
    CISLogFile log;
    ASSERT_EQ(log.Load(path, e.mode), e.status) << "mode " << e.mode;
    EXPECT_EQ(log.LoadMode(), e.mode);
    EXPECT_TRUE(log.Loaded());
    EXPECT_EQ(log.Path(), path);
    EXPECT_EQ(log.LogName(), u"Well 7");
    EXPECT_EQ(log.HasNotes(), e.notes) << "mode " << e.mode;
    EXPECT_EQ(log.HasChannels(), e.channels > 0);
    EXPECT_EQ(log.ChannelCount(), e.channels) << "mode " << e.mode;
    EXPECT_EQ(log.RecordCount(), e.records) << "mode " << e.mode;
    EXPECT_EQ(log.HoldsSource(), e.source) << "mode " << e.mode;
    // Only loads that reach the data run the upgrade.
    EXPECT_EQ(log.MetaVersion(), e.channels > 0 ? 1 : 0) << "mode " << e.mode;
  }
}

// Mode 4 reads each record from the file. Its values, statuses and times must match the mode 3
// copy in memory, and ReadRecord's time converts to the same SystemTime.
TEST_P(Layouts, OnDemandRecordsMatchTheInMemoryOnes) {
  const std::u16string path = Wide(WriteFull());
  CISLogFile in_memory, on_demand;
  ASSERT_EQ(in_memory.Load(path, 3), kStatusOk);
  ASSERT_EQ(on_demand.Load(path, 4), kStatusOk);
  for (std::uint32_t r = 0; r < 3; ++r) {
    LogRecord record;
    ASSERT_EQ(on_demand.ReadRecord(r, record), kStatusOk);
    ASSERT_EQ(record.values.size(), 2u);
    for (std::uint16_t c = 0; c < 2; ++c) {
      RecordValue a, b;
      ASSERT_EQ(in_memory.GetRecordValue(r, c, a), kStatusOk);
      ASSERT_EQ(on_demand.GetRecordValue(r, c, b), kStatusOk);
      EXPECT_EQ(a.value, record.values[c].value);
      EXPECT_EQ(a.value, b.value);
      EXPECT_EQ(a.status, b.status);
    }
    SystemTime a, b;
    ASSERT_EQ(in_memory.GetRecordTime(r, a), kStatusOk);
    ASSERT_EQ(on_demand.GetRecordTime(r, b), kStatusOk);
    EXPECT_EQ(a, b);
    EXPECT_EQ(LogTimeToSystemTime(record.time), a);
  }
  LogRecord record;
  // Only three records exist, so index 4 is out of range.
  EXPECT_EQ(on_demand.ReadRecord(4, record), kStatusOutOfRange);
  // In memory there is no source to read from.
  EXPECT_EQ(in_memory.ReadRecord(0, record), kStatusNoSource);
}

// Records whose times round into the next second or lie past the 2020
// bound, in both load modes: the bulk forms give what the one-value forms
// give, for every run, and refuse a run or channel beyond the log.
TEST_P(Layouts, BulkRecordFormsMatchTheOneValueForms) {
  DataFields data = LoggerData(3, 6);
  data.records[1].time = LogTime{kLogStart.seconds + 60, 0xFFFF};
  data.records[4].time = LogTime{0xFFFFFFFFu, 0};
  BinaryFields binary = FullBinary();
  ContainerFields container = FullContainer();
  binary.data = container.data = DataSection(data);
  const std::u16string path =
      Wide(GetParam() ? Write("bulk.wsl", TextContainer(container)) : Write("bulk.wsl", BinaryFile(binary)));
  for (int mode : {3, 4}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    CISLogFile log;
    ASSERT_EQ(log.Load(path, mode), kStatusOk);
    ASSERT_EQ(log.RecordCount(), 6u);
    // The runs are the whole log, a middle run, the last record alone, and an empty run starting
    // at the record count, which is accepted.
    const std::pair<std::uint32_t, std::size_t> runs[] = {{0, 6}, {1, 4}, {5, 1}, {6, 0}};
    for (const auto &[first, count] : runs) {
      std::vector<std::int64_t> seconds(count, -1);
      ASSERT_EQ(log.GetRecordSeconds(first, seconds), kStatusOk);
      for (std::size_t i = 0; i < count; ++i) {
        SystemTime time;
        ASSERT_EQ(log.GetRecordTime(first + static_cast<std::uint32_t>(i), time), kStatusOk);
        EXPECT_EQ(seconds[i], limn::seconds_of(time)) << "record " << first + i;
      }
      for (std::uint16_t c = 0; c < 3; ++c) {
        std::vector<double> values(count, -1.0);
        ASSERT_EQ(log.GetChannelValues(c, first, values), kStatusOk);
        for (std::size_t i = 0; i < count; ++i) {
          RecordValue value;
          ASSERT_EQ(log.GetRecordValue(first + static_cast<std::uint32_t>(i), c, value), kStatusOk);
          EXPECT_EQ(values[i], static_cast<double>(value.value))
              << "record " << first + i << ", channel " << c;
        }
      }
    }
    EXPECT_EQ(limn::seconds_of(LogTimeToSystemTime(LogTime{0xFFFFFFFFu, 0})), 1577836800);
    std::vector<std::int64_t> seconds(6, -1);
    std::vector<double> values(6, -1.0);
    // A run of six from record 1 would end at 7, past the six records. Every refused call below
    // leaves the -1 fill untouched, as the last two checks show.
    EXPECT_EQ(log.GetRecordSeconds(1, seconds), kStatusOutOfRange);
    EXPECT_EQ(log.GetRecordSeconds(7, std::span(seconds.data(), 0)), kStatusOutOfRange);
    EXPECT_EQ(log.GetChannelValues(0, 1, values), kStatusOutOfRange);
    EXPECT_EQ(log.GetChannelValues(3, 0, values), kStatusOutOfRange);
    EXPECT_EQ(seconds, std::vector<std::int64_t>(6, -1));
    EXPECT_EQ(values, std::vector<double>(6, -1.0));
  }
}

TEST_P(Layouts, HeaderTextsAndFileTime) {
  CISLogFile log;
  ASSERT_EQ(log.Load(Wide(WriteFull()), 1), kStatusOk);
  if (GetParam()) {
    EXPECT_EQ(log.HeaderText1(), u"Unavailable");
    EXPECT_EQ(log.HeaderText2(), u"Unavailable");
    EXPECT_EQ(log.FileTime(), SystemTime1970());
  } else {
    EXPECT_EQ(log.HeaderText1(), u"Header one");
    EXPECT_EQ(log.HeaderText2(), u"Header two");
    EXPECT_EQ(log.FileTime(), FileTimeToSystemTime(130000000000000000ull));
  }
  log.Clear();
  EXPECT_EQ(log.HeaderText1(), u"");
  EXPECT_EQ(log.FileTime(), SystemTime1970());
  EXPECT_FALSE(log.Loaded());
  EXPECT_EQ(log.LoadMode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Both, Layouts, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "TextContainer" : "Binary");
                         });

// A notes length larger than the file makes mode 2 fail. Modes 3 and 4 load without notes, and
// every mode keeps the configuration.
TEST_F(ReaderFiles, AnUnreadableNotesSectionFailsModeTwoOnly) {
  BinaryFields f = FullBinary();
  f.notes_length = 100000;  // more than the file holds
  const std::u16string path = Wide(Write("notes.wsl", BinaryFile(f)));
  for (int mode : {2, 3, 4}) {
    CISLogFile log;
    EXPECT_EQ(log.Load(path, mode), mode == 2 ? kStatusFail : kStatusOk) << "mode " << mode;
    EXPECT_FALSE(log.HasNotes());
    EXPECT_EQ(log.LogName(), u"Well 7");  // the configuration stays
    std::uint32_t count = 0;
    EXPECT_EQ(log.GetNoteCount(count), kStatusNoNotes);
  }
}

// Mode 4 keeps reading the file after the load. Cutting it to 100 bytes makes the record read fail
// with RecordRead.
TEST_F(ReaderFiles, OnDemandReadOfAFileCutAfterLoadingFails) {
  const std::string path = Write("cut.wsl", BinaryFile(FullBinary()));
  CISLogFile log;
  ASSERT_EQ(log.Load(Wide(path), 4), kStatusOk);
  std::filesystem::resize_file(path, 100);
  LogRecord record;
  EXPECT_EQ(log.ReadRecord(2, record), kStatusRecordRead);
  // The facade's answer for an unreadable record: status 0, value 0.
  RecordValue value{9.0f, 9};
  EXPECT_EQ(log.GetRecordValue(2, 0, value), kStatusOk);
  EXPECT_EQ(value.value, 0.0f);
}

// CopyLog shares the source, so the copy still reads records after the original is destroyed, and
// copying onto itself changes nothing. Clear drops the source, so a later ReadRecord gives
// NoDataSection.
TEST_F(ReaderFiles, ACopyKeepsTheSharedSourceAfterTheOriginalIsGone) {
  const std::string path = Write("shared.wsl", BinaryFile(FullBinary()));
  CISLogFile copy;
  {
    CISLogFile original;
    ASSERT_EQ(original.Load(Wide(path), 4), kStatusOk);
    copy.CopyLog(original);
    copy.CopyLog(copy);
  }
  EXPECT_EQ(copy.LogName(), u"Well 7");
  EXPECT_EQ(copy.RecordCount(), 3u);
  LogRecord record;
  ASSERT_EQ(copy.ReadRecord(1, record), kStatusOk);
  EXPECT_EQ(record.values[0].value, 11.0f);
  copy.Clear();
  EXPECT_FALSE(copy.HoldsSource());
  EXPECT_EQ(copy.ReadRecord(1, record), kStatusNoDataSection);
}

// DecodeNote refuses the short note and the note of kind 12 with BadNote. The load skips them and
// keeps only the kind-4 note, which reads "Device Taken Offline".
TEST_F(ReaderFiles, MalformedNotesAreSkippedAndAMissingNotesSectionMeansNoNotes) {
  BinaryFields f = FullBinary();
  // A 7-byte record (too short), a kind above 9, then a good note.
  Bytes too_short = NoteBytes(kLogStart, 3, {}, 7);
  // Cut to seven bytes, the note is too short to decode.
  too_short.resize(7);
  const Bytes bad_kind = NoteBytes(kLogStart, 12, {});
  NoteRecord decoded;
  EXPECT_EQ(DecodeNote(too_short, decoded), kStatusBadNote);
  EXPECT_EQ(DecodeNote(bad_kind, decoded), kStatusBadNote);
  f.notes = Concat({too_short, bad_kind, NoteBytes(kLogStart, 4, {})});
  LogReader reader;
  ASSERT_EQ(reader.LoadFile(Wide(Write("notes.wsl", BinaryFile(f)))), kStatusOk);
  std::uint32_t count = 0;
  ASSERT_EQ(reader.GetNoteCount(count), kStatusOk);
  ASSERT_EQ(count, 1u);
  LogNote note;
  ASSERT_EQ(reader.GetNote(0, note), kStatusOk);
  EXPECT_EQ(note.text, u"Device Taken Offline");

  // A second load replaces the first completely.
  f.notes.reset();
  // The second file has no notes section. Nothing from the first load remains, so both note
  // queries give NoNotes.
  ASSERT_EQ(reader.LoadFile(Wide(Write("nonotes.wsl", BinaryFile(f)))), kStatusOk);
  EXPECT_EQ(reader.GetNoteCount(count), kStatusNoNotes);
  EXPECT_EQ(reader.GetNote(0, note), kStatusNoNotes);
}

// ---- log types and schedules ---------------------------------------------------------

struct TypeCase {
  const char *what;
  std::uint16_t log_type;
  Bytes schedule;
  // Holds the expected length of the log in seconds, from which the stop time and HasStopTime
  // follow.
  std::uint32_t duration;
};

// The step-linear duration is the sum of its steps, 3600 + 7200 = 10800. An open-ended last step
// of 0 makes the whole duration 0, so that log has no stop time.
std::vector<TypeCase> TypeCases() {
  return {
      {"linear", 1, LinearScheduleBytes(7200, 30), 7200},
      {"linear average", 2, LinearAverageScheduleBytes(3600, 600, 12, 5), 3600},
      {"fast linear", 3, LinearScheduleBytes(0, 1), 0},
      {"step linear", 4, StepScheduleBytes({{3600, 10}, {7200, 60}}), 10800},
      {"step linear open ended", 4, StepScheduleBytes({{3600, 10}, {0, 60}}), 0},
      {"true logarithmic", 5, LogarithmicScheduleBytes(1800, 44), 1800},
      {"event", 6, EventScheduleBytes(900, 15, 3, 1, 2, 0x0105, 1.5f, -2.25f, 8.0f), 900},
  };
}

class LogTypes : public ReaderFiles, public ::testing::WithParamInterface<TypeCase> {};

// Each settings query succeeds only for its own log type, and the linear query serves both types 1
// and 3. The logarithmic query returns 1 on success. The stop time is the start plus the case's
// duration.
TEST_P(LogTypes, SettingsOfTheOwnTypeOnly) {
  const TypeCase &c = GetParam();
  ConfigurationFields config = Linear();
  config.log_type = c.log_type;
  config.schedule = c.schedule;
  BinaryFields f = FullBinary();
  f.configuration = ConfigurationSection(config);
  LogReader reader;
  ASSERT_EQ(reader.LoadFile(Wide(Write("type.wsl", BinaryFile(f)))), kStatusOk);
  EXPECT_EQ(reader.GetLogType(), c.log_type);
  EXPECT_EQ(reader.HasStopTime(), c.duration != 0 ? 1 : 0);
  SystemTime start, stop;
  ASSERT_EQ(reader.GetStartTime(start), kStatusOk);
  ASSERT_EQ(reader.GetStopTime(stop), kStatusOk);
  EXPECT_EQ(start, (SystemTime{2013, 1, 2, 1, 0, 0, 0, 0}));
  EXPECT_EQ(stop, LogTimeToSystemTime(LogTime{kLogStart.seconds + c.duration, 0}));

  LinearSettings linear;
  LinearAverageSettings average;
  LogarithmicSettings logarithmic;
  EventSettings event;
  const LogStatus linear_status = reader.GetLinearSettings(linear);
  const LogStatus average_status = reader.GetLinearAverageSettings(average);
  const LogStatus logarithmic_status = reader.GetLogarithmicSettings(logarithmic);
  const LogStatus event_status = reader.GetEventSettings(event);
  const bool is_linear = c.log_type == 1 || c.log_type == 3;
  EXPECT_EQ(linear_status, is_linear ? kStatusOk : kStatusBadLogType);
  EXPECT_EQ(average_status, c.log_type == 2 ? kStatusOk : kStatusBadLogType);
  // The logarithmic query answers 1 on success.
  EXPECT_EQ(logarithmic_status, c.log_type == 5 ? 1 : kStatusBadLogType);
  EXPECT_EQ(event_status, c.log_type == 6 ? kStatusOk : kStatusBadLogType);

  switch (c.log_type) {
    case 1:
    case 3:
      EXPECT_EQ(linear.duration, c.duration);
      EXPECT_EQ(linear.interval, c.log_type == 1 ? 30u : 1u);
      break;
    case 2:
      EXPECT_EQ(average.setting_a, 12);
      EXPECT_EQ(average.setting_b, 5);
      EXPECT_EQ(average.setting_c, 600u);
      EXPECT_EQ(average.duration, 3600u);
      break;
    case 5:
      EXPECT_EQ(logarithmic.setting_a, 44u);
      EXPECT_EQ(logarithmic.duration, 1800u);
      break;
    case 6:
      EXPECT_EQ(event.setting_a, 1);
      EXPECT_EQ(event.setting_b, 2);
      EXPECT_EQ(event.setting_c, 3);
      EXPECT_EQ(event.setting_d, 15u);
      EXPECT_EQ(event.duration, 900u);
      EXPECT_EQ(event.flag0, 1u);  // bits 0 to 2 of the low byte of 0x0105
      EXPECT_EQ(event.flag1, 0u);
      EXPECT_EQ(event.flag2, 1u);
      EXPECT_EQ(event.x, 1.5f);
      EXPECT_EQ(event.y, -2.25f);
      EXPECT_EQ(event.z, 8.0f);
      break;
  }
  // Settings of other types come back zeroed.
  if (!is_linear) {
    // Summing two fields checks that both are zero.
    EXPECT_EQ(linear.interval + linear.duration, 0u);
  }
  if (c.log_type != 6) {
    EXPECT_EQ(event.setting_d + event.flag0 + event.duration, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(All, LogTypes, ::testing::ValuesIn(TypeCases()), CaseName<TypeCase>);

// 400,000,000 seconds after the 2013 start lies past the 2020 bound. The stop time is clamped
// there, yet HasStopTime still reports 1.
TEST_F(ReaderFiles, StopTimesAreClampedTo2020) {
  ConfigurationFields config = Linear(400000000);
  BinaryFields f = FullBinary();
  f.configuration = ConfigurationSection(config);
  LogReader reader;
  ASSERT_EQ(reader.LoadFile(Wide(Write("late.wsl", BinaryFile(f)))), kStatusOk);
  SystemTime stop;
  ASSERT_EQ(reader.GetStopTime(stop), kStatusOk);
  EXPECT_EQ(stop, SystemTime2020());
  EXPECT_EQ(reader.HasStopTime(), 1);
}

// ---- the upgrade on load ---------------------------------------------------------------

Bytes ConfigurationWithTags(std::vector<Bytes> tags) {
  // A linear configuration with a tag list in place of the default.
  ConfigurationFields c = Linear();
  c.with_tags = true;
  c.tags = std::move(tags);
  return ConfigurationSection(c);
}

// Looks up a tag and records a non-fatal failure that names the missing tag. It returns a default
// tag so the caller's check still runs.
limn::decode::MetaTag Tag(const CISLogFile &log, std::u16string_view name) {
  limn::decode::MetaTag tag;
  EXPECT_EQ(log.FindTag(name, tag), kStatusOk) << std::string(name.begin(), name.end());
  return tag;
}

// Tags with no MetaVersion are upgraded by a mode-3 load. The old UnitId and GUID tags are removed
// and LogGUID takes the GUID text. Channel, sensor and device tags are added from the loaded
// headers, and MetaVersion becomes 1.
TEST_F(ReaderFiles, LoadUpgradesOldLogs) {
  BinaryFields f = FullBinary();
  f.configuration = ConfigurationWithTags({TextTagBytes(u"GUID", u"abc"), IntegerTagBytes(u"UnitId 01", 3, 9),
                                           IntegerTagBytes(u"SensorSlot 00", 3, 2)});
  CISLogFile log;
  ASSERT_EQ(log.Load(Wide(Write("old.wsl", BinaryFile(f))), 3), kStatusOk);
  EXPECT_EQ(log.MetaVersion(), 1);
  EXPECT_EQ(TagInteger(Tag(log, u"LogChannelCount")), 2);
  EXPECT_EQ(TagInteger(Tag(log, u"CH1 UnitsId")), 1);
  EXPECT_EQ(TagInteger(Tag(log, u"CH0 SensorId")), 5000);
  EXPECT_EQ(TagInteger(Tag(log, u"CH0 SensorConnection")), 2);
  EXPECT_EQ(Tag(log, u"LogGUID").text, u"abc");
  EXPECT_EQ(Tag(log, u"DeviceName").text, u"Troll 500");
  EXPECT_EQ(TagInteger(Tag(log, u"DeviceSerialNum")), 123456);
  // The user note mentioning the level reference dates the log.
  EXPECT_EQ(log.CreateDateTime(), (LogTime{kLogStart.seconds + 5, 0}));
  limn::decode::MetaTag gone;
  EXPECT_EQ(log.FindTag(u"UnitId 01", gone), kStatusTagNotFound);
  EXPECT_EQ(log.FindTag(u"GUID", gone), kStatusTagNotFound);
}

// Because a MetaVersion tag of 1 is already present, the upgrade is skipped and exactly the two
// written tags remain.
TEST_F(ReaderFiles, LoadLeavesCurrentLogsAlone) {
  BinaryFields f = FullBinary();
  f.configuration =
      ConfigurationWithTags({IntegerTagBytes(u"MetaVersion", 4, 1), TextTagBytes(u"GUID", u"abc")});
  CISLogFile log;
  ASSERT_EQ(log.Load(Wide(Write("new.wsl", BinaryFile(f))), 3), kStatusOk);
  EXPECT_EQ(log.Tags().size(), 2u);
  EXPECT_EQ(Tag(log, u"GUID").text, u"abc");
}

// ---- one log object, several threads ---------------------------------------------------

TEST_F(ReaderFiles, QueriesNeverSeeAHalfLoadedLog) {
  // File a: 2 channels, values 1.0; file b: 1 channel, values 2.0.
  auto file = [&](const char *name, std::uint16_t channels, float value) {
    // Builds a file with the given channel count and 2000 records, all holding the same value.
    DataFields d;
    for (std::uint16_t c = 0; c < channels; ++c) d.channels.push_back({1, 1, 1, 1});
    for (std::uint32_t r = 0; r < 2000; ++r) {
      RecordFields rec{LogTime{kLogStart.seconds + r, 0}, {}};
      for (std::uint16_t c = 0; c < channels; ++c) rec.values.push_back({value, 0});
      d.records.push_back(rec);
    }
    BinaryFields f = FullBinary();
    f.data = DataSection(d);
    return Wide(Write(name, BinaryFile(f)));
  };
  const std::u16string a = file("a.wsl", 2, 1.0f), b = file("b.wsl", 1, 2.0f);
  CISLogFile log;
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  // Loads a and b in turn 40 times in mode 3, counting any failed load as bad.
  std::thread loader([&] {
    for (int i = 0; i < 40; ++i)
      if (Failed(log.Load(i % 2 ? b : a, 3))) ++bad;
    done = true;
  });
  // Polls channel 1 every 97 records. An OK answer must come from file a and so be 1.0, and the
  // only other allowed status is OutOfRange, which comes from file b. A value of 2.0 on channel 1,
  // or any other status, would come from a log that is only partly replaced.
  std::thread reader([&] {
    while (!done) {
      for (std::uint32_t r = 0; r < 2000; r += 97) {
        RecordValue value;
        const LogStatus status = log.GetRecordValue(r, 1, value);
        // Channel 1 exists in file a only, whose values are 1.0.
        if (status == kStatusOk && value.value != 1.0f) ++bad;
        if (status != kStatusOk && status != kStatusOutOfRange) ++bad;
      }
    }
  });
  loader.join();
  reader.join();
  EXPECT_EQ(bad.load(), 0);
  // After the threads finish, the log must still pass its own validity check.
  EXPECT_TRUE(log.IsValid());
}

}  // namespace
