// The display settings of the logger maker's desktop software, which decide
// how date-time texts are written. They are values of the current user's key
// "Software\InSitu\WinSitu\SystemSettings"; the key is read anew on every
// call, so a change shows in the next rendered text. A missing key or value,
// a number whose data is not exactly 4 bytes, or an empty text leaves the
// default.
#pragma once

#include <string>
#include <string_view>

namespace limn {
class RegistryKey;
}

namespace limn::decode {

inline constexpr std::string_view kDisplaySettingsKey = "Software\\InSitu\\WinSitu\\SystemSettings";

struct DisplaySettings {
  bool show_date_and_time = true;          // "ShowDateAndTime": date and time, else time only
  bool two_cols_date_and_time = false;     // "TwoColsDateAndTime": list separator between them
  bool use_utc = false;                    // "UseUTC": times stay in UTC
  bool ignore_dst = false;                 // "IgnoreDST": standard offset only
  bool use_custom_time_format = false;     // "UseCustomTimeFormat"
  std::u16string custom_date_format;       // "CustomDateFormat", else the locale's short date
  std::u16string custom_time_format;       // "CustomTimeFormat", else the locale's time format
  bool use_custom_list_separator = false;  // "UseCustomListSeparator"
  std::u16string custom_list_separator;    // "CustomListSeparator", else the locale's
};

// The settings from the current user's key (defaults where absent).
DisplaySettings ReadDisplaySettings();

// The settings held by an open key; null means no key (all defaults).
DisplaySettings DisplaySettingsFrom(const limn::RegistryKey* key);

}  // namespace limn::decode
