// A shared library loaded by a program at run time: the stand-in for
// LoadLibraryA, GetProcAddress and FreeLibrary.
#ifndef LIMN_PLATFORM_SHARED_LIBRARY_H
#define LIMN_PLATFORM_SHARED_LIBRARY_H

#include <string>

namespace limn {

class SharedLibrary {
 public:
  SharedLibrary() = default;
  // Unloads the library.
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Loads `path` with every symbol bound at once and kept private to it;
  // its undefined names bind to what the program exports. false with the
  // loader's reason in error() on failure.
  bool open(const std::string& path);

  // The address of the exported name, or null (reason in error()).
  void* symbol(const char* name);

  const std::string& error() const { return error_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace limn

#endif
