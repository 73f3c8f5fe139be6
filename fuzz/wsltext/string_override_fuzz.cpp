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

limn::decode::StringTable Contiguous() {
  std::vector<limn::decode::StringEntry> entries;
  for (std::uint32_t id = 10180; id < 10200; ++id) entries.push_back({id, u""});
  return limn::decode::StringTable(std::move(entries));
}

std::size_t LookUpAll(const limn::decode::StringTable& table) {
  std::size_t total = 0;
  for (std::uint32_t id = 9990; id < 10580; ++id) total += table.Lookup(id).size();
  return total + table.Lookup(0).size() + table.Lookup(0xFFFFFFFFu).size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const limn::decode::StringTable kContiguous = Contiguous();
  static const limn::decode::StringTable kGaps(
      {{10187, u""}, {10000, u""}, {10569, u""}, {10437, u""}, {10187, u""}, {0, u""}});
  const std::span<const std::uint8_t> input(data, size);

  limn::decode::StringTable contiguous = kContiguous;
  limn::decode::ApplyStringOverrides(input, contiguous);
  limn::decode::StringTable gaps = kGaps;
  limn::decode::ApplyStringOverrides(input, gaps);
  if (contiguous.size() != kContiguous.size() || gaps.size() != kGaps.size()) __builtin_trap();

  volatile std::size_t sink = LookUpAll(contiguous) + LookUpAll(gaps);
  (void)sink;
  return 0;
}
