// Status values of the WSL log-file reader. Negative (bit 31 set) means
// failure, zero or positive success, in the manner of HRESULTs. The values
// are part of the reader's contract and never change meaning.
#pragma once

#include <cstdint>

namespace limn::decode {

using LogStatus = std::int32_t;

namespace detail {
constexpr LogStatus Status(std::uint32_t bits) { return static_cast<LogStatus>(bits); }
}  // namespace detail

inline constexpr LogStatus kStatusOk = 0;
// Success, but the file has no data section (no channels, no records).
inline constexpr LogStatus kStatusNoDataSection = detail::Status(0x01020082u);
// The reader holds no log object.
inline constexpr LogStatus kStatusNoLogObject = detail::Status(0x80004002u);
// No path given; a text container read while no file is open.
inline constexpr LogStatus kStatusNoPath = detail::Status(0x80004003u);
// General failure: a read or position failed, malformed binary header or hex
// line, over-long text line, section shorter than stated, empty configuration.
inline constexpr LogStatus kStatusFail = detail::Status(0x80004005u);
// An exception (for example an exhausted allocation) interrupted loading.
inline constexpr LogStatus kStatusUnexpected = detail::Status(0x8000FFFFu);
inline constexpr LogStatus kStatusEmptyPath = detail::Status(0x81020001u);
inline constexpr LogStatus kStatusFileNotFound = detail::Status(0x81020002u);
inline constexpr LogStatus kStatusOpenFailed = detail::Status(0x81020004u);
// Text container: no "<InSituLogFile>" line or unreadable container header.
inline constexpr LogStatus kStatusContainerHeader = detail::Status(0x81020005u);
inline constexpr LogStatus kStatusContainerConfiguration = detail::Status(0x81020006u);
inline constexpr LogStatus kStatusContainerNotes = detail::Status(0x81020007u);
inline constexpr LogStatus kStatusContainerData = detail::Status(0x81020008u);
// Text container: the line after the data section lacks "</InSituLogFile>".
inline constexpr LogStatus kStatusContainerClose = detail::Status(0x81020009u);
// Text container: the three section sizes do not add up to the container size.
inline constexpr LogStatus kStatusContainerSize = detail::Status(0x8102000Au);
// Configuration: unknown settings layout, too many steps, unknown tag type.
inline constexpr LogStatus kStatusBadLayout = detail::Status(0x8102006Du);
// Configuration: bad log type; a settings query for another log type.
inline constexpr LogStatus kStatusBadLogType = detail::Status(0x81020071u);
// An index (note, channel, record) is out of range.
inline constexpr LogStatus kStatusOutOfRange = detail::Status(0x81020079u);
// A meta tag was not found.
inline constexpr LogStatus kStatusTagNotFound = detail::Status(0x8102007Bu);
// A section's format version is not supported.
inline constexpr LogStatus kStatusBadVersion = detail::Status(0x81020081u);
// An on-demand record read found no open file.
inline constexpr LogStatus kStatusNoSource = detail::Status(0x8102008Fu);
// An on-demand record read failed.
inline constexpr LogStatus kStatusRecordRead = detail::Status(0x81020091u);
// Notes were asked for while the log holds no notes.
inline constexpr LogStatus kStatusNoNotes = detail::Status(0x81020093u);
// A note record is malformed (the note is skipped).
inline constexpr LogStatus kStatusBadNote = detail::Status(0x810200A1u);

constexpr bool Failed(LogStatus s) { return s < 0; }
constexpr bool Succeeded(LogStatus s) { return s >= 0; }

}  // namespace limn::decode
