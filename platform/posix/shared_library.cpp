/*
 * Holds one dlopen handle: open loads a library once, binding all symbols now and keeping them
 * local; symbol looks names up; the destructor closes it. Failures leave a reason in error_.
 */
#include "limn/shared_library.h"

#include <dlfcn.h>

namespace limn {

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

bool SharedLibrary::open(const std::string& path) {
  if (handle_ != nullptr) {
    error_ = "a library is loaded already";
    return false;
  }
  if (path.find('\0') != std::string::npos) {
    error_ = "the path holds a NUL character";
    return false;
  }
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = ::dlerror();
    error_ = reason != nullptr ? reason : "dlopen failed";
    return false;
  }
  return true;
}

void* SharedLibrary::symbol(const char* name) {
  if (handle_ == nullptr) {
    error_ = "no library loaded";
    return nullptr;
  }
  ::dlerror();
  // dlerror was cleared just above, so a message read after a null result belongs to this lookup.
  void* address = ::dlsym(handle_, name);
  if (address == nullptr) {
    const char* reason = ::dlerror();
    error_ = reason != nullptr ? reason : std::string("no symbol ") + name;
  }
  return address;
}

}  // namespace limn
