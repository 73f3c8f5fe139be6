// C++ forms of trk.h's time conversions for callers that convert many times
// in one zone: the caller looks the zone up once (limn::standard_bias)
// instead of once per time, which costs a stat() of the zone file per call
// when TZ is unset.
#ifndef LIMNOTRACE_TRK_TIME_H
#define LIMNOTRACE_TRK_TIME_H

#include "trk.h"

namespace limn {

// systemtime2matlab in a zone whose standard bias (seconds west of UTC, the
// Windows Bias in seconds) the caller has resolved. Same result and
// failure as systemtime2matlab with that zone current.
double systemtime2matlab(const trk_systemtime *st, long standard_bias);

// The same for a time given as whole seconds since 1970-01-01 00:00:00 UTC:
// systemtime2matlab of the calendar record of those seconds, without
// building it (one call per record of a large log).
double seconds2matlab(long long seconds_since_1970, long standard_bias);

}  // namespace limn

#endif
