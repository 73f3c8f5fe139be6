// Runs a proxy auto-configuration script: the stand-in for the script
// engine library the system loads (InternetInitializeAutoProxyDll,
// InternetGetProxyInfo, InternetDeInitializeAutoProxyDll).
//
// A PAC script is code from the network. It runs in an embedded
// JavaScript engine (Duktape) whose only ways out are the host functions of
// the callback table below: no file, network or process access of its own.
// The engine's memory comes from a capped allocator and its interpreter is
// interrupted at the time limit, so a script that loops, recurses without
// end, builds a huge string or throws ends with a message and never hangs
// or crashes the caller.
#ifndef LIMN_PROXY_PAC_ENGINE_H
#define LIMN_PROXY_PAC_ENGINE_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace limn::module {

// The system's script callback table, in its order. Address functions fill
// `buffer` (capacity `*size`) with dotted text and return 0 or an error
// code (122 with the size needed, 12007 for a name that does not resolve).
struct PacCallbacks {
  bool (*is_resolvable)(const char* host) = nullptr;
  int (*get_ip_address)(char* buffer, unsigned* size) = nullptr;
  int (*resolve_host_name)(const char* host, char* buffer, unsigned* size) = nullptr;
  bool (*is_in_net)(const char* address, const char* net, const char* mask) = nullptr;
  bool (*is_resolvable_ex)(const char* host) = nullptr;
  int (*get_ip_address_ex)(char* buffer, unsigned* size) = nullptr;
  int (*resolve_host_name_ex)(const char* host, char* buffer, unsigned* size) = nullptr;
  bool (*is_in_net_ex)(const char* address, const char* prefix) = nullptr;
  // SortIpList: the system fills none; sortIpAddressList answers false.
};

struct PacLimits {
  std::chrono::milliseconds time{5000};
  std::size_t memory = std::size_t{64} << 20;
};

struct PacOutcome {
  bool ok = false;
  std::string text;  // the script's answer, or why there is none
};

// Seconds since 1970-01-01 UTC that the time functions (weekdayRange,
// dateRange, timeRange) take as now; local time through the zone (TZ).
using PacClock = std::int64_t (*)();
std::int64_t system_clock_now();

// Compiles `script` and calls FindProxyForURL(url, host) (or
// FindProxyForURLEx when only that is defined). The outcome's text is the
// answer when ok; else a message naming the failure: the script's own
// error, "exceeded its time limit", "exceeded its memory limit", or an
// answer that is no text.
PacOutcome run_pac_script(std::string_view script, const std::string& url, const std::string& host,
                          const PacCallbacks& callbacks, const PacLimits& limits = {},
                          PacClock clock = system_clock_now);

}  // namespace limn::module

#endif
