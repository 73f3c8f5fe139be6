// The machine's network set-up, as IP Helper reports it on the system the
// modules were written for: the stand-ins for GetAdaptersInfo,
// GetNetworkParams, GetIfTable/GetIfEntry and GetBestInterface.
//
// Adapters come from getifaddrs and /sys/class/net, gateways from the
// kernel's routing tables in /proc, name servers and the search domains
// from resolv.conf, DHCP servers and the WPAD URL from the lease files of
// the DHCP clients Debian ships. Every reader of a file takes its path, so
// a test can hand it a fixture; the parsers take the text itself.
//
// Every result is an errno value (0 for success); nothing here writes the
// library's err_msg.
#ifndef LIMN_PLATFORM_NET_ADAPTERS_H
#define LIMN_PLATFORM_NET_ADAPTERS_H

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace limn {

enum class AddressFamily { kIpv4, kIpv6 };

struct InterfaceAddress {
  AddressFamily family = AddressFamily::kIpv4;
  std::string text;       // numeric form: "192.0.2.2", "fd00::2" (no zone)
  int prefix_length = 0;  // from the netmask
};

// Interface flags, as the kernel reports them (IFF_UP, IFF_RUNNING, ...).
struct AdapterFlags {
  bool up = false;       // administratively up
  bool running = false;  // carrier present, operational
  bool loopback = false;
  bool point_to_point = false;
  bool multicast = false;
};

struct NetAdapter {
  int index = 0;     // the kernel's interface index
  std::string name;  // "eth0"
  AdapterFlags flags;
  std::vector<std::uint8_t> hardware_address;  // empty when the link has none
  std::vector<InterfaceAddress> ipv4;          // in the kernel's order
  std::vector<InterfaceAddress> ipv6;
  std::string oper_state;  // /sys/class/net/<name>/operstate: "up", "down", "unknown", ...

  // "aa:bb:cc:dd:ee:ff"; empty without a hardware address.
  std::string hardware_text() const;
  // The first IPv4 address, or empty.
  std::string first_ipv4() const;
};

// Every interface of the machine, ordered by index. 0 or errno.
int list_adapters(std::vector<NetAdapter>& adapters);

// The interface with index `index`, or nothing.
std::optional<NetAdapter> find_adapter(const std::vector<NetAdapter>& adapters, int index);

// The state the Windows interface table gives (0 non-operational,
// 1 unreachable, 2 disconnected, 3 connecting, 4 connected, 5 operational)
// for a Linux operstate and the running flag. Loopback reports "unknown";
// running then decides.
int windows_oper_status(std::string_view oper_state, bool running);

// The index of the interface the kernel would send a packet to `ipv4` on
// (as `ip route get` says). 0 or errno (EINVAL for a text that is no IPv4
// address, ENETUNREACH without a route).
int best_interface(const std::string& ipv4, int& index);

struct Route {
  AddressFamily family = AddressFamily::kIpv4;
  std::string interface_name;
  std::string destination;  // numeric text
  int prefix_length = 0;
  std::string gateway;  // numeric text; empty when the route has none
  int metric = 0;
};

// The routes of /proc/net/route (IPv4) and /proc/net/ipv6_route texts.
// Malformed lines are skipped.
std::vector<Route> parse_ipv4_routes(std::string_view text);
std::vector<Route> parse_ipv6_routes(std::string_view text);

inline constexpr const char* kIpv4RouteFile = "/proc/net/route";
inline constexpr const char* kIpv6RouteFile = "/proc/net/ipv6_route";

// Routes that go through a gateway, IPv4 first, in table order. 0 or errno
// of reading the IPv4 table (a missing IPv6 table is no failure).
int read_gateway_routes(std::vector<Route>& routes, const char* ipv4_file = kIpv4RouteFile,
                        const char* ipv6_file = kIpv6RouteFile);

struct ResolverConfig {
  std::vector<std::string> name_servers;  // in file order
  std::vector<std::string> search;        // the last "search" or "domain" line wins, as in the resolver
};

ResolverConfig parse_resolv_conf(std::string_view text);

inline constexpr const char* kResolvConf = "/etc/resolv.conf";

// 0 or errno. A path that is no regular file is refused (EINVAL).
int read_resolv_conf(ResolverConfig& config, const char* path = kResolvConf);

// What a DHCP lease says that the system reads: the server, the address
// leased, the WPAD URL (option 252) when the lease carries it, and how
// long it holds.
struct DhcpLease {
  std::string interface_name;  // empty when the file does not say
  std::string address;
  std::string server;
  std::string wpad_url;
  // The end, in seconds since 1970 (UTC); kLeaseNeverEnds for an infinite
  // lease; nothing when the file does not say.
  std::optional<std::int64_t> expires;
  // When it was obtained or renewed, as far as is known: the lease file's
  // modification time.
  std::int64_t written = 0;
};

inline constexpr std::int64_t kLeaseNeverEnds = std::numeric_limits<std::int64_t>::max();

// The last lease of each interface in a dhclient lease file ("lease { ...
// }" blocks; option 252 under any declared name whose value is a quoted
// URL, or as "option-252"; "expire" as "<weekday> yyyy/mm/dd hh:mm:ss"
// in UTC, "epoch <seconds>" or "never"), or the lease of a systemd-networkd
// lease file (KEY=value lines: ADDRESS, SERVER_ADDRESS, LIFETIME in
// seconds from `written`, and a WPAD entry when present).
std::vector<DhcpLease> parse_dhclient_leases(std::string_view text);
std::optional<DhcpLease> parse_networkd_lease(std::string_view text, std::int64_t written);

// The folders searched for lease files: dhclient's and NetworkManager's
// (*.lease, *.leases) and systemd-networkd's (one file per interface index).
// The environment variable LIMN_LEASE_DIR names one folder instead
// (dhclient's form, and networkd's when its name holds "systemd"): the
// tests hand it their fixtures.
std::vector<std::string> default_lease_folders();

// Every lease found in the regular files of `folders`, in the order of
// the folders, the sorted file names and each file. A folder that does
// not exist is skipped; so are special files.
std::vector<DhcpLease> read_leases(const std::vector<std::string>& folders);

// The leases that hold at `now` (seconds since 1970): not expired (one
// that does not say when it ends is not taken), of an interface that
// exists and is operational (up, and running or "up" in operstate, as
// windows_oper_status 5), newest first (written later; of one file, later
// in it).
std::vector<DhcpLease> current_leases(const std::vector<DhcpLease>& leases,
                                      const std::vector<NetAdapter>& adapters, std::int64_t now);

}  // namespace limn

#endif
