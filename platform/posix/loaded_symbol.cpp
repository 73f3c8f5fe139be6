/*
 * Looks up a symbol only in a library already loaded: RTLD_NOLOAD gives null when it is not.
 */
#include "limn/loaded_symbol.h"

#include <dlfcn.h>

namespace limn {

LoadedFunction loaded_symbol(const char* library, const char* name) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return nullptr;
  void* address = dlsym(handle, name);
  dlclose(handle);
  return reinterpret_cast<LoadedFunction>(address);
}

}  // namespace limn
