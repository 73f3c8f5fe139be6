// The current user's registry: RegOpenKeyExA(HKEY_CURRENT_USER, KEY_READ)
// and the key's values, each as the registry stores it. Names and text data
// are read as UTF-16 (RegEnumValueW), so a text keeps its characters
// whatever the ANSI code page.
#include "limn/registry.h"

#include <windows.h>

#include <string>
#include <vector>

#include "limn/utf_text.h"
#include "win_handle.h"

namespace limn {

namespace {

detail::UniqueRegKey open_key(const std::string& subkey) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  return detail::UniqueRegKey(key);
}

}  // namespace

std::optional<RegistryKey> open_current_user_key(std::string_view subkey) {
  const detail::UniqueRegKey key = open_key(std::string(subkey));
  if (!key) return std::nullopt;
  DWORD count = 0, longest_name = 0, longest_data = 0;
  if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longest_name,
                       &longest_data, nullptr, nullptr) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  RegistryKey out;
  std::vector<wchar_t> name(longest_name + 1);
  std::vector<std::uint8_t> data(std::min<std::size_t>(longest_data, registry_value_limit));
  for (DWORD index = 0; index < count && index < registry_key_value_limit; ++index) {
    DWORD name_size = static_cast<DWORD>(name.size());
    DWORD data_size = static_cast<DWORD>(data.size());
    DWORD type = REG_NONE;
    const LSTATUS got =
        RegEnumValueW(key.get(), index, name.data(), &name_size, nullptr, &type, data.data(), &data_size);
    // A value longer than the limit is skipped, as the export file's reader skips it.
    if (got == ERROR_MORE_DATA) continue;
    if (got != ERROR_SUCCESS) break;
    const std::u16string wide(reinterpret_cast<const char16_t*>(name.data()), name_size);
    RegistryValue value;
    value.type = type;
    value.data.assign(data.begin(), data.begin() + data_size);
    out.set(utf16_to_utf8(wide), std::move(value));
  }
  return out;
}

}  // namespace limn
