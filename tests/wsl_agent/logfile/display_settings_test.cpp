// Display settings from the registry stand-in, and the date-time texts they
// shape, under an explicit time zone with daylight saving time and the C
// locale.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "date_time_text.h"
#include "display_settings.h"
#include "limn/locale_time.h"
#include "limn/registry.h"
#include "limn/timezone.h"
#include "text_test_support.h"

namespace limn::decode {
namespace {

using test::ScopedEnv;
using test::TempFolder;
using test::TextEnvironment;
using test::Utf8;
using test::WriteText;

// Full key path that every parse in this file asks for. KeyFile puts this exact header above its
// value lines so the lookup finds them. OnlyTheKeyAskedForIsRead shows the match ignores case but
// not depth.
constexpr const char* kKey = "HKEY_CURRENT_USER\\Software\\InSitu\\WinSitu\\SystemSettings";

// Views the string's bytes as unsigned bytes without copying them and asks the parser for kKey.
// The tests below show the result is nullopt when that key does not appear in the text.
std::optional<limn::RegistryKey> Parse(const std::string& text) {
  return limn::parse_registry_export(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), kKey);
}

// Builds a complete version-5 export around the given value lines: header line, blank line, key
// header, values, then a closing CRLF. The lines end in CRLF, as the registry editor writes them.
std::string KeyFile(const std::string& values) {
  return "Windows Registry Editor Version 5.00\r\n\r\n[" + std::string(kKey) + "]\r\n" + values + "\r\n";
}

// ---- the export-file parser -------------------------------------------------

struct NumberCase {
  // Becomes the gtest case name through the instantiation lambda, so it holds only letters, digits
  // and underscores.
  const char* name;
  std::string values;                   // value lines under the key
  std::optional<std::uint32_t> number;  // what dword("V") gives
};

class RegistryNumber : public ::testing::TestWithParam<NumberCase> {};

// Each case parses one file and compares dword("V") with the expected number. The key header is
// always present, so a missing key is a real failure and stops the case.
TEST_P(RegistryNumber, ReadsFourByteNumbersOnly) {
  std::optional<limn::RegistryKey> key = Parse(KeyFile(GetParam().values));
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->dword("V"), GetParam().number);
}

// The cases read as follows. "hex:04,03,02,01" is taken little-endian and gives 0x01020304.
// Two-byte and eight-byte data give nullopt, because only exactly four bytes count. Nine digits,
// no digits and trailing junk are refused. Names match without regard to case. A later line
// replaces an earlier one, and "=-" deletes the value. A line starting with ';' is ignored. A
// trailing backslash joins the next line, so "08," and "00,00,00" give 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryNumber,
    ::testing::Values(NumberCase{"Dword", "\"V\"=dword:00000001", 1u},
                      NumberCase{"DwordUpperHex", "\"V\"=DWORD:DEADBEEF", 0xDEADBEEFu},
                      NumberCase{"DwordShortDigits", "\"V\"=dword:1f", 0x1Fu},
                      NumberCase{"NameCaseIgnored", "\"v\"=dword:00000002", 2u},
                      NumberCase{"BlanksAroundEquals", "\"V\" = dword:00000003", 3u},
                      NumberCase{"BinaryOfFourBytes", "\"V\"=hex:04,03,02,01", 0x01020304u},
                      NumberCase{"HexDwordOfFourBytes", "\"V\"=hex(4):05,00,00,00", 5u},
                      NumberCase{"HexDwordOfTwoBytes", "\"V\"=hex(4):01,00", std::nullopt},
                      NumberCase{"QwordIsNotFourBytes", "\"V\"=hex(b):01,00,00,00,00,00,00,00", std::nullopt},
                      NumberCase{"TextIsNoNumber", "\"V\"=\"1\"", std::nullopt},
                      NumberCase{"NineDigitsRejected", "\"V\"=dword:000000001", std::nullopt},
                      NumberCase{"NoDigitsRejected", "\"V\"=dword:", std::nullopt},
                      NumberCase{"TrailingJunkRejected", "\"V\"=dword:00000001x", std::nullopt},
                      NumberCase{"LaterLineWins", "\"V\"=dword:00000001\r\n\"V\"=dword:00000007", 7u},
                      NumberCase{"DeletedValue", "\"V\"=dword:00000001\r\n\"V\"=-", std::nullopt},
                      NumberCase{"CommentLine", ";\"V\"=dword:00000001", std::nullopt},
                      NumberCase{"Continuation", "\"V\"=hex:08,\\\r\n  00,00,00", 8u},
                      NumberCase{"UnclosedNameSkipped", "\"V=dword:00000001", std::nullopt},
                      NumberCase{"OtherValueOnly", "\"W\"=dword:00000001", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Inside quotes, a doubled backslash and an escaped quote are unescaped. "@" names the default
// value, which is read back with the empty name. An empty quoted string is present and empty,
// which is not the same as missing. The expandable text "Wide" loses its terminating zero unit.
TEST(RegistryExport, TextsWithEscapes) {
  std::optional<limn::RegistryKey> key =
      Parse(KeyFile("\"Path\"=\"C:\\\\Data\\\\\"\r\n\"Quote\"=\"say \\\"hi\\\"\"\r\n@=\"default\"\r\n"
                    "\"Empty\"=\"\"\r\n\"Wide\"=hex(2):48,00,69,00,00,00"));
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->text("Path"), "C:\\Data\\");
  EXPECT_EQ(key->text("Quote"), "say \"hi\"");
  EXPECT_EQ(key->text(""), "default");
  EXPECT_EQ(key->text("Empty"), "");
  EXPECT_EQ(key->text("Wide"), "Hi");
  EXPECT_EQ(key->text("Missing"), std::nullopt);
  // Typed access does not convert: a text value is no number.
  EXPECT_EQ(key->dword("Path"), std::nullopt);
}

// There are four sections: a sibling key, a subkey, the requested key in lower case, and the same
// path under another root. Only the lower-cased exact path is taken. size() of 1 shows that no
// values from the other sections were merged in.
TEST(RegistryExport, OnlyTheKeyAskedForIsRead) {
  std::string text =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\InSitu\\WinSitu\\Other]\r\n\"A\"=dword:00000001\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\InSitu\\WinSitu\\SystemSettings\\Sub]\r\n\"B\"=dword:00000001\r\n\r\n"
      "[hkey_current_user\\software\\insitu\\winsitu\\systemsettings]\r\n\"C\"=dword:00000001\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\InSitu\\WinSitu\\SystemSettings]\r\n\"D\"=dword:00000001\r\n";
  std::optional<limn::RegistryKey> key = Parse(text);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->size(), 1u);
  EXPECT_EQ(key->dword("C"), 1u);
}

// The older REGEDIT4 header and the short HKCU root are both accepted. A key with no values still
// counts as present. A parent of the requested key does not count, and an empty input yields
// nullopt.
TEST(RegistryExport, ShortRootNameAndMissingKey) {
  EXPECT_TRUE(Parse("REGEDIT4\n[HKCU\\Software\\InSitu\\WinSitu\\SystemSettings]\n").has_value());
  EXPECT_FALSE(Parse("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\InSitu]\n\"V\"=dword:1\n").has_value());
  EXPECT_FALSE(Parse("").has_value());
}

// A "[-...]" header that deletes a parent key also removes the key read so far, so the parse gives
// nullopt.
TEST(RegistryExport, DeletedKeyIsAbsent) {
  std::string text = KeyFile("\"V\"=dword:00000001") + "[-HKEY_CURRENT_USER\\Software\\InSitu]\r\n";
  EXPECT_FALSE(Parse(text).has_value());
  // Added again after the deletion: only the later values.
  text += "[" + std::string(kKey) + "]\r\n\"W\"=dword:00000002\r\n";
  // Once the key is added again after the deletion, only the values written after it are seen.
  // That is why V is gone and W is 2.
  std::optional<limn::RegistryKey> key = Parse(text);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->dword("V"), std::nullopt);
  EXPECT_EQ(key->dword("W"), 2u);
}

// Builds the file as UTF-16LE with the FF FE byte-order mark. Each code unit is written low byte
// first. The parser must detect the mark and return UTF-8 text, and the two-byte UTF-8 separator
// survives the round trip.
TEST(RegistryExport, Utf16FileAsTheRegistryEditorWritesIt) {
  std::string utf8 = KeyFile("\"CustomListSeparator\"=\"\xC2\xA7\"\r\n\"UseUTC\"=dword:00000001");
  std::u16string units = limn::utf8_to_utf16(utf8);
  std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
  // Splits each 16-bit unit into its low byte and then its high byte, giving little-endian order.
  for (char16_t u : units) {
    bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  std::optional<limn::RegistryKey> key = limn::parse_registry_export(bytes, kKey);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->dword("UseUTC"), 1u);
  EXPECT_EQ(key->text("CustomListSeparator"), "\xC2\xA7");
}

// Under the REGEDIT4 header, hex(2) data is read as one byte per character and not as UTF-16. The
// trailing 00 byte ends the text.
TEST(RegistryExport, Regedit4TextDataIsEightBit) {
  std::optional<limn::RegistryKey> key = Parse("REGEDIT4\r\n\r\n[" + std::string(kKey) +
                                               "]\r\n\"CustomDateFormat\"=hex(2):64,64,2e,4d,4d,00\r\n");
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->text("CustomDateFormat"), "dd.MM");
}

// The export file stands in for the registry where there is none; on
// Windows the registry itself is read (tests/platform/win32).
#ifndef _WIN32
class RegistryFile : public ::testing::Test {
 protected:
  // Holds a fresh temporary folder for each test; every export file in these tests is written
  // under it.
  TempFolder dir_;
};

// LIMN_REGISTRY_FILE names the file to read. Before the file exists, the lookup gives no key.
// After it is written, the same call reads it, so the file is opened on every call and not once.
TEST_F(RegistryFile, NamedByEnvironment) {
  ScopedEnv file("LIMN_REGISTRY_FILE", dir_.File("settings.reg"));
  EXPECT_FALSE(limn::open_current_user_key("Software\\InSitu\\WinSitu\\SystemSettings").has_value());
  WriteText(dir_.File("settings.reg"), KeyFile("\"UseUTC\"=dword:00000001"));
  std::optional<limn::RegistryKey> key =
      limn::open_current_user_key("Software\\InSitu\\WinSitu\\SystemSettings");
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->dword("UseUTC"), 1u);
}

// With LIMN_REGISTRY_FILE unset, the path is XDG_CONFIG_HOME joined with a fixed relative name.
// The folder is created before the file is written into it.
TEST_F(RegistryFile, DefaultPlaceUnderTheConfigurationFolder) {
  ScopedEnv file("LIMN_REGISTRY_FILE", std::nullopt);
  ScopedEnv config("XDG_CONFIG_HOME", dir_.path().string());
  EXPECT_EQ(limn::registry_export_path(), dir_.File("InSitu/WinSitu.reg"));
  std::filesystem::create_directories(dir_.path() / "InSitu");
  WriteText(dir_.File("InSitu/WinSitu.reg"), KeyFile("\"IgnoreDST\"=dword:00000001"));
  std::optional<limn::RegistryKey> key =
      limn::open_current_user_key("Software\\InSitu\\WinSitu\\SystemSettings");
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->dword("IgnoreDST"), 1u);
}

// The file is padded with newlines to one byte past registry_file_limit. Its start still holds a
// valid key, so only the size can explain the refusal.
TEST_F(RegistryFile, UnreadableOrOversizedFilesCountAsNoKey) {
  ScopedEnv file("LIMN_REGISTRY_FILE", dir_.File("big.reg"));
  std::string big = KeyFile("\"UseUTC\"=dword:00000001");
  big.resize(limn::registry_file_limit + 1, '\n');
  WriteText(dir_.File("big.reg"), big);
  EXPECT_FALSE(limn::open_current_user_key("Software\\InSitu\\WinSitu\\SystemSettings").has_value());

  // A folder under the configured name also yields no key instead of an error.
  std::filesystem::create_directory(dir_.path() / "folder.reg");
  ScopedEnv folder("LIMN_REGISTRY_FILE", dir_.File("folder.reg"));
  EXPECT_FALSE(limn::open_current_user_key("Software\\InSitu\\WinSitu\\SystemSettings").has_value());
}
#endif

// ---- display settings -------------------------------------------------------

class DisplaySettingsTest : public TextEnvironment {};

// No registry values are written, so every field keeps its default. The two patterns and the
// separator match what LocaleText gives for the C locale in LocaleTextTest.
TEST_F(DisplaySettingsTest, DefaultsWithoutSettingsFile) {
  DisplaySettings s = ReadDisplaySettings();
  EXPECT_TRUE(s.show_date_and_time);
  EXPECT_FALSE(s.two_cols_date_and_time);
  EXPECT_FALSE(s.use_utc);
  EXPECT_FALSE(s.ignore_dst);
  EXPECT_FALSE(s.use_custom_time_format);
  EXPECT_EQ(Utf8(s.custom_date_format), "MM/dd/yy");
  EXPECT_EQ(Utf8(s.custom_time_format), "HH:mm:ss");
  EXPECT_FALSE(s.use_custom_list_separator);
  EXPECT_EQ(Utf8(s.custom_list_separator), ",");
}

// UseUTC is 2 here, and any nonzero number reads as true. Texts are taken as written, including
// the spaces around the separator.
TEST_F(DisplaySettingsTest, ValuesFromTheKey) {
  Registry(
      "\"ShowDateAndTime\"=dword:00000000\r\n\"TwoColsDateAndTime\"=dword:00000001\r\n"
      "\"UseUTC\"=dword:00000002\r\n\"IgnoreDST\"=dword:00000001\r\n\"UseCustomTimeFormat\"=dword:00000001\r\n"
      "\"CustomDateFormat\"=\"dd.MM.yyyy\"\r\n\"CustomTimeFormat\"=\"HH:mm\"\r\n"
      "\"UseCustomListSeparator\"=dword:00000001\r\n\"CustomListSeparator\"=\" | \"");
  DisplaySettings s = ReadDisplaySettings();
  EXPECT_FALSE(s.show_date_and_time);
  EXPECT_TRUE(s.two_cols_date_and_time);
  EXPECT_TRUE(s.use_utc);
  EXPECT_TRUE(s.ignore_dst);
  EXPECT_TRUE(s.use_custom_time_format);
  EXPECT_EQ(Utf8(s.custom_date_format), "dd.MM.yyyy");
  EXPECT_EQ(Utf8(s.custom_time_format), "HH:mm");
  EXPECT_TRUE(s.use_custom_list_separator);
  EXPECT_EQ(Utf8(s.custom_list_separator), " | ");
}

// A two-byte number, an eight-byte number and empty texts are each ignored. The defaults stay in
// place instead of being cleared.
TEST_F(DisplaySettingsTest, WrongSizesAndEmptyTextsLeaveDefaults) {
  Registry(
      "\"ShowDateAndTime\"=hex(4):00,00\r\n\"UseUTC\"=hex(b):01,00,00,00,00,00,00,00\r\n"
      "\"CustomDateFormat\"=\"\"\r\n\"CustomListSeparator\"=\"\"");
  DisplaySettings s = ReadDisplaySettings();
  EXPECT_TRUE(s.show_date_and_time);
  EXPECT_FALSE(s.use_utc);
  EXPECT_EQ(Utf8(s.custom_date_format), "MM/dd/yy");
  EXPECT_EQ(Utf8(s.custom_list_separator), ",");
}

// The key is read again on every ReadDisplaySettings call, so a rewrite between calls is seen at
// once.
TEST_F(DisplaySettingsTest, ReadAnewOnEveryUse) {
  Registry("\"UseUTC\"=dword:00000001");
  EXPECT_TRUE(ReadDisplaySettings().use_utc);
  Registry("\"UseUTC\"=dword:00000000");
  EXPECT_FALSE(ReadDisplaySettings().use_utc);
}

// ---- date-time texts --------------------------------------------------------

// 2013-07-04 12:34:56.789 UTC, a Thursday: CEST (UTC+2) in Central Europe.
constexpr SystemTime kSummer{2013, 7, 4, 4, 12, 34, 56, 789};
// 2013-01-15 12:00:00.000 UTC, a Tuesday: CET (UTC+1).
constexpr SystemTime kWinter{2013, 1, 2, 15, 12, 0, 0, 0};

// One rendering case: optional registry lines, a UTC input time, and the expected UTF-8 text.
struct DateTimeCase {
  const char* name;
  std::string values;  // registry value lines ("" = no key at all)
  SystemTime time;
  // This is the expected output; an empty text means the time was refused.
  const char* text;
};

class DateTimeTextTest : public TextEnvironment, public ::testing::WithParamInterface<DateTimeCase> {};

// Registry is skipped for empty values, so the defaults are tested with no key at all. The ";
// nothing" case instead gives a key that holds only a comment.
TEST_P(DateTimeTextTest, RendersAsSettingsSay) {
  if (!GetParam().values.empty()) Registry(GetParam().values);
  EXPECT_EQ(Utf8(DateTimeText(GetParam().time)), GetParam().text);
}

// Traces in Central European time. kSummer at 12:34:56 UTC plus two hours gives 14:34:56.
// IgnoreDST applies only the standard hour, giving 13:34:56, and UseUTC overrides it. A date and
// time fall in separate columns only when date and time are both shown. The custom separator needs
// its switch and two columns. Custom patterns need UseCustomTimeFormat, and switched on without
// patterns they fall back to the locale's. Month 13 and the all-zero time give empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateTimeTextTest,
    ::testing::Values(
        DateTimeCase{"DefaultsSummerLocal", "", kSummer, "07/04/13 14:34:56"},
        DateTimeCase{"DefaultsWinterLocal", "", kWinter, "01/15/13 13:00:00"},
        DateTimeCase{"DefaultsAcrossNewYear", "", {2013, 12, 2, 31, 23, 30, 0, 0}, "01/01/14 00:30:00"},
        DateTimeCase{"EmptyKey", "; nothing", kSummer, "07/04/13 14:34:56"},
        DateTimeCase{"UseUtc", "\"UseUTC\"=dword:00000001", kSummer, "07/04/13 12:34:56"},
        DateTimeCase{"IgnoreDstSummer", "\"IgnoreDST\"=dword:00000001", kSummer, "07/04/13 13:34:56"},
        DateTimeCase{"IgnoreDstWinter", "\"IgnoreDST\"=dword:00000001", kWinter, "01/15/13 13:00:00"},
        DateTimeCase{"UseUtcWinsOverIgnoreDst", "\"UseUTC\"=dword:1\r\n\"IgnoreDST\"=dword:1", kSummer,
                     "07/04/13 12:34:56"},
        DateTimeCase{"TimeOnly", "\"ShowDateAndTime\"=dword:00000000", kSummer, "14:34:56"},
        DateTimeCase{"TimeOnlyIgnoresTwoColumns",
                     "\"ShowDateAndTime\"=dword:0\r\n\"TwoColsDateAndTime\"=dword:1", kSummer, "14:34:56"},
        DateTimeCase{"TwoColumnsLocaleSeparator", "\"TwoColsDateAndTime\"=dword:00000001", kSummer,
                     "07/04/13,14:34:56"},
        DateTimeCase{"TwoColumnsCustomSeparator",
                     "\"TwoColsDateAndTime\"=dword:1\r\n\"UseCustomListSeparator\"=dword:1\r\n"
                     "\"CustomListSeparator\"=\";\"",
                     kSummer, "07/04/13;14:34:56"},
        DateTimeCase{"CustomSeparatorNeedsItsSwitch",
                     "\"TwoColsDateAndTime\"=dword:1\r\n\"CustomListSeparator\"=\";\"", kSummer,
                     "07/04/13,14:34:56"},
        DateTimeCase{"CustomSeparatorOnlyInTwoColumns",
                     "\"UseCustomListSeparator\"=dword:1\r\n\"CustomListSeparator\"=\";\"", kSummer,
                     "07/04/13 14:34:56"},
        DateTimeCase{"CustomPatterns",
                     "\"UseCustomTimeFormat\"=dword:1\r\n\"CustomDateFormat\"=\"dd.MM.yyyy\"\r\n"
                     "\"CustomTimeFormat\"=\"HH:mm:ss.ms\"",
                     kSummer, "04.07.2013 14:34:56.789"},
        DateTimeCase{"CustomPatternsInUtc",
                     "\"UseUTC\"=dword:1\r\n\"UseCustomTimeFormat\"=dword:1\r\n"
                     "\"CustomDateFormat\"=\"yyyy-MM-dd\"\r\n\"CustomTimeFormat\"=\"h:mm\"",
                     kSummer, "2013-07-04 12:34 PM"},
        DateTimeCase{"CustomPatternsNeedTheirSwitch", "\"CustomDateFormat\"=\"dd.MM.yyyy\"", kSummer,
                     "07/04/13 14:34:56"},
        DateTimeCase{"CustomSwitchWithoutPatternsUsesLocale", "\"UseCustomTimeFormat\"=dword:1", kSummer,
                     "07/04/13 14:34:56"},
        DateTimeCase{
            "EverythingAtOnce",
            "\"UseUTC\"=dword:1\r\n\"TwoColsDateAndTime\"=dword:1\r\n\"UseCustomTimeFormat\"=dword:1\r\n"
            "\"CustomDateFormat\"=\"MMMM d, yyyy\"\r\n\"CustomTimeFormat\"=\"HH:mm\"\r\n"
            "\"UseCustomListSeparator\"=dword:1\r\n\"CustomListSeparator\"=\" - \"",
            kSummer, "July 4, 2013 - 12:34"},
        DateTimeCase{"InvalidTimeIsEmpty", "", {2013, 13, 0, 1, 0, 0, 0, 0}, ""},
        DateTimeCase{"AllZeroTimeIsEmpty", "\"UseUTC\"=dword:1", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The same text environment, but with the process zone set to US Eastern.
class UsEasternTime : public TextEnvironment {
 protected:
  UsEasternTime() : TextEnvironment(test::kUsEastern) {}
};

// Eastern daylight time is UTC-4, so kSummer becomes 08:34:56 and kNight becomes 22:00 the evening
// before. Winter is UTC-5, so 12:00 becomes 07:00. With IgnoreDST the offset stays at -5 all year,
// giving 07:34:56 and 21:00.
TEST_F(UsEasternTime, DaylightAndStandardOffsets) {
#ifdef _WIN32
  // A Windows process keeps the zone it started in, so this case has a run
  // of its own started in New York time (wsl.unit_tests.us_eastern).
  if (limn::standard_bias() != 5 * 3600) GTEST_SKIP() << "runs in a process started in US Eastern time";
#endif
  // 2013-07-04 02:00 UTC is the evening before in New York.
  constexpr SystemTime kNight{2013, 7, 4, 4, 2, 0, 0, 0};
  EXPECT_EQ(Utf8(DateTimeText(kSummer)), "07/04/13 08:34:56");
  EXPECT_EQ(Utf8(DateTimeText(kWinter)), "01/15/13 07:00:00");
  EXPECT_EQ(Utf8(DateTimeText(kNight)), "07/03/13 22:00:00");
  Registry("\"IgnoreDST\"=dword:00000001");
  EXPECT_EQ(Utf8(DateTimeText(kSummer)), "07/04/13 07:34:56");
  EXPECT_EQ(Utf8(DateTimeText(kNight)), "07/03/13 21:00:00");
}

class LocalDefaultText : public TextEnvironment {};

// LocalDefaultDateTimeText uses the locale formats and local time even when the key asks for UTC
// and a custom pattern. Its flag applies the standard offset only, giving 13:34:56 instead of
// 14:34:56. February 30 is refused, giving empty text.
TEST_F(LocalDefaultText, LocaleFormatsIgnoringCustomSettings) {
  Registry("\"UseUTC\"=dword:1\r\n\"UseCustomTimeFormat\"=dword:1\r\n\"CustomDateFormat\"=\"yyyy\"");
  EXPECT_EQ(Utf8(LocalDefaultDateTimeText(kSummer, false)), "07/04/13 14:34:56");
  EXPECT_EQ(Utf8(LocalDefaultDateTimeText(kSummer, true)), "07/04/13 13:34:56");
  EXPECT_EQ(Utf8(LocalDefaultDateTimeText({2013, 2, 0, 30, 0, 0, 0, 0}, false)), "");
}

// ---- custom patterns --------------------------------------------------------

struct PatternCase {
  const char* name;
  // The pattern is a UTF-16 string; CustomTimeText takes it as a u16string.
  const char16_t* pattern;
  SystemTime time;
  const char* text;
};

class CustomTimeTextTest : public TextEnvironment, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(CustomTimeTextTest, Renders) {
  EXPECT_EQ(Utf8(CustomTimeText(GetParam().pattern, GetParam().time)), GetParam().text);
}

// Thursday 2013-07-04 at 13:05:07.042; the 42 ms shows zero-padding in the "ms" cases.
constexpr SystemTime kAfternoon{2013, 7, 4, 4, 13, 5, 7, 42};
// Same day at 09:05:07.005: one-digit fields show the difference between padded and unpadded
// forms.
constexpr SystemTime kMorning{2013, 7, 4, 4, 9, 5, 7, 5};

// Twelve-hour patterns add an AM or PM suffix, and hour 0 shows as 12 AM. "ms" gives three-digit
// milliseconds wherever it appears. Upper-case D and Y act like d and y. Only the first month form
// and the first year form are replaced, and later ones stay literal. Quotes are kept as written.
// Hour 24 is refused and gives empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, CustomTimeTextTest,
    ::testing::Values(PatternCase{"TwelveHourClock", u"hh:mm", kAfternoon, "01:05 PM"},
                      PatternCase{"TwelveHourNoZeros", u"h:m", kMorning, "9:5 AM"},
                      PatternCase{"Midnight", u"h", {2013, 7, 4, 4, 0, 0, 0, 0}, "12 AM"},
                      PatternCase{"NoLeadingZeros", u"H:m:s", kMorning, "9:5:7"},
                      PatternCase{"LeadingZeros", u"HH:mm:ss", kMorning, "09:05:07"},
                      PatternCase{"Milliseconds", u"ss.ms", kMorning, "07.005"},
                      PatternCase{"MillisecondsTwice", u"ms ms", kAfternoon, "042 042"},
                      PatternCase{"DayMonthYear", u"dd.MM.yyyy", kAfternoon, "04.07.2013"},
                      PatternCase{"UpperCaseDayAndYear", u"M/D/YY", kAfternoon, "7/4/13"},
                      PatternCase{"UpperCaseFullYear", u"DD-MM-YYYY", kAfternoon, "04-07-2013"},
                      PatternCase{"OnlyTheFirstMonthFormApplies", u"MMMM|MMM", kAfternoon, "July|MMM"},
                      PatternCase{"ShortMonthName", u"d MMM yy", kAfternoon, "4 Jul 13"},
                      PatternCase{"OnlyTheFirstYearFormApplies", u"yyyy YY", kAfternoon, "2013 YY"},
                      PatternCase{"LiteralText", u"'at' HH", kAfternoon, "'at' 13"},
                      PatternCase{"EmptyPattern", u"", kAfternoon, ""},
                      PatternCase{"InvalidTime", u"HH", {2013, 7, 4, 4, 24, 0, 0, 0}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CustomTimeTextTest, OutputLongerThanItsRoomIsEmpty) {
  // N times "MMMM " becomes the strftime pattern "%B " N times (3N
  // characters), which leaves room for 3N + 254 characters of output;
  // "September " is 10 characters: 36 fit, 37 do not.
  const SystemTime september{2013, 9, 0, 1, 0, 0, 0, 0};
  std::u16string fits;
  for (int i = 0; i < 36; ++i) fits += u"MMMM ";
  // Thirty-six copies of "September " make 360 characters, within the room of 3·36 + 254 = 362. A
  // 37th copy makes 370, past 365.
  EXPECT_EQ(CustomTimeText(fits, september).size(), 360u);
  EXPECT_EQ(Utf8(CustomTimeText(fits + u"MMMM ", september)), "");
}

class LocaleTextTest : public TextEnvironment {};

// In the C locale, an enum value that names no setting gives the text "Invalid parameter" instead
// of an empty one.
TEST_F(LocaleTextTest, CLocale) {
  EXPECT_EQ(Utf8(LocaleText(LocaleInfo::kShortDateFormat)), "MM/dd/yy");
  EXPECT_EQ(Utf8(LocaleText(LocaleInfo::kTimeFormat)), "HH:mm:ss");
  EXPECT_EQ(Utf8(LocaleText(LocaleInfo::kListSeparator)), ",");
  EXPECT_EQ(Utf8(LocaleText(static_cast<LocaleInfo>(99))), "Invalid parameter");
}

// With false the seconds are dropped and with true they are kept. 2013 is not a leap year, so
// February 29 makes the call return false.
TEST_F(LocaleTextTest, TimeWithoutSecondsInTheCLocale) {
  std::string text;
  ASSERT_TRUE(limn::time_of_day_text({2013, 7, 4, 4, 9, 5, 7, 0}, false, text));
  EXPECT_EQ(text, "09:05");
  ASSERT_TRUE(limn::time_of_day_text({2013, 7, 4, 4, 9, 5, 7, 0}, true, text));
  EXPECT_EQ(text, "09:05:07");
  EXPECT_FALSE(limn::time_of_day_text({2013, 2, 4, 29, 9, 5, 7, 0}, true, text));
}

}  // namespace
}  // namespace limn::decode
