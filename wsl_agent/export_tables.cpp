/*
 * Maps In-Situ numeric ids to the static texts the agent sends. Each lookup except the log type
 * does a linear search of a constant table through find_row and falls back to its own catch-all
 * text when the id is absent. Log types are indexed directly in a small array whose slot 0 doubles
 * as the fallback. The returned pointers refer to string literals, so callers may keep them for
 * the program's whole run.
 */
#include "export_tables.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

namespace limn::agent {

namespace {

// One id and its single text; used for models, parameters and sensors.
struct Named {
  unsigned id;
  const char* text;
};

// Units carry two texts, so they have their own row type and each text gets its own fallback.
struct Units {
  unsigned id;
  const char* text;
  const char* description;
};

// The first row whose id matches wins; null means no row has that id.
template <typename Row, std::size_t N>
const Row* find_row(const Row (&table)[N], unsigned id) {
  const Row* it = std::find_if(std::begin(table), std::end(table), [id](const Row& r) { return r.id == id; });
  return it == std::end(table) ? nullptr : it;
}

// Ids have gaps (7 and 11 are absent), which is why rows are searched rather than indexed; a
// missing id yields "Unknown, invalid, or reserved".
constexpr Named kModels[] = {
    {1, "Level TROLL 500"}, {2, "Level TROLL 700"}, {3, "Baro TROLL 500"},  {4, "Level TROLL 300"},
    {5, "Aqua TROLL 200"},  {6, "Level TROLL 200"}, {8, "Level TROLL 100"}, {9, "Baro TROLL 100"},
    {10, "Aqua TROLL 100"}, {12, "RDOS Pro"},
};

// Index equals log type, so log_type_word(3) gives "fastlinear"; slot 0 is only ever returned for
// ids out of range.
constexpr std::array<const char*, 8> kLogTypes{
    "invalid", "linear", "linearavg", "fastlinear", "steplinear", "logarithmic", "event", "count",
};

// Ids 26 to 29 have no row, so they fall back to "Unknown Parameter ID".
constexpr Named kParameters[] = {
    {1, "Temperature"},
    {2, "Pressure"},
    {3, "Depth"},
    {4, "Level, Depth to Water"},
    {5, "Level, Surface Elevation"},
    {6, "Latitude"},
    {7, "Longitude"},
    {8, "Altitude"},
    {9, "Actual Conductivity"},
    {10, "Specific Conductivity"},
    {11, "Resistivity"},
    {12, "Salinity"},
    {13, "Total Dissolved Solids"},
    {14, "Density of Water"},
    {15, "Specific Gravity"},
    {16, "Barometric Pressure"},
    {17, "pH"},
    {18, "pH mV"},
    {19, "ORP"},
    {20, "Dissolved Oxygen concentration"},
    {21, "Dissolved Oxygen % saturation"},
    {22, "Nitrate (NO3-)"},
    {23, "Ammonium (NH4+)"},
    {24, "Chloride (Cl-)"},
    {25, "Turbidity"},
    {30, "Oxygen Partial Pressure"},
};

// The degree and micro signs are sent as their UTF-8 bytes.
constexpr Units kUnits[] = {
    {0, " ", "None"},
    {1, "C", "Celsius"},
    {2, "F", "Fahrenheit"},
    {3, "K", "Kelvin"},
    {17, "PSI", "Pounds per square inch"},
    {18, "Pa", "Pascals"},
    {19, "kPa", "Kilopascals"},
    {20, "Bar", "bars"},
    {21, "mBar", "millibars"},
    {22, "mm Hg",
     "Millimeters of Mercury (0\xC2\xB0"
     "C)"},
    {23, "in Hg",
     "Inches of Mercury (0\xC2\xB0"
     "C)"},
    {24, "cm H2O",
     "Centimeters of water (4\xC2\xB0"
     "C)"},
    {25, "in H2O",
     "Inches of water (4\xC2\xB0"
     "C)"},
    {26, "Torr", "Torr"},
    {33, "mm", "millimeters"},
    {34, "cm", "Centimeters"},
    {35, "m", "Meters"},
    {36, "km", "Kilometer"},
    {37, "in", "Inches"},
    {38, "ft", "Feet"},
    {49, "deg", "Degrees"},
    {50, "min", "Minutes"},
    {51, "sec", "Seconds"},
    {65, "uS/cm", "Microsiemens per centimeter"},
    {66, "mS/cm", "Millisiemens per centimeter"},
    {81, "ohm-cm", "Ohm-centimeters"},
    {97, "PSU", "Practical Salinity Units"},
    {113, "ppm", "Parts per million"},
    {114, "ppt", "Parts per thousand"},
    {115, "ppm N", "Parts per million Nitrogen"},
    {116, "ppm Cl", "Parts per million Chloride"},
    {117, "mg/L", "milligrams per liter"},
    {118, "\xC2\xB5g/L", "micrograms per liter"},
    {119, "\xC2\xB5M/L", "micromoles per liter"},
    {129, "g/cm3", "Grams per cubic centimeter"},
    {145, "pH", "pH"},
    {161, "\xC2\xB5V", "micro Volts"},
    {162, "mV", "milli Volts"},
    {163, "V ", "Volts"},
    {177, "% sat", "Percent saturation"},
    {193, "FNU", "formazin nephelometric units"},
    {194, "NTU", "nephelometric turbidity units"},
    {195, "FTU", "formazin turbidity units"},
};

// Id 20 has a row of its own, so it returns "Not Used" rather than the unknown-sensor text.
constexpr Named kSensors[] = {
    {1, "Temperature"},
    {2, "5 PSI full-scale gauge pressure with level and temperature (3.5m/11.5ft)"},
    {3, "15 PSI full-scale gauge pressure with level and temperature (11m/35ft)"},
    {4, "30 PSI full-scale gauge pressure with level and temperature (21m/69ft)"},
    {5, "100 PSI full-scale gauge pressure with level and temperature (70m/231ft) "},
    {6, "300 PSI full-scale gauge pressure with level and temperature (211m/692ft)"},
    {7, "500 PSI full-scale gauge pressure with level and temperature (351m/1153ft)"},
    {8, "1000 PSI full-scale absolute pressure with level and temperature (703m/2306.4 ft)"},
    {9, "30 PSI full-scale absolute pressure with level and temperature (10.9m/35.8ft)"},
    {10, "100 PSI full-scale absolute pressure with level and temperature (60.1m/197.3ft)"},
    {11, "300 PSI full-scale absolute pressure with level and temperature (200.7m/658.7ft)"},
    {12, "500 PSI full-scale absolute pressure with level and temperature (341.3m/1120ft)"},
    {13, "30 PSI full-scale absolute pressure with temperature (barometric)"},
    {14, "5 PSI full-scale gauge pressure with level, temperature, and conductivity (3.5m/11.5ft)"},
    {15, "15 PSI full-scale gauge pressure with level, temperature, and conductivity (11m/35ft)"},
    {16, "30 PSI full-scale gauge pressure with level, temperature, and conductivity (21m/69ft)"},
    {17, "100 PSI full-scale gauge pressure with level, temperature, and conductivity (70m/231ft)"},
    {18, "300 PSI full-scale gauge pressure with level, temperature, and conductivity (211m/692ft)"},
    {19, "500 PSI full-scale gauge pressure with level, temperature, and conductivity (351m/1153ft)"},
    {20, "Not Used"},
    {21, "30 PSI full-scale absolute pressure with level, temperature, and conductivity (10.9m/35.8ft)"},
    {22, "100 PSI full-scale absolute pressure with level, temperature, and conductivity (60.1m/197.3ft)"},
    {23, "300 PSI full-scale absolute pressure with level, temperature, and conductivity (200.7m/658.7ft)"},
    {24, "500 PSI full-scale absolute pressure with level, temperature, and conductivity (341.3m/1120ft)"},
    {25, "16.5 PSI full-scale absolute pressure (barometric)"},
    {26, "pH analog sensor"},
    {27, "pH/ORP analog sensor"},
    {28, "Dissolved Oxygen Clark Cell analog sensor"},
    {29, "Nitrate (NO3-) analog sensor"},
    {30, "Ammonium (NH4+) analog sensor"},
    {31, "Chloride (Cl-) analog sensor"},
    {32, "100 foot full-scale level with absolute pressure and temperature (30m/100ft)"},
    {33, "250 foot full-scale level with absolute pressure and temperature (90m/250ft)"},
    {34, "30 foot full-scale level with absolute pressure and temperature (9m/30ft)"},
    {35, "Conductivity and temperature"},
    {42, "Optical dissolved oxygen with temperature."},
};

// Shared by units_text and units_description so both search the same rows; for example id 19 gives
// "kPa" and "Kilopascals", and id 4 gives "?" and "Unknown Units ID".
const Units* find_units(unsigned id) { return find_row(kUnits, id); }

}  // namespace

const char* model_name(unsigned device_type) {
  const Named* row = find_row(kModels, device_type);
  return row ? row->text : "Unknown, invalid, or reserved";
}

const char* log_type_word(int log_type) {
  // The range is checked on the signed value before the cast, so a negative log type cannot wrap
  // into a huge index.
  if (log_type < 1 || log_type >= static_cast<int>(kLogTypes.size())) return kLogTypes[0];
  return kLogTypes[static_cast<std::size_t>(log_type)];
}

const char* parameter_name(unsigned parameter_id) {
  const Named* row = find_row(kParameters, parameter_id);
  return row ? row->text : "Unknown Parameter ID";
}

const char* units_text(unsigned units_id) {
  const Units* row = find_units(units_id);
  return row ? row->text : "?";
}

const char* units_description(unsigned units_id) {
  const Units* row = find_units(units_id);
  return row ? row->description : "Unknown Units ID";
}

const char* sensor_name(unsigned sensor_id) {
  const Named* row = find_row(kSensors, sensor_id);
  return row ? row->text : "Unknown Sensor ID";
}

}  // namespace limn::agent
