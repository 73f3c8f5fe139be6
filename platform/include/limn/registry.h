// Reading one key of the current user's registry: RegOpenKeyEx(
// HKEY_CURRENT_USER, ..., KEY_READ) and RegQueryValueEx on Windows.
//
// Elsewhere there is no registry: the values live in a registry export
// file, in the syntax Windows' registry editor writes ("Windows Registry
// Editor Version 5.00" or "REGEDIT4", key lines in brackets,
// `"Name"=dword:...`, `"Name"="text"`, `"Name"=hex(N):..`). The file is read anew on every open,
// so an edit shows at the next open, as a registry change would. Only the
// key asked for is collected; every other key is skipped.
#ifndef LIMN_PLATFORM_REGISTRY_H
#define LIMN_PLATFORM_REGISTRY_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace limn {

// Registry value types, numbered as the registry numbers them (the N of
// `hex(N):` in an export file).
enum : std::uint32_t {
  reg_none = 0,
  reg_sz = 1,
  reg_expand_sz = 2,
  reg_binary = 3,
  reg_dword = 4,
  reg_qword = 11,
};

// Largest export file read; a larger one counts as unreadable.
inline constexpr std::size_t registry_file_limit = 4u << 20;
// Largest data of one value; a longer value line is skipped.
inline constexpr std::size_t registry_value_limit = 64u << 10;
// Most values kept for one key; further new names are skipped.
inline constexpr std::size_t registry_key_value_limit = 4096;

// One value as the registry stores it: its type and its data bytes (texts
// as UTF-16LE with their terminating zero unit, numbers little-endian).
struct RegistryValue {
  std::uint32_t type = reg_none;
  std::vector<std::uint8_t> data;
};

class RegistryKey {
 public:
  // The value of that name (case ignored, as the registry does); null when
  // the key has none. The empty name is the key's default value ("@").
  const RegistryValue* find(std::string_view name) const;

  // A number: data of exactly 4 bytes of type reg_dword or reg_binary,
  // read little-endian. Nothing for any other size or type.
  std::optional<std::uint32_t> dword(std::string_view name) const;

  // A text of type reg_sz or reg_expand_sz, as UTF-8, up to its first zero
  // unit. Nothing for any other type.
  std::optional<std::string> text(std::string_view name) const;

  std::size_t size() const { return values_.size(); }

  // Used by the parser: sets (or replaces) and removes values.
  void set(std::string name, RegistryValue value);
  void remove(std::string_view name);

 private:
  std::map<std::string, RegistryValue> values_;  // by folded name
};

// The values of `key_path` (for example
// "HKEY_CURRENT_USER\\Software\\InSitu\\WinSitu\\SystemSettings"; the root
// may also be written "HKCU") in the bytes of an export file. Nothing when
// the file does not hold that key (or deletes it with a "[-...]" line).
// The bytes may be UTF-16LE with its byte-order mark (what the registry
// editor writes), UTF-8 with or without one, or 8-bit text (REGEDIT4).
// Never reads outside `bytes`; malformed lines are skipped.
std::optional<RegistryKey> parse_registry_export(std::span<const std::uint8_t> bytes,
                                                 std::string_view key_path);

// The export file that stands for the current user's registry (not on
// Windows, which has the registry itself):
// $LIMN_REGISTRY_FILE when set and not empty, else
// <user configuration folder>/InSitu/WinSitu.reg. Nothing when neither is
// known.
std::optional<std::string> registry_export_path();

// HKEY_CURRENT_USER\<subkey>. On Windows from the registry: nothing when
// the key is missing or cannot be opened for reading. Elsewhere from the
// export file: nothing when there is no file, it cannot be read, it is
// larger than registry_file_limit, or it lacks the key. Callers then use
// their defaults, as they would for a missing key.
std::optional<RegistryKey> open_current_user_key(std::string_view subkey);

}  // namespace limn

#endif
