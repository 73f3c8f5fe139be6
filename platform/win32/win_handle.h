// Owners for the system's handles: each is closed by its owner's destructor,
// also on every early return, as limn::FileHandle closes a descriptor.
#ifndef LIMN_PLATFORM_WIN32_WIN_HANDLE_H
#define LIMN_PLATFORM_WIN32_WIN_HANDLE_H

#include <windows.h>

#include <utility>

namespace limn::detail {

// A kernel handle. The calls give either nullptr or INVALID_HANDLE_VALUE
// for none, so both count as none and are never closed.
class UniqueHandle {
 public:
  UniqueHandle() noexcept = default;
  explicit UniqueHandle(HANDLE handle) noexcept : handle_(handle) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE release() noexcept { return std::exchange(handle_, nullptr); }
  void reset(HANDLE handle = nullptr) noexcept {
    if (*this) CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

// Any other kind: `T` is the handle's type, `Free` a deleter that lets it
// go; a null value is none.
template <typename T, typename Free>
class UniqueOwner {
 public:
  UniqueOwner() noexcept = default;
  explicit UniqueOwner(T value) noexcept : value_(value) {}
  ~UniqueOwner() { reset(); }
  UniqueOwner(UniqueOwner&& other) noexcept : value_(other.release()) {}
  UniqueOwner& operator=(UniqueOwner&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueOwner(const UniqueOwner&) = delete;
  UniqueOwner& operator=(const UniqueOwner&) = delete;

  T get() const noexcept { return value_; }
  explicit operator bool() const noexcept { return value_ != nullptr; }
  T release() noexcept { return std::exchange(value_, nullptr); }
  void reset(T value = nullptr) noexcept {
    if (value_ != nullptr) Free{}(value_);
    value_ = value;
  }

 private:
  T value_ = nullptr;
};

// Deleters as types: a function imported from a DLL has no address that
// could be a template argument.
struct CloseKey {
  void operator()(HKEY key) const noexcept { RegCloseKey(key); }
};
struct UnmapView {
  void operator()(void* view) const noexcept { UnmapViewOfFile(view); }
};
struct FreeLocal {
  void operator()(void* memory) const noexcept { LocalFree(memory); }
};
struct FreeEnvironment {
  void operator()(char* strings) const noexcept { FreeEnvironmentStringsA(strings); }
};
struct DeleteAttributeList {
  void operator()(LPPROC_THREAD_ATTRIBUTE_LIST list) const noexcept { DeleteProcThreadAttributeList(list); }
};

using UniqueRegKey = UniqueOwner<HKEY, CloseKey>;
using UniqueView = UniqueOwner<void*, UnmapView>;
using UniqueLocal = UniqueOwner<void*, FreeLocal>;
using UniqueEnvironment = UniqueOwner<char*, FreeEnvironment>;
using UniqueAttributeList = UniqueOwner<LPPROC_THREAD_ATTRIBUTE_LIST, DeleteAttributeList>;

}  // namespace limn::detail

#endif
