// Shared set-up of the text tests: an explicit time zone with daylight
// saving time, the C locale, and a private folder holding the registry
// export file (LIMN_REGISTRY_FILE) the display settings are read from.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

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
  }
  void TearDown() override { std::setlocale(LC_ALL, old_locale_.c_str()); }

  // Writes the registry export with the display-settings key holding
  // `values` (lines of the value syntax).
  void Registry(const std::string& values) {
    WriteText(dir_.File("WinSitu.reg"),
              "Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\InSitu\\WinSitu\\SystemSettings]\r\n" +
                  values + "\r\n");
  }

  TempFolder dir_;
  ScopedEnv tz_;
  ScopedEnv registry_;
  std::string old_locale_;
};

}  // namespace limn::test
