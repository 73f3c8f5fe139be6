// Time-zone queries on the C library's zone database (TZ, /etc/localtime).
#include "limn/timezone.h"

#include <ctime>
#include <initializer_list>

namespace limn {

void reload() { tzset(); }

long standard_bias() {
  tzset();
  return timezone;
}

bool observes_daylight() {
  tzset();
  return daylight != 0;
}

bool local_time(long long t, std::tm &out) {
  time_t tt = static_cast<time_t>(t);
  return localtime_r(&tt, &out) != nullptr;
}

long daylight_offset_near(long long t) {
  tzset();
  // Look half a year around t, a month at a time, for an instant in DST.
  constexpr long long kMonth = 30LL * 86400;
  for (long long k = 0; k <= 6; ++k) {
    for (long long sign : {1LL, -1LL}) {
      std::tm lt{};
      if (local_time(t + sign * k * kMonth, lt) && lt.tm_isdst > 0) return lt.tm_gmtoff;
    }
  }
  return -timezone + 3600;
}

}  // namespace limn
