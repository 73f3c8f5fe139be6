// The registry export parser on any bytes, then the display settings it
// yields and a date-time text under them, so that custom patterns from the
// file reach the strftime conversion.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <span>

#include "date_time_text.h"
#include "display_settings.h"
#include "limn/registry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  std::setlocale(LC_ALL, "C");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<limn::RegistryKey> key =
      limn::parse_registry_export(std::span<const std::uint8_t>(data, size),
                                  "HKEY_CURRENT_USER\\Software\\InSitu\\WinSitu\\SystemSettings");
  const limn::decode::DisplaySettings settings = limn::decode::DisplaySettingsFrom(key ? &*key : nullptr);
  std::size_t total = 0;
  total += limn::decode::DateTimeText({2013, 7, 4, 4, 13, 5, 7, 42}, settings).size();
  total += limn::decode::DateTimeText({2020, 1, 3, 1, 0, 0, 0, 0}, settings).size();
  volatile std::size_t sink = total;
  (void)sink;
  return 0;
}
