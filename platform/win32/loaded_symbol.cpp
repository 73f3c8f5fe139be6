/*
 * Looks up a function by name in a library already loaded in this process; null when either is
 * missing.
 */
#include "limn/loaded_symbol.h"

#include <windows.h>

namespace limn {

LoadedFunction loaded_symbol(const char* library, const char* name) {
  HMODULE module = GetModuleHandleA(library);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<LoadedFunction>(GetProcAddress(module, name));
}

}  // namespace limn
