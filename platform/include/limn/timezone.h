// The local time zone as the runtime library sees it (stand-in for
// GetTimeZoneInformation and the C runtime's _tzset/_timezone/_daylight).
#ifndef LIMN_PLATFORM_TIMEZONE_H
#define LIMN_PLATFORM_TIMEZONE_H

#include <ctime>

namespace limn {

// Reads the zone (TZ) again, as the runtime's _tzset does at a program's
// start.
void reload();

// Seconds west of UTC of the zone's standard time (UTC = local + this);
// the Windows Bias in seconds. Re-reads TZ on every call.
long standard_bias();

// True when the zone has daylight-saving rules.
bool observes_daylight();

// Local broken-down time of instant t (zone rules, DST included); false when
// the C library cannot represent it.
bool local_time(long long t, std::tm &out);

// Seconds east of UTC that the zone uses during daylight time, taken from
// the DST period nearest to instant t; standard offset + 1 h when none is
// found.
long daylight_offset_near(long long t);

}  // namespace limn

#endif
