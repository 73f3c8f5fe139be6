/* printf-style formats are C99's on every platform (mingw-w64 builds with
   __USE_MINGW_ANSI_STDIO), so the compiler checks them as such. */
#ifndef TRK_FORMAT_H
#define TRK_FORMAT_H

#ifdef __MINGW32__
#define TRK_PRINTF(format_arg, first_arg) __attribute__((format(gnu_printf, format_arg, first_arg)))
#else
#define TRK_PRINTF(format_arg, first_arg) __attribute__((format(printf, format_arg, first_arg)))
#endif

#endif
