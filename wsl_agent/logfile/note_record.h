// One decoded note of a WSL notes section.
//
// Record in the file: u8 total length L (>= 8, the length byte included),
// LogTime (u32 seconds, u16 fraction), u8 kind (0..9), then the payload.
// Kind 0 of the new form has a u16 marker 2 at offset 8, the class (0..16)
// at offset 10, a sub-code at offset 11 and its payload from offset 12.
#pragma once

#include <cstdint>
#include <vector>

#include "log_time.h"

namespace limn::decode {

inline constexpr std::uint32_t kNoteCheckWord = 0x434E4F54;  // 'CNOT'

inline constexpr std::size_t kNoteHeaderSize = 8;
inline constexpr std::size_t kNoteNewFormHeaderSize = 12;
inline constexpr std::uint16_t kNoteNewFormMarker = 2;
inline constexpr std::uint32_t kNoteMaxKind = 9;
inline constexpr std::uint32_t kNoteMaxClass = 16;

// Note kinds.
enum NoteKind : std::uint32_t {
  kNoteSensorOrLog = 0,    // by class
  kNoteUserClockSet = 1,   // payload: LogTime, the new time
  kNoteFaultClockSet = 2,  // payload: LogTime, the new time
  kNoteDeviceReset = 3,
  kNoteDeviceOffline = 4,
  kNoteDeviceOnline = 5,
  kNoteSensorDisabled = 6,  // payload: u16 number
  kNoteSensorEnabled = 7,   // payload: u16 number
  kNoteLogCommand = 8,      // payload: u16 command id
  kNoteAutoStarted = 9,
};

// Kind-0 classes, with the exact payload length each needs to render.
enum NoteClass : std::uint32_t {
  kClassUserNote = 0,     // any: UTF-16 text, length / 2 units
  kClassLogDownload = 1,  // >= 38
  kClassTdsFactor = 2,    // 8: serial, value
  kClassNoRendering = 3,
  kClassCellConstant = 4,           // 8
  kClassCellOffset = 5,             // 8
  kClassReferenceTemperature = 6,   // 8
  kClassAlpha = 7,                  // 8
  kClassBeta = 8,                   // 36: serial, eight values
  kClassCacheTimeout = 9,           // 6: serial, u16
  kClassDynamicSgFactor = 10,       // 8
  kClassSpecificGravity = 11,       // 8
  kClassZeroPressureOffset = 12,    // 10: serial, value, u16 units
  kClassLevelRefHeadPressure = 13,  // 10
  kClassRestoreFactoryLevel = 14,   // 4: serial
  kClassNewLevelReference = 15,     // 30
  kClassCalibrationExpired = 16,    // 20: serial, SYSTEMTIME (8 x u16 BE)
};

struct NoteRecord {
  std::uint32_t kind = 0;
  std::uint32_t note_class = 0;  // meaningful for kind 0
  std::uint16_t sub_code = 0;    // kept, not interpreted
  LogTime time;
  std::vector<std::uint8_t> payload;
  std::uint32_t check_word = kNoteCheckWord;
};

}  // namespace limn::decode
