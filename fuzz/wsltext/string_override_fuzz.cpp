// The string-table override file: any bytes applied to a table of the
// built-in shape (ids without gaps, here a short run of them so the per-run
// copy stays cheap) and to one with gaps and a repeated id, which takes the
// linear search; every id must still look up without reading outside the
// table.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "string_table.h"

namespace {

wsl::StringTable Contiguous() {
  std::vector<wsl::StringEntry> entries;
  for (std::uint32_t id = 10180; id < 10200; ++id) entries.push_back({id, u""});
  return wsl::StringTable(std::move(entries));
}

std::size_t LookUpAll(const wsl::StringTable& table) {
  std::size_t total = 0;
  for (std::uint32_t id = 9990; id < 10580; ++id) total += table.Lookup(id).size();
  return total + table.Lookup(0).size() + table.Lookup(0xFFFFFFFFu).size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const wsl::StringTable kContiguous = Contiguous();
  static const wsl::StringTable kGaps(
      {{10187, u""}, {10000, u""}, {10569, u""}, {10437, u""}, {10187, u""}, {0, u""}});
  const std::span<const std::uint8_t> input(data, size);

  wsl::StringTable contiguous = kContiguous;
  wsl::ApplyStringOverrides(input, contiguous);
  wsl::StringTable gaps = kGaps;
  wsl::ApplyStringOverrides(input, gaps);
  if (contiguous.size() != kContiguous.size() || gaps.size() != kGaps.size()) __builtin_trap();

  volatile std::size_t sink = LookUpAll(contiguous) + LookUpAll(gaps);
  (void)sink;
  return 0;
}
