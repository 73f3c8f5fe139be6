/*
 * Builds, on first use, a table of 218 UTF-16 key names indexed by key id. The fixed names come
 * first, then five "CHn key" names for each of 32 channels, then the trailing names. Lookups go
 * both ways: MetaKeyName maps an id to its name, with out-of-range ids falling back to id 0, and
 * KeyIdOfName scans the names linearly with ASCII case folding and returns the first match. The
 * table is a function-local static, so C++ initialises it once even when several threads call in.
 */
#include "meta_tags.h"

#include <array>
#include <string>

namespace limn::decode {
namespace {

// A name's position is its key id. Inserting or reordering names here shifts every later id and
// breaks the MetaKey values in the header along with the assertions below.
const char *const kFixedNames[] = {"Unknown",
                                   "MetaVersion",
                                   "DemoModeApp",
                                   "DeviceName",
                                   "LogFileNum",
                                   "DeviceSerialNum",
                                   "DeviceTypeId",
                                   "FirmwareRev",
                                   "HardwareRev",
                                   "SiteName",
                                   "SiteGUID",
                                   "CreatorUserName",
                                   "CreatorComputerName",
                                   "ApplicationName",
                                   "ApplicationVer",
                                   "CreateDateTime",
                                   "LogGUID",
                                   "LogType",
                                   "LevelMeasurementMode",
                                   "SpecificGravity",
                                   "LevelReferenceMode",
                                   "RemindMeLater",
                                   "LevelReferenceVal",
                                   "LevelUnitId",
                                   "LevelRefDepthOfProbe",
                                   "LevelRefPressureOffset",
                                   "LevelRefPressure",
                                   "LevelRefPressureUnitId",
                                   "LevelRefTemp",
                                   "LevelRefTempUnitId",
                                   "EventSensorId",
                                   "EventParameterId",
                                   "EventUnitsId",
                                   "EventSensorSerialNum",
                                   "BaroAdjustedValues",
                                   "LevelOffset",
                                   "LevelRefHeadPressure",
                                   "DynamicSpecificGravityFactor",
                                   "TDSFactor",
                                   "SpecCondMethod_KCellOffset",
                                   "SpecCondMethod_KCellConstant",
                                   "SpecificConductivityMethod",
                                   "SpecCondCoeff_RefTemp",
                                   "SpecCondCoeff_Alpha",
                                   "SpecCondCoeff_Beta0",
                                   "SpecCondCoeff_Beta1",
                                   "SpecCondCoeff_Beta2",
                                   "SpecCondCoeff_Beta3",
                                   "SpecCondCoeff_Beta4",
                                   "SpecCondCoeff_Beta5",
                                   "SpecCondCoeff_Beta6",
                                   "SpecCondCoeff_Beta7",
                                   "ValueCacheTimeOut",
                                   "LogChannelCount"};
// The fixed names must end exactly where the channel block begins, at id 54.
static_assert(std::size(kFixedNames) == kKeyFirstChannel);

const char *const kChannelKeyNames[] = {"SensorConnection", "SensorId", "ParameterNumber", "ParameterId",
                                        "UnitsId"};

const char *const kTrailingNames[] = {"VHermit_PumpTestId", "VHermit_PumpTestName", "VHermit_HermitId",
                                      "VHermit_HermitName"};
// 54 fixed + 5 * 32 channel keys + 4 trailing = 218.
static_assert(kKeyFirstChannel + 5 * kCatalogueChannels + std::size(kTrailingNames) == kMetaKeyCount);

// Widens one byte to one unit, which is right only for ASCII, as every catalogue name is.
std::u16string Widen(const std::string &ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::array<std::u16string, kMetaKeyCount> BuildCatalogue() {
  std::array<std::u16string, kMetaKeyCount> names;
  // Fill order sets the ids, and the channel block must match ChannelKeyId: channel in the outer
  // loop, key in the inner loop.
  int id = 0;
  for (const char *name : kFixedNames) names[id++] = Widen(name);
  for (int c = 0; c < kCatalogueChannels; ++c)
    for (const char *key : kChannelKeyNames) names[id++] = Widen("CH" + std::to_string(c) + " " + key);
  for (const char *name : kTrailingNames) names[id++] = Widen(name);
  return names;
}

const std::array<std::u16string, kMetaKeyCount> &Catalogue() {
  // Built once and then shared by every lookup. The returned references stay valid for the life of
  // the program.
  static const std::array<std::u16string, kMetaKeyCount> names = BuildCatalogue();
  return names;
}

// Folds A-Z only. Other UTF-16 units must match exactly, so non-ASCII letters that differ in case
// compare unequal.
char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }

}  // namespace

const std::u16string &MetaKeyName(int key_id) {
  // Negative ids and ids of 218 or more resolve to "Unknown".
  if (key_id < 0 || key_id >= kMetaKeyCount) key_id = kKeyUnknown;
  return Catalogue()[key_id];
}

int KeyIdOfName(std::u16string_view name) {
  const auto &names = Catalogue();
  // Linear scan over all 218 names; the first match wins. A tag literally named "unknown" maps to
  // id 0, the same as an unmatched name.
  for (int id = 0; id < kMetaKeyCount; ++id)
    if (SameTagName(names[id], name)) return id;
  return kKeyUnknown;
}

bool SameTagName(std::u16string_view a, std::u16string_view b) {
  // Folding never changes a length, so strings of different lengths can be rejected at once.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

}  // namespace limn::decode
