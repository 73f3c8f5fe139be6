// The identifier tables of the WSL record export: known ids, the catch-all
// texts at the gaps and ends of each table, and texts with significant
// blanks or UTF-8 signs.
#include <gtest/gtest.h>

#include <string>

#include "export_tables.h"

namespace {

using namespace limn::agent;

// One expected row for a table lookup: the id passed in and the exact C string the lookup must
// return. The model, parameter and sensor suites share this row type.
struct IdText {
  unsigned id;
  const char* text;
};

// Each row listed in the instantiation below becomes its own test case. A wrong text then fails
// only that row's case, and every other row still runs.
class ModelTable : public ::testing::TestWithParam<IdText> {};
TEST_P(ModelTable, NamesTheModel) { EXPECT_STREQ(model_name(GetParam().id), GetParam().text); }
// The known ids leave gaps at 7 and 11. The rows probe those gaps, the id below the first (0), the
// id just past the last (13) and 65535, and each of them must give the same catch-all text.
INSTANTIATE_TEST_SUITE_P(
    Export, ModelTable,
    ::testing::Values(IdText{1, "Level TROLL 500"}, IdText{2, "Level TROLL 700"}, IdText{3, "Baro TROLL 500"},
                      IdText{4, "Level TROLL 300"}, IdText{5, "Aqua TROLL 200"}, IdText{6, "Level TROLL 200"},
                      IdText{8, "Level TROLL 100"}, IdText{9, "Baro TROLL 100"}, IdText{10, "Aqua TROLL 100"},
                      IdText{12, "RDOS Pro"}, IdText{0, "Unknown, invalid, or reserved"},
                      IdText{7, "Unknown, invalid, or reserved"}, IdText{11, "Unknown, invalid, or reserved"},
                      IdText{13, "Unknown, invalid, or reserved"},
                      IdText{65535, "Unknown, invalid, or reserved"}));

// The log-type lookup takes a signed int. Indices 0 to 7 map onto the word array by position, and
// the neighbours outside that range, 8 and -1, fall back to the text of index 0.
TEST(LogTypeTable, WordsAndInvalid) {
  const char* words[] = {"invalid",    "linear",      "linearavg", "fastlinear",
                         "steplinear", "logarithmic", "event",     "count"};
  // Streaming the index into the failure message shows which of the eight types went wrong.
  for (int type = 0; type <= 7; ++type) EXPECT_STREQ(log_type_word(type), words[type]) << type;
  EXPECT_STREQ(log_type_word(8), "invalid");
  EXPECT_STREQ(log_type_word(-1), "invalid");
}

class ParameterTable : public ::testing::TestWithParam<IdText> {};
TEST_P(ParameterTable, NamesTheParameter) { EXPECT_STREQ(parameter_name(GetParam().id), GetParam().text); }
// Ids 26, 27 and 29 sit in the gaps between 25 and 30, and 31 is one past the last known id, 30.
// This proves the parameter table is sparse, so an id inside its range can still be unknown.
INSTANTIATE_TEST_SUITE_P(
    Export, ParameterTable,
    ::testing::Values(IdText{1, "Temperature"}, IdText{2, "Pressure"}, IdText{4, "Level, Depth to Water"},
                      IdText{13, "Total Dissolved Solids"}, IdText{14, "Density of Water"},
                      IdText{21, "Dissolved Oxygen % saturation"}, IdText{25, "Turbidity"},
                      IdText{30, "Oxygen Partial Pressure"}, IdText{0, "Unknown Parameter ID"},
                      IdText{26, "Unknown Parameter ID"}, IdText{27, "Unknown Parameter ID"},
                      IdText{29, "Unknown Parameter ID"}, IdText{31, "Unknown Parameter ID"}));

// A units id has two lookups, a short text and a longer description. Both are checked for the same
// id in one case.
struct UnitsRow {
  unsigned id;
  const char* text;
  const char* description;
};

// Both texts are compared in one case, so a row that matches on one lookup but not the other still
// fails.
class UnitsTable : public ::testing::TestWithParam<UnitsRow> {};
TEST_P(UnitsTable, TextAndDescription) {
  EXPECT_STREQ(units_text(GetParam().id), GetParam().text);
  EXPECT_STREQ(units_description(GetParam().id), GetParam().description);
}
// Some texts keep blanks that matter: id 0 gives a single space and id 163 gives "V " with a
// trailing space. The \xC2\xB0 and \xC2\xB5 escapes are UTF-8 byte pairs. Each literal is split
// before the following "C" because C would otherwise be read as a further hex digit of the escape.
// The ids 4, 164 and 196 give "?" and the catch-all description.
INSTANTIATE_TEST_SUITE_P(
    Export, UnitsTable,
    ::testing::Values(UnitsRow{0, " ", "None"}, UnitsRow{1, "C", "Celsius"}, UnitsRow{3, "K", "Kelvin"},
                      UnitsRow{17, "PSI", "Pounds per square inch"}, UnitsRow{20, "Bar", "bars"},
                      UnitsRow{22, "mm Hg",
                               "Millimeters of Mercury (0\xC2\xB0"
                               "C)"},
                      UnitsRow{25, "in H2O",
                               "Inches of water (4\xC2\xB0"
                               "C)"},
                      UnitsRow{35, "m", "Meters"}, UnitsRow{51, "sec", "Seconds"},
                      UnitsRow{118, "\xC2\xB5g/L", "micrograms per liter"},
                      UnitsRow{161, "\xC2\xB5V", "micro Volts"}, UnitsRow{163, "V ", "Volts"},
                      UnitsRow{177, "% sat", "Percent saturation"},
                      UnitsRow{195, "FTU", "formazin turbidity units"}, UnitsRow{4, "?", "Unknown Units ID"},
                      UnitsRow{164, "?", "Unknown Units ID"}, UnitsRow{196, "?", "Unknown Units ID"}));

class SensorTable : public ::testing::TestWithParam<IdText> {};
TEST_P(SensorTable, NamesTheSensor) { EXPECT_STREQ(sensor_name(GetParam().id), GetParam().text); }
// Sensor texts are compared byte for byte. Id 5's text ends in a blank and id 42's ends in a full
// stop. Id 23's text is joined from two adjacent literals into one string.
INSTANTIATE_TEST_SUITE_P(
    Export, SensorTable,
    ::testing::Values(IdText{1, "Temperature"},
                      IdText{4, "30 PSI full-scale gauge pressure with level and temperature (21m/69ft)"},
                      IdText{5, "100 PSI full-scale gauge pressure with level and temperature (70m/231ft) "},
                      IdText{20, "Not Used"},
                      IdText{23,
                             "300 PSI full-scale absolute pressure with level, temperature, and conductivity "
                             "(200.7m/658.7ft)"},
                      IdText{35, "Conductivity and temperature"},
                      IdText{42, "Optical dissolved oxygen with temperature."},
                      IdText{0, "Unknown Sensor ID"}, IdText{36, "Unknown Sensor ID"},
                      IdText{41, "Unknown Sensor ID"}, IdText{43, "Unknown Sensor ID"},
                      IdText{5000, "Unknown Sensor ID"}));

// Every table text fits the field it is copied into, except the unknown
// model's text, which the 19-character device_id cuts.
TEST(ExportTables, TextsFitTheirFields) {
  // Every id from 0 to 69999 goes through every lookup, which reaches well past 65535. The
  // catch-all texts are therefore measured along with the known ones.
  for (unsigned id = 0; id < 70000; ++id) {
    if (std::string(model_name(id)) != "Unknown, invalid, or reserved") {
      // ASSERT ends the test at the first oversize text, rather than reporting the same bad entry
      // for thousands of ids.
      ASSERT_LE(std::string(model_name(id)).size(), 19u) << id;
    }
    // The limits count bytes through std::string::size. A two-byte UTF-8 sign, as in the
    // micrograms text, therefore takes two of the nine bytes allowed for a units text.
    ASSERT_LE(std::string(parameter_name(id)).size(), 31u) << id;
    ASSERT_LE(std::string(units_text(id)).size(), 9u) << id;
    ASSERT_LE(std::string(units_description(id)).size(), 31u) << id;
    // Sensor names get the widest limit, 99 bytes, because id 23's name alone runs past 90
    // characters.
    ASSERT_LE(std::string(sensor_name(id)).size(), 99u) << id;
  }
}

}  // namespace
