/*
 * Converts between LogTime stamps, FILETIME ticks and calendar records, with FILETIME ticks as the
 * common hub. A LogTime becomes ticks with its fraction rounded to the millisecond, is clamped to
 * the 1970..2020 window, and then becomes a calendar record. SystemTimeToLogTime and
 * AddMilliseconds run that path backwards and clamp too, so every LogTime they return lies inside
 * the window. No state is shared.
 */
#include "log_time.h"

#include <algorithm>

namespace limn::decode {
namespace {

// Bounds a tick count to the window; the conversion paths apply it before building a calendar
// record or a LogTime.
std::uint64_t Clamp(std::uint64_t filetime) {
  if (filetime < kFileTime1970) return kFileTime1970;
  if (filetime > kFileTime2020) return kFileTime2020;
  return filetime;
}

}  // namespace

SystemTime FileTimeToSystemTime(std::uint64_t filetime) {
  const std::uint64_t total_ms = filetime / kTicksPerMillisecond;
  // Sub-millisecond ticks are truncated, and the seconds move from the 1601 epoch to the 1970
  // epoch. Example: kFileTime1970 + 15000 ticks gives 0 seconds and 1 millisecond.
  const std::int64_t seconds = static_cast<std::int64_t>(total_ms / 1000) - limn::kSeconds1601To1970;
  return limn::calendar_of_seconds(seconds, static_cast<std::uint16_t>(total_ms % 1000));
}

bool SystemTimeToFileTime(const SystemTime& t, std::uint64_t& filetime) {
  if (!limn::valid_calendar_time(t)) return false;
  // Adds back the 1601-to-1970 offset that FileTimeToSystemTime removes.
  const auto seconds = static_cast<std::uint64_t>(limn::seconds_of(t) + limn::kSeconds1601To1970);
  filetime = seconds * kTicksPerSecond + t.wMilliseconds * kTicksPerMillisecond;
  return true;
}

std::uint64_t LogTimeToFileTime(LogTime time) {
  // The half millisecond makes the truncation below round to the nearest.
  const double fraction_ticks = (time.fraction / 65536.0 + 0.0005) * 10000000.0;
  // Example: fraction 32768 gives (0.5 + 0.0005) * 1e7 = 5005000 ticks, which the calendar
  // conversion truncates to 500 ms.
  return std::uint64_t{time.seconds} * kTicksPerSecond + static_cast<std::uint64_t>(fraction_ticks) +
         kFileTime1970;
}

SystemTime LogTimeToSystemTime(LogTime time) { return FileTimeToSystemTime(Clamp(LogTimeToFileTime(time))); }

std::int64_t LogTimeToUnixSeconds(LogTime time) {
  // Clamp(LogTimeToFileTime(time)) in whole seconds, without a 64-bit
  // division per record: both clamp limits are whole seconds, and the
  // rounded fraction adds one second when it reaches a full one.
  const double fraction_ticks = (time.fraction / 65536.0 + 0.0005) * 10000000.0;
  // Example: fraction 65535 gives about 10004847 ticks, a full second, so the result is seconds +
  // 1 with the milliseconds dropped.
  const std::int64_t carry = static_cast<std::uint64_t>(fraction_ticks) >= kTicksPerSecond ? 1 : 0;
  constexpr std::int64_t kLast = static_cast<std::int64_t>((kFileTime2020 - kFileTime1970) / kTicksPerSecond);
  // Only the upper bound needs clamping, because an unsigned seconds value can never fall below
  // 1970.
  return std::min(std::int64_t{time.seconds} + carry, kLast);
}

LogTime SystemTimeToLogTime(const SystemTime& time) {
  std::uint64_t filetime = 0;
  if (!SystemTimeToFileTime(time, filetime)) return LogTime{};
  filetime = Clamp(filetime);
  const std::uint64_t d = filetime - kFileTime1970;
  LogTime out;
  // Exactly the lower bound stays seconds 0, fraction 0.
  if (d == 0) return out;
  out.seconds = static_cast<std::uint32_t>(d / kTicksPerSecond);
  // Example: 5000000 leftover ticks (0.5 s) give 5000000 * 65536 / 1e7 = 32768.
  out.fraction = static_cast<std::uint16_t>(d % kTicksPerSecond * 65536 / kTicksPerSecond);
  return out;
}

LogTime AddMilliseconds(LogTime time, std::int64_t milliseconds) {
  std::uint64_t filetime = 0;
  // The round trip through calendar time rounds the stamp to the millisecond and clamps it before
  // the step is added.
  SystemTimeToFileTime(LogTimeToSystemTime(time), filetime);
  // Anything beyond the 50-year range clamps anyway; bounding the step keeps
  // the tick arithmetic from overflowing.
  constexpr std::int64_t kMaxStep = 4'000'000'000'000;  // ms, > 2020 - 1970
  // At most 4e16 ticks are added to a tick count near 1.3e17, which stays far below the int64
  // limit.
  if (milliseconds > kMaxStep) milliseconds = kMaxStep;
  if (milliseconds < -kMaxStep) milliseconds = -kMaxStep;
  std::int64_t sum =
      static_cast<std::int64_t>(filetime) + milliseconds * static_cast<std::int64_t>(kTicksPerMillisecond);
  if (sum < static_cast<std::int64_t>(kFileTime1970)) sum = kFileTime1970;
  if (sum > static_cast<std::int64_t>(kFileTime2020)) sum = kFileTime2020;
  return SystemTimeToLogTime(FileTimeToSystemTime(static_cast<std::uint64_t>(sum)));
}

// Both bounds come from the same conversion that the clamped results use.
SystemTime SystemTime1970() { return FileTimeToSystemTime(kFileTime1970); }
SystemTime SystemTime2020() { return FileTimeToSystemTime(kFileTime2020); }

}  // namespace limn::decode
