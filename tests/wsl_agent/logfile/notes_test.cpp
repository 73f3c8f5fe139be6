/*
 * Tests how single note records and whole notes sections are decoded, using records built by the
 * test writer: a length byte, a six-byte time, a kind byte, then the payload. The DecodeNote cases
 * cover each kind 1 to 9, the class form of kind 0 (a big-endian 2 at bytes 8 and 9, then class
 * and sub-code), the old kind 0 form, and malformed records that must leave the output untouched.
 * The section cases check which notes DecodeNotesSection keeps and how many records it reports as
 * skipped. LoadNotes is then run on whole files opened through LogFileSource, both a binary file
 * and a hex text container holding the same section.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_file_source.h"
#include "notes.h"
#include "wsl_test_files.h"
#include "wsl_writer.h"

namespace limn::decode {
namespace {

using test::Bytes;

// The time stamped into every record. Each decoded note must return it unchanged.
const LogTime kTime{1372943107, 16384};

// One raw record and the fields DecodeNote must produce from it. note_class and sub_code are
// nonzero only for the class form of kind 0.
struct NoteCase {
  const char* name;
  Bytes record;
  std::uint32_t kind;
  std::uint32_t note_class;
  std::uint16_t sub_code;
  Bytes payload;
};

TEST(DecodeNote, EveryKindAndForm) {
  const Bytes time = test::TimePayload({1372950000, 0});
  const Bytes u16 = test::U16Payload(0xF012);
  const Bytes text = test::TextPayload(u"Hi");
  const Bytes tds = test::SerialValuePayload(123, 0.65f);
  // Edge cases of kind 0: bytes 02 00 read as 0x0200, not 2, so the full payload stays. A single
  // payload byte is too short for the marker. A bare marker 00 02 yields class 0 and an empty
  // payload. A marker with a class but no sub-code yields sub-code 0.
  const NoteCase cases[] = {
      {"kind 1 user clock", test::NoteBytes(kTime, 1, time), 1, 0, 0, time},
      {"kind 2 fault clock", test::NoteBytes(kTime, 2, time), 2, 0, 0, time},
      {"kind 3 reset", test::NoteBytes(kTime, 3, {}), 3, 0, 0, {}},
      {"kind 4 offline", test::NoteBytes(kTime, 4, {}), 4, 0, 0, {}},
      {"kind 5 online", test::NoteBytes(kTime, 5, {}), 5, 0, 0, {}},
      {"kind 6 sensor disabled", test::NoteBytes(kTime, 6, Bytes{0, 3}), 6, 0, 0, {0, 3}},
      {"kind 7 sensor enabled", test::NoteBytes(kTime, 7, Bytes{0, 4}), 7, 0, 0, {0, 4}},
      {"kind 8 command", test::NoteBytes(kTime, 8, u16), 8, 0, 0, u16},
      {"kind 9 auto start", test::NoteBytes(kTime, 9, {}), 9, 0, 0, {}},
      {"kind 0 new form, class 2", test::ClassNoteBytes(kTime, 2, tds, 7), 0, 2, 7, tds},
      {"kind 0 new form, class 16", test::ClassNoteBytes(kTime, 16, Bytes(20, 1)), 0, 16, 0, Bytes(20, 1)},
      {"kind 0 new form, class 0 text", test::ClassNoteBytes(kTime, 0, text), 0, 0, 0, text},
      // Bytes 8 and 9 are not 2 as a big-endian number: an old user note
      // whose text starts at offset 8.
      {"kind 0 old form", test::NoteBytes(kTime, 0, text), 0, 0, 0, text},
      {"kind 0 old form, bytes 02 00", test::NoteBytes(kTime, 0, Bytes{2, 0, 0, 5}), 0, 0, 0, {2, 0, 0, 5}},
      {"kind 0 without payload", test::NoteBytes(kTime, 0, {}), 0, 0, 0, {}},
      {"kind 0 of 9 bytes", test::NoteBytes(kTime, 0, Bytes{0}), 0, 0, 0, {0}},
      {"kind 0 marker without class", test::NoteBytes(kTime, 0, Bytes{0, 2}), 0, 0, 0, {}},
      {"kind 0 marker and class, no sub-code", test::NoteBytes(kTime, 0, Bytes{0, 2, 5}), 0, 5, 0, {}},
      {"class 3 decodes", test::ClassNoteBytes(kTime, 3, Bytes{1, 2}), 0, 3, 0, {1, 2}},
  };
  for (const NoteCase& c : cases) {
    SCOPED_TRACE(c.name);
    NoteRecord note;
    // ASSERT ends this case if the decode fails, so the field checks never run on a note that was
    // not filled in.
    ASSERT_EQ(DecodeNote(c.record, note), kStatusOk);
    EXPECT_EQ(note.kind, c.kind);
    EXPECT_EQ(note.note_class, c.note_class);
    EXPECT_EQ(note.sub_code, c.sub_code);
    EXPECT_EQ(note.time, kTime);
    EXPECT_EQ(note.payload, c.payload);
    EXPECT_EQ(note.check_word, kNoteCheckWord);
  }
}

// Each record must be rejected with kStatusBadNote. The cases are: fewer than the 8 header bytes,
// a length byte below 8, a kind above 9, a class above 16, and a length byte of 11 when only 10
// bytes exist.
TEST(DecodeNote, MalformedRecords) {
  struct Case {
    const char* name;
    Bytes record;
  } cases[] = {
      {"no bytes", {}},
      {"seven bytes", Bytes{8, 0x51, 0xD5, 0x7B, 0x03, 0x40, 0x00}},
      {"length byte 7", test::NoteBytes(kTime, 3, {}, 7)},
      {"length byte 0", test::NoteBytes(kTime, 3, {}, 0)},
      {"kind 10", test::NoteBytes(kTime, 10, {})},
      {"kind 255", test::NoteBytes(kTime, 255, Bytes{0, 2, 1, 0})},
      {"class 17", test::ClassNoteBytes(kTime, 17, Bytes(4, 0))},
      {"class 255", test::ClassNoteBytes(kTime, 255, {})},
      {"length beyond the bytes given", test::NoteBytes(kTime, 6, Bytes{0, 3}, 11)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NoteRecord note;
    // No case produces kind 42, so a changed value would show that DecodeNote wrote to the output
    // before rejecting.
    note.kind = 42;
    EXPECT_EQ(DecodeNote(c.record, note), kStatusBadNote);
    EXPECT_EQ(note.kind, 42u);  // untouched
  }
}

TEST(DecodeNote, OnlyTheStatedLengthIsUsed) {
  // The record is 10 bytes (8 header bytes plus 2 payload bytes). The three bytes appended after
  // it must not become part of the payload.
  Bytes record = test::NoteBytes(kTime, 6, Bytes{0, 3});
  record.insert(record.end(), {0xEE, 0xEE, 0xEE});  // the next record's bytes
  NoteRecord note;
  ASSERT_EQ(DecodeNote(record, note), kStatusOk);
  EXPECT_EQ(note.payload, (Bytes{0, 3}));
}

// The notes walk: a table of sections and the kinds of the notes kept.
TEST(NotesSection, Walk) {
  const Bytes reset = test::NoteBytes(kTime, 3, {});
  const Bytes online = test::NoteBytes(kTime, 5, {});
  const Bytes disabled = test::NoteBytes(kTime, 6, Bytes{0, 1});
  // Length 7: skipped; the next record starts 7 bytes on.
  const Bytes short7 = Bytes{7, 0, 0, 0, 0, 0, 0};
  const Bytes kind12 = test::NoteBytes(kTime, 12, Bytes{1, 2});
  struct Case {
    const char* name;
    Bytes section;
    std::vector<std::uint32_t> kinds;
    // The count that DecodeNotesSection returns for records it could not decode.
    std::size_t skipped;
  } cases[] = {
      {"empty", {}, {}, 0},
      {"three notes", test::Concat({reset, online, disabled}), {3, 5, 6}, 0},
      {"length 7 skipped, next read", test::Concat({short7, online}), {5}, 1},
      {"bad kind skipped, next read", test::Concat({reset, kind12, disabled}), {3, 6}, 1},
      {"length byte 0 ends the list", test::Concat({reset, Bytes{0}, online}), {3}, 0},
      {"zero padding after the notes", test::Concat({online, Bytes(16, 0)}), {5}, 0},
      {"last note runs past the section",
       test::Concat({reset, test::NoteBytes(kTime, 6, Bytes{0, 1}, 40)}),
       {3},
       1},
      {"last note cut inside its header", test::Concat({reset, Bytes{9, 0, 0}}), {3}, 1},
      {"a length-1 record steps one byte", test::Concat({Bytes{1}, online}), {5}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<NoteRecord> notes;
    // A length byte of 0 ends the walk and is not counted as skipped. Every other unreadable
    // record counts once, and the walk moves on by that record's length byte. For example, the
    // length-1 case steps one byte and then reads the online note.
    EXPECT_EQ(DecodeNotesSection(c.section, notes), c.skipped);
    std::vector<std::uint32_t> kinds;
    for (const NoteRecord& n : notes) kinds.push_back(n.kind);
    EXPECT_EQ(kinds, c.kinds);
  }
}

// A note that claims more bytes than its section holds is never read
// beyond the section, even when more file bytes follow it.
TEST(NotesSection, NoteRunningPastTheSectionIsNotReadBeyondIt) {
  const Bytes first = test::NoteBytes(kTime, 3, {});
  // Length byte 60, but the record holds only 12 bytes (8 plus the 4 bytes of "ab"). The notes
  // section therefore ends 48 bytes short of what the note claims.
  const Bytes overlong = test::NoteBytes(kTime, 0, test::TextPayload(u"ab"), 60);
  test::BinaryFields f;
  f.configuration = Bytes{0, 1};
  f.notes = test::Concat({first, overlong});
  // The data section right behind the notes would be read as the rest of
  // the note if the walk ran on.
  f.data = Bytes(100, 'x');
  LogFileSource source;
  ASSERT_EQ(source.OpenMemory(test::BinaryFile(f)), kStatusOk);
  std::vector<NoteRecord> notes;
  ASSERT_EQ(LoadNotes(source, notes), kStatusOk);
  // Only the reset note survives. The overlong note is dropped instead of being completed from the
  // data section behind it.
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].kind, 3u);
}

TEST(NotesSection, LoadFromBothLayouts) {
  const Bytes section =
      test::Concat({test::NoteBytes(kTime, 8, test::U16Payload(0xF010)),
                    test::ClassNoteBytes(kTime, 12, test::SerialValueUnitsPayload(5, 1.25f, 17))});
  test::BinaryFields b;
  b.configuration = Bytes{0, 1};
  b.notes = section;
  test::ContainerFields t;
  t.configuration = Bytes{0, 1};
  t.notes = section;
  const std::string text = test::TextContainer(t);
  LogFileSource binary, container;
  ASSERT_EQ(binary.OpenMemory(test::BinaryFile(b)), kStatusOk);
  // The same OpenMemory call takes the text container's bytes as well as the binary file.
  ASSERT_EQ(container.OpenMemory(std::span<const std::uint8_t>(
                reinterpret_cast<const std::uint8_t*>(text.data()), text.size())),
            kStatusOk);
  for (LogFileSource* source : {&binary, &container}) {
    // Starting with three default notes shows that LoadNotes replaces the vector's contents rather
    // than appending to it.
    std::vector<NoteRecord> notes(3);  // replaced, not appended to
    ASSERT_EQ(LoadNotes(*source, notes), kStatusOk);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].kind, 8u);
    EXPECT_EQ(notes[1].note_class, 12u);
    EXPECT_EQ(notes[1].payload, test::SerialValueUnitsPayload(5, 1.25f, 17));
  }
}

TEST(NotesSection, WithoutNotesSection) {
  test::BinaryFields f;
  f.configuration = Bytes{0, 1};
  LogFileSource source;
  ASSERT_EQ(source.OpenMemory(test::BinaryFile(f)), kStatusOk);
  std::vector<NoteRecord> notes;
  // A file with no notes section loads without error and yields an empty list.
  EXPECT_EQ(LoadNotes(source, notes), kStatusOk);
  EXPECT_TRUE(notes.empty());

  // A notes section stated longer than the file: the read fails and the
  // log has no notes.
  f.notes = test::NoteBytes(kTime, 3, {});
  f.notes_length = 500;
  LogFileSource broken;
  ASSERT_EQ(broken.OpenMemory(test::BinaryFile(f)), kStatusOk);
  EXPECT_EQ(LoadNotes(broken, notes), kStatusFail);
  EXPECT_TRUE(notes.empty());
}

}  // namespace
}  // namespace limn::decode
