// Note texts: every kind and every class, written by the test writer,
// decoded by DecodeNote and rendered under display settings read from the
// registry stand-in, in Central European time with the C locale.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "note_text.h"
#include "notes.h"
#include "text_test_support.h"
#include "wsl_writer.h"

namespace limn::decode {
namespace {

using test::BeWriter;
using test::Bytes;
using test::ClassNoteBytes;
using test::NoteBytes;
using test::TextEnvironment;
using test::Utf8;

// 2013-07-04 12:34:56.500 UTC (14:34:56 in Central European summer time).
constexpr LogTime kNoteTime{1372941296, 0x8000};
// Download payloads use these bounds to mean no bound: a start at 1970, or a stop at 1970 or 2020,
// is left out of the rendered interval.
constexpr SystemTime kTime1970{1970, 1, 4, 1, 0, 0, 0, 0};
constexpr SystemTime kTime2020{2020, 1, 3, 1, 0, 0, 0, 0};
// Stored in UTC; the expected texts show them two hours later, 08:00 and 20:30, in summer time.
// The day-of-week fields are Monday and Thursday.
constexpr SystemTime kStart{2013, 7, 1, 1, 6, 0, 0, 0};
constexpr SystemTime kStop{2013, 7, 4, 4, 18, 30, 0, 0};

// Each constant holds value lines for the settings file, joined by CRLF when several settings are
// set together.
constexpr const char* kUseUtc = "\"UseUTC\"=dword:00000001";
constexpr const char* kIgnoreDst = "\"IgnoreDST\"=dword:00000001";
// The time pattern's ms prints milliseconds, so kNoteTime's 0x8000 fraction appears as .500.
constexpr const char* kCustom =
    "\"UseCustomTimeFormat\"=dword:1\r\n\"CustomDateFormat\"=\"yyyy-MM-dd\"\r\n\"CustomTimeFormat\"=\"HH:mm:ss.ms\"";
// With two columns, date and time are joined by a comma instead of a space.
constexpr const char* kUtcTwoColumns = "\"UseUTC\"=dword:1\r\n\"TwoColsDateAndTime\"=dword:1";

struct NoteCase {
  std::string name;
  Bytes record;          // one note record as the notes section holds it
  std::string registry;  // display-setting value lines; empty: no settings file
  std::string text;
};

// Kind records and class records have different layouts built by different helpers; every record
// is stamped with kNoteTime.
Bytes Kind(std::uint8_t kind, const Bytes& payload = {}) { return NoteBytes(kNoteTime, kind, payload); }
Bytes Class(std::uint8_t note_class, const Bytes& payload) {
  return ClassNoteBytes(kNoteTime, note_class, payload);
}
Bytes U16(std::uint16_t v) { return test::U16Payload(v); }
Bytes Value(std::uint32_t serial, float v) { return test::SerialValuePayload(serial, v); }
// With an empty name, the Name: part is left out of the rendered text.
Bytes Download(std::uint16_t battery, std::uint16_t memory, const SystemTime& start, const SystemTime& stop,
               const std::u16string& name = u"") {
  return test::LogDownloadPayload(battery, memory, start, stop, name);
}

// Clock times show kNoteTime two hours ahead in summer time and one hour ahead when DST is
// ignored. With UseUTC they show unchanged with a (Time (UTC)) suffix. A time past 2020 clamps to
// 01/01/20.
std::vector<NoteCase> KindCases() {
  using test::TimePayload;
  // Clock kinds need a full time payload and render Note Error when it is short. Sensor kinds read
  // a big-endian 16-bit number (bytes 01 02 give 258), ignore extra bytes and give 0 when under
  // two bytes. Command ids F010 to F014 have names. Any other id, including F015 or a missing one,
  // prints in upper-case hex right-aligned in four places.
  return {
      {"UserClockSet", Kind(1, TimePayload(kNoteTime)), "", "User Adjusted Time To: 07/04/13 14:34:56"},
      {"UserClockSetUtc", Kind(1, TimePayload(kNoteTime)), kUseUtc,
       "User Adjusted Time To: 07/04/13 12:34:56 (Time (UTC))"},
      {"UserClockSetIgnoreDst", Kind(1, TimePayload(kNoteTime)), kIgnoreDst,
       "User Adjusted Time To: 07/04/13 13:34:56"},
      {"UserClockSetCustom", Kind(1, TimePayload(kNoteTime)), kCustom,
       "User Adjusted Time To: 2013-07-04 14:34:56.500"},
      {"UserClockSetClampedTo2020", Kind(1, TimePayload({2000000000, 0})), kUseUtc,
       "User Adjusted Time To: 01/01/20 00:00:00 (Time (UTC))"},
      {"UserClockSetShortPayload", Kind(1, Bytes{0x51, 0xD5, 0x6B, 0xF0, 0x80}), "", "Note Error"},
      {"FaultClockSet", Kind(2, TimePayload(kNoteTime)), "",
       "Fault Recovery Adjusted Time To (UTC): 07/04/13 14:34:56"},
      {"FaultClockSetUtc", Kind(2, TimePayload(kNoteTime)), kUseUtc,
       "Fault Recovery Adjusted Time To (UTC): 07/04/13 12:34:56 (Time (UTC))"},
      {"FaultClockSetEmptyPayload", Kind(2), "", "Note Error"},
      {"DeviceReset", Kind(3), "", "Device Reset"},
      {"DeviceOffline", Kind(4), "", "Device Taken Offline"},
      {"DeviceOnline", Kind(5, Bytes{1, 2, 3}), "", "Device Put Online"},
      {"SensorDisabled", Kind(6, Bytes{0x00, 0x03}), "", "Sensor Disabled: 3"},
      {"SensorDisabledLongPayload", Kind(6, Bytes{0x00, 0x05, 0xFF, 0xFF}), "", "Sensor Disabled: 5"},
      {"SensorDisabledShortPayload", Kind(6, Bytes{0x07}), "", "Sensor Disabled: 0"},
      {"SensorEnabled", Kind(7, Bytes{0x01, 0x02}), "", "Sensor Enabled: 258"},
      {"SensorEnabledHighNumber", Kind(7, U16(65535)), "", "Sensor Enabled: 65535"},
      {"ManualStart", Kind(8, U16(0xF010)), "", "Manual Start Command"},
      {"Restart", Kind(8, U16(0xF011)), "", "Restart Command"},
      {"Suspend", Kind(8, U16(0xF012)), "", "Suspend Command"},
      {"Resume", Kind(8, U16(0xF013)), "", "Resume Command"},
      {"ManualStop", Kind(8, U16(0xF014)), "", "Manual Stop Command"},
      {"UnknownCommand", Kind(8, U16(0x0012)), "", "Unknown Data Log Command - Id:   12"},
      {"UnknownCommandUpperHex", Kind(8, U16(0xABCD)), "", "Unknown Data Log Command - Id: ABCD"},
      {"UnknownCommandNextToKnown", Kind(8, U16(0xF015)), "", "Unknown Data Log Command - Id: F015"},
      {"CommandShortPayload", Kind(8), "", "Unknown Data Log Command - Id:    0"},
      {"AutoStarted", Kind(9), "", "Log auto-started due to lost clock"},
  };
}

// Value classes need an exact payload length: too short, one byte too many, seven betas instead of
// eight or missing units all render Note Error, and class 3 never renders. The calibration-expired
// date always uses local time with the default format: it ignores UseUTC and custom formats but
// honours IgnoreDST, and month 0 leaves the date empty.
std::vector<NoteCase> ClassCases() {
  using test::CalibrationExpiredPayload;
  using test::NewLevelReferencePayload;
  using test::SerialPayload;
  using test::SerialU16Payload;
  using test::SerialValuesPayload;
  using test::SerialValueUnitsPayload;
  using test::TextPayload;
  // A hand-built download payload whose name runs to the payload's end renders just the two units
  // present, with no interval because the bounds are 1970 and 2020. A 2020 stop with a different
  // day of week is not treated as the bound and prints as 01:00 in winter time.
  const Bytes name_cut =
      BeWriter().U16(10).U16(20).Calendar(kTime1970).Calendar(kTime2020).U16(100).Units(u"AB").Take();
  // A kind-0 record in the kind layout renders as the class-0 user note, so both layouts give the
  // same text.
  const Bytes old_form_note = NoteBytes(kNoteTime, 0, TextPayload(u"Hi"));
  // Floats print with up to six significant digits, switching to exponent form for 1e+06 and
  // 1e-05, and the 32-bit serial prints unsigned, as 4000000000. The non-ASCII expectation is
  // split into two literals because the hex escape would otherwise absorb the following b, itself
  // a hex digit. An unknown units code renders as (Unknown).
  return {
      {"UserNote", Class(0, TextPayload(u"Level reference initialized to: 1.5")), "",
       "User Note: \"Level reference initialized to: 1.5\""},
      {"UserNoteOldForm", old_form_note, "", "User Note: \"Hi\""},
      {"UserNoteOddLength", Class(0, Bytes{0x00, 0x48, 0x00, 0x69, 0x00}), "", "User Note: \"Hi\""},
      {"UserNoteZeroUnitsDropped", Class(0, Bytes{0x00, 0x48, 0x00, 0x00, 0x00, 0x69}), "",
       "User Note: \"Hi\""},
      {"UserNoteEmpty", Class(0, Bytes{}), "", "User Note: \"\""},
      {"UserNoteNonAscii", Class(0, TextPayload(u"Pegel \u00FCber 3 m")), "",
       "User Note: \"Pegel \xC3\xBC"
       "ber 3 m\""},
      {"DownloadBoundsOnly", Class(1, Download(50, 25, kTime1970, kTime2020)), "",
       "Log Download - Used Battery: 50% Used Memory: 25%"},
      {"DownloadFull", Class(1, Download(80, 45, kStart, kStop, u"Well 7")), "",
       "Log Download - Used Battery: 80% Used Memory: 45% Name: Well 7 Interval -  Start Time: "
       "07/01/13 08:00:00 Stop Time: 07/04/13 20:30:00"},
      {"DownloadStartOnly", Class(1, Download(1, 2, kStart, kTime2020)), "",
       "Log Download - Used Battery: 1% Used Memory: 2% Interval -  Start Time: 07/01/13 08:00:00"},
      {"DownloadStopOnly", Class(1, Download(1, 2, kTime1970, kStop)), "",
       "Log Download - Used Battery: 1% Used Memory: 2% Interval -  Stop Time: 07/04/13 20:30:00"},
      {"DownloadStop1970", Class(1, Download(1, 2, kTime1970, kTime1970)), "",
       "Log Download - Used Battery: 1% Used Memory: 2%"},
      {"Download2020OfAnotherWeekday", Class(1, Download(1, 2, kTime1970, {2020, 1, 0, 1, 0, 0, 0, 0})), "",
       "Log Download - Used Battery: 1% Used Memory: 2% Interval -  Stop Time: 01/01/20 01:00:00"},
      {"DownloadAllZeroStartIsPrinted", Class(1, Download(1, 2, {}, kTime2020)), "",
       "Log Download - Used Battery: 1% Used Memory: 2% Interval -  Start Time: "},
      {"DownloadUtcTwoColumns", Class(1, Download(100, 0, kStart, kStop, u"X")), kUtcTwoColumns,
       "Log Download - Used Battery: 100% Used Memory: 0% Name: X Interval -  Start Time: 07/01/13,06:00:00 "
       "Stop Time: 07/04/13,18:30:00"},
      {"DownloadNameCutAtPayloadEnd", Class(1, name_cut), "",
       "Log Download - Used Battery: 10% Used Memory: 20% Name: AB"},
      {"DownloadTooShort", Class(1, Bytes(37, 0)), "", "Note Error"},
      {"TdsFactor", Class(2, Value(123, 0.65f)), "", "Sensor: 123 TDS Factor: 0.65"},
      {"TdsFactorWrongLength", Class(2, Bytes(7, 0)), "", "Note Error"},
      {"ClassThreeNeverRenders", Class(3, Value(1, 1.0f)), "", "Note Error"},
      {"CellConstant", Class(4, Value(4000000000u, 1.0e6f)), "", "Sensor: 4000000000 Cell Constant: 1e+06"},
      {"CellOffset", Class(5, Value(5, -2.5f)), "", "Sensor: 5 Cell Offset: -2.5"},
      {"CellOffsetNineBytes", Class(5, Bytes(9, 0)), "", "Note Error"},
      {"ReferenceTemperature", Class(6, Value(6, 25.0f)), "", "Sensor: 6 Reference Temperature: 25(C)"},
      {"Alpha", Class(7, Value(7, 0.0191f)), "", "Sensor: 7 Alpha: 0.0191"},
      {"Beta",
       Class(8, SerialValuesPayload(8, {0.0f, 1.0f, -1.0f, 0.5f, 1.0e6f, 1.0e-5f, 3.14159274f, 100000.0f})),
       "", "Sensor: 8 Beta: 0 1 -1 0.5 1e+06 1e-05 3.14159 100000"},
      {"BetaSevenValues", Class(8, SerialValuesPayload(8, {1, 2, 3, 4, 5, 6, 7})), "", "Note Error"},
      {"CacheTimeout", Class(9, SerialU16Payload(9, 300)), "", "Sensor: 9 Cache Timeout: 300"},
      {"DynamicSgFactor", Class(10, Value(10, 1.0f)), "", "Sensor: 10 Dynamic Specific Gravity Factor: 1"},
      {"SpecificGravity", Class(11, Value(11, 1.025f)), "", "Sensor: 11 Specific Gravity: 1.025"},
      {"ZeroPressureOffset", Class(12, SerialValueUnitsPayload(12, 0.125f, 19)), "",
       "Sensor: 12 Zero Pressure Offset: 0.125(kPa)"},
      {"ZeroPressureOffsetUnknownUnits", Class(12, SerialValueUnitsPayload(12, 1.5f, 999)), "",
       "Sensor: 12 Zero Pressure Offset: 1.5(Unknown)"},
      {"LevelRefHeadPressure", Class(13, SerialValueUnitsPayload(13, 14.7f, 17)), "",
       "Sensor: 13 Level Reference Head Pressure: 14.7(PSI)"},
      {"LevelRefHeadPressureWrongLength", Class(13, Value(13, 14.7f)), "", "Note Error"},
      {"RestoreFactoryLevel", Class(14, SerialPayload(77)), "",
       "Sensor: 77 Restore factory settings - Level"},
      {"NewLevelReference",
       Class(15, NewLevelReferencePayload(42, 1.5f, 2.25f, 38, 14.7f, 0.125f, 17, 12.5f, 1)), "",
       "Sensor: 42 Set new reference: 1.5\nDepth: 2.25(ft)\nLevel Reference Head Pressure: 14.7(PSI)\n"
       "Zero Pressure Offset: 0.125(PSI)\nTemperature: 12.5(C)"},
      {"CalibrationExpired", Class(16, CalibrationExpiredPayload(7, {2013, 7, 4, 4, 10, 0, 0, 0})), "",
       "Sensor: 7 Factory calibration has expired.: 07/04/13 12:00:00"},
      {"CalibrationExpiredIgnoreDst", Class(16, CalibrationExpiredPayload(7, {2013, 7, 4, 4, 10, 0, 0, 0})),
       kIgnoreDst, "Sensor: 7 Factory calibration has expired.: 07/04/13 11:00:00"},
      {"CalibrationExpiredNotUtcNorCustom",
       Class(16, CalibrationExpiredPayload(7, {2013, 7, 4, 4, 10, 0, 0, 0})),
       std::string(kUseUtc) + "\r\n" + kCustom,
       "Sensor: 7 Factory calibration has expired.: 07/04/13 12:00:00"},
      {"CalibrationExpiredInvalidDate", Class(16, CalibrationExpiredPayload(7, {2013, 0, 0, 4, 10, 0, 0, 0})),
       "", "Sensor: 7 Factory calibration has expired.: "},
  };
}

// Parameterised over NoteCase; Registry comes from TextEnvironment.
class NoteTextTest : public TextEnvironment, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(NoteTextTest, Renders) {
  const NoteCase& c = GetParam();
  // Settings are written before decoding and rendering; an empty string writes nothing, so
  // defaults apply.
  if (!c.registry.empty()) Registry(c.registry);
  NoteRecord note;
  // Every case, even the Note Error ones, must decode successfully: the error appears only when
  // rendering. ASSERT keeps a failed decode from reaching RenderNote.
  ASSERT_EQ(DecodeNote(c.record, note), kStatusOk);
  EXPECT_EQ(Utf8(RenderNote(note)), c.text);
}

// gtest needs case names that are unique and made of letters, digits and underscores, as every
// name above is.
std::string CaseName(const ::testing::TestParamInfo<NoteCase>& info) { return info.param.name; }

// The two lists run under separate prefixes, giving names like
// Kinds/NoteTextTest.Renders/UserClockSet.
INSTANTIATE_TEST_SUITE_P(Kinds, NoteTextTest, ::testing::ValuesIn(KindCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Classes, NoteTextTest, ::testing::ValuesIn(ClassCases()), CaseName);

class NoteTextRecords : public TextEnvironment {};

// Records that decoding never yields still render safely.
TEST_F(NoteTextRecords, OutOfRangeKindAndClass) {
  NoteRecord note;
  // Any kind above 9, up to the largest 32-bit value, reports an invalid note type.
  note.kind = 10;
  EXPECT_EQ(Utf8(RenderNote(note)), "Error- Invalid note type");
  note.kind = 0xFFFFFFFFu;
  EXPECT_EQ(Utf8(RenderNote(note)), "Error- Invalid note type");
  // Kind 0 dispatches on the class, and classes past 16 give Note Error even with an eight-byte
  // payload.
  note.kind = 0;
  note.note_class = 17;
  note.payload.assign(8, 0);
  EXPECT_EQ(Utf8(RenderNote(note)), "Note Error");
  note.note_class = 0xFFFFFFFFu;
  EXPECT_EQ(Utf8(RenderNote(note)), "Note Error");
}

TEST_F(NoteTextRecords, SettingsChangeBetweenCalls) {
  NoteRecord note;
  ASSERT_EQ(DecodeNote(NoteBytes(kNoteTime, 1, test::TimePayload(kNoteTime)), note), kStatusOk);
  // The note is decoded once; the next line shows RenderNote reading the settings on each call,
  // since writing UseUTC afterwards changes the text.
  EXPECT_EQ(Utf8(RenderNote(note)), "User Adjusted Time To: 07/04/13 14:34:56");
  Registry(kUseUtc);
  EXPECT_EQ(Utf8(RenderNote(note)), "User Adjusted Time To: 07/04/13 12:34:56 (Time (UTC))");
  // Passing settings explicitly replaces the stored UseUTC, so local time shows, and turning
  // show_date_and_time off drops the date.
  DisplaySettings settings;
  settings.show_date_and_time = false;
  EXPECT_EQ(Utf8(RenderNote(note, settings)), "User Adjusted Time To: 14:34:56");
}

}  // namespace
}  // namespace limn::decode
