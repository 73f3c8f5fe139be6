// The current user's registry key, read from its export file.
#include "limn/registry.h"

#include <cstdlib>

#include "limn/fileio.h"
#include "limn/folders.h"

namespace limn {
namespace {

// Reads the whole file when it is a regular file within the limit.
std::optional<std::vector<std::uint8_t>> read_limited(const std::string& path) {
  RegularFile file = open_regular(path.c_str());
  if (!file || file.size > registry_file_limit) return std::nullopt;
  // Sized by the file, one byte more to notice a file that grew meanwhile.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size) + 1);
  const std::optional<std::size_t> got = read_at(file.fd, 0, bytes.data(), bytes.size());
  if (!got || *got > file.size) return std::nullopt;  // unreadable, or grew while read
  bytes.resize(*got);
  return bytes;
}

}  // namespace

std::optional<std::string> registry_export_path() {
  const char* named = std::getenv("LIMN_REGISTRY_FILE");
  if (named != nullptr && named[0] != '\0') return std::string(named);
  std::optional<std::string> config = user_config_dir();
  if (!config || config->empty()) return std::nullopt;
  return *config + "/InSitu/WinSitu.reg";
}

std::optional<RegistryKey> open_current_user_key(std::string_view subkey) {
  std::optional<std::string> path = registry_export_path();
  if (!path) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> bytes = read_limited(*path);
  if (!bytes) return std::nullopt;
  return parse_registry_export(*bytes, "HKEY_CURRENT_USER\\" + std::string(subkey));
}

}  // namespace limn
