// The units catalogue: every row's units id and text, and unknown ids.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "string_table.h"
#include "text_test_support.h"
#include "units_catalogue.h"

namespace limn::decode {
namespace {

using test::Utf8;

// A units id and its text in UTF-8. kUnits lists the ids in catalogue row order, so row i must
// carry kUnits[i].id.
struct UnitsCase {
  std::uint16_t id;
  const char* text;
};

// The whole catalogue, in its order.
const UnitsCase kUnits[] = {
    {0, "Unknown"},     {1, "C"},         {2, "F"},
    {3, "K"},           {17, "PSI"},      {18, "Pa"},
    {19, "kPa"},        {20, "Bar"},      {21, "mBar"},
    {22, "mmHg"},       {23, "inHg"},     {24, "cmH2O"},
    {25, "inH2O"},      {26, "Torr"},     {33, "mm"},
    {34, "cm"},         {35, "m"},        {36, "km"},
    {37, "in"},         {38, "ft"},       {49, "deg"},
    {50, "min"},        {51, "sec"},      {65, "\xC2\xB5S"},
    {66, "mS"},         {81, "ohm-cm"},   {97, "PSU"},
    {113, "ppm"},       {114, "ppt"},     {115, "ppmN"},
    {116, "ppmCL"},     {117, "mgL"},     {118, "ugL"},
    {119, "uML"},       {129, "g/cm3"},   {145, "pH"},
    {161, "\xC2\xB5V"}, {162, "mV"},      {163, "V"},
    {177, "%Sat"},      {193, "FNU"},     {194, "NTU"},
    {195, "FTU"},       {209, "ft3/s"},   {210, "ft3/min"},
    {211, "ft3/hr"},    {212, "ft3/day"}, {213, "gal/s"},
    {214, "gal/min"},   {215, "gal/hr"},  {216, "MGD"},
    {217, "m3/sec"},    {218, "m3/min"},  {219, "m3/hr"},
    {220, "m3/day"},    {221, "l/s"},     {222, "acre-ft/day"},
    {225, "ft3"},       {226, "gal"},     {227, "mgal"},
    {228, "m3"},        {229, "l"},       {230, "acre-ft"},
};

TEST(UnitsCatalogue, EveryRow) {
  // Both sizes are checked with ASSERT first, so index i can never run past either table in the
  // loop below.
  ASSERT_EQ(std::size(kUnits), kUnitsRowCount);
  ASSERT_EQ(UnitsCatalogue().size(), kUnitsRowCount);
  for (std::size_t i = 0; i < kUnitsRowCount; ++i) {
    EXPECT_EQ(UnitsCatalogue()[i].units_id, kUnits[i].id) << i;
    EXPECT_EQ(Utf8(UnitsText(kUnits[i].id)), kUnits[i].text) << kUnits[i].id;
  }
}

// Row 0 uses the Unknown string. Each later row i uses kStrFirstUnits + i - 1, so the
// abbreviations form one unbroken run of string ids. For example, row 1 maps to kStrFirstUnits and
// row 2 to kStrFirstUnits + 1.
TEST(UnitsCatalogue, AbbreviationsAreTheStringTableRun) {
  EXPECT_EQ(UnitsCatalogue()[0].string_id, kStrUnknown);
  for (std::size_t i = 1; i < kUnitsRowCount; ++i) {
    EXPECT_EQ(UnitsCatalogue()[i].string_id, kStrFirstUnits + i - 1) << i;
  }
}

TEST(UnitsCatalogue, UnknownIdsReadUnknown) {
  std::set<std::uint16_t> known;
  for (const UnitsCase& c : kUnits) known.insert(c.id);
  // A 32-bit counter lets the loop reach 0xFFFF and still end. Every id missing from the catalogue
  // must read "Unknown", and ASSERT stops at the first one that does not.
  for (std::uint32_t id = 0; id <= 0xFFFF; ++id) {
    if (known.count(static_cast<std::uint16_t>(id)) != 0) continue;
    ASSERT_EQ(Utf8(UnitsText(static_cast<std::uint16_t>(id))), "Unknown") << id;
  }
}

}  // namespace
}  // namespace limn::decode
