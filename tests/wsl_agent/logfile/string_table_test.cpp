// The system string table: built-in texts, lookup rules, the override file
// and the process-wide table built from the file beside the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "string_table.h"
#include "text_test_support.h"

// The process tests start a copy of this program through the test runner
// for POSIX programs; where it is missing (Windows) they are not built.
#if __has_include(<poll.h>)
#include "program.h"
#define LIMN_TEST_RUNS_PROGRAMS 1
#endif

namespace limn::decode {
namespace {

using test::TempFolder;
using test::Utf8;
using test::WriteText;

// An id and its expected text in UTF-8. The table's UTF-16 text is converted with Utf8 before
// comparing.
struct LabelCase {
  std::uint32_t id;
  const char* text;
};

// Every id the reader looks up, with its built-in text.
const LabelCase kLabels[] = {
    {10000, "Date"},
    {10020, "Name"},
    {10045, "Unknown"},
    {10080, "Interval"},
    {10087, "Sensor"},
    {10103, "Specific Gravity"},
    {10110, "Time (UTC)"},
    {10152, "Start Time"},
    {10153, "Stop Time"},
    {10167, "TDS Factor"},
    {10169, "Dynamic Specific Gravity Factor"},
    {10178, "Set new reference"},
    {10186, "Level Reference Head Pressure"},
    {10187, "User Note"},
    {10188, "User Adjusted Time To:"},
    {10189, "Fault Recovery Adjusted Time To (UTC):"},
    {10190, "Device Reset"},
    {10191, "Device Taken Offline"},
    {10192, "Device Put Online"},
    {10193, "Sensor Disabled"},
    {10194, "Sensor Enabled"},
    {10195, "Manual Start Command"},
    {10196, "Restart Command"},
    {10197, "Suspend Command"},
    {10198, "Resume Command"},
    {10199, "Manual Stop Command"},
    {10200, "Log auto-started due to lost clock"},
    {10293, "Temperature"},
    {10295, "Depth"},
    {10415, "C"},
    {10437, "\xC2\xB5S"},
    {10450, "\xC2\xB5V"},
    {10476, "acre-ft"},
    {10512, "Zero Pressure Offset"},
    {10521, "Used Battery"},
    {10524, "Used Memory"},
    {10532, "Cell Offset"},
    {10533, "Cell Constant"},
    {10534, "Reference Temperature"},
    {10535, "Alpha"},
    {10536, "Beta"},
    {10537, "Cache Timeout"},
    {10562, "Log Download"},
    {10563, "Restore factory settings"},
    {10564, "Level"},
    {10569, "Factory calibration has expired."},
};

// Each id is checked twice: in a freshly built table and through SystemString, the process-wide
// lookup. No override file lies beside the test program, so both must give the built-in text.
TEST(StringTable, BuiltInLabels) {
  const StringTable table = StringTable::BuiltIn();
  for (const LabelCase& c : kLabels) {
    EXPECT_EQ(Utf8(table.Lookup(c.id)), c.text) << c.id;
    EXPECT_EQ(Utf8(SystemString(c.id)), c.text) << c.id;
  }
}

// The built-in table covers 10000 through 10569 without gaps, which is 570 entries. Ids outside
// that range, including 0 and the largest 32-bit value, give an empty string.
TEST(StringTable, FiveHundredSeventyEntriesWithoutGaps) {
  const StringTable table = StringTable::BuiltIn();
  EXPECT_EQ(table.size(), kStringTableSize);
  for (std::uint32_t id = 10000; id <= 10569; ++id) EXPECT_FALSE(table.Lookup(id).empty()) << id;
  EXPECT_EQ(table.Lookup(9999), u"");
  EXPECT_EQ(table.Lookup(10570), u"");
  EXPECT_EQ(table.Lookup(0), u"");
  EXPECT_EQ(table.Lookup(0xFFFFFFFFu), u"");
  EXPECT_EQ(SystemString(9999), u"");
  EXPECT_EQ(SystemString(10570), u"");
  EXPECT_EQ(SystemString(10000), u"Date");
}

TEST(StringTable, LookupInATableWithGaps) {
  // A table built from a list may be unsorted, have gaps, and repeat an id. Lookup takes the entry
  // listed first, so id 5 reads "five", not "second five".
  StringTable table({{20, u"twenty"}, {5, u"five"}, {30, u"thirty"}, {5, u"second five"}});
  EXPECT_EQ(table.Lookup(5), u"five");  // the first entry with that id
  EXPECT_EQ(table.Lookup(30), u"thirty");
  EXPECT_EQ(table.Lookup(20), u"twenty");
  EXPECT_EQ(table.Lookup(21), u"");
  EXPECT_EQ(table.Lookup(31), u"");
  EXPECT_TRUE(table.Replace(30, u"x"));
  // Replace returns false for an id the table has no entry for.
  EXPECT_FALSE(table.Replace(31, u"x"));
  EXPECT_EQ(table.Lookup(30), u"x");
}

TEST(StringTable, EmptyTable) {
  // A default-constructed table has no entries, so every lookup is empty and every Replace fails.
  StringTable table;
  EXPECT_EQ(table.Lookup(10000), u"");
  EXPECT_FALSE(table.Replace(10000, u"x"));
}

// ---- the override file ----------------------------------------------------

struct OverrideCase {
  // Used both as the test's name suffix and as its printed form.
  const char* name;
  std::string file;
  std::uint32_t id;
  const char* text;  // the id's text after applying the file
};

// Cases print by name, not as raw bytes.
void PrintTo(const OverrideCase& c, std::ostream* os) { *os << c.name; }

class StringOverride : public ::testing::TestWithParam<OverrideCase> {};

// The override text is passed as raw bytes and applied to a built-in table. Only the case's one id
// is checked.
TEST_P(StringOverride, Applies) {
  StringTable table = StringTable::BuiltIn();
  const std::string& file = GetParam().file;
  ApplyStringOverrides(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()), table);
  EXPECT_EQ(Utf8(table.Lookup(GetParam().id)), GetParam().text);
}

// Rules these cases pin down for the id-tab-text format. CR is dropped anywhere. Fields are
// trimmed. The second field is the text, and an empty or blank text changes nothing. A later line
// wins. The id is read from leading digits, with an optional plus sign. Negative, overflowing or
// out-of-range ids are ignored. A leading byte order mark is skipped. A byte that does not start a
// valid UTF-8 sequence keeps its 8-bit meaning, so C3 becomes U+00C3. A sequence cut off at the
// end is dropped. Characters such as µ and é are trimmed at the ends of the text but kept inside
// it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringOverride,
    ::testing::Values(
        OverrideCase{"IdTabText", "10187\tRemark\n", 10187, "Remark"},
        OverrideCase{"LastLineWithoutLineEnd", "10187\tRemark", 10187, "Remark"},
        OverrideCase{"CrLfLineEnds", "10186\tA\r\n10187\tRemark\r\n", 10187, "Remark"},
        OverrideCase{"CrDroppedInsideToo", "10187\tRe\rmark\n", 10187, "Remark"},
        OverrideCase{"TrimmedFieldsAndLine", "  10187 \t  Two words  \n", 10187, "Two words"},
        OverrideCase{"NoTabIgnored", "10187 Remark\n", 10187, "User Note"},
        OverrideCase{"EmptyTextFieldIgnored", "10187\t\n", 10187, "User Note"},
        OverrideCase{"BlankTextFieldIgnored", "10187\t   \n", 10187, "User Note"},
        OverrideCase{"EmptyFieldBetweenTabsCounts", "10187\t\tRemark\n", 10187, ""},
        OverrideCase{"FurtherFieldsIgnored", "10187\tRemark\tmore\tfields\n", 10187, "Remark"},
        OverrideCase{"MicroSignTrimmedUtf8", "10437\t\xC2\xB5S/cm\n", 10437, "S/cm"},
        OverrideCase{"MicroSignTrimmedEightBit", "10437\t\xB5S/cm\n", 10437, "S/cm"},
        OverrideCase{"LatinLettersKeptInside", "10187\tNo\xC3\xBCte \xC3\xA9tage\n", 10187,
                     "No\xC3\xBCte \xC3\xA9tage"},
        OverrideCase{"LatinLetterTrimmedAtTheEnd", "10187\tcaf\xC3\xA9\n", 10187, "caf"},
        OverrideCase{"OtherScriptsKept", "10187\t\xE6\xB3\xA8\xE8\xA8\x98\n", 10187,
                     "\xE6\xB3\xA8\xE8\xA8\x98"},
        OverrideCase{"EmptyLinesSkipped", "\n\n\r\n10187\tRemark\n\n", 10187, "Remark"},
        OverrideCase{"LaterLineWins", "10187\tFirst\n10187\tSecond\n", 10187, "Second"},
        OverrideCase{"LeadingDigitsOnly", "10187abc\tRemark\n", 10187, "Remark"},
        OverrideCase{"PlusSign", "+10187\tRemark\n", 10187, "Remark"},
        OverrideCase{"NoDigitsIsIdZero", "abc\tRemark\n", 10187, "User Note"},
        OverrideCase{"NegativeIgnored", "-10187\tRemark\n", 10187, "User Note"},
        OverrideCase{"HugeNumberIgnored", "99999999999999999999999\tRemark\n", 10187, "User Note"},
        OverrideCase{"IdBelowTable", "9999\tRemark\n", 10000, "Date"},
        OverrideCase{"IdAboveTable", "10570\tRemark\n", 10569, "Factory calibration has expired."},
        OverrideCase{"FirstAndLastIds", "10000\tDatum\n10569\tExpired\n", 10569, "Expired"},
        OverrideCase{"ByteOrderMark",
                     "\xEF\xBB\xBF"
                     "10000\tDatum\n",
                     10000, "Datum"},
        OverrideCase{"BrokenUtf8KeepsByteMeaning", "10187\tA\xC3(B\n", 10187, "A\xC3\x83(B"},
        OverrideCase{"TruncatedSequenceAtEnd", "10187\tAB\xE6\xB3", 10187, "AB"}),
    [](const auto& info) { return std::string(info.param.name); });

// ApplyStringOverrideFile returns false for a missing path and for a folder, and true once a file
// has been read. Ids the file does not name keep their built-in text. On an empty table it returns
// false even for the same readable file.
TEST(StringOverrideFile, MissingFolderAndRealFile) {
  TempFolder dir;
  StringTable table = StringTable::BuiltIn();
  EXPECT_FALSE(ApplyStringOverrideFile(dir.File("absent.txt"), table));
  EXPECT_FALSE(ApplyStringOverrideFile(dir.path().string(), table));
  WriteText(dir.File("table.txt"), "10187\tRemark\r\n10190\tReset\r\n");
  EXPECT_TRUE(ApplyStringOverrideFile(dir.File("table.txt"), table));
  EXPECT_EQ(table.Lookup(10187), u"Remark");
  EXPECT_EQ(table.Lookup(10190), u"Reset");
  EXPECT_EQ(table.Lookup(10191), u"Device Taken Offline");

  StringTable empty;
  EXPECT_FALSE(ApplyStringOverrideFile(dir.File("table.txt"), empty));
}

// An empty file still counts as read successfully, and every text stays built in.
TEST(StringOverrideFile, EmptyFileChangesNothing) {
  TempFolder dir;
  WriteText(dir.File("table.txt"), "");
  StringTable table = StringTable::BuiltIn();
  EXPECT_TRUE(ApplyStringOverrideFile(dir.File("table.txt"), table));
  EXPECT_EQ(table.Lookup(10187), u"User Note");
}

// ---- the process-wide table ---------------------------------------------

// Runs in every test run: no override file lies beside the test program,
// so the built-in text holds. A copy of this program started by the test
// below sets LIMN_EXPECT_10187 to the text the file beside it gives.
TEST(StringTableProcess, TextOfUserNoteLabel) {
  const char* expected = std::getenv("LIMN_EXPECT_10187");
  EXPECT_EQ(Utf8(SystemString(kStrUserNote)), expected != nullptr ? expected : "User Note");
  // No override file in any run names 10187's neighbour 10190, so this text stays built in for the
  // child processes too.
  EXPECT_EQ(Utf8(SystemString(kStrDeviceReset)), "Device Reset");
}

#ifdef LIMN_TEST_RUNS_PROGRAMS
// Exit code, standard output and standard error of the child, kept apart so the warning on
// standard error can be compared exactly. Exit code -1 stands until a run fills it in.
struct ChildResult {
  int exit_code = -1;
  std::string output;
  std::string errors;
};

// Starts a copy of this test program lying in `dir` with only the test
// above, and collects its exit code and standard error.
ChildResult RunCopyIn(const TempFolder& dir, const std::string& expected) {
  // The copy must sit in dir because the override file is looked up beside the running program. On
  // Linux, /proc/self/exe names the executable that is running now.
  const std::string program = dir.File("wsl_unit_tests_copy");
  std::filesystem::copy_file("/proc/self/exe", program);
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // Only the one process test runs in the child. Its expected text is passed through the
  // environment, and standard error is collected separately from standard output.
  const limn::test::Run run =
      limn::test::run_program({.args = {program, "--gtest_filter=StringTableProcess.TextOfUserNoteLabel"},
                               .env = {"LIMN_EXPECT_10187=" + expected},
                               .errors = limn::test::Launch::Errors::kSeparate});
  return {run.exit_code, run.output, run.errors};
}

// A file with a single CRLF line sets 10187 to "Remark". The child must pass its one test and
// write nothing to standard error.
TEST(StringTableProcess, OverrideFileBesideTheProgram) {
  TempFolder dir;
  WriteText(dir.File("SystemStringTable.txt"), "10187\tRemark\r\n");
  ChildResult child = RunCopyIn(dir, "Remark");
  EXPECT_EQ(child.exit_code, 0) << child.output;
  EXPECT_NE(child.output.find("[  PASSED  ] 1 test."), std::string::npos) << child.output;
  EXPECT_EQ(child.errors, "");
}

// A folder bearing the override file's name cannot be read as a file. The child keeps its built-in
// texts, still passes, and writes exactly one warning line.
TEST(StringTableProcess, UnreadableOverrideFileWarnsAndKeepsBuiltInTexts) {
  TempFolder dir;
  std::filesystem::create_directory(dir.path() / "SystemStringTable.txt");
  ChildResult child = RunCopyIn(dir, "User Note");
  EXPECT_EQ(child.exit_code, 0) << child.output;
  EXPECT_NE(child.output.find("[  PASSED  ] 1 test."), std::string::npos) << child.output;
  EXPECT_EQ(child.errors, "System String Table: Failed to override system string table from file.\n");
}
#endif

}  // namespace
}  // namespace limn::decode
