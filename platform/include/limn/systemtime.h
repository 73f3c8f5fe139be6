/* The one calendar-time record of the platform layer and the runtime
 * library: a Windows SYSTEMTIME, same fields, order and widths. Plain C,
 * because the library's C header hands it to C programs as it is; C++ code
 * uses it through limn/calendar_time.h. */
#ifndef LIMN_PLATFORM_SYSTEMTIME_H
#define LIMN_PLATFORM_SYSTEMTIME_H

#include <stdint.h>

/* wDayOfWeek: 0 Sunday .. 6 Saturday. */
typedef struct trk_systemtime {
  uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
} trk_systemtime;

#endif
