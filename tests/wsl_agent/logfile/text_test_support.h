// Shared set-up of the text tests: an explicit time zone with daylight
// saving time, the C locale, and a private folder holding the registry
// export file (LIMN_REGISTRY_FILE) the display settings are read from. On
// Windows the settings go into the registry itself (HKCU); the formats are
// the user's, not the runtime's, so the user's short date, time format and
// list separator are set to the C locale's pictures for the test
// (SetLocaleInfo) and put back after it; and the zone is the system's: the
// tests run in Central European time there.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "limn/registry.h"
#include "limn/utf_text.h"
#include "scoped_env.h"
#include "temp_folder.h"

namespace limn::test {

// Central European time: UTC+1, daylight saving UTC+2 from the last Sunday
// of March to the last Sunday of October.
inline constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
inline constexpr const char* kUsEastern = "EST5EDT,M3.2.0,M11.1.0";

using limn::test::ScopedEnv;

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline std::string Utf8(const std::u16string& s) { return limn::utf16_to_utf8(s); }

// The zone, the C locale and a registry file that does not exist yet;
// Registry() writes it.
class TextEnvironment : public ::testing::Test {
 protected:
  explicit TextEnvironment(const char* zone = kCentralEurope)
      : tz_("TZ", std::string(zone)), registry_("LIMN_REGISTRY_FILE", dir_.File("WinSitu.reg")) {}

  void SetUp() override {
    const char* old = std::setlocale(LC_ALL, nullptr);
    old_locale_ = old != nullptr ? old : "C";
    std::setlocale(LC_ALL, "C");
    RemoveKey();
#ifdef _WIN32
    for (UserFormat& f : user_formats_) {
      char old_value[80] = "";
      ASSERT_GT(GetLocaleInfoA(LOCALE_USER_DEFAULT, f.item, old_value, sizeof old_value), 0);
      f.saved = old_value;
      ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, f.item, f.c_locale));
    }
#endif
  }
  void TearDown() override {
    std::setlocale(LC_ALL, old_locale_.c_str());
    RemoveKey();
#ifdef _WIN32
    for (const UserFormat& f : user_formats_) {
      if (!f.saved.empty()) SetLocaleInfoA(LOCALE_USER_DEFAULT, f.item, f.saved.c_str());
    }
#endif
  }

  // Writes the registry export with the display-settings key holding
  // `values` (lines of the value syntax); on Windows those values into the
  // key itself.
  void Registry(const std::string& values) {
    const std::string text =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\" +
        std::string(kSettingsKey) + "]\r\n" + values + "\r\n";
    WriteText(dir_.File("WinSitu.reg"), text);
#ifdef _WIN32
    const std::optional<limn::RegistryKey> key = limn::parse_registry_export(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
        "HKCU\\" + std::string(kSettingsKey));
    HKEY settings = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &settings,
                              nullptr),
              ERROR_SUCCESS);
    for (const char* name : kSettingNames) {
      const limn::RegistryValue* value = key ? key->find(name) : nullptr;
      if (value == nullptr) continue;
      // The wide call: the data of a text is UTF-16 already.
      const std::u16string wide = limn::utf8_to_utf16(name);
      EXPECT_EQ(RegSetValueExW(settings, reinterpret_cast<const wchar_t*>(wide.c_str()), 0, value->type,
                               value->data.data(), static_cast<DWORD>(value->data.size())),
                ERROR_SUCCESS);
    }
    RegCloseKey(settings);
#endif
  }

  static constexpr const char* kSettingsKey = "Software\\InSitu\\WinSitu\\SystemSettings";
  // The values the display settings are read from.
  static constexpr const char* kSettingNames[] = {
      "ShowDateAndTime",  "TwoColsDateAndTime",     "UseUTC",
      "IgnoreDST",        "UseCustomTimeFormat",    "CustomDateFormat",
      "CustomTimeFormat", "UseCustomListSeparator", "CustomListSeparator"};

  static void RemoveKey() {
#ifdef _WIN32
    RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
#endif
  }

#ifdef _WIN32
  struct UserFormat {
    LCTYPE item;
    const char* c_locale;
    std::string saved;
  };
  UserFormat user_formats_[3] = {
      {LOCALE_SSHORTDATE, "MM/dd/yy", {}}, {LOCALE_STIMEFORMAT, "HH:mm:ss", {}}, {LOCALE_SLIST, ",", {}}};
#endif

  TempFolder dir_;
  ScopedEnv tz_;
  ScopedEnv registry_;
  std::string old_locale_;
};

}  // namespace limn::test
