/*
 * Tests for LogFileSource, which opens log files from memory or from disk in one of two layouts.
 * The first is a binary layout with two UTF-16 header texts, a file time and length-prefixed
 * configuration, notes and data sections. The second is a text container of tagged lines that
 * carry hex bytes. Input is built from field structs by the test helpers, sometimes with single
 * lines swapped out by Replace, and each test checks the returned LogStatus and the section
 * accessors. Each section has its own read cursor: reads advance it, while failed reads leave it
 * in place and empty the output. A binary header that does not hold hands the bytes to container
 * parsing, whose first broken rule sets the status.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_file_source.h"
#include "log_time.h"
#include "wsl_test_files.h"
#include "wsl_writer.h"

namespace limn::decode {
namespace {

using test::BinaryFields;
using test::Bytes;
using test::ContainerFields;
using test::Sequence;

// Lets the tests open an in-memory binary image with the same call a text container uses.
LogStatus OpenBytes(LogFileSource& source, const Bytes& bytes) { return source.OpenMemory(bytes); }
// Views the string's characters as bytes without copying, so the container parser sees exactly the
// line ends the test put in.
LogStatus OpenText(LogFileSource& source, const std::string& text) {
  return source.OpenMemory(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The three section lengths differ (12, 20, 30), so a mixup between sections shows up in the
// lengths and the start offsets.
BinaryFields FullBinary() {
  BinaryFields f;
  f.configuration = Sequence(12, 0x10);
  f.notes = Sequence(20, 0x40);
  f.data = Sequence(30, 0x80);
  return f;
}

// ---- binary layout ----

TEST(BinaryLayout, OpensAndHandsOutEverySection) {
  const BinaryFields f = FullBinary();
  LogFileSource source;
  ASSERT_EQ(OpenBytes(source, test::BinaryFile(f)), kStatusOk);
  EXPECT_TRUE(source.is_open());
  EXPECT_FALSE(source.is_container());
  // FullBinary sets no header texts, so these values come from BinaryFields' own defaults as
  // written by BinaryFile.
  EXPECT_EQ(source.header_text1(), u"Header one");
  EXPECT_EQ(source.header_text2(), u"Header two");
  EXPECT_EQ(source.file_time(), f.file_time);
  EXPECT_EQ(source.configuration_length(), 12u);
  EXPECT_EQ(source.notes_length(), 20u);
  EXPECT_EQ(source.data_length(), 30u);

  Bytes out;
  ASSERT_EQ(source.ReadConfiguration(out), kStatusOk);
  EXPECT_EQ(out, *f.configuration);
  // Reading 5 and then 15 notes bytes shows that each read continues at the notes cursor, and
  // together the two reads consume all 20 bytes.
  ASSERT_EQ(source.ReadNotes(5, out), kStatusOk);
  EXPECT_EQ(out, Bytes(f.notes->begin(), f.notes->begin() + 5));
  ASSERT_EQ(source.ReadNotes(15, out), kStatusOk);
  EXPECT_EQ(out, Bytes(f.notes->begin() + 5, f.notes->end()));
  ASSERT_EQ(source.ReadData(30, out), kStatusOk);
  EXPECT_EQ(out, *f.data);
}

TEST(BinaryLayout, SectionsStartAfterTheirLengthFields) {
  LogFileSource source;
  const Bytes file = test::BinaryFile(FullBinary());
  ASSERT_EQ(OpenBytes(source, file), kStatusOk);
  // The writer puts the sections in order right after the header texts.
  const std::int64_t header = test::kBinaryHeaderBytes + 20 + 20;  // and the two texts
  // The configuration bytes follow an 8-byte field, while each later section sits 16 bytes past
  // the end of the one before. For example, notes start at header + 8 + 12 + 16.
  EXPECT_EQ(source.configuration_start(), header + 8);
  EXPECT_EQ(source.notes_start(), header + 8 + 12 + 16);
  EXPECT_EQ(source.data_start(), header + 8 + 12 + 16 + 20 + 16);
}

TEST(BinaryLayout, ReadsBeyondASectionFailAndReadNothing) {
  LogFileSource source;
  ASSERT_EQ(OpenBytes(source, test::BinaryFile(FullBinary())), kStatusOk);
  // The output starts non-empty so that the test can show a failed read clears it.
  Bytes out = {9};
  EXPECT_EQ(source.ReadNotes(21, out), kStatusFail);
  EXPECT_TRUE(out.empty());
  // All 20 notes bytes can still be read after the failed 21-byte request, so a failing read does
  // not consume anything.
  ASSERT_EQ(source.ReadNotes(20, out), kStatusOk);  // the cursor did not move
  // The cursor is now at the end: one more byte fails, while a zero-byte read still returns Ok.
  EXPECT_EQ(source.ReadNotes(1, out), kStatusFail);
  EXPECT_EQ(source.ReadNotes(0, out), kStatusOk);
  EXPECT_EQ(source.ReadData(31, out), kStatusFail);
  EXPECT_EQ(source.ReadData(30, out), kStatusOk);
}

TEST(BinaryLayout, SeekDataStaysInsideTheSection) {
  const BinaryFields f = FullBinary();
  LogFileSource source;
  ASSERT_EQ(OpenBytes(source, test::BinaryFile(f)), kStatusOk);
  const std::int64_t start = source.data_start();
  // SeekData takes absolute file offsets. The accepted range is start to start + 30, where the end
  // offset is allowed and anything past it is not.
  EXPECT_FALSE(source.SeekData(start - 1));
  EXPECT_FALSE(source.SeekData(start + 31));
  EXPECT_TRUE(source.SeekData(start + 30));  // one past the last byte
  EXPECT_EQ(source.data_cursor(), start + 30);
  ASSERT_TRUE(source.SeekData(start + 10));
  Bytes out;
  ASSERT_EQ(source.ReadData(3, out), kStatusOk);
  EXPECT_EQ(out, Bytes(f.data->begin() + 10, f.data->begin() + 13));
  // A failed seek leaves the cursor where the 3-byte read left it, at start + 10 + 3.
  EXPECT_FALSE(source.SeekData(-5));
  EXPECT_EQ(source.data_cursor(), start + 13);
}

TEST(BinaryLayout, AbsentSections) {
  BinaryFields f;  // no section at all
  LogFileSource source;
  ASSERT_EQ(OpenBytes(source, test::BinaryFile(f)), kStatusOk);
  EXPECT_FALSE(source.is_container());
  Bytes out = {1};
  // An absent configuration reads as Ok with empty output rather than as a failure.
  EXPECT_EQ(source.ReadConfiguration(out), kStatusOk);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(source.ReadNotes(0, out), kStatusOk);
  EXPECT_EQ(source.ReadNotes(1, out), kStatusFail);
  // Unlike notes, a request for 8 bytes of absent data returns Ok and empty output.
  EXPECT_EQ(source.ReadData(8, out), kStatusOk);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(source.data_length(), 0u);
  // Without a data section there is no valid offset at all, not even 0.
  EXPECT_FALSE(source.SeekData(0));
}

TEST(BinaryLayout, NegativePositionMeansAbsent) {
  BinaryFields f = FullBinary();
  // A negative position marks the section absent, with the same results as having no section.
  f.notes_position = -1;
  LogFileSource source;
  ASSERT_EQ(OpenBytes(source, test::BinaryFile(f)), kStatusOk);
  Bytes out;
  EXPECT_EQ(source.ReadNotes(1, out), kStatusFail);
  EXPECT_EQ(source.notes_length(), 0u);
}

TEST(BinaryLayout, HeaderTextLengths) {
  // std::nullopt leaves each length field to BinaryFile, so only the lengths under test differ
  // from a normal file.
  struct Case {
    const char* name;
    std::optional<std::uint32_t> length1, length2;
    std::u16string text1, text2;
  } cases[] = {
      {"both present", std::nullopt, std::nullopt, u"Header one", u"Header two"},
      {"L1 of 0", 0, std::nullopt, u"Unavailable", u"Header two"},
      {"L2 of 0", std::nullopt, 0, u"Header one", u"Unavailable"},
      {"L2 above 255", std::nullopt, 256, u"Header one", u"Unavailable"},
      {"L2 of 255", std::nullopt, 255, u"Header one", u"Header two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryFields f = FullBinary();
    f.length1 = c.length1;
    f.length2 = c.length2;
    // A stated length of 0 comes with no text bytes, and the text then reads back as the
    // "Unavailable" placeholder.
    if (c.length1 == 0u) f.text1.clear();
    if (c.length2 == 0u) f.text2.clear();
    if (c.length2 == 255u) f.text2 += std::u16string(118, u'\0');  // 20 + 236 bytes: enough to read 255
    LogFileSource source;
    ASSERT_EQ(OpenBytes(source, test::BinaryFile(f)), kStatusOk);
    EXPECT_EQ(source.header_text1(), c.text1);
    EXPECT_EQ(source.header_text2(), c.text2);
    Bytes out;
    // In every case the configuration still reads correctly, so a rejected header text does not
    // shift the section positions.
    ASSERT_EQ(source.ReadConfiguration(out), kStatusOk);
    EXPECT_EQ(out, *f.configuration);
  }
}

TEST(BinaryLayout, SectionLengthsCountModulo4GiB) {
  BinaryFields f = FullBinary();
  // Only the low 32 bits of the length count: 2^32 + 20 reads as 20.
  f.notes_length = (1ull << 32) + 20;
  LogFileSource source;
  ASSERT_EQ(OpenBytes(source, test::BinaryFile(f)), kStatusOk);
  EXPECT_EQ(source.notes_length(), 20u);
}

TEST(BinaryLayout, StatedLengthBeyondTheFileFailsTheRead) {
  BinaryFields f = FullBinary();
  f.data_length = 0xFFFFFFF0u;  // far more than the file holds
  f.configuration_length = 5000;
  LogFileSource source;
  // Open still succeeds: stated lengths that exceed the file are only caught when a read needs the
  // bytes.
  ASSERT_EQ(OpenBytes(source, test::BinaryFile(f)), kStatusOk);
  Bytes out;
  EXPECT_EQ(source.ReadConfiguration(out), kStatusFail);
  EXPECT_EQ(source.ReadData(0xFFFFFFF0u, out), kStatusFail);
  // The failing data read leaves nothing behind in the output.
  EXPECT_TRUE(out.empty());
}

// A binary header that does not hold leaves the text container reading to
// decide; these files are no containers either. They are kept below 100
// bytes without line ends, so the container reading stops at the first line.
TEST(BinaryLayout, BrokenHeadersFallBackToTheContainer) {
  struct Case {
    const char* name;
    BinaryFields fields;
    std::size_t cut;  // file cut to this many bytes (0: whole)
  };
  BinaryFields bare;  // kBinaryHeaderBytes: no texts, no sections
  bare.text1.clear();
  bare.text2.clear();
  bare.file_time = 0;
  BinaryFields wrong_signature = bare;
  // The signature differs from the one the reader expects but keeps its trailing zero byte.
  wrong_signature.signature = std::string("InSitu Log File Version 3") + '\0';
  BinaryFields position_beyond = bare;
  // A position 1 MiB in, for a file of under 100 bytes.
  position_beyond.data_position = 1 << 20;
  BinaryFields position_at_end = bare;
  position_at_end.configuration_position = 60;  // its length field would run past the end
  BinaryFields text1_beyond = bare;
  text1_beyond.length1 = 1000;
  BinaryFields no_terminator = bare;
  // The signature text without its zero terminator, which must also reject the binary header.
  no_terminator.signature = "InSitu Log File Version 2X";
  Case cases[] = {
      {"wrong signature", wrong_signature, 0},
      {"data position beyond the file", position_beyond, 0},
      {"length field beyond the file", position_at_end, 0},
      {"text 1 longer than the file", text1_beyond, 0},
      {"signature without its zero byte", no_terminator, 0},
      {"header cut short", bare, 40},
      {"cut inside L2", bare, test::kBinaryHeaderBytes - 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = test::BinaryFile(c.fields);
    ASSERT_LT(file.size(), 100u);
    for (std::uint8_t b : file) ASSERT_TRUE(b != '\n' && b != '\r');
    // Cuts of 40 bytes and kBinaryHeaderBytes - 2 leave the file shorter than a complete header.
    if (c.cut) file.resize(c.cut);
    LogFileSource source;
    // The container status is returned, and neither a binary open nor a container is left behind.
    EXPECT_EQ(OpenBytes(source, file), kStatusContainerHeader);
    EXPECT_FALSE(source.is_open());
    EXPECT_FALSE(source.is_container());
  }
  // A longer file breaks the container's first rule it meets: line length.
  BinaryFields long_file = FullBinary();
  // Breaking the signature sends the full file to container reading. The line-end bytes are then
  // blanked, so the file is one line over the length limit. The status is therefore the plain
  // kStatusFail, not kStatusContainerHeader.
  long_file.signature[0] = 'X';
  LogFileSource source;
  Bytes file = test::BinaryFile(long_file);
  for (auto& b : file) {
    if (b == '\n' || b == '\r') b = ' ';
  }
  EXPECT_EQ(OpenBytes(source, file), kStatusFail);
}

TEST(BinaryLayout, ConfigurationPositionZeroIsReadAsBinary) {
  // Default fields with the texts cleared must still open as binary, not as a container, with an
  // empty configuration.
  BinaryFields f;
  f.text1.clear();
  f.text2.clear();
  Bytes file = test::BinaryFile(f);
  LogFileSource source;
  ASSERT_EQ(OpenBytes(source, file), kStatusOk);
  EXPECT_FALSE(source.is_container());
  EXPECT_EQ(source.configuration_length(), 0u);
}

// ---- opening files ----

TEST(OpenFile, PathStatuses) {
  test::TempFolder dir;
  LogFileSource source;
  // A null path, an empty path and a path that cannot be opened each have their own status.
  EXPECT_EQ(source.Open(nullptr), kStatusNoPath);
  EXPECT_EQ(source.Open(""), kStatusEmptyPath);
  EXPECT_EQ(source.Open(dir.File("missing.wsl").c_str()), kStatusOpenFailed);
  // File("") names the temporary folder itself, which cannot be opened as a log.
  EXPECT_EQ(source.Open(dir.File("").c_str()), kStatusOpenFailed);  // a folder
  EXPECT_FALSE(source.is_open());
  // LogFileExists answers false for a missing file and for null or empty paths.
  EXPECT_FALSE(LogFileExists(dir.File("missing.wsl").c_str()));
  EXPECT_FALSE(LogFileExists(nullptr));
  EXPECT_FALSE(LogFileExists(""));
}

TEST(OpenFile, BinaryFileStaysOpenUntilClosed) {
  test::TempFolder dir;
  const BinaryFields f = FullBinary();
  const std::string path = dir.File("log.wsl");
  test::WriteFile(path, test::BinaryFile(f));
  LogFileSource source;
  ASSERT_EQ(source.Open(path.c_str()), kStatusOk);
  EXPECT_TRUE(source.is_open());
  // A second Open on an open source fails without disturbing it, as the data read that follows
  // shows.
  EXPECT_EQ(source.Open(path.c_str()), kStatusFail);  // already open
  Bytes out;
  ASSERT_EQ(source.ReadData(30, out), kStatusOk);
  EXPECT_EQ(out, *f.data);
  // Close resets every accessor to its default: length 0, "Unavailable", kFileTime1970, and
  // failing reads.
  source.Close();
  EXPECT_FALSE(source.is_open());
  EXPECT_EQ(source.data_length(), 0u);
  EXPECT_EQ(source.header_text1(), u"Unavailable");
  EXPECT_EQ(source.file_time(), kFileTime1970);
  EXPECT_EQ(source.ReadNotes(1, out), kStatusFail);
  ASSERT_EQ(source.Open(path.c_str()), kStatusOk);  // reusable after Close
}

TEST(OpenFile, TextContainerIsReadAndTheFileClosed) {
  test::TempFolder dir;
  ContainerFields f;
  f.configuration = Sequence(40);
  f.notes = Sequence(9, 0x60);
  f.data = Sequence(70, 0x90);
  const std::string path = dir.File("log.wsl");
  test::WriteFile(path, test::TextContainer(f));
  LogFileSource source;
  ASSERT_EQ(source.Open(path.c_str()), kStatusOk);
  EXPECT_TRUE(source.is_container());
  // The container is read whole, so the file is no longer open, yet every section is still
  // readable.
  EXPECT_FALSE(source.is_open());
  Bytes out;
  ASSERT_EQ(source.ReadConfiguration(out), kStatusOk);
  EXPECT_EQ(out, f.configuration);
  ASSERT_EQ(source.ReadData(70, out), kStatusOk);
  EXPECT_EQ(out, f.data);
}

TEST(OpenFile, ContainerErrorsAreReturnedFromOpen) {
  test::TempFolder dir;
  const std::string path = dir.File("text.wsl");
  // A single line without the opening marker, like an empty file, fails as a container header.
  test::WriteFile(path, std::string("just some text\n"));
  LogFileSource source;
  EXPECT_EQ(source.Open(path.c_str()), kStatusContainerHeader);
  EXPECT_FALSE(source.is_open());
  const std::string empty = dir.File("empty.wsl");
  test::WriteFile(empty, std::string());
  EXPECT_EQ(source.Open(empty.c_str()), kStatusContainerHeader);
}

// ---- text container ----

ContainerFields SmallContainer() {
  ContainerFields f;
  f.configuration = Sequence(10);
  f.notes = Sequence(20, 0x20);
  f.data = Sequence(30, 0x40);
  // With 8 bytes per line, the 10 configuration bytes take two hex lines, "0102030405060708" and
  // "090A", which LineRules relies on.
  f.bytes_per_line = 8;
  return f;
}

TEST(TextContainer, ReadsSectionsWithEveryLineEnd) {
  const ContainerFields f = SmallContainer();
  // Each of CRLF, LF and CR ends lines. The trace records the length of the line end, so LF and CR
  // share the value 1.
  for (const std::string end : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(test::Bytes(end.begin(), end.end()).size());
    LogFileSource source;
    ASSERT_EQ(OpenText(source, test::JoinLines(test::ContainerLines(f), end)), kStatusOk);
    EXPECT_TRUE(source.is_container());
    // A container carries no header texts or file time, so these keep their defaults.
    EXPECT_EQ(source.header_text1(), u"Unavailable");
    EXPECT_EQ(source.header_text2(), u"Unavailable");
    EXPECT_EQ(source.file_time(), kFileTime1970);
    EXPECT_EQ(source.configuration_length(), 10u);
    EXPECT_EQ(source.notes_length(), 20u);
    EXPECT_EQ(source.data_length(), 30u);
    Bytes out;
    ASSERT_EQ(source.ReadConfiguration(out), kStatusOk);
    EXPECT_EQ(out, f.configuration);
    ASSERT_EQ(source.ReadNotes(20, out), kStatusOk);
    EXPECT_EQ(out, f.notes);
    ASSERT_EQ(source.ReadData(30, out), kStatusOk);
    EXPECT_EQ(out, f.data);
  }
}

TEST(TextContainer, CursorsAreOffsetsIntoTheBytes) {
  const ContainerFields f = SmallContainer();
  LogFileSource source;
  ASSERT_EQ(OpenText(source, test::TextContainer(f)), kStatusOk);
  Bytes out;
  // Container cursors count from 0 within each section's decoded bytes rather than from file
  // offsets.
  EXPECT_EQ(source.data_start(), 0);
  EXPECT_TRUE(source.SeekData(30));
  EXPECT_FALSE(source.SeekData(31));
  ASSERT_TRUE(source.SeekData(25));
  // From offset 25 only 5 of the 30 bytes remain, so asking for 6 fails.
  EXPECT_EQ(source.ReadData(6, out), kStatusFail);
  ASSERT_EQ(source.ReadData(5, out), kStatusOk);
  EXPECT_EQ(out, Bytes(f.data.begin() + 25, f.data.end()));
  // The notes cursor is independent of the data cursor: reading 4 notes bytes moves only the notes
  // cursor, to 4.
  EXPECT_EQ(source.ReadNotes(21, out), kStatusFail);
  ASSERT_EQ(source.ReadNotes(4, out), kStatusOk);
  EXPECT_EQ(source.notes_cursor(), 4);
}

// Line-level variations of a valid container: the replacement of one line
// (found by its text) and the expected status.
struct LineCase {
  const char* name;
  std::string line;                      // the line to replace ("" : none)
  std::vector<std::string> replacement;  // its replacement lines
  LogStatus expected;
};

// Replaces the first line equal to `line` with the lines in `with`, where an empty `with` deletes
// it. If no line matches, it records a test failure and returns the lines unchanged.
std::vector<std::string> Replace(std::vector<std::string> lines, const std::string& line,
                                 const std::vector<std::string>& with) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == line) {
      // Erasing and then inserting at the same index keeps the lines that follow in their original
      // order.
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i), with.begin(), with.end());
      return lines;
    }
  }
  ADD_FAILURE() << "no line " << line;
  return lines;
}

TEST(TextContainer, LineRules) {
  const ContainerFields f = SmallContainer();  // config 01..0A, notes 20.., data 40..
  // These are the lines ContainerLines writes for SmallContainer, and the container's own header
  // states Size=60, that is 10 + 20 + 30.
  const std::string config_header = "<Hdr> Version=1,Size=10 </Hdr>";
  const std::string config_line1 = "0102030405060708";
  const std::string config_line2 = "090A";
  const std::string data_header = "<Hdr> Version=1,Size=30 </Hdr>";
  // The cases trace the parser's rules. The opening marker may sit anywhere in the first line,
  // while <Hdr> must start its line and carry an int Size. Hex digits of either case must come in
  // complete pairs within a line, with no blanks. Lines of 100 characters or more fail with
  // kStatusFail, and each other section failure reports its own status.
  const LineCase cases[] = {
      {"unchanged", "", {}, kStatusOk},
      // header lines
      {"no <InSituLogFile> on the first line", "<InSituLogFile>", {"<InSituLog>"}, kStatusContainerHeader},
      {"marker found anywhere in the line", "<InSituLogFile>", {"xx<InSituLogFile>yy"}, kStatusOk},
      {"a line before the marker", "<InSituLogFile>", {"", "<InSituLogFile>"}, kStatusContainerHeader},
      {"container header without Size",
       "<Hdr> Version=1,Size=60 </Hdr>",
       {"<Hdr> Version=1 </Hdr>"},
       kStatusContainerHeader},
      {"container header without blanks or closing tag",
       "<Hdr> Version=1,Size=60 </Hdr>",
       {"<Hdr>Version=7,Size=60"},
       kStatusOk},
      {"container header with many blanks and text after",
       "<Hdr> Version=1,Size=60 </Hdr>",
       {"<Hdr>   Version=1,Size=60xyz"},
       kStatusOk},
      {"container header not at the line start",
       "<Hdr> Version=1,Size=60 </Hdr>",
       {" <Hdr> Version=1,Size=60 </Hdr>"},
       kStatusContainerHeader},
      {"container header number out of int range",
       "<Hdr> Version=1,Size=60 </Hdr>",
       {"<Hdr> Version=1,Size=99999999999 </Hdr>"},
       kStatusContainerHeader},
      // hex lines
      {"lower-case digits", config_line1, {"0102030405060708"}, kStatusOk},
      {"empty line between byte lines adds nothing", config_line2, {"", "090a"}, kStatusOk},
      {"odd digit count", config_line2, {"090"}, kStatusFail},
      {"odd digits completing a pair later", config_line1, {"010203040506070", "8"}, kStatusFail},
      {"non-hex character", config_line2, {"09 A"}, kStatusFail},
      {"trailing blank", config_line2, {"090A "}, kStatusFail},
      {"more bytes than Size", config_line2, {"090A0B"}, kStatusContainerConfiguration},
      {"missing <Bytes>", "<Bytes>", {"<Byte>"}, kStatusContainerConfiguration},
      {"section header without Size",
       config_header,
       {"<Hdr> Version=1 </Hdr>"},
       kStatusContainerConfiguration},
      {"negative Size", config_header, {"<Hdr> Version=1,Size=-10 </Hdr>"}, kStatusContainerConfiguration},
      {"data header malformed", data_header, {"<Hdr> Size=30 </Hdr>"}, kStatusContainerData},
      // section tags and the closing line
      {"lines before a section are skipped", "<Notes>", {"anything", "", "<Notes>"}, kStatusOk},
      {"no notes section", "<Notes>", {"<Note>"}, kStatusContainerNotes},
      {"no data section", "<LogData>", {"<Data>"}, kStatusContainerData},
      {"no closing tag of the data section", "</LogData>", {"</Data>"}, kStatusContainerData},
      {"closing line not right after the data", "</LogData>", {"</LogData>", ""}, kStatusContainerClose},
      {"no closing line", "</InSituLogFile>", {}, kStatusContainerClose},
      {"closing marker within a line", "</InSituLogFile>", {"--</InSituLogFile>--"}, kStatusOk},
      // line lengths
      {"99 characters", "<Notes>", {std::string(99, 'x'), "<Notes>"}, kStatusOk},
      {"100 characters", "<Notes>", {std::string(100, 'x'), "<Notes>"}, kStatusFail},
      {"100 characters as the last line",
       "</InSituLogFile>",
       {"</InSituLogFile>" + std::string(84, 'x')},
       kStatusFail},
      {"99 characters as the closing line",
       "</InSituLogFile>",
       {"</InSituLogFile>" + std::string(83, 'x')},
       kStatusOk},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = test::ContainerLines(f);
    if (!c.line.empty()) lines = Replace(lines, c.line, c.replacement);
    LogFileSource source;
    EXPECT_EQ(OpenText(source, test::JoinLines(lines)), c.expected);
    // A source counts as a container only after a fully successful open.
    EXPECT_EQ(source.is_container(), c.expected == kStatusOk);
  }
}

TEST(TextContainer, HexPairsOfMixedCase) {
  ContainerFields f = SmallContainer();
  f.configuration = {0x0A, 0x1B};
  // "0A1B" is the single line written for the two configuration bytes, and it is replaced by a
  // mixed-case spelling.
  std::vector<std::string> lines = Replace(test::ContainerLines(f), "0A1B", {"0a1B"});
  LogFileSource source;
  ASSERT_EQ(OpenText(source, test::JoinLines(lines)), kStatusOk);
  Bytes out;
  ASSERT_EQ(source.ReadConfiguration(out), kStatusOk);
  EXPECT_EQ(out, (Bytes{0x0A, 0x1B}));
}

TEST(TextContainer, SizeThreeWithTwoLinesOfFourDigits) {
  ContainerFields f = SmallContainer();
  f.configuration = {1, 2, 3, 4};
  f.bytes_per_line = 2;
  // The total is set to match Size=3, so only the configuration check can fail: four bytes arrive
  // in two 2-byte lines while the header promises three.
  f.total_size = 3 + 20 + 30;
  std::vector<std::string> lines =
      Replace(test::ContainerLines(f), "<Hdr> Version=1,Size=4 </Hdr>", {"<Hdr> Version=1,Size=3 </Hdr>"});
  LogFileSource source;
  EXPECT_EQ(OpenText(source, test::JoinLines(lines)), kStatusContainerConfiguration);
}

TEST(TextContainer, SizesMustAddUp) {
  ContainerFields f;
  f.configuration = Sequence(10);
  f.notes = Sequence(20);
  f.data = Sequence(30);
  LogFileSource ok;
  f.total_size = 60;
  EXPECT_EQ(OpenText(ok, test::TextContainer(f)), kStatusOk);
  // Any total other than exactly 60, whether one more, one less, zero or negative, gives
  // kStatusContainerSize.
  for (int total : {61, 59, 0, -60}) {
    SCOPED_TRACE(total);
    f.total_size = total;
    LogFileSource source;
    EXPECT_EQ(OpenText(source, test::TextContainer(f)), kStatusContainerSize);
  }
}

TEST(TextContainer, EmptySections) {
  ContainerFields f = SmallContainer();
  // Empty notes and data sections are accepted and read as zero bytes.
  f.notes.clear();
  f.data.clear();
  LogFileSource source;
  ASSERT_EQ(OpenText(source, test::TextContainer(f)), kStatusOk);
  EXPECT_EQ(source.notes_length(), 0u);
  EXPECT_EQ(source.data_length(), 0u);
  Bytes out;
  EXPECT_EQ(source.ReadNotes(0, out), kStatusOk);
  EXPECT_EQ(source.ReadNotes(1, out), kStatusFail);
  EXPECT_EQ(source.ReadData(0, out), kStatusOk);

  // An empty configuration, by contrast, is rejected with the configuration status.
  f.configuration.clear();
  LogFileSource no_config;
  EXPECT_EQ(OpenText(no_config, test::TextContainer(f)), kStatusContainerConfiguration);
}

// The file ends where a line is still expected: the section (or the
// container) that expects it fails with its status.
TEST(TextContainer, EndOfFileWhereALineIsExpected) {
  const std::vector<std::string> lines = test::ContainerLines(SmallContainer());
  const std::string text = test::JoinLines(lines, "\n");
  // The cut falls right after the line's "\n", so the file ends exactly where the next line is
  // expected. find takes the first occurrence of the line.
  auto status_when_cut_after = [&](const std::string& line) {
    const std::size_t at = text.find(line + "\n");
    EXPECT_NE(at, std::string::npos) << line;
    LogFileSource source;
    return OpenText(source, text.substr(0, at + line.size() + 1));
  };
  EXPECT_EQ(status_when_cut_after("<InSituLogFile>"), kStatusContainerHeader);
  // Cutting after the container header reports the configuration status: the section that expected
  // the missing line owns the failure.
  EXPECT_EQ(status_when_cut_after("<Hdr> Version=1,Size=60 </Hdr>"), kStatusContainerConfiguration);
  EXPECT_EQ(status_when_cut_after("<Configuration>"), kStatusContainerConfiguration);
  EXPECT_EQ(status_when_cut_after("<Hdr> Version=1,Size=10 </Hdr>"), kStatusContainerConfiguration);
  EXPECT_EQ(status_when_cut_after("0102030405060708"), kStatusContainerConfiguration);
  EXPECT_EQ(status_when_cut_after("</Configuration>"), kStatusContainerNotes);
  EXPECT_EQ(status_when_cut_after("</Notes>"), kStatusContainerData);
  EXPECT_EQ(status_when_cut_after("</LogData>"), kStatusContainerClose);
  // A last line without its line end is read normally.
  LogFileSource source;
  // Dropping only the final "\n" leaves a last line without its line end, and the file still
  // opens.
  EXPECT_EQ(OpenText(source, text.substr(0, text.size() - 1)), kStatusOk);
}

TEST(TextContainer, LongSectionsAcrossReadWindows) {
  ContainerFields f;
  // 200000 data bytes at 49 per line give 4082 lines. The cast of i * 7 to uint8_t wraps, which
  // varies the byte values.
  f.configuration = Sequence(1000);
  f.notes = Sequence(3);
  f.data = Bytes(200000);
  for (std::size_t i = 0; i < f.data.size(); ++i) f.data[i] = static_cast<std::uint8_t>(i * 7);
  f.bytes_per_line = 49;  // 98 digits: the longest line the container allows
  LogFileSource source;
  ASSERT_EQ(OpenText(source, test::TextContainer(f)), kStatusOk);
  Bytes out;
  ASSERT_EQ(source.ReadData(f.data.size(), out), kStatusOk);
  EXPECT_EQ(out, f.data);
  f.bytes_per_line = 50;  // 100 digits
  LogFileSource too_long;
  // At 50 bytes per line every hex line holds 100 digits, so the open fails on line length.
  EXPECT_EQ(OpenText(too_long, test::TextContainer(f)), kStatusFail);
}

}  // namespace
}  // namespace limn::decode
