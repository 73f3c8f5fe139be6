// The units catalogue: a units id of a channel or a note names a row whose
// text is a string-table text (the units abbreviation).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace limn::decode {

struct UnitsRow {
  std::uint16_t units_id;
  std::uint32_t string_id;
};

inline constexpr std::size_t kUnitsRowCount = 63;

// The catalogue rows in their order: 0 "Unknown", then 1 "C" .. 230 "acre-ft".
std::span<const UnitsRow> UnitsCatalogue();

// The text of the first row with that units id; SystemString(10045)
// ("Unknown") for an id the catalogue does not hold.
std::u16string UnitsText(std::uint16_t units_id);

}  // namespace limn::decode
