// The Win32 layer reports failures as errno values, as the POSIX layer does:
// the library's callers explain them with report_err.
#ifndef LIMN_PLATFORM_WIN32_WIN_ERRORS_H
#define LIMN_PLATFORM_WIN32_WIN_ERRORS_H

namespace limn::detail {

// errno value for a GetLastError() code (EINVAL for codes without one).
int errno_from_win32(unsigned long code);

// errno set from GetLastError(); returns the value.
int set_errno_from_last_error();

}  // namespace limn::detail

#endif
