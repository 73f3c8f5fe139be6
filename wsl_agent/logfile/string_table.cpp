/*
 * Builds and serves the table of display texts keyed by numeric id. BuiltIn copies the compiled-in
 * entries into a StringTable, whose constructor records the first id, the highest id and whether
 * the ids run without gaps, so IndexOf can compute an index instead of scanning. Override bytes
 * are split into LF-ended lines, and each line is decoded, trimmed and split at TABs into an id
 * and a UTF-16 text for Replace, so overrides only change ids the table already holds.
 * SystemString builds one process table on its first call: the built-ins, then the override file
 * in the program folder when there is one.
 */
#include "string_table.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "limn/fileio.h"
#include "limn/program.h"
#include "limn/utf_text.h"

namespace limn::decode {
namespace {

// One compiled-in row. BuiltIn copies each row into a StringEntry, turning the text pointer into
// an owned std::u16string.
struct BuiltInEntry {
  // Must equal 10000 plus the row's index for IndexOf to take its constant-time path on the
  // built-in table.
  std::uint32_t id;
  // Points at a string literal, so it stays valid for the whole run.
  const char16_t* text;
};

// Ids run from 10000 without gaps. The ids the reader looks up carry the
// texts its notes need; the others are the labels, words and names of the
// same display family (reports, log properties, coordinates and time units,
// log types and states, sensors and parameters, long units names,
// diagnostics).
constexpr BuiltInEntry kBuiltIn[kStringTableSize] = {
    {10000, u"Date"},
    {10001, u"Time"},
    {10002, u"Date and Time"},
    {10003, u"Elapsed Time"},
    {10004, u"Report"},
    {10005, u"Log Report"},
    {10006, u"Report Created"},
    {10007, u"Created By"},
    {10008, u"Log Name"},
    {10009, u"Log Type"},
    {10010, u"Log Status"},
    {10011, u"Log Properties"},
    {10012, u"Device"},
    {10013, u"Device Type"},
    {10014, u"Serial Number"},
    {10015, u"Firmware Version"},
    {10016, u"Site"},
    {10017, u"Site Name"},
    {10018, u"Location"},
    {10019, u"Notes"},
    {10020, u"Name"},
    {10021, u"Description"},
    {10022, u"Comments"},
    {10023, u"Owner"},
    {10024, u"Company"},
    {10025, u"Project"},
    {10026, u"File Name"},
    {10027, u"File Size"},
    {10028, u"File Created"},
    {10029, u"Downloaded"},
    {10030, u"Download Time"},
    {10031, u"Total Records"},
    {10032, u"Records"},
    {10033, u"Record Count"},
    {10034, u"Channels"},
    {10035, u"Channel"},
    {10036, u"Parameter"},
    {10037, u"Units"},
    {10038, u"Value"},
    {10039, u"Minimum"},
    {10040, u"Maximum"},
    {10041, u"Average"},
    {10042, u"Status"},
    {10043, u"Mode"},
    {10044, u"Version"},
    {10045, u"Unknown"},
    {10046, u"Latitude"},
    {10047, u"Longitude"},
    {10048, u"Elevation"},
    {10049, u"Coordinates"},
    {10050, u"Degrees"},
    {10051, u"Minutes"},
    {10052, u"Seconds"},
    {10053, u"North"},
    {10054, u"South"},
    {10055, u"East"},
    {10056, u"West"},
    {10057, u"Datum"},
    {10058, u"Altitude"},
    {10059, u"Milliseconds"},
    {10060, u"Hours"},
    {10061, u"Days"},
    {10062, u"Weeks"},
    {10063, u"Months"},
    {10064, u"Years"},
    {10065, u"Millisecond"},
    {10066, u"Second"},
    {10067, u"Minute"},
    {10068, u"Hour"},
    {10069, u"Day"},
    {10070, u"Week"},
    {10071, u"Month"},
    {10072, u"Year"},
    {10073, u"Time Zone"},
    {10074, u"Local Time"},
    {10075, u"Daylight Saving Time"},
    {10076, u"Standard Time"},
    {10077, u"UTC Offset"},
    {10078, u"Clock"},
    {10079, u"Clock Drift"},
    {10080, u"Interval"},
    {10081, u"Log Interval"},
    {10082, u"Sample Interval"},
    {10083, u"Fast Interval"},
    {10084, u"Slow Interval"},
    {10085, u"Duration"},
    {10086, u"Maximum Interval"},
    {10087, u"Sensor"},
    {10088, u"Linear"},
    {10089, u"Linear Average"},
    {10090, u"Fast Linear"},
    {10091, u"Step Linear"},
    {10092, u"True Logarithmic"},
    {10093, u"Event"},
    {10094, u"Event Parameter"},
    {10095, u"Event Threshold"},
    {10096, u"Step"},
    {10097, u"Steps"},
    {10098, u"Step Duration"},
    {10099, u"Averaging"},
    {10100, u"Average Interval"},
    {10101, u"Samples Per Average"},
    {10102, u"Schedule"},
    {10103, u"Specific Gravity"},
    {10104, u"Pending"},
    {10105, u"Running"},
    {10106, u"Stopped"},
    {10107, u"Suspended"},
    {10108, u"Completed"},
    {10109, u"Overwritten"},
    {10110, u"Time (UTC)"},
    {10111, u"Deleted"},
    {10112, u"Scheduled"},
    {10113, u"Ready"},
    {10114, u"Not Started"},
    {10115, u"Memory Full"},
    {10116, u"Battery Low"},
    {10117, u"Overwrite When Full"},
    {10118, u"Wrap Mode"},
    {10119, u"Log Created"},
    {10120, u"Log Started"},
    {10121, u"Log Stopped"},
    {10122, u"Log Suspended"},
    {10123, u"Log Resumed"},
    {10124, u"Log Deleted"},
    {10125, u"Start Condition"},
    {10126, u"Stop Condition"},
    {10127, u"Manual Start"},
    {10128, u"Scheduled Start"},
    {10129, u"Manual Stop"},
    {10130, u"Scheduled Stop"},
    {10131, u"Start Date"},
    {10132, u"Stop Date"},
    {10133, u"First Record"},
    {10134, u"Last Record"},
    {10135, u"Record Interval"},
    {10136, u"Logging Method"},
    {10137, u"Memory Remaining"},
    {10138, u"Battery Remaining"},
    {10139, u"Battery Voltage"},
    {10140, u"Power Source"},
    {10141, u"External Power"},
    {10142, u"Internal Battery"},
    {10143, u"Level Reference"},
    {10144, u"Reference Value"},
    {10145, u"Reference Mode"},
    {10146, u"Level Mode"},
    {10147, u"Surface Elevation"},
    {10148, u"Depth to Water"},
    {10149, u"Head"},
    {10150, u"Pressure Offset"},
    {10151, u"Log Duration"},
    {10152, u"Start Time"},
    {10153, u"Stop Time"},
    {10154, u"Sensor Type"},
    {10155, u"Sensor Serial Number"},
    {10156, u"Sensor Name"},
    {10157, u"Sensor Version"},
    {10158, u"Sensor Status"},
    {10159, u"Sensor Connection"},
    {10160, u"Sensor Warm Up"},
    {10161, u"Sensor Calibration"},
    {10162, u"Calibration Date"},
    {10163, u"Calibration Due"},
    {10164, u"Calibrated By"},
    {10165, u"Factory Calibration"},
    {10166, u"User Calibration"},
    {10167, u"TDS Factor"},
    {10168, u"Conductivity Cell"},
    {10169, u"Dynamic Specific Gravity Factor"},
    {10170, u"Salinity Model"},
    {10171, u"Density"},
    {10172, u"Density Mode"},
    {10173, u"Fluid Type"},
    {10174, u"Fresh Water"},
    {10175, u"Salt Water"},
    {10176, u"Barometric Compensation"},
    {10177, u"Compensation"},
    {10178, u"Set new reference"},
    {10179, u"Level reference initialized to:"},
    {10180, u"Existing level reference used:"},
    {10181, u"Level Reference Set To:"},
    {10182, u"Reference Offset"},
    {10183, u"Previous Reference"},
    {10184, u"New Reference"},
    {10185, u"Reference Time"},
    {10186, u"Level Reference Head Pressure"},
    {10187, u"User Note"},
    {10188, u"User Adjusted Time To:"},
    {10189, u"Fault Recovery Adjusted Time To (UTC):"},
    {10190, u"Device Reset"},
    {10191, u"Device Taken Offline"},
    {10192, u"Device Put Online"},
    {10193, u"Sensor Disabled"},
    {10194, u"Sensor Enabled"},
    {10195, u"Manual Start Command"},
    {10196, u"Restart Command"},
    {10197, u"Suspend Command"},
    {10198, u"Resume Command"},
    {10199, u"Manual Stop Command"},
    {10200, u"Log auto-started due to lost clock"},
    {10201, u"Pressure"},
    {10202, u"Level Depth to Water"},
    {10203, u"Level Surface Elevation"},
    {10204, u"Level Elevation"},
    {10205, u"Conductivity"},
    {10206, u"Actual Conductivity"},
    {10207, u"Specific Conductivity"},
    {10208, u"Salinity"},
    {10209, u"Total Dissolved Solids"},
    {10210, u"Resistivity"},
    {10211, u"Water Density"},
    {10212, u"pH mV"},
    {10213, u"Oxidation Reduction Potential"},
    {10214, u"Dissolved Oxygen"},
    {10215, u"Dissolved Oxygen Saturation"},
    {10216, u"Oxygen Partial Pressure"},
    {10217, u"Turbidity"},
    {10218, u"Total Suspended Solids"},
    {10219, u"Chlorophyll a"},
    {10220, u"Rhodamine"},
    {10221, u"Ammonium"},
    {10222, u"Ammonia"},
    {10223, u"Nitrate"},
    {10224, u"Chloride"},
    {10225, u"Barometric Pressure"},
    {10226, u"Flow"},
    {10227, u"Volume"},
    {10228, u"Voltage"},
    {10229, u"Current"},
    {10230, u"External Voltage"},
    {10231, u"Internal Temperature"},
    {10232, u"Water Temperature"},
    {10233, u"Air Temperature"},
    {10234, u"Sensor Voltage"},
    {10235, u"Phycocyanin"},
    {10236, u"Phycoerythrin"},
    {10237, u"Fluorescein"},
    {10238, u"Crude Oil"},
    {10239, u"Refined Fuels"},
    {10240, u"Tryptophan"},
    {10241, u"Colored Dissolved Organic Matter"},
    {10242, u"Relative Humidity"},
    {10243, u"Dew Point"},
    {10244, u"Wind Speed"},
    {10245, u"Wind Direction"},
    {10246, u"Rainfall"},
    {10247, u"Solar Radiation"},
    {10248, u"Photosynthetically Active Radiation"},
    {10249, u"Vapor Pressure"},
    {10250, u"Head Pressure"},
    {10251, u"Gauge Pressure"},
    {10252, u"Absolute Pressure"},
    {10253, u"Pressure Sensor"},
    {10254, u"Level Sensor"},
    {10255, u"Temperature Sensor"},
    {10256, u"Conductivity Sensor"},
    {10257, u"pH Sensor"},
    {10258, u"ORP Sensor"},
    {10259, u"pH/ORP Sensor"},
    {10260, u"Dissolved Oxygen Sensor"},
    {10261, u"Optical Dissolved Oxygen Sensor"},
    {10262, u"Turbidity Sensor"},
    {10263, u"Chlorophyll Sensor"},
    {10264, u"Ammonium Sensor"},
    {10265, u"Nitrate Sensor"},
    {10266, u"Chloride Sensor"},
    {10267, u"Barometric Sensor"},
    {10268, u"Rhodamine Sensor"},
    {10269, u"Multiparameter Sonde"},
    {10270, u"Data Logger"},
    {10271, u"Vented Cable"},
    {10272, u"Non-vented Cable"},
    {10273, u"Communication Cable"},
    {10274, u"Desiccant"},
    {10275, u"Wiper"},
    {10276, u"Sensor Cap"},
    {10277, u"Reference Electrode"},
    {10278, u"Junction"},
    {10279, u"Membrane"},
    {10280, u"Optical Window"},
    {10281, u"Flow Cell"},
    {10282, u"Restrictor"},
    {10283, u"Sensor Guard"},
    {10284, u"Sensor Port"},
    {10285, u"Auxiliary Port"},
    {10286, u"Bulkhead"},
    {10287, u"Sensor Body"},
    {10288, u"Conductivity Cell Type"},
    {10289, u"Temperature Probe"},
    {10290, u"Thermistor"},
    {10291, u"RTD"},
    {10292, u"Strain Gauge"},
    {10293, u"Temperature"},
    {10294, u"Depth to Water"},
    {10295, u"Depth"},
    {10296, u"Level Surface Elevation (Datum)"},
    {10297, u"Specific Conductance"},
    {10298, u"Total Dissolved Solids (Calculated)"},
    {10299, u"Salinity (Calculated)"},
    {10300, u"Density (Calculated)"},
    {10301, u"Oxygen Concentration"},
    {10302, u"Oxygen Saturation"},
    {10303, u"Oxygen Temperature"},
    {10304, u"pH Temperature"},
    {10305, u"ORP Temperature"},
    {10306, u"Turbidity Temperature"},
    {10307, u"Baro Temperature"},
    {10308, u"Baro Pressure"},
    {10309, u"Air Pressure"},
    {10310, u"Compensated Pressure"},
    {10311, u"Uncompensated Pressure"},
    {10312, u"Raw Pressure"},
    {10313, u"Raw Temperature"},
    {10314, u"Raw Conductivity"},
    {10315, u"Raw Voltage"},
    {10316, u"Raw Count"},
    {10317, u"Frequency"},
    {10318, u"Period"},
    {10319, u"Resistance"},
    {10320, u"Counts"},
    {10321, u"Percent"},
    {10322, u"Ratio"},
    {10323, u"Event Count"},
    {10324, u"Pulse Count"},
    {10325, u"Total Flow"},
    {10326, u"Flow Rate"},
    {10327, u"Velocity"},
    {10328, u"Stage"},
    {10329, u"Discharge"},
    {10330, u"Water Level"},
    {10331, u"Groundwater Level"},
    {10332, u"Tide Level"},
    {10333, u"Staff Gauge"},
    {10334, u"Well Depth"},
    {10335, u"Casing Height"},
    {10336, u"Screen Depth"},
    {10337, u"Pump Rate"},
    {10338, u"Drawdown"},
    {10339, u"Recovery"},
    {10340, u"Slug Test"},
    {10341, u"Pump Test"},
    {10342, u"Step Test"},
    {10343, u"Aquifer Test"},
    {10344, u"Specific Capacity"},
    {10345, u"Transmissivity"},
    {10346, u"Storativity"},
    {10347, u"Hydraulic Conductivity"},
    {10348, u"Porosity"},
    {10349, u"Infiltration"},
    {10350, u"Evaporation"},
    {10351, u"Precipitation"},
    {10352, u"Snow Depth"},
    {10353, u"Degrees Celsius"},
    {10354, u"Degrees Fahrenheit"},
    {10355, u"Kelvin"},
    {10356, u"Pounds per Square Inch"},
    {10357, u"Pascals"},
    {10358, u"Kilopascals"},
    {10359, u"Bars"},
    {10360, u"Millibars"},
    {10361, u"Millimeters of Mercury"},
    {10362, u"Inches of Mercury"},
    {10363, u"Centimeters of Water"},
    {10364, u"Inches of Water"},
    {10365, u"Torr"},
    {10366, u"Millimeters"},
    {10367, u"Centimeters"},
    {10368, u"Meters"},
    {10369, u"Kilometers"},
    {10370, u"Inches"},
    {10371, u"Feet"},
    {10372, u"Degrees"},
    {10373, u"Minutes"},
    {10374, u"Seconds"},
    {10375, u"Microsiemens per Centimeter"},
    {10376, u"Millisiemens per Centimeter"},
    {10377, u"Ohm-Centimeters"},
    {10378, u"Practical Salinity Units"},
    {10379, u"Parts per Million"},
    {10380, u"Parts per Thousand"},
    {10381, u"Parts per Million Nitrogen"},
    {10382, u"Parts per Million Chloride"},
    {10383, u"Milligrams per Liter"},
    {10384, u"Micrograms per Liter"},
    {10385, u"Microliters per Liter"},
    {10386, u"Grams per Cubic Centimeter"},
    {10387, u"pH Units"},
    {10388, u"Microvolts"},
    {10389, u"Millivolts"},
    {10390, u"Volts"},
    {10391, u"Percent Saturation"},
    {10392, u"Formazin Nephelometric Units"},
    {10393, u"Nephelometric Turbidity Units"},
    {10394, u"Formazin Turbidity Units"},
    {10395, u"Cubic Feet per Second"},
    {10396, u"Cubic Feet per Minute"},
    {10397, u"Cubic Feet per Hour"},
    {10398, u"Cubic Feet per Day"},
    {10399, u"Gallons per Second"},
    {10400, u"Gallons per Minute"},
    {10401, u"Gallons per Hour"},
    {10402, u"Million Gallons per Day"},
    {10403, u"Cubic Meters per Second"},
    {10404, u"Cubic Meters per Minute"},
    {10405, u"Cubic Meters per Hour"},
    {10406, u"Cubic Meters per Day"},
    {10407, u"Liters per Second"},
    {10408, u"Acre-Feet per Day"},
    {10409, u"Cubic Feet"},
    {10410, u"Gallons"},
    {10411, u"Million Gallons"},
    {10412, u"Cubic Meters"},
    {10413, u"Liters"},
    {10414, u"Acre-Feet"},
    {10415, u"C"},
    {10416, u"F"},
    {10417, u"K"},
    {10418, u"PSI"},
    {10419, u"Pa"},
    {10420, u"kPa"},
    {10421, u"Bar"},
    {10422, u"mBar"},
    {10423, u"mmHg"},
    {10424, u"inHg"},
    {10425, u"cmH2O"},
    {10426, u"inH2O"},
    {10427, u"Torr"},
    {10428, u"mm"},
    {10429, u"cm"},
    {10430, u"m"},
    {10431, u"km"},
    {10432, u"in"},
    {10433, u"ft"},
    {10434, u"deg"},
    {10435, u"min"},
    {10436, u"sec"},
    {10437, u"µS"},
    {10438, u"mS"},
    {10439, u"ohm-cm"},
    {10440, u"PSU"},
    {10441, u"ppm"},
    {10442, u"ppt"},
    {10443, u"ppmN"},
    {10444, u"ppmCL"},
    {10445, u"mgL"},
    {10446, u"ugL"},
    {10447, u"uML"},
    {10448, u"g/cm3"},
    {10449, u"pH"},
    {10450, u"µV"},
    {10451, u"mV"},
    {10452, u"V"},
    {10453, u"%Sat"},
    {10454, u"FNU"},
    {10455, u"NTU"},
    {10456, u"FTU"},
    {10457, u"ft3/s"},
    {10458, u"ft3/min"},
    {10459, u"ft3/hr"},
    {10460, u"ft3/day"},
    {10461, u"gal/s"},
    {10462, u"gal/min"},
    {10463, u"gal/hr"},
    {10464, u"MGD"},
    {10465, u"m3/sec"},
    {10466, u"m3/min"},
    {10467, u"m3/hr"},
    {10468, u"m3/day"},
    {10469, u"l/s"},
    {10470, u"acre-ft/day"},
    {10471, u"ft3"},
    {10472, u"gal"},
    {10473, u"mgal"},
    {10474, u"m3"},
    {10475, u"l"},
    {10476, u"acre-ft"},
    {10477, u"Diagnostics"},
    {10478, u"Self Test"},
    {10479, u"Passed"},
    {10480, u"Failed"},
    {10481, u"Warning"},
    {10482, u"Error"},
    {10483, u"Error Code"},
    {10484, u"Reset Count"},
    {10485, u"Power Up Count"},
    {10486, u"Last Reset"},
    {10487, u"Memory Test"},
    {10488, u"Battery Test"},
    {10489, u"Clock Test"},
    {10490, u"Sensor Test"},
    {10491, u"Communication Error"},
    {10492, u"Checksum Error"},
    {10493, u"Timeout"},
    {10494, u"Device Busy"},
    {10495, u"Device Not Found"},
    {10496, u"Port"},
    {10497, u"Baud Rate"},
    {10498, u"Connection"},
    {10499, u"Connected"},
    {10500, u"Disconnected"},
    {10501, u"Signal Strength"},
    {10502, u"Temperature Error"},
    {10503, u"Pressure Error"},
    {10504, u"Over Range"},
    {10505, u"Under Range"},
    {10506, u"Internal Error"},
    {10507, u"Watchdog Reset"},
    {10508, u"Brown-out Reset"},
    {10509, u"Firmware Update"},
    {10510, u"Boot Loader"},
    {10511, u"Hardware Version"},
    {10512, u"Zero Pressure Offset"},
    {10513, u"Pressure Range"},
    {10514, u"Pressure Type"},
    {10515, u"Absolute"},
    {10516, u"Gauge"},
    {10517, u"Vented"},
    {10518, u"Sealed"},
    {10519, u"Barometric Offset"},
    {10520, u"Atmospheric Pressure"},
    {10521, u"Used Battery"},
    {10522, u"Battery Level"},
    {10523, u"Battery Type"},
    {10524, u"Used Memory"},
    {10525, u"Memory Size"},
    {10526, u"Free Memory"},
    {10527, u"Total Memory"},
    {10528, u"Memory Usage"},
    {10529, u"Logs in Memory"},
    {10530, u"Maximum Logs"},
    {10531, u"Maximum Records"},
    {10532, u"Cell Offset"},
    {10533, u"Cell Constant"},
    {10534, u"Reference Temperature"},
    {10535, u"Alpha"},
    {10536, u"Beta"},
    {10537, u"Cache Timeout"},
    {10538, u"Calibration Coefficients"},
    {10539, u"Gain"},
    {10540, u"Offset"},
    {10541, u"Slope"},
    {10542, u"Intercept"},
    {10543, u"Calibration Point"},
    {10544, u"Calibration Solution"},
    {10545, u"Calibration Standard"},
    {10546, u"Calibration Temperature"},
    {10547, u"Calibration Expiration"},
    {10548, u"Last Calibration"},
    {10549, u"Next Calibration"},
    {10550, u"Calibration Report"},
    {10551, u"Calibration Passed"},
    {10552, u"Calibration Failed"},
    {10553, u"Sensor Drift"},
    {10554, u"Temperature Coefficient"},
    {10555, u"Temperature Compensation"},
    {10556, u"Pressure Compensation"},
    {10557, u"Salinity Compensation"},
    {10558, u"Conductivity Compensation"},
    {10559, u"Response Time"},
    {10560, u"Warm-Up Time"},
    {10561, u"Cache"},
    {10562, u"Log Download"},
    {10563, u"Restore factory settings"},
    {10564, u"Level"},
    {10565, u"Restore user settings"},
    {10566, u"Settings"},
    {10567, u"Default Settings"},
    {10568, u"Factory Settings"},
    {10569, u"Factory calibration has expired."},
};

// The characters stripped from both ends of a line and of each field: controls, space and TAB (up
// to U+0020), plus U+007F through U+00FF. Because TAB counts, a line's trailing TABs are removed
// before it is split.
bool Trimmed(char32_t c) { return c <= 0x20 || (c >= 0x7F && c <= 0xFF); }

// Works on a view, so nothing is copied. The result is a sub-view of s and is valid only while the
// underlying string lives.
std::u32string_view Trim(std::u32string_view s) {
  while (!s.empty() && Trimmed(s.front())) s.remove_prefix(1);
  while (!s.empty() && Trimmed(s.back())) s.remove_suffix(1);
  // An input made only of trimmed characters comes back as an empty view.
  return s;
}

// As wtol reads an id: optional sign, then the leading digits (0 when there
// are none); saturates instead of overflowing.
std::int64_t LeadingNumber(std::u32string_view s) {
  // Index of the next character to read. It moves past the sign, if any, and then past each digit
  // taken.
  std::size_t i = 0;
  bool negative = false;
  // Only one sign character is accepted. "+10045" gives 10045, "-5" gives -5, and "--5" stops at
  // the second '-' with value 0.
  if (i < s.size() && (s[i] == U'+' || s[i] == U'-')) negative = s[i++] == U'-';
  // The value stays 0 when no digit follows, so "x12" reads as id 0.
  std::int64_t value = 0;
  // Reading stops at the first non-digit, so "10045abc" reads as 10045.
  for (; i < s.size() && s[i] >= U'0' && s[i] <= U'9'; ++i) {
    // Once the value reaches 2147483647, further digits are ignored. The largest result is
    // therefore 2147483646*10+9 = 21474836469, well inside int64_t. Such values are then rejected
    // by the range check in ApplyLine.
    if (value < std::numeric_limits<std::int32_t>::max()) value = value * 10 + (s[i] - U'0');
  }
  // A negative result can only come from a leading '-'. ApplyLine drops such ids.
  return negative ? -value : value;
}

// `line` is scratch space reused from line to line.
void ApplyLine(const std::uint8_t* p, const std::uint8_t* end, std::u32string& line, StringTable& table) {
  // The buffer is reused across lines, so it must be emptied first. This keeps one allocation for
  // the whole file.
  line.clear();
  while (p < end) {
    // Decodes the next UTF-8 sequence and advances p through the line's bytes.
    char32_t c = limn::next_utf8(p, end);
    // CR is dropped anywhere in the line, not only before the LF, so CRLF files work.
    if (c != U'\r') line.push_back(c);
  }
  // Trimming the whole line first means an all-blank line, or one with only TABs, returns here.
  std::u32string_view rest = Trim(line);
  // An empty line changes nothing.
  if (rest.empty()) return;
  // Each TAB ends a field; what follows the last TAB is a field only when
  // it is not empty.
  std::u32string_view fields[2];
  // Number of fields taken so far, at most two.
  std::size_t count = 0;
  // At most two fields are taken. In "12\tA\tB" the loop stops after "A", and "B" is ignored.
  while (count < 2 && !rest.empty()) {
    // npos when no TAB remains. substr with npos then takes the rest of the line as the final
    // field.
    std::size_t tab = rest.find(U'\t');
    fields[count++] = rest.substr(0, tab);
    // With no TAB left, the field just stored is the last one.
    if (tab == std::u32string_view::npos) break;
    // Skips the TAB. If it was the last character, rest becomes empty and the loop ends. In
    // "12\t\tX" the second field is the empty text between the two TABs, so id 12 gets an empty
    // text.
    rest.remove_prefix(tab + 1);
  }
  // A line without a TAB-separated second field is ignored. For example, "10045 Unknown" has no
  // TAB and gives a single field.
  if (count < 2) return;
  // The id field is trimmed again because it may carry spaces before the TAB, as in "10045
  // \tText".
  std::int64_t id = LeadingNumber(Trim(fields[0]));
  // Ids outside the 32-bit unsigned range are dropped rather than truncated by the cast below.
  if (id < 0 || id > std::numeric_limits<std::uint32_t>::max()) return;
  std::u16string text;
  // Trims the text field and re-encodes each code point as UTF-16 for the table.
  for (char32_t c : Trim(fields[1])) limn::append_utf16(text, c);
  // Replace ignores ids the table does not hold, so unknown ids change nothing.
  table.Replace(static_cast<std::uint32_t>(id), std::move(text));
}

// Used only to initialise the static table inside SystemString.
StringTable BuildProcessTable() {
  // Starts from the built-in texts, so every failure path below still yields a full table.
  StringTable table = StringTable::BuiltIn();
  std::optional<std::string> dir = limn::program_dir();
  // Without a known program folder, the built-ins are used with no warning.
  if (!dir) return table;
  // The file name is appended directly to the string program_dir returned.
  const std::string path = *dir + std::string(kStringTableFileName);
  // A missing override file is silent. Only a file that exists but cannot be opened or read
  // triggers the warning.
  if (!limn::path_exists(path.c_str())) return table;
  // The table passed here holds all 570 built-ins, so a false result can only come from opening or
  // reading the file.
  if (!ApplyStringOverrideFile(path, table)) {
    limn::show_warning_box("System String Table", "Failed to override system string table from file.");
  }
  return table;
}

}  // namespace

// Finds the first id, the highest id and whether every entry i has id base_+i. If all three hold,
// IndexOf can use subtraction instead of a scan.
StringTable::StringTable(std::vector<StringEntry> entries) : entries_(std::move(entries)) {
  // An empty table keeps base_, max_ and contiguous_ at their defaults. IndexOf checks for
  // emptiness first anyway.
  if (entries_.empty()) return;
  base_ = entries_.front().id;
  contiguous_ = true;
  // Each entry is checked, so one gap or reordering turns off the contiguous path for the whole
  // table.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].id > max_) max_ = entries_[i].id;
    // Compares in size_t arithmetic, so base_+i does not wrap in 32 bits. For the built-ins, entry
    // 45 has id 10045, and base_ ends as 10000 with max_ 10569.
    if (entries_[i].id != base_ + i) contiguous_ = false;
  }
}

// Copies the compiled-in rows into owned entries. The constructor sees ids 10000..10569 in order
// and marks the table contiguous.
StringTable StringTable::BuiltIn() {
  std::vector<StringEntry> entries;
  // One allocation for all rows.
  entries.reserve(kStringTableSize);
  for (const BuiltInEntry& e : kBuiltIn) entries.push_back({e.id, e.text});
  return StringTable(std::move(entries));
}

// Returns entries_.size() as the "absent" marker, which Lookup and Replace both test.
std::size_t StringTable::IndexOf(std::uint32_t id) const {
  // Rejecting ids above max_ first is what keeps the contiguous path in range. For a contiguous
  // table max_ is base_+size()-1, so id-base_ is always below size().
  if (entries_.empty() || id > max_) return entries_.size();
  // Example: id 10045 gives index 45. Id 9999 is below base_ and is reported as absent.
  if (contiguous_) return id >= base_ ? id - base_ : entries_.size();
  // The fallback for tables with gaps or out-of-order ids is a linear scan. With duplicate ids,
  // the first match wins.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].id == id) return i;
  }
  return entries_.size();
}

// Returns a reference into the table, or to a function-local empty string for an absent id. The
// reference stays valid until that entry's text is replaced or the table is destroyed.
const std::u16string& StringTable::Lookup(std::uint32_t id) const {
  // Shared by every table and never changed, so returning a reference to it is always valid.
  static const std::u16string kEmpty;
  std::size_t i = IndexOf(id);
  return i < entries_.size() ? entries_[i].text : kEmpty;
}

// Takes the text by value so callers can move into it. An absent id leaves the table unchanged and
// the text is discarded.
bool StringTable::Replace(std::uint32_t id, std::u16string text) {
  std::size_t i = IndexOf(id);
  if (i >= entries_.size()) return false;
  entries_[i].text = std::move(text);
  return true;
}

// A missing final LF is fine: the last line still runs to the end of the bytes. An empty span
// applies nothing.
void ApplyStringOverrides(std::span<const std::uint8_t> bytes, StringTable& table) {
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* const end = p + bytes.size();
  // A UTF-8 byte-order mark is not part of the first id.
  if (end - p >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) p += 3;
  // One scratch buffer shared by all lines, reset by ApplyLine.
  std::u32string line;
  while (p < end) {
    const std::uint8_t* eol = p;
    while (eol < end && *eol != '\n') ++eol;
    // The line excludes its LF. An empty line, such as one from "\n\n", returns at once in
    // ApplyLine.
    ApplyLine(p, eol, line, table);
    // Steps past the LF. For bytes ending in "\n", p lands on end and no extra empty line is
    // applied.
    p = eol < end ? eol + 1 : end;
  }
}

// Returns true whenever the bytes were read, even if no line changed the table.
bool ApplyStringOverrideFile(const std::string& path, StringTable& table) {
  // Checked before touching the file, so an empty table never opens it.
  if (table.empty()) return false;
  const limn::RegularFile file = limn::open_regular(path.c_str());
  if (!file) return false;
  // Allocates at most kStringOverrideLimit bytes (8 MiB), whatever the file's stated size.
  std::vector<std::uint8_t> bytes(
      static_cast<std::size_t>(std::min<std::uint64_t>(file.size, kStringOverrideLimit)));
  // Reads from offset 0 in one call. A failed read returns false and leaves the table untouched.
  const std::optional<std::size_t> got = limn::read_at(file.fd, 0, bytes.data(), bytes.size());
  if (!got) return false;
  // Keeps only the bytes actually read, which may be fewer than the stated size.
  bytes.resize(*got);
  // This holds only when the read reached the limit. Smaller files are applied whole, including a
  // last line without an LF.
  if (bytes.size() >= kStringOverrideLimit) {
    // Cut at the last complete line so no entry gets a clipped text.
    while (!bytes.empty() && bytes.back() != '\n') bytes.pop_back();
  }
  ApplyStringOverrides(bytes, table);
  return true;
}

// Builds the table once, on the first call. Every later call reads the same static table, which is
// never modified after it is built. The returned references therefore last until the program
// exits.
const std::u16string& SystemString(std::uint32_t id) {
  static const StringTable table = BuildProcessTable();
  return table.Lookup(id);
}

}  // namespace limn::decode
