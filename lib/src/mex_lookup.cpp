// The MEX calls of libtrk64.dll, looked up in the libmx.dll and libmex.dll
// that a MATLAB host has loaded before it calls a module. A console program
// has neither, so the library serves it with stdio and malloc and never
// needs MATLAB's DLLs on the machine.
#include "mex_host.h"

#include "limn/loaded_symbol.h"

#include <atomic>
#include <mutex>
#include <string>

namespace limn::detail {

const MexCalls* mex_calls() {
  static std::atomic<const MexCalls*> found{nullptr};
  static std::mutex filling;
  static MexCalls calls;
  if (const MexCalls* known = found.load(std::memory_order_acquire)) return known;
  // Not found yet: looked up again on the next call, since a host may load
  // its DLLs after the library.
  std::lock_guard<std::mutex> lock(filling);
  if (const MexCalls* known = found.load(std::memory_order_acquire)) return known;
  const bool complete = fill_mex_calls(calls, [](const char* lib, const char* name) {
    return limn::loaded_symbol(("lib" + std::string(lib) + ".dll").c_str(), name);
  });
  if (!complete) return nullptr;
  found.store(&calls, std::memory_order_release);
  return &calls;
}

}  // namespace limn::detail
