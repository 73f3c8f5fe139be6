// Time stamps of WSL sections and their conversions. A LogTime is 6 bytes in
// a file: u32 seconds since 1970-01-01 00:00:00 UTC, then a u16 fraction in
// 1/65536 s. Every conversion to calendar time rounds to the millisecond and
// clamps to 1970-01-01 00:00:00.000 .. 2020-01-01 00:00:00.000.
#pragma once

#include <cstdint>

#include "limn/calendar_time.h"

namespace limn::decode {

// Calendar time with the fields (and order) of a Windows SYSTEMTIME: the
// platform layer's record. wDayOfWeek: 0 Sunday .. 6 Saturday.
using SystemTime = limn::CalendarTime;

struct LogTime {
  std::uint32_t seconds = 0;
  std::uint16_t fraction = 0;
  bool operator==(const LogTime&) const = default;
};

// 100-ns ticks since 1601-01-01 UTC (a Windows FILETIME).
inline constexpr std::uint64_t kFileTime1970 = 116444736000000000ull;
inline constexpr std::uint64_t kFileTime2020 = 132223104000000000ull;
inline constexpr std::uint64_t kTicksPerSecond = 10000000ull;
inline constexpr std::uint64_t kTicksPerMillisecond = 10000ull;

// FILETIME to calendar time (milliseconds truncated, as Windows does).
SystemTime FileTimeToSystemTime(std::uint64_t filetime);
// Calendar time to FILETIME; false for fields out of range (month 13, day 0,
// February 30, hour 24, a year before 1601 ...).
bool SystemTimeToFileTime(const SystemTime& time, std::uint64_t& filetime);

// FILETIME of a LogTime, milliseconds rounded to the nearest, not clamped.
std::uint64_t LogTimeToFileTime(LogTime time);
// LogTime to calendar time (UTC), rounded and clamped.
SystemTime LogTimeToSystemTime(LogTime time);
// The whole seconds since 1970-01-01 00:00:00 UTC of LogTimeToSystemTime(time)
// (its milliseconds dropped), without building the calendar record.
std::int64_t LogTimeToUnixSeconds(LogTime time);
// Calendar time (UTC) to LogTime: clamped first; an invalid record counts as
// the lower bound (seconds 0, fraction 0).
LogTime SystemTimeToLogTime(const SystemTime& time);
// Through calendar time: convert, add milliseconds, convert back (clamped).
LogTime AddMilliseconds(LogTime time, std::int64_t milliseconds);

// The two bounds as calendar time: 1970-01-01 (a Thursday) and 2020-01-01
// (a Wednesday), both 00:00:00.000.
SystemTime SystemTime1970();
SystemTime SystemTime2020();

}  // namespace limn::decode
