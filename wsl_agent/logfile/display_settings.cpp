/*
 * Builds DisplaySettings from the values of one registry key. The text fields start as the
 * locale's short-date picture, time picture and list separator. Each value present in the key then
 * overrides its field. ReadDisplaySettings opens the current user's key on every call and hands it
 * over, or null when it cannot be opened.
 */
#include "display_settings.h"

#include <optional>

#include "date_time_text.h"
#include "limn/registry.h"
#include "limn/utf_text.h"

namespace limn::decode {
namespace {

void ReadFlag(const limn::RegistryKey* key, std::string_view name, bool& flag) {
  if (key == nullptr) return;
  // Any nonzero number counts as true; an absent value keeps the field's default.
  if (std::optional<std::uint32_t> n = key->dword(name)) flag = *n != 0;
}

void ReadText(const limn::RegistryKey* key, std::string_view name, std::u16string& text) {
  if (key == nullptr) return;
  std::optional<std::string> value = key->text(name);
  // An absent or empty text keeps whatever the field already holds.
  if (value && !value->empty()) text = limn::utf8_to_utf16(*value);
}

}  // namespace

DisplaySettings DisplaySettingsFrom(const limn::RegistryKey* key) {
  DisplaySettings s;
  // Locale texts are filled in before the key is read, so they remain as the values for texts the
  // key lacks or leaves empty.
  s.custom_date_format = LocaleText(LocaleInfo::kShortDateFormat);
  s.custom_time_format = LocaleText(LocaleInfo::kTimeFormat);
  s.custom_list_separator = LocaleText(LocaleInfo::kListSeparator);
  ReadFlag(key, "ShowDateAndTime", s.show_date_and_time);
  ReadFlag(key, "TwoColsDateAndTime", s.two_cols_date_and_time);
  ReadFlag(key, "UseUTC", s.use_utc);
  ReadFlag(key, "IgnoreDST", s.ignore_dst);
  ReadFlag(key, "UseCustomTimeFormat", s.use_custom_time_format);
  ReadText(key, "CustomDateFormat", s.custom_date_format);
  ReadText(key, "CustomTimeFormat", s.custom_time_format);
  ReadFlag(key, "UseCustomListSeparator", s.use_custom_list_separator);
  ReadText(key, "CustomListSeparator", s.custom_list_separator);
  return s;
}

DisplaySettings ReadDisplaySettings() {
  std::optional<limn::RegistryKey> key = limn::open_current_user_key(kDisplaySettingsKey);
  return DisplaySettingsFrom(key ? &*key : nullptr);
}

}  // namespace limn::decode
