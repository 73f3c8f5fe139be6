/*
 * Collects network adapter, route, resolver and DHCP lease information on Linux from getifaddrs,
 * sysfs operstate files, an rtnetlink route query, kernel route-table text, resolv.conf text and
 * lease files. list_adapters merges the per-address records of getifaddrs into one NetAdapter per
 * interface name. The file readers (read_gateway_routes, read_resolv_conf, read_leases) load text
 * with read_small_file and pass it to parse_* functions, which also accept text directly.
 * current_leases filters read_leases output against list_adapters output and a current time, so
 * both must be gathered first. Functions returning int give 0 on success or an errno value.
 */
#include "limn/net_adapters.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "limn/fileio.h"

namespace limn {
namespace {

// Lease and configuration files are small; a larger one is not what it claims to be.
constexpr std::size_t kMaxConfigBytes = 1 << 20;

// `modified`, when given, receives the file's modification time.
int read_small_file(const char* path, std::string& text, std::int64_t* modified = nullptr) {
  RegularFile file = open_regular(path);
  // errno may be left at 0 by a failed open, so EIO stands in and a failure is never reported as
  // success.
  if (!file) return errno != 0 ? errno : EIO;
  // The time is taken from the open descriptor, so it belongs to the same file whose bytes are
  // read.
  if (struct stat st{}; modified != nullptr) {
    if (::fstat(file.fd.get(), &st) != 0) return errno;
    *modified = st.st_mtim.tv_sec;
  }
  text.clear();
  std::array<char, 4096> chunk{};
  // Reads go by explicit offset, one 4096-byte chunk at a time, until a read returns zero bytes.
  std::uint64_t pos = 0;
  for (;;) {
    auto got = read_at(file.fd, pos, chunk.data(), chunk.size());
    if (!got) return errno != 0 ? errno : EIO;
    if (*got == 0) return 0;
    text.append(chunk.data(), *got);
    pos += *got;
    // The limit is checked after each append, so a file of exactly kMaxConfigBytes passes and
    // anything larger fails with EFBIG.
    if (text.size() > kMaxConfigBytes) return EFBIG;
  }
}

// Splits on '\n' and drops one trailing '\r' per line. A final newline adds no empty line, but
// blank lines inside the text stay as empty views. "a\r\nb\n" gives "a","b". The views point into
// text, which must outlive them.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Only spaces and tabs separate words, and runs of them count as one, so no word is empty: "  a\t
// b " gives "a","b".
std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !is_blank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

int prefix_of_mask(const sockaddr* mask) {
  if (mask == nullptr) return 0;
  const unsigned char* bytes = nullptr;
  std::size_t n = 0;
  if (mask->sa_family == AF_INET) {
    bytes = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(mask)->sin_addr);
    n = 4;
  } else if (mask->sa_family == AF_INET6) {
    bytes = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in6*>(mask)->sin6_addr);
    n = 16;
  }
  int bits = 0;
  for (std::size_t i = 0; i < n; ++i) bits += std::popcount(static_cast<unsigned>(bytes[i]));
  return bits;
}

// For a family other than IPv4 or IPv6 the buffer stays zeroed and the result is an empty string.
std::string numeric_text(const sockaddr* addr) {
  std::array<char, INET6_ADDRSTRLEN> text{};
  if (addr->sa_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr, text.data(), text.size());
  } else if (addr->sa_family == AF_INET6) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr, text.data(), text.size());
  }
  return text.data();
}

// Returns the kernel's state word, for example "up" from "up\n", or an empty string when the name
// is refused or the file cannot be read.
std::string read_oper_state(const std::string& name) {
  // An interface name never holds '/', but it comes from outside: keep the path inside /sys/class/net.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return {};
  std::string text;
  if (read_small_file(("/sys/class/net/" + name + "/operstate").c_str(), text) != 0) return {};
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Lets unique_ptr release the whole getifaddrs list at once on every return path.
struct IfaddrsFree {
  void operator()(ifaddrs* list) const { ::freeifaddrs(list); }
};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes of a hex field of exactly 2 * n digits.
bool hex_bytes(std::string_view text, std::size_t n, unsigned char* out) {
  if (text.size() != 2 * n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    int hi = hex_value(text[2 * i]);
    int lo = hex_value(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  return true;
}

// The whole field must be hex digits, with no "0x" prefix, which from_chars does not accept; empty
// text fails.
bool hex_number(std::string_view text, unsigned long& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return ec == std::errc{} && end == text.data() + text.size();
}

std::string ipv4_text(const unsigned char* bytes) {
  std::array<char, INET_ADDRSTRLEN> text{};
  ::inet_ntop(AF_INET, bytes, text.data(), text.size());
  return text.data();
}

std::string ipv6_text(const unsigned char* bytes) {
  std::array<char, INET6_ADDRSTRLEN> text{};
  ::inet_ntop(AF_INET6, bytes, text.data(), text.size());
  return text.data();
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (is_blank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (is_blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string unquote(std::string_view value) {
  value = trim(value);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  // January and February belong to the previous year in the March-based count.
  year -= month <= 2 ? 1 : 0;
  // Subtracting 399 first makes the division round down for negative years.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  // Month 3 maps to 0 and month 1 to 10, giving (153 * 10 + 2) / 5 = 306 days before the first of
  // January, plus day - 1.
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

template <typename Number>
bool decimal(std::string_view text, Number& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size() && !text.empty();
}

// "yyyy/mm/dd" and "hh:mm:ss" in UTC, as dhclient writes them.
std::optional<std::int64_t> utc_seconds(std::string_view date, std::string_view time) {
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (date.size() != 10 || date[4] != '/' || date[7] != '/' || time.size() != 8 || time[2] != ':' ||
      time[5] != ':') {
    return std::nullopt;
  }
  if (!decimal(date.substr(0, 4), year) || !decimal(date.substr(5, 2), month) ||
      !decimal(date.substr(8, 2), day) || !decimal(time.substr(0, 2), hour) ||
      !decimal(time.substr(3, 2), minute) || !decimal(time.substr(6, 2), second)) {
    return std::nullopt;
  }
  static constexpr std::array<unsigned, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The table allows February 29, and a non-leap year then rejects it; a second of 60 is accepted
  // for a leap second.
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || (month == 2 && day == 29 && !leap) ||
      hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  return days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// The words after "expire": "<weekday> yyyy/mm/dd hh:mm:ss", "epoch
// <seconds>" (db-time-format local) or "never".
std::optional<std::int64_t> dhclient_expiry(const std::vector<std::string_view>& words) {
  if (words.size() == 2 && words[1] == "never") return kLeaseNeverEnds;
  std::int64_t seconds = 0;
  if (words.size() == 3 && words[1] == "epoch" && decimal(words[2], seconds) && seconds >= 0) return seconds;
  unsigned weekday = 0;
  if (words.size() == 4 && decimal(words[1], weekday) && weekday <= 6) return utc_seconds(words[2], words[3]);
  return std::nullopt;
}

// An adapter counts as operational only when IFF_UP is set and its operstate, or its running flag
// when the state is unknown or empty, maps to 5.
bool operational(const NetAdapter& adapter) {
  return adapter.flags.up && windows_oper_status(adapter.oper_state, adapter.flags.running) == 5;
}

}  // namespace

// Two lowercase hex digits per byte joined by colons, for example bytes 0x0a, 0xff give "0a:ff";
// with no hardware address the text is empty.
std::string NetAdapter::hardware_text() const {
  std::string text;
  for (std::size_t i = 0; i < hardware_address.size(); ++i) {
    std::array<char, 4> byte{};
    std::snprintf(byte.data(), byte.size(), "%02x", hardware_address[i]);
    if (i > 0) text += ':';
    text += byte.data();
  }
  return text;
}

std::string NetAdapter::first_ipv4() const { return ipv4.empty() ? std::string() : ipv4.front().text; }

// getifaddrs gives one record per address plus link-layer records, all carrying the interface
// name; the map groups them so each name yields one adapter. The output is cleared first, so a
// failed call leaves it empty.
int list_adapters(std::vector<NetAdapter>& adapters) {
  adapters.clear();
  ifaddrs* raw = nullptr;
  if (::getifaddrs(&raw) != 0) return errno;
  std::unique_ptr<ifaddrs, IfaddrsFree> list(raw);
  std::map<std::string, NetAdapter> by_name;
  for (ifaddrs* it = list.get(); it != nullptr; it = it->ifa_next) {
    if (it->ifa_name == nullptr) continue;
    // operator[] creates an empty entry on first sight, and its empty name marks it as new so
    // index and flags come from the first record only.
    NetAdapter& adapter = by_name[it->ifa_name];
    if (adapter.name.empty()) {
      adapter.name = it->ifa_name;
      adapter.index = static_cast<int>(::if_nametoindex(it->ifa_name));
      adapter.flags.up = (it->ifa_flags & IFF_UP) != 0;
      adapter.flags.running = (it->ifa_flags & IFF_RUNNING) != 0;
      adapter.flags.loopback = (it->ifa_flags & IFF_LOOPBACK) != 0;
      adapter.flags.point_to_point = (it->ifa_flags & IFF_POINTOPOINT) != 0;
      adapter.flags.multicast = (it->ifa_flags & IFF_MULTICAST) != 0;
    }
    // A record without an address still creates the adapter, so address-less interfaces are listed
    // too.
    if (it->ifa_addr == nullptr) continue;
    switch (it->ifa_addr->sa_family) {
      case AF_PACKET: {
        const auto* link = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
        // sll_halen is clamped to the size of sll_addr so the copy never reads past the array.
        std::size_t n = std::min<std::size_t>(link->sll_halen, sizeof link->sll_addr);
        bool all_zero =
            std::all_of(link->sll_addr, link->sll_addr + n, [](unsigned char b) { return b == 0; });
        // An all-zero link address, such as loopback's, leaves hardware_address empty.
        if (n > 0 && !all_zero) adapter.hardware_address.assign(link->sll_addr, link->sll_addr + n);
        break;
      }
      case AF_INET:
        adapter.ipv4.push_back(
            {AddressFamily::kIpv4, numeric_text(it->ifa_addr), prefix_of_mask(it->ifa_netmask)});
        break;
      case AF_INET6:
        adapter.ipv6.push_back(
            {AddressFamily::kIpv6, numeric_text(it->ifa_addr), prefix_of_mask(it->ifa_netmask)});
        break;
      default: break;
    }
  }
  for (auto& [name, adapter] : by_name) {
    // The operstate is read once per interface after grouping, not once per address record.
    adapter.oper_state = read_oper_state(name);
    adapters.push_back(std::move(adapter));
  }
  // Map order is by name; this re-sorts by interface index. if_nametoindex gives 0 on failure, and
  // the sort leaves the order of equal indices unspecified.
  std::sort(adapters.begin(), adapters.end(),
            [](const NetAdapter& a, const NetAdapter& b) { return a.index < b.index; });
  return 0;
}

// Returns a copy of the first adapter with that index.
std::optional<NetAdapter> find_adapter(const std::vector<NetAdapter>& adapters, int index) {
  for (const NetAdapter& adapter : adapters) {
    if (adapter.index == index) return adapter;
  }
  return std::nullopt;
}

// Maps a sysfs operstate word to a number: 5 for up, 3 for dormant, 2 for down or lower layer
// down. For "unknown" or an empty state the running flag decides between 5 and 0.
int windows_oper_status(std::string_view oper_state, bool running) {
  if (oper_state == "up") return 5;
  if (oper_state == "dormant") return 3;
  if (oper_state == "down" || oper_state == "lowerlayerdown") return 2;
  if (oper_state == "unknown" || oper_state.empty()) return running ? 5 : 0;
  return 0;  // notpresent, testing
}

// Sends one RTM_GETROUTE request for a single IPv4 host and reads the output interface from the
// reply into index. index is only written on success.
int best_interface(const std::string& ipv4, int& index) {
  in_addr target{};
  // An embedded NUL would cut the string at c_str, so such text is refused rather than parsed
  // short.
  if (ipv4.find('\0') != std::string::npos || ::inet_pton(AF_INET, ipv4.c_str(), &target) != 1) return EINVAL;
  FileHandle sock(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
  if (!sock) return errno;

  // One buffer holds the header, the route message and room for the destination attribute, sent as
  // one message.
  struct {
    nlmsghdr header;
    rtmsg route;
    std::array<char, 64> attributes;
  } request{};
  // The length first covers only header and rtmsg, which places the attribute right after their
  // aligned end.
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
  request.header.nlmsg_type = RTM_GETROUTE;
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.header.nlmsg_seq = 1;
  request.route.rtm_family = AF_INET;
  // A 32-bit destination length asks for the route to this one host.
  request.route.rtm_dst_len = 32;
  auto* attribute =
      reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&request) + NLMSG_ALIGN(request.header.nlmsg_len));
  attribute->rta_type = RTA_DST;
  attribute->rta_len = RTA_LENGTH(sizeof target);
  std::memcpy(RTA_DATA(attribute), &target, sizeof target);
  // The message length now also covers the attribute.
  request.header.nlmsg_len = NLMSG_ALIGN(request.header.nlmsg_len) + RTA_LENGTH(sizeof target);

  // A zeroed sockaddr_nl with pid 0 addresses the kernel.
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(sock.get(), &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) < 0) {
    return errno;
  }
  std::array<char, 8192> reply{};
  // A single recv is read; the answer to one route lookup is parsed from that buffer.
  ssize_t got = ::recv(sock.get(), reply.data(), reply.size(), 0);
  if (got < 0) return errno;
  auto length = static_cast<unsigned>(got);
  for (auto* header = reinterpret_cast<nlmsghdr*>(reply.data()); NLMSG_OK(header, length);
       header = NLMSG_NEXT(header, length)) {
    if (header->nlmsg_type == NLMSG_ERROR) {
      const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
      // Netlink reports errors as negative errno values; an error field of 0 carries no route and
      // becomes ENETUNREACH.
      return error->error != 0 ? -error->error : ENETUNREACH;
    }
    if (header->nlmsg_type != RTM_NEWROUTE) continue;
    auto* route = static_cast<rtmsg*>(NLMSG_DATA(header));
    int left = static_cast<int>(RTM_PAYLOAD(header));
    for (auto* a = RTM_RTA(route); RTA_OK(a, left); a = RTA_NEXT(a, left)) {
      // RTA_OIF carries the output interface index as an int.
      if (a->rta_type == RTA_OIF && RTA_PAYLOAD(a) >= sizeof(int)) {
        std::memcpy(&index, RTA_DATA(a), sizeof(int));
        return 0;
      }
    }
  }
  return ENETUNREACH;
}

// The first line is a header and is skipped. Each address field is a hex number of exactly eight
// digits whose lowest-order byte is the first address byte; bytes_of unpacks it that way, so field
// 04030201 gives bytes 01, 02, 03, 04. The mask's set bits give the prefix, so 00FFFFFF gives 24.
std::vector<Route> parse_ipv4_routes(std::string_view text) {
  // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; addresses
  // as the bytes in memory order, printed as one hex number.
  std::vector<Route> routes;
  auto lines = split_lines(text);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    auto words = split_words(lines[i]);
    if (words.size() < 8) continue;
    unsigned long destination = 0, gateway = 0, mask = 0, metric = 0;
    if (!hex_number(words[1], destination) || !hex_number(words[2], gateway) || !hex_number(words[7], mask) ||
        words[1].size() != 8 || words[2].size() != 8 || words[7].size() != 8) {
      continue;
    }
    // The metric is decimal; lines whose metric does not start with digits are skipped.
    if (auto [end, ec] = std::from_chars(words[6].data(), words[6].data() + words[6].size(), metric);
        ec != std::errc{}) {
      continue;
    }
    Route route;
    route.family = AddressFamily::kIpv4;
    route.interface_name = std::string(words[0]);
    auto bytes_of = [](unsigned long v) {
      std::array<unsigned char, 4> b{};
      for (int k = 0; k < 4; ++k) b[k] = static_cast<unsigned char>((v >> (8 * k)) & 0xff);
      return b;
    };
    route.destination = ipv4_text(bytes_of(destination).data());
    // A zero gateway leaves the text empty, which read_gateway_routes uses to drop direct routes.
    if (gateway != 0) route.gateway = ipv4_text(bytes_of(gateway).data());
    route.prefix_length = std::popcount(static_cast<std::uint32_t>(mask));
    route.metric = static_cast<int>(metric);
    routes.push_back(std::move(route));
  }
  return routes;
}

// There is no header line. Addresses are 32 hex digits; prefix length and metric are hex numbers,
// so "40" is a prefix of 64. A line with any field out of shape is skipped.
std::vector<Route> parse_ipv6_routes(std::string_view text) {
  // dest dest_len src src_len next_hop metric refcnt use flags iface; all hex.
  std::vector<Route> routes;
  for (std::string_view line : split_lines(text)) {
    auto words = split_words(line);
    if (words.size() < 10) continue;
    std::array<unsigned char, 16> destination{}, next_hop{};
    unsigned long prefix = 0, metric = 0;
    if (!hex_bytes(words[0], 16, destination.data()) || !hex_bytes(words[4], 16, next_hop.data()) ||
        !hex_number(words[1], prefix) || prefix > 128 || !hex_number(words[5], metric)) {
      continue;
    }
    Route route;
    route.family = AddressFamily::kIpv6;
    route.interface_name = std::string(words[9]);
    route.destination = ipv6_text(destination.data());
    route.prefix_length = static_cast<int>(prefix);
    // An all-zero next hop means no gateway and leaves the text empty.
    if (std::any_of(next_hop.begin(), next_hop.end(), [](unsigned char b) { return b != 0; })) {
      route.gateway = ipv6_text(next_hop.data());
    }
    route.metric = static_cast<int>(metric);
    routes.push_back(std::move(route));
  }
  return routes;
}

// A failure on the IPv4 file is returned, while the IPv6 file is optional and any failure reading
// it is ignored. Only routes with a gateway are kept, IPv4 ones first. text is reused because
// read_small_file clears it.
int read_gateway_routes(std::vector<Route>& routes, const char* ipv4_file, const char* ipv6_file) {
  routes.clear();
  std::string text;
  if (int error = read_small_file(ipv4_file, text); error != 0) return error;
  for (Route& r : parse_ipv4_routes(text)) {
    if (!r.gateway.empty()) routes.push_back(std::move(r));
  }
  if (ipv6_file != nullptr && read_small_file(ipv6_file, text) == 0) {
    for (Route& r : parse_ipv6_routes(text)) {
      if (!r.gateway.empty()) routes.push_back(std::move(r));
    }
  }
  return 0;
}

// Lines starting with '#' or ';' are comments. Name servers accumulate in file order, while each
// search or domain line replaces the earlier list, so the last one wins. A word starting with '#'
// or ';' ends that list.
ResolverConfig parse_resolv_conf(std::string_view text) {
  ResolverConfig config;
  for (std::string_view line : split_lines(text)) {
    auto words = split_words(line);
    if (words.empty() || words[0].front() == '#' || words[0].front() == ';') continue;
    if (words[0] == "nameserver" && words.size() >= 2) {
      config.name_servers.emplace_back(words[1]);
    } else if ((words[0] == "search" || words[0] == "domain") && words.size() >= 2) {
      config.search.clear();
      for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i].front() == '#' || words[i].front() == ';') break;
        config.search.emplace_back(words[i]);
      }
    }
  }
  return config;
}

// On a read failure config is left as it was.
int read_resolv_conf(ResolverConfig& config, const char* path) {
  std::string text;
  if (int error = read_small_file(path, text); error != 0) return error;
  config = parse_resolv_conf(text);
  return 0;
}

// current holds the lease whose block is open; lines outside a block are ignored. Only the last
// lease per interface name survives, including leases without a name, which all share the empty
// name.
std::vector<DhcpLease> parse_dhclient_leases(std::string_view text) {
  std::vector<DhcpLease> leases;
  std::optional<DhcpLease> current;
  for (std::string_view raw : split_lines(text)) {
    std::string_view line = trim(raw);
    if (line.empty() || line.front() == '#') continue;
    // A line such as "lease {" opens a new block and drops any unfinished one.
    if (line.starts_with("lease") && line.ends_with("{")) {
      current = DhcpLease{};
      continue;
    }
    if (!current) continue;
    if (line == "}") {
      // A later lease of the same interface replaces the earlier one; the
      // list stays in file order, oldest first.
      std::erase_if(leases, [&](const DhcpLease& l) { return l.interface_name == current->interface_name; });
      leases.push_back(std::move(*current));
      current.reset();
      continue;
    }
    // Handled before the general ';' rule because a trailing comment follows the semicolon on this
    // line.
    if (line.starts_with("expire") && line.find(';') != std::string_view::npos) {
      // "expire epoch N; # <the date in local time>": the comment is no part of it.
      if (auto words = split_words(line.substr(0, line.find(';'))); words[0] == "expire") {
        current->expires = dhclient_expiry(words);
      }
      continue;
    }
    if (!line.ends_with(";")) continue;
    line.remove_suffix(1);
    auto words = split_words(line);
    if (words.size() < 2) continue;
    // rest runs from the second word to the line's end, so a quoted interface name keeps its inner
    // blanks.
    std::string_view rest = trim(line.substr(static_cast<std::size_t>(words[1].data() - line.data())));
    if (words[0] == "interface") {
      current->interface_name = unquote(rest);
    } else if (words[0] == "fixed-address") {
      current->address = std::string(words[1]);
    } else if (words[0] == "option" && words.size() >= 3) {
      std::string_view name = words[1];
      // From the third word on: the name may end in carriage returns that
      // trimming the line's end removed, so its length cannot step over it.
      std::string_view value = trim(line.substr(static_cast<std::size_t>(words[2].data() - line.data())));
      // The server identifier is taken as the third word, the value after the option name.
      if (name == "dhcp-server-identifier") {
        current->server = std::string(words[2]);
      } else if ((name == "wpad" || name == "wpad-url" || name == "unknown-252" || name == "option-252" ||
                  name == "proxy-auto-discovery") &&
                 value.size() >= 2 && value.front() == '"') {
        current->wpad_url = unquote(value);
      }
    }
  }
  return leases;
}

// Reads KEY=VALUE lines. Returns nothing unless ADDRESS or SERVER_ADDRESS is present; LIFETIME
// alone does not count. The expiry is counted from written, the file's time.
std::optional<DhcpLease> parse_networkd_lease(std::string_view text, std::int64_t written) {
  DhcpLease lease;
  lease.written = written;
  bool any = false;
  for (std::string_view line : split_lines(text)) {
    std::size_t eq = line.find('=');
    if (line.empty() || line.front() == '#' || eq == std::string_view::npos) continue;
    std::string_view key = line.substr(0, eq);
    std::string_view value = line.substr(eq + 1);
    if (key == "ADDRESS") {
      lease.address = std::string(value);
      any = true;
    } else if (key == "SERVER_ADDRESS") {
      lease.server = std::string(value);
      any = true;
    } else if (std::uint32_t seconds = 0; key == "LIFETIME" && decimal(value, seconds)) {
      // The protocol's all-ones lease time is an infinite lease; a file
      // time so late that the end cannot be told gives no end at all.
      if (seconds == UINT32_MAX) {
        lease.expires = kLeaseNeverEnds;
      } else if (written <= kLeaseNeverEnds - seconds) {
        lease.expires = written + seconds;
      }
    } else if (key == "OPTION_252") {
      // Private options are kept as hex bytes; the URL may end in a NUL.
      std::string url;
      // Pairs of hex digits become bytes, so "616200" gives "ab". An odd last digit is ignored, a
      // bad digit empties the URL, and a NUL ends it.
      for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
        int hi = hex_value(value[i]);
        int lo = hex_value(value[i + 1]);
        if (hi < 0 || lo < 0) {
          url.clear();
          break;
        }
        char c = static_cast<char>(hi * 16 + lo);
        if (c == '\0') break;
        url += c;
      }
      lease.wpad_url = url;
    }
  }
  if (!any) return std::nullopt;
  return lease;
}

// A non-empty LIMN_LEASE_DIR replaces the whole default list with that one folder.
std::vector<std::string> default_lease_folders() {
  if (const char* folder = std::getenv("LIMN_LEASE_DIR"); folder != nullptr && folder[0] != '\0')
    return {folder};
  return {"/var/lib/dhcp", "/var/lib/dhclient", "/var/lib/NetworkManager", "/run/systemd/netif/leases"};
}

// Missing folders are skipped and names are sorted, so the read order is fixed. A folder whose
// path contains "systemd" is read as networkd leases, where every file is parsed regardless of
// suffix; elsewhere only .lease and .leases files are read.
std::vector<DhcpLease> read_leases(const std::vector<std::string>& folders) {
  std::vector<DhcpLease> leases;
  for (const std::string& folder : folders) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) continue;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir.get())) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    bool networkd = folder.find("systemd") != std::string::npos;
    for (const std::string& name : names) {
      bool lease_file = name.ends_with(".lease") || name.ends_with(".leases");
      if (!networkd && !lease_file) continue;
      std::string text;
      std::int64_t written = 0;
      if (read_small_file((folder + "/" + name).c_str(), text, &written) != 0) continue;
      if (networkd) {
        if (auto lease = parse_networkd_lease(text, written)) {
          std::array<char, IF_NAMESIZE> ifname{};
          int index = 0;
          // A networkd lease file is named by interface index; when the name is not a number or
          // the index is unknown, the lease keeps an empty interface name.
          if (std::from_chars(name.data(), name.data() + name.size(), index).ec == std::errc{} &&
              ::if_indextoname(static_cast<unsigned>(index), ifname.data()) != nullptr) {
            lease->interface_name = ifname.data();
          }
          leases.push_back(std::move(*lease));
        }
      } else {
        for (DhcpLease& lease : parse_dhclient_leases(text)) {
          // Every dhclient lease carries its file's modification time, which current_leases sorts
          // by.
          lease.written = written;
          leases.push_back(std::move(lease));
        }
      }
    }
  }
  return leases;
}

// Keeps leases that have an expiry after now and name an interface that is listed and operational.
// The result is newest file first, and within one file later leases first: file A written at 100
// with leases x, y and file B written at 200 with z give z, y, x.
std::vector<DhcpLease> current_leases(const std::vector<DhcpLease>& leases,
                                      const std::vector<NetAdapter>& adapters, std::int64_t now) {
  std::vector<DhcpLease> current;
  for (const DhcpLease& lease : leases) {
    if (!lease.expires || *lease.expires <= now) continue;
    auto adapter = std::find_if(adapters.begin(), adapters.end(),
                                [&](const NetAdapter& a) { return a.name == lease.interface_name; });
    if (lease.interface_name.empty() || adapter == adapters.end() || !operational(*adapter)) continue;
    current.push_back(lease);
  }
  // Read in order, so of one file the later lease is the newer one.
  std::reverse(current.begin(), current.end());
  std::stable_sort(current.begin(), current.end(),
                   [](const DhcpLease& a, const DhcpLease& b) { return a.written > b.written; });
  return current;
}

}  // namespace limn
