// The exported network functions and the script callbacks built on them.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "limn/name_lookup.h"
#include "limn/net_adapters.h"
#include "pac_callbacks.h"
#include "proxyfind.h"

// The host's console: Octave's, or the one of the program that loaded the module.
extern "C" int mexPrintf(const char* format, ...);

namespace limn::module {
namespace {

// The data carried in each ICMP echo request: 27 bytes, the last one zero.
constexpr std::array<std::uint8_t, 27> kPingPayload = {'G', 'r', 'e', 'e', 't', 'i', 'n', 'g', 's',
                                                       ' ', 'f', 'r', 'o', 'm', ' ', 'L', 'i', 'm',
                                                       'n', 'o', 't', 'r', 'a', 'c', 'e', '!', '\0'};
// How long icmp_echo is given to get a reply.
constexpr std::chrono::milliseconds kPingTimeout{2000};

// Writes the addresses, each with a line feed, into the cleared buffer.
int put_list(char* buffer, std::size_t size, const std::vector<std::string>& items) {
  // A null or zero-sized buffer is refused with -1 before anything is written to it.
  if (buffer == nullptr || size == 0) return -1;
  // The bound handed to str_cat is one less than the buffer size and never above TRK_MAX_CAPACITY;
  // for example, a 16-byte buffer gives 15.
  const std::size_t capacity = std::min<std::size_t>(size - 1, TRK_MAX_CAPACITY);
  buffer[0] = '\0';
  // Every item is followed by a line feed, so an empty list leaves an empty string, and a
  // non-empty one ends in '\n'.
  for (const std::string& item : items) {
    str_cat(buffer, item.c_str(), capacity);
    str_cat(buffer, "\n", capacity);
  }
  return 0;
}

// Lists the adapters and prints the error to the host console on failure, so callers need only
// return -1.
bool adapters(std::vector<NetAdapter>& list) {
  if (int error = list_adapters(list); error != 0) {
    mexPrintf("GetAdaptersInfo() failed with error: %d\n", error);
    return false;
  }
  return true;
}

bool parse_prefix_length(std::string_view text, int& bits) {
  // The whole text must be a decimal number from 0 to 32. "24" passes, while "", "24x", "-1" and
  // "33" all fail.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), bits);
  return ec == std::errc{} && end == text.data() + text.size() && bits >= 0 && bits <= 32;
}

}  // namespace

// Resolves into a scratch buffer only to learn whether resolve_name succeeds. The address itself
// is thrown away.
bool is_resolvable(const char* host) {
  std::array<char, 512> buffer{};
  unsigned size = buffer.size();
  return host != nullptr && resolve_name(host, buffer.data(), &size) == 0;
}

// Failing to read the machine's own name gives PROXYFIND_INTERNAL_ERROR. Otherwise resolve_name's
// return codes and buffer-size rules apply unchanged.
int get_local_address(char* buffer, unsigned* size) {
  std::string name;
  if (host_name(name) != 0) return PROXYFIND_INTERNAL_ERROR;
  return resolve_name(name.c_str(), buffer, size);
}

bool is_in_net(const char* address, const char* net, const char* mask) {
  if (address == nullptr || net == nullptr || mask == nullptr) return false;
  auto a = parse_inet_addr(address);
  auto n = parse_inet_addr(net);
  auto m = parse_inet_addr(mask);
  return a && n && m && (*a & *m) == *n;
}

bool is_in_net_prefix(const char* address, const char* prefix) {
  if (address == nullptr || prefix == nullptr) return false;
  // Any ':' is taken as IPv6, which this check does not handle, so the answer is false.
  if (std::strchr(address, ':') != nullptr || std::strchr(prefix, ':') != nullptr) return false;
  std::string_view text = prefix;
  // Without a "/n" suffix the prefix is a whole address, and all 32 bits must agree.
  int bits = 32;
  if (std::size_t slash = text.find('/'); slash != std::string_view::npos) {
    if (!parse_prefix_length(text.substr(slash + 1), bits)) return false;
    text = text.substr(0, slash);
  }
  auto a = parse_inet_addr(address);
  auto p = parse_inet_addr(std::string(text));
  if (!a || !p) return false;
  const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
  return (*a & mask) == (*p & mask);
}

// The plain and Ex entries share the same functions, except is_in_net_ex, which takes the prefix
// form instead of a separate mask.
PacCallbacks module_callbacks() {
  PacCallbacks table;
  table.is_resolvable = is_resolvable;
  table.get_ip_address = get_local_address;
  table.resolve_host_name = resolve_name;
  table.is_in_net = is_in_net;
  table.is_resolvable_ex = is_resolvable;
  table.get_ip_address_ex = get_local_address;
  table.resolve_host_name_ex = resolve_name;
  table.is_in_net_ex = is_in_net_prefix;
  return table;
}

}  // namespace limn::module

using namespace limn;
using namespace limn::module;

extern "C" {

int resolve_name(const char* host, char* buffer, unsigned int* size) {
  // A missing host or size pointer is reported the same way as an unknown name.
  if (host == nullptr || size == nullptr) return PROXYFIND_NAME_NOT_RESOLVED;
  const std::string text = host;
  // A host that already satisfies numeric_host is copied back unchanged; only other hosts are
  // looked up.
  switch (numeric_host(text)) {
    case Lookup::kFound: {
      const std::size_t needed = text.size() + 1;
      if (buffer == nullptr || *size < needed) {
        *size = static_cast<unsigned>(needed);
        return PROXYFIND_BUFFER_TOO_SMALL;
      }
      std::memcpy(buffer, text.c_str(), needed);
      return 0;
    }
    case Lookup::kNotFound: {
      std::string dotted;
      // Only the name's first IPv4 address is returned, in dotted form.
      if (first_ipv4(text, dotted) != Lookup::kFound) return PROXYFIND_NAME_NOT_RESOLVED;
      if (buffer == nullptr || *size < dotted.size() + 1) {
        *size = static_cast<unsigned>(dotted.size() + 1);
        return PROXYFIND_BUFFER_TOO_SMALL;
      }
      std::memcpy(buffer, dotted.c_str(), dotted.size() + 1);
      return 0;
    }
    case Lookup::kNoMemory: return PROXYFIND_NOT_ENOUGH_MEMORY;
    case Lookup::kFailed: break;
  }
  // kFailed ends up here, and so does any value not handled by the switch.
  return PROXYFIND_NAME_NOT_RESOLVED;
}

// Gives the index of the interface that traffic to address would leave through, or -1 after a
// console message.
int get_interface_nr(const char* address) {
  int index = -1;
  if (address == nullptr || best_interface(address, index) != 0) {
    mexPrintf("GetBestInterface() failed.\n");
    return -1;
  }
  return index;
}

int get_interface_status(int index) {
  std::vector<NetAdapter> list;
  if (int error = list_adapters(list); error != 0) {
    mexPrintf("GetIfTable() failed with error: %ld\n", static_cast<long>(error));
    return -1;
  }
  if (list.empty()) {
    mexPrintf("GetIfTable() found no network interfaces.\n");
    return -1;
  }
  // The adapter's state and its running flag are converted by windows_oper_status into the number
  // returned.
  if (auto adapter = find_adapter(list, index))
    return windows_oper_status(adapter->oper_state, adapter->flags.running);
  mexPrintf("Interface %d not found.\n", index);
  return -1;
}

int get_ip_addresses(char* buffer, size_t size) {
  std::vector<NetAdapter> list;
  if (!adapters(list)) return -1;
  std::vector<std::string> items;
  for (const NetAdapter& a : list) {
    for (const InterfaceAddress& address : a.ipv4) {
      if (!address.text.starts_with("0.0.0.0")) items.push_back(address.text);
    }
  }
  return put_list(buffer, size, items);
}

int get_gateway_addresses(char* buffer, size_t size) {
  std::vector<Route> routes;
  if (int error = read_gateway_routes(routes); error != 0) {
    mexPrintf("GetAdaptersInfo() failed with error: %d\n", error);
    return -1;
  }
  std::vector<std::string> items;
  for (const Route& r : routes) {
    // Only IPv4 gateways are listed.
    if (r.family == AddressFamily::kIpv4) items.push_back(r.gateway);
  }
  return put_list(buffer, size, items);
}

int get_dhcp_servers(char* buffer, size_t size) {
  std::vector<NetAdapter> list;
  if (!adapters(list)) return -1;
  std::vector<std::string> items;
  for (const DhcpLease& lease : read_leases(default_lease_folders())) {
    // The lease must belong to an adapter that still has an address, neither
    // none nor self-assigned; a broadcast server is no server.
    auto adapter = std::find_if(list.begin(), list.end(), [&](const NetAdapter& a) {
      // A lease without an interface name matches the first adapter. In that case the lease's own
      // address is checked instead of the adapter's.
      return lease.interface_name.empty() || a.name == lease.interface_name;
    });
    if (adapter == list.end() || lease.server.empty()) continue;
    const std::string first = lease.interface_name.empty() ? lease.address : adapter->first_ipv4();
    if (first.empty() || first.starts_with("0.0.0.0") || first.starts_with("169.254.")) continue;
    if (lease.server.starts_with("255.255.255")) continue;
    items.push_back(lease.server);
  }
  return put_list(buffer, size, items);
}

int get_name_servers(char* buffer, size_t size) {
  ResolverConfig config;
  if (int error = read_resolv_conf(config); error != 0) {
    mexPrintf("GetNetworkParams() failed with error: %d\n", error);
    return -1;
  }
  // The resolver's name servers are listed in the order read_resolv_conf gives them.
  return put_list(buffer, size, config.name_servers);
}

int ping_test(const char* address) {
  // Checked first, so an unparsable address is reported here rather than dereferenced below.
  if (address == nullptr || !parse_inet_addr(address)) {
    mexPrintf("Invalid IP address: %s\n", address != nullptr ? address : "");
    return -1;
  }
  // inet_addr's forms ("10.258") reach the socket as the address they stand for.
  const std::uint32_t value = *parse_inet_addr(address);
  // Rebuilt as four decimal octets, high byte first. For example, "10.258" parses to 0x0A000102
  // and is sent as 10.0.1.2.
  const std::string dotted = std::to_string(value >> 24) + "." + std::to_string((value >> 16) & 0xff) + "." +
                             std::to_string((value >> 8) & 0xff) + "." + std::to_string(value & 0xff);
  // Any nonzero result from icmp_echo is printed and turned into -1.
  int error = icmp_echo(dotted, kPingPayload, kPingTimeout);
  if (error != 0) {
    mexPrintf("Call to IcmpSendEcho failed.\n");
    mexPrintf("IcmpSendEcho returned error: %ld\n", static_cast<long>(error));
    return -1;
  }
  return 0;
}

}  // extern "C"
