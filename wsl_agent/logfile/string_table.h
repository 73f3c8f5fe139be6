// The system string table: display texts by numeric id (10000 to 10569),
// compiled in, with an optional override file "SystemStringTable.txt" in the
// running program's folder.
//
// Override file: one entry per line (LF ends a line, CR is dropped), the
// line trimmed of every character up to U+0020 and from U+007F to U+00FF at
// both ends, then split at TABs: the first field (trimmed) is the decimal id,
// the second (trimmed) the new text; lines with fewer than two fields,
// and ids the table does not hold, are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace limn::decode {

inline constexpr std::uint32_t kStringTableFirstId = 10000;
inline constexpr std::size_t kStringTableSize = 570;
inline constexpr std::string_view kStringTableFileName = "SystemStringTable.txt";
// Override files are read up to this size; the lines beyond are ignored.
inline constexpr std::size_t kStringOverrideLimit = 8u << 20;

// Ids the reader looks up.
enum StringId : std::uint32_t {
  kStrDate = 10000,
  kStrName = 10020,
  kStrUnknown = 10045,
  kStrInterval = 10080,
  kStrSensor = 10087,
  kStrSpecificGravity = 10103,
  kStrTimeUtc = 10110,
  kStrStartTime = 10152,
  kStrStopTime = 10153,
  kStrTdsFactor = 10167,
  kStrDynamicSgFactor = 10169,
  kStrSetNewReference = 10178,
  kStrLevelRefHeadPressure = 10186,
  kStrUserNote = 10187,
  kStrUserAdjustedTime = 10188,
  kStrFaultRecoveryAdjustedTime = 10189,
  kStrDeviceReset = 10190,
  kStrDeviceTakenOffline = 10191,
  kStrDevicePutOnline = 10192,
  kStrSensorDisabled = 10193,
  kStrSensorEnabled = 10194,
  kStrManualStartCommand = 10195,
  kStrRestartCommand = 10196,
  kStrSuspendCommand = 10197,
  kStrResumeCommand = 10198,
  kStrManualStopCommand = 10199,
  kStrLogAutoStarted = 10200,
  kStrTemperature = 10293,
  kStrDepth = 10295,
  kStrFirstUnits = 10415,  // units abbreviations 10415 .. 10476
  kStrZeroPressureOffset = 10512,
  kStrUsedBattery = 10521,
  kStrUsedMemory = 10524,
  kStrCellOffset = 10532,
  kStrCellConstant = 10533,
  kStrReferenceTemperature = 10534,
  kStrAlpha = 10535,
  kStrBeta = 10536,
  kStrCacheTimeout = 10537,
  kStrLogDownload = 10562,
  kStrRestoreFactorySettings = 10563,
  kStrLevel = 10564,
  kStrCalibrationExpired = 10569,
};

struct StringEntry {
  std::uint32_t id = 0;
  std::u16string text;
};

class StringTable {
 public:
  StringTable() = default;
  explicit StringTable(std::vector<StringEntry> entries);

  // A table of the 570 built-in entries.
  static StringTable BuiltIn();

  // The text of an id; an empty text for an id the table does not hold.
  const std::u16string& Lookup(std::uint32_t id) const;
  // Replaces the text of an id the table holds; false (nothing changed)
  // for any other id.
  bool Replace(std::uint32_t id, std::u16string text);

  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }

 private:
  std::size_t IndexOf(std::uint32_t id) const;  // size() when absent

  std::vector<StringEntry> entries_;
  std::uint32_t base_ = 0;
  std::uint32_t max_ = 0;
  bool contiguous_ = false;
};

// Applies the lines of an override file's bytes to the table. Never reads
// outside `bytes`; any content is accepted.
void ApplyStringOverrides(std::span<const std::uint8_t> bytes, StringTable& table);

// Reads the override file at `path` (up to kStringOverrideLimit bytes) and
// applies it. False when the file cannot be opened (or is not a regular
// file), or the table is empty.
bool ApplyStringOverrideFile(const std::string& path, StringTable& table);

// The process-wide table, built on first use: the built-in texts, then the
// override file in the program's folder when there is one. A file that is
// there but cannot be read is reported with the warning notice "System
// String Table" / "Failed to override system string table from file." and
// the built-in texts stay. The first call must happen before any concurrent
// use (for example one lookup at start-up).
const std::u16string& SystemString(std::uint32_t id);

}  // namespace limn::decode
