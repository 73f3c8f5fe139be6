// The import in-process: the matrix in the shared block, the device record
// and the units, from logs written with explicit values; logs without notes,
// comments past their capacity, and the block's life time.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "agent_fixture.h"
#include "agent_import.h"
#include "limn/shared_block.h"
#include "record_export.h"
#include "scoped_env.h"
#include "temp_folder.h"

namespace {

using namespace limn::test;
namespace fs = std::filesystem;

// Before each test, the fixture sets the C time locale, empties the agent log path and clears
// err_msg. Formatted dates and error texts then do not depend on the host or on earlier tests.
class Import : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only LC_TIME is pinned, so date and time formatting is independent of the host locale.
    std::setlocale(LC_TIME, "C");
    limn::agent::agent_log_path[0] = '\0';
    err_msg[0] = '\0';
  }
  // Every call writes the same log.wsl in the temp folder, overwriting the previous log. The tests
  // that loop over both layouts rely on this reuse.
  std::string Write(const LogCase& described, Layout layout) {
    const std::string path = (dir_ / "log.wsl").string();
    WriteLog(described, layout, path);
    return path;
  }
  limn::test::TempFolder folder_{"wslagent-import"};
  // Members are initialised in declaration order. dir_ must stay after folder_, and config_ and
  // registry_ must stay after dir_, because each reads the one before it.
  fs::path dir_ = folder_.path();
  limn::test::ScopedEnv tz_{"TZ", kZone};
  // No display settings file: the defaults hold.
  limn::test::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.string()};
  // The registry variable points at a path inside the temp folder that nothing here writes.
  limn::test::ScopedEnv registry_{"LIMN_REGISTRY_FILE", (dir_ / "none.reg").string()};
};

// Checks for the file that backs a named shared block. After the owning result is reset, this file
// must be gone.
bool block_exists(const std::string& name) {
  struct stat st {};
  return ::stat(limn::shared_block_path(name).c_str(), &st) == 0;
}

// Binary and text logs with the same description must produce the same matrix.
TEST_F(Import, MatrixColumnByColumn) {
  for (Layout layout : {Layout::kBinary, Layout::kText}) {
    LogCase described;
    described.schedule = Schedules()[0];
    limn::agent::ImportResult result;
    ASSERT_EQ(limn::agent::import_log_file(Write(described, layout).c_str(), result), 0) << err_msg;
    // 4 columns (time plus three channels) × 3 records × 8 bytes per double = 96 bytes.
    ASSERT_EQ(result.size, 4u * 3u * 8u);
    // /proc/thread-self links to task/<tid>, so the last path component is the importing thread's
    // id. The block name must carry that id as eight upper-case hex digits.
    const std::string thread = fs::read_symlink("/proc/thread-self").filename().string();
    EXPECT_EQ(result.block_name, "LIMN_MEMORY_" + Num("%08llX", std::stoull(thread)));

    // The view is gone; the block stays readable until the result goes.
    EXPECT_FALSE(result.block.mapped());
    // A second SharedBlock opened by name shows that the data outlives the result's unmapped view.
    limn::SharedBlock reader;
    ASSERT_EQ(limn::SharedBlock::open(result.block_name, false, reader), 0);
    ASSERT_EQ(reader.size(), result.size);
    const auto* matrix = static_cast<const double*>(reader.data());
    const std::vector<double> expected = Matrix(described);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      // Bit for bit: -0.0 stays negative, dates are exact.
      EXPECT_EQ(std::memcmp(&matrix[i], &expected[i], sizeof(double)), 0)
          << "element " << i << ": " << matrix[i] << " != " << expected[i];
    }
    // 2013-01-01 00:00 UTC in UTC+1 standard time; the July record too.
    EXPECT_DOUBLE_EQ(matrix[0], 735235.0 + 1.0 / 24);
    // 37815 seconds into the July day plus 3600 for the zone offset, divided by 86400 seconds per
    // day, gives the fraction of the day.
    EXPECT_DOUBLE_EQ(matrix[1], 735416.0 + (37815.0 + 3600.0) / 86400);

    const std::string name = result.block_name;
    // Assigning an empty result releases the block, and the backing file disappears with it.
    result = limn::agent::ImportResult{};
    EXPECT_FALSE(block_exists(name));
  }
}

TEST_F(Import, TimeColumnInStandardTimeAllYear) {
  LogCase described;
  described.schedule = Schedules()[0];
  described.records = {{LogTime{1262304000, 0}, 1262304000, {1, 2, 3}},   // 2010-01-01 00:00 UTC
                       {LogTime{1277942400, 0}, 1277942400, {4, 5, 6}}};  // 2010-07-01 00:00 UTC
  limn::agent::ImportResult result;
  ASSERT_EQ(limn::agent::import_log_file(Write(described, Layout::kText).c_str(), result), 0) << err_msg;
  limn::SharedBlock reader;
  ASSERT_EQ(limn::SharedBlock::open(result.block_name, false, reader), 0);
  const auto* matrix = static_cast<const double*>(reader.data());
  // A bias of -60 minutes, and no daylight saving in July either.
  EXPECT_DOUBLE_EQ(matrix[0], 734139.0 + 1.0 / 24);
  // July 1 is 181 days after January 1 (31+28+31+30+31+30). The offset stays at one hour, so no
  // summer shift applies.
  EXPECT_DOUBLE_EQ(matrix[1], 734320.0 + 1.0 / 24);
}

// The zone is looked up once per import: a change during an import leaves
// its times alone, the next import takes it, with TZ set or unset.
TEST_F(Import, ZoneChangeTakesEffectAtTheNextImport) {
  LogCase described;
  described.schedule = Schedules()[0];
  described.records = {{LogTime{1262304000, 0}, 1262304000, {1, 2, 3}}};  // 2010-01-01 00:00 UTC
  const std::string path = Write(described, Layout::kText);
  const double utc_date = 734139.0;
  // Runs a full import of the same file and returns the first matrix cell, which is the first
  // record's time. An ASSERT inside the lambda returns only from the lambda and leaves date
  // unchanged.
  const auto imported_date = [&path](double& date) {
    limn::agent::ImportResult result;
    ASSERT_EQ(limn::agent::import_log_file(path.c_str(), result), 0) << err_msg;
    limn::SharedBlock reader;
    ASSERT_EQ(limn::SharedBlock::open(result.block_name, false, reader), 0);
    date = static_cast<const double*>(reader.data())[0];
  };

  // This export object is loaded while kZone is in effect. The fill after setenv still uses that
  // zone, so the expected value keeps the +1 hour.
  limn::agent::RecordExport log;
  ASSERT_EQ(log.load_log_file(path.c_str()), 0) << err_msg;
  setenv("TZ", "EST5EDT", 1);  // five hours west; nobody calls tzset() here
  double matrix[4];
  ASSERT_EQ(log.fill_data_block(matrix, sizeof matrix), 0) << err_msg;
  EXPECT_DOUBLE_EQ(matrix[0], utc_date + 1.0 / 24);

  double date = 0;
  imported_date(date);
  // The fresh import sees EST5EDT, which in January is five hours behind UTC.
  EXPECT_DOUBLE_EQ(date, utc_date - 5.0 / 24);

  // Without TZ the zone file's zone, as a lookup per conversion finds it.
  unsetenv("TZ");
  imported_date(date);
  // The fields run year, month, weekday, day, hour, minute, second and millisecond, here
  // 2010-01-01 00:00, a Friday. EXPECT_EQ is exact because both sides come from the same
  // conversion.
  const trk_systemtime utc{2010, 1, 5, 1, 0, 0, 0, 0};
  EXPECT_EQ(date, systemtime2matlab(&utc));

  // Restoring kZone brings back the one-hour offset on the very next import.
  setenv("TZ", kZone, 1);
  imported_date(date);
  EXPECT_DOUBLE_EQ(date, utc_date + 1.0 / 24);
}

TEST_F(Import, DeviceRecordAndUnits) {
  LogCase described;
  described.schedule = Schedules()[3];  // linear average 10 / 2 / 60
  limn::agent::ImportResult result;
  ASSERT_EQ(limn::agent::import_log_file(Write(described, Layout::kBinary).c_str(), result), 0) << err_msg;
  const wsl_device& d = *result.device;
  EXPECT_STREQ(d.device_id, "Level TROLL 700");
  // 2147483650 lies above the largest signed 32-bit value, so serial_no must be read as unsigned.
  EXPECT_EQ(d.serial_no, 2147483650u);
  EXPECT_EQ(d.firmware_version, 215);
  EXPECT_EQ(d.latitude, 52.0);
  EXPECT_EQ(d.longitude, 4.25);
  EXPECT_EQ(d.elevation, -3.5);
  // The three escaped bytes form one UTF-8 sign. It must reach the device name unchanged between
  // the two words.
  EXPECT_STREQ(d.device_name, "Well 7 \xE2\x80\x93 Zuid");
  EXPECT_STREQ(d.logtype, "linearavg");
  EXPECT_STREQ(d.logname, "Spring survey");
  EXPECT_EQ(d.recorded_channels, 4);
  // The schedule described as 10 / 2 / 60 lands as avg_count 10, sample_interval 2 and interval
  // 60.
  EXPECT_EQ(d.interval, 60u);
  EXPECT_EQ(d.avg_count, 10);
  EXPECT_EQ(d.sample_interval, 2);
  EXPECT_EQ(d.stop_time, 0.0);
  // There are four units rows: row 0 for the time column, then one row for each of the three
  // channels.
  ASSERT_EQ(result.units.size(), 4u);
  EXPECT_EQ(result.units[0].channel, 1);
  EXPECT_STREQ(result.units[0].parameter, "Days since Jan 1, 0 A.D.");
  for (std::size_t c = 1; c < 4; ++c) {
    const ChannelSpec& want = described.channels[c - 1];
    // Channel numbers start at 1 and the time column takes the first, so described channel c-1 is
    // reported as channel c+1.
    EXPECT_EQ(result.units[c].channel, c + 1);
    EXPECT_STREQ(result.units[c].parameter, want.parameter);
    EXPECT_STREQ(result.units[c].text, want.text);
    EXPECT_STREQ(result.units[c].description, want.description);
    EXPECT_STREQ(result.units[c].sensor, want.sensor);
    EXPECT_EQ(result.units[c].serial_no, want.serial);
  }
}

TEST_F(Import, LogWithoutNotesHasAnEmptyComment) {
  LogCase described;
  described.schedule = Schedules()[0];
  // With every note removed, the comment must become an empty string and not a missing one, in
  // both layouts.
  described.notes.clear();
  for (Layout layout : {Layout::kBinary, Layout::kText}) {
    limn::agent::ImportResult result;
    ASSERT_EQ(limn::agent::import_log_file(Write(described, layout).c_str(), result), 0) << err_msg;
    EXPECT_STREQ(result.device->comment, "");
    EXPECT_EQ(result.units.size(), 4u);
  }
}

TEST_F(Import, CommentCutAtItsCapacity) {
  LogCase described;
  described.schedule = Schedules()[0];
  described.notes.clear();
  // 40 user notes of 120 characters: about 5,400 bytes of comment.
  const std::u16string text(120, u'x');
  // Each note is a minute later than the one before, starting at kJan2013, and each carries the
  // same 120-character text.
  for (int i = 0; i < 40; ++i) {
    described.notes.push_back(
        {w::ClassNoteBytes(LogTime{kJan2013 + 60u * i, 0}, 0, w::TextPayload(text)), "", 0});
  }
  limn::agent::ImportResult result;
  ASSERT_EQ(limn::agent::import_log_file(Write(described, Layout::kBinary).c_str(), result), 0) << err_msg;
  const std::string comment = result.device->comment;
  // Forty lines of about 150 bytes would need roughly 6000 bytes, but the comment stops at 4095
  // characters.
  ASSERT_EQ(comment.size(), 4095u);
  // 14 bytes of date and time, two blanks, 11 bytes of label, the quoted 120 characters and a line
  // feed make 150 bytes per line. 01:00 is midnight UTC shown in the one-hour zone.
  const std::string line = "01/01/13 01:00  User Note: \"" + std::string(120, 'x') + "\"\n";
  EXPECT_EQ(comment.compare(0, line.size(), line), 0) << comment.substr(0, 200);
  // The cut leaves a last piece without its line feed, which is never sent.
  EXPECT_NE(comment.back(), '\n');

  char* text_out = nullptr;
  std::size_t size = 0;
  // open_memstream collects write_reply's output in a buffer that grows as needed. fclose flushes
  // the stream and sets size before the string is built from it.
  FILE* out = open_memstream(&text_out, &size);
  ASSERT_EQ(limn::agent::write_reply(out, result), 0);
  std::fclose(out);
  const std::string reply(text_out, size);
  std::free(text_out);
  std::size_t count = 0;
  // Each whole comment line goes out as one DEVICE_INFO 17 line. 4095 / 150 gives 27 lines (4050
  // bytes), so the 45-byte tail is not counted.
  for (std::size_t p = 0; (p = reply.find("DEVICE_INFO 17 ", p)) != std::string::npos; ++p) ++count;
  EXPECT_EQ(count, 4095u / line.size());
}

TEST_F(Import, FailureKeepsItsMessageWhenTheLogCannotBeWritten) {
  // The log path points into a folder that does not exist.
  std::strcpy(limn::agent::agent_log_path, "/nonexistent/limnotrace.log");
  limn::agent::ImportResult result;
  const std::string path = (dir_ / "absent.wsl").string();
  EXPECT_EQ(limn::agent::import_log_file(path.c_str(), result), -1);
  EXPECT_EQ(std::string(err_msg), "File '" + path + "' not found.");
}

TEST_F(Import, DataBlockMustMatchTheLog) {
  LogCase described;
  described.schedule = Schedules()[0];
  limn::agent::RecordExport log;
  ASSERT_EQ(log.load_log_file(Write(described, Layout::kBinary).c_str()), 0) << err_msg;
  // fill_data_block takes only a buffer of exactly this size: 32 bytes fails and 96 bytes
  // succeeds.
  ASSERT_EQ(log.data_block_size(), 96u);
  double small[4];
  EXPECT_EQ(log.fill_data_block(small, sizeof small), -1);
  double exact[12];
  EXPECT_EQ(log.fill_data_block(exact, sizeof exact), 0);
  // The matrix is stored column by column. Indices 0 to 2 hold the three times, so index 3 is the
  // first value of channel 1.
  EXPECT_EQ(exact[3], 10.0);  // channel 1, record 0
  EXPECT_EQ(exact[4], -1.5);  // channel 1, record 1
}

TEST_F(Import, LoadFailureCarriesTheStatus) {
  const std::string path = (dir_ / "short.wsl").string();
  // Six bytes are far too short for a log, so loading must fail.
  w::WriteFile(path, std::string("InSitu"));
  limn::agent::RecordExport log;
  EXPECT_EQ(log.load_log_file(path.c_str()), -1);
  int status = 0;
  // The status is parsed back out of the message, and it must be a negative number.
  ASSERT_EQ(std::sscanf(err_msg, "Error %d: unable to load log file.", &status), 1) << err_msg;
  EXPECT_LT(status, 0);
}

}  // namespace
