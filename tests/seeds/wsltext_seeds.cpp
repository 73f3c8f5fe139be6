// Seeds of the WSL text services: string-table override files, registry
// exports holding the display settings, and note records for RenderNote.
#include "seed_corpora.h"
#include "wsl_writer.h"

namespace limn::test {

namespace {

namespace w = limn::test;

// In crlf_bom the literal is split after \xBF because a hex escape takes every following hex
// digit, so "\xBF10000" would not be the byte BF followed by "10000". The eight_bit and trimmed
// seeds put single bytes above 0x7F in the text.
Corpus StringOverrides() {
  return {"fuzz/wsltext",
          "string_override",
          {
              {"plain", TextBytes("10187\tRemark\n10190\tReset\n")},
              {"crlf_bom", TextBytes("\xEF\xBB\xBF"
                                     "10000\tDatum\r\n10569\tAbgelaufen\r\n")},
              {"eight_bit", TextBytes("10437\t\xB5S\n10187\tcaf\xE9\n-5\tx\n+10200\tAuto\n")},
              {"empty_fields", TextBytes("10187\t\tX\n\t\t\n99999999999999999999\tbig\n")},
              {"trimmed", TextBytes("  10437 \t \xC2\xB5S/cm \t extra\n\n10187\t\n10187 no tab\n")},
          }};
}

// Both constants end in CRLF and are reused by AllSettings, patterns and regedit4_hex, so changing
// them changes all three seeds.
constexpr std::string_view kRegistryHeader = "Windows Registry Editor Version 5.00\r\n";
constexpr std::string_view kSettingsKey =
    "[HKEY_CURRENT_USER\\Software\\InSitu\\WinSitu\\SystemSettings]\r\n";

// Header, a blank line, the settings key and nine values, all ending in CRLF.
std::string AllSettings() {
  return std::string(kRegistryHeader) + "\r\n" + std::string(kSettingsKey) +
         "\"ShowDateAndTime\"=dword:00000001\r\n"
         "\"TwoColsDateAndTime\"=dword:00000001\r\n"
         "\"UseUTC\"=dword:00000000\r\n"
         "\"IgnoreDST\"=dword:00000001\r\n"
         "\"UseCustomTimeFormat\"=dword:00000001\r\n"
         "\"CustomDateFormat\"=\"dd.MM.yyyy\"\r\n"
         "\"CustomTimeFormat\"=\"hh:mm:ss.ms\"\r\n"
         "\"UseCustomListSeparator\"=dword:00000001\r\n"
         "\"CustomListSeparator\"=\";\"\r\n";
}

// As the registry editor saves by default: UTF-16LE after a byte-order mark.
Bytes Utf16WithBom(std::string_view ascii) {
  // Each char is widened by a zero high byte after the FF FE mark. This gives UTF-16LE only for
  // ASCII input, which AllSettings is; a byte above 0x7F would not become its UTF-16 unit.
  Bytes out{0xFF, 0xFE};
  for (char c : ascii) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(0);
  }
  return out;
}

// deletions first carries every setting from all, then removes UseUTC and a parent key, and adds a
// key under a short root name, a default value, escaped quotes and a comment. regedit4_hex
// continues a hex value onto a second line with a trailing backslash.
Corpus Registries() {
  const std::string all = AllSettings();
  return {"fuzz/wsltext",
          "registry",
          {
              {"utf8_all_settings", TextBytes(all)},
              {"utf16_all_settings", Utf16WithBom(all)},
              {"deletions", TextBytes(all + "\"UseUTC\"=-\r\n"
                                            "[-HKEY_CURRENT_USER\\Software\\InSitu]\r\n"
                                            "[HKCU\\Software\\InSitu\\WinSitu\\SystemSettings]\r\n"
                                            "@=\"default\"\r\n"
                                            "\"Path\"=\"C:\\\\x\\\"y\\\"\"\r\n"
                                            "; comment\r\n")},
              {"patterns", TextBytes(std::string(kRegistryHeader) + std::string(kSettingsKey) +
                                     "\"UseCustomTimeFormat\"=dword:1\r\n"
                                     "\"CustomDateFormat\"=\"MMMM d, YYYY %%lll %#x\"\r\n"
                                     "\"CustomTimeFormat\"=\"H:m:s ms h\"\r\n"
                                     "\"UseUTC\"=dword:1\r\n")},
              {"regedit4_hex", TextBytes("REGEDIT4\r\n\r\n" + std::string(kSettingsKey) +
                                         "\"CustomDateFormat\"=hex(2):4d,2f,44,2f,59,59,00\r\n"
                                         "\"UseCustomTimeFormat\"=hex:01,00,\\\r\n"
                                         "  00,00\r\n"
                                         "\"UseUTC\"=hex(4):01,00\r\n")},
          }};
}

// The render_note target's input: kind, class, display-settings bits, the
// custom date and time patterns ("date|time") with their length before
// them, then the payload.
enum SettingBits : std::uint8_t {
  // Each value is one distinct bit, so they combine with |. For example, kShowDateAndTime |
  // kTwoColumns is 3.
  kShowDateAndTime = 1,
  kTwoColumns = 2,
  kUseUtc = 4,
  kIgnoreDst = 8,
  kCustomTimeFormat = 16,
};

// Four header bytes come first: kind, class, bits and pattern length. The patterns follow, then
// the payload. The length is one char, so patterns over 255 bytes would wrap;
// "dd.MM.yyyy|hh:mm:ss.ms" is 10 + 1 + 11 = 22.
Bytes RenderInput(std::uint8_t kind, std::uint8_t note_class, std::uint8_t bits, std::string_view patterns,
                  const Bytes& payload) {
  std::string out{static_cast<char>(kind), static_cast<char>(note_class), static_cast<char>(bits),
                  static_cast<char>(patterns.size())};
  out.append(patterns);
  out.append(payload.begin(), payload.end());
  return TextBytes(out);
}
// Class seeds set kind 0 and kind seeds set class 0; neither passes patterns, so the length byte
// is 0.
Bytes ClassInput(std::uint8_t note_class, const Bytes& payload, std::uint8_t bits = 0) {
  return RenderInput(0, note_class, bits, "", payload);
}
Bytes KindInput(std::uint8_t kind, const Bytes& payload, std::uint8_t bits = 0) {
  return RenderInput(kind, 0, bits, "", payload);
}

Corpus RenderNotes() {
  const decode::LogTime adjusted{1372941296, 0x8000};  // 2013-07-04 12:34:56.5 UTC
  const Bytes value = w::SerialValuePayload(123, 0.65f);
  Corpus corpus{"fuzz/wsltext",
                "render_note",
                {
                    {"c0_text", ClassInput(0, w::TextPayload(u"Level reference set"))},
                    {"c1_download", ClassInput(1,
                                               w::LogDownloadPayload(80, 45, {2013, 7, 1, 1, 6, 0, 0, 0},
                                                                     {2013, 7, 4, 4, 18, 30, 0, 0}, u"Well"),
                                               kShowDateAndTime | kTwoColumns)},
                    {"c1_bounds", ClassInput(1, w::LogDownloadPayload(1, 2, {1970, 1, 4, 1, 0, 0, 0, 0},
                                                                      {2020, 1, 3, 1, 0, 0, 0, 0}, u""))},
                }};
  // These seven classes share one payload with serial 123 and value 0.65, and each seed is named
  // c<class>_value.
  for (std::uint8_t c : {2, 4, 5, 6, 7, 10, 11}) {
    corpus.seeds.push_back({"c" + std::to_string(c) + "_value", ClassInput(c, value)});
  }
  // Classes with their own payload shapes, then the kind notes. Only k1_utc_custom passes patterns
  // and sets all five bits, 1+2+4+8+16 = 31.
  const std::vector<Seed> rest = {
      {"c8_beta", ClassInput(8, w::SerialValuesPayload(8, {0, 1, -1, 0.5f, 1e6f, 1e-5f, 3.14159f, 2.5f}))},
      {"c9_u16", ClassInput(9, w::SerialU16Payload(9, 300))},
      {"c12_units", ClassInput(12, w::SerialValueUnitsPayload(12, 1.5f, 999))},
      {"c13_units", ClassInput(13, w::SerialValueUnitsPayload(13, 14.7f, 17))},
      {"c14", ClassInput(14, w::SerialPayload(77))},
      {"c15", ClassInput(15, w::NewLevelReferencePayload(42, 1.5f, 2.25f, 38, 14.7f, 0.125f, 17, 12.5f, 1))},
      {"c16", ClassInput(16, w::CalibrationExpiredPayload(7, {2013, 7, 4, 4, 10, 0, 0, 0}), kIgnoreDst)},
      {"k1_time", KindInput(1, w::TimePayload(adjusted))},
      {"k1_utc_custom",
       RenderInput(1, 0, kShowDateAndTime | kTwoColumns | kUseUtc | kIgnoreDst | kCustomTimeFormat,
                   "dd.MM.yyyy|hh:mm:ss.ms", w::TimePayload(adjusted))},
      {"k2_time", KindInput(2, w::TimePayload(adjusted), kShowDateAndTime | kIgnoreDst)},
      {"k6", KindInput(6, w::U16Payload(3))},
      {"k8_known", KindInput(8, w::U16Payload(0xF012))},
      {"k8_unknown", KindInput(8, w::U16Payload(0x0012))},
      {"k9", KindInput(9, {})},
  };
  // Appended after the loop, so seeds run c0, c1, the value classes, then these.
  corpus.seeds.insert(corpus.seeds.end(), rest.begin(), rest.end());
  return corpus;
}

}  // namespace

// All three corpora write into separate target folders under fuzz/wsltext.
std::vector<Corpus> WslTextCorpora() { return {StringOverrides(), Registries(), RenderNotes()}; }

}  // namespace limn::test
