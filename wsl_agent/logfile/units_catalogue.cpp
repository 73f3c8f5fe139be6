#include "units_catalogue.h"

#include "string_table.h"

namespace limn::decode {
namespace {

// Row 0 is "Unknown"; the others take the abbreviations 10415 .. 10476 in
// order.
constexpr UnitsRow kRows[kUnitsRowCount] = {
    {0, kStrUnknown}, {1, 10415},   {2, 10416},   {3, 10417},                  // C F K
    {17, 10418},      {18, 10419},  {19, 10420},  {20, 10421},  {21, 10422},   // PSI Pa kPa Bar mBar
    {22, 10423},      {23, 10424},  {24, 10425},  {25, 10426},  {26, 10427},   // mmHg inHg cmH2O inH2O Torr
    {33, 10428},      {34, 10429},  {35, 10430},  {36, 10431},  {37, 10432},   // mm cm m km in
    {38, 10433},                                                               // ft
    {49, 10434},      {50, 10435},  {51, 10436},                               // deg min sec
    {65, 10437},      {66, 10438},                                             // µS mS
    {81, 10439},                                                               // ohm-cm
    {97, 10440},                                                               // PSU
    {113, 10441},     {114, 10442}, {115, 10443}, {116, 10444}, {117, 10445},  // ppm ppt ppmN ppmCL mgL
    {118, 10446},     {119, 10447},                                            // ugL uML
    {129, 10448},                                                              // g/cm3
    {145, 10449},                                                              // pH
    {161, 10450},     {162, 10451}, {163, 10452},                              // µV mV V
    {177, 10453},                                                              // %Sat
    {193, 10454},     {194, 10455}, {195, 10456},                              // FNU NTU FTU
    {209, 10457},     {210, 10458}, {211, 10459}, {212, 10460},                // ft3/s ft3/min ft3/hr ft3/day
    {213, 10461},     {214, 10462}, {215, 10463}, {216, 10464},                // gal/s gal/min gal/hr MGD
    {217, 10465},     {218, 10466}, {219, 10467}, {220, 10468},                // m3/sec m3/min m3/hr m3/day
    {221, 10469},     {222, 10470},                                            // l/s acre-ft/day
    {225, 10471},     {226, 10472}, {227, 10473}, {228, 10474}, {229, 10475},  // ft3 gal mgal m3 l
    {230, 10476},                                                              // acre-ft
};

}  // namespace

std::span<const UnitsRow> UnitsCatalogue() { return kRows; }

std::u16string UnitsText(std::uint16_t units_id) {
  for (const UnitsRow& row : kRows) {
    if (row.units_id == units_id) return SystemString(row.string_id);
  }
  return SystemString(kStrUnknown);
}

}  // namespace limn::decode
