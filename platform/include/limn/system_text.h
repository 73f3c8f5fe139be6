// The system's texts: the stand-ins for FormatMessage on an error number and
// the runtime's _stricmp.
#ifndef LIMN_PLATFORM_SYSTEM_TEXT_H
#define LIMN_PLATFORM_SYSTEM_TEXT_H

#include <cstddef>

namespace limn {

// The system's explanation of errno value `number`, put in `buf` (`len`
// bytes with the terminator; cut when longer). Returns the text, which may
// be a constant of the system's instead of `buf`; empty when there is none.
const char* error_text(int number, char* buf, std::size_t len);

// Compares two texts with ASCII letters taken without case: below, at or
// above zero as the first sorts before, with or after the second.
int compare_ignoring_case(const char* a, const char* b);

}  // namespace limn

#endif
