// A function of a library the process has already loaded: the stand-in for
// GetModuleHandleA and GetProcAddress. Nothing is ever loaded by it.
#ifndef LIMN_PLATFORM_LOADED_SYMBOL_H
#define LIMN_PLATFORM_LOADED_SYMBOL_H

namespace limn {

using LoadedFunction = void (*)();

// The address of `name` in the loaded library `library` (a file name such as
// "libmx.dll"); null when that library is not loaded or lacks the name.
LoadedFunction loaded_symbol(const char* library, const char* name);

}  // namespace limn

#endif
