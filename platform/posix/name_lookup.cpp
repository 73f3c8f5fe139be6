/*
 * Resolves host names and numeric addresses, and sends one ICMP echo request to an IPv4 address.
 * Name lookups go through getaddrinfo, limited to TCP entries, and map its codes onto Lookup;
 * names with an embedded NUL are turned away before any C call. icmp_echo prefers the datagram
 * ICMP socket, falls back to a raw one, and waits for a matching reply until the timeout runs out.
 */
#include "limn/name_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "limn/fileio.h"

namespace limn {
namespace {

struct AddrinfoFree {
  void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};

Lookup lookup_of(int code) {
  switch (code) {
    case 0: return Lookup::kFound;
    case EAI_NONAME: return Lookup::kNotFound;
    case EAI_MEMORY: return Lookup::kNoMemory;
    default: return Lookup::kFailed;
  }
}

// A NUL inside the text would cut the C string short and look up a different name.
bool holds_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

using AddrinfoList = std::unique_ptr<addrinfo, AddrinfoFree>;

// The TCP addresses of `host` in either family; getaddrinfo's code.
int resolve(const std::string& host, int flags, AddrinfoList& list) {
  addrinfo hints{};
  hints.ai_flags = flags;
  hints.ai_family = AF_UNSPEC;
  // Asking for TCP stream sockets lists each address once rather than once per socket type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* raw = nullptr;
  const int code = ::getaddrinfo(host.c_str(), nullptr, &hints, &raw);
  list.reset(raw);
  return code;
}

std::uint16_t checksum(const std::uint8_t* data, std::size_t n) {
  std::uint32_t sum = 0;
  // Internet checksum: bytes are summed as big-endian 16-bit words, an odd last byte padded with
  // zero, carries folded back in and the sum inverted.
  for (std::size_t i = 0; i + 1 < n; i += 2) sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
  if (n % 2 != 0) sum += static_cast<std::uint32_t>(data[n - 1] << 8);
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

}  // namespace

Lookup numeric_host(const std::string& host) {
  if (holds_nul(host)) return Lookup::kNotFound;
  AddrinfoList list;
  // AI_NUMERICHOST takes only a literal address, so no name server is asked.
  return lookup_of(resolve(host, AI_NUMERICHOST, list));
}

Lookup first_ipv4(const std::string& host, std::string& dotted) {
  if (holds_nul(host)) return Lookup::kNotFound;
  AddrinfoList list;
  if (const int code = resolve(host, 0, list); code != 0) return lookup_of(code);
  // Only the first IPv4 entry is used; a host with IPv6 addresses only gives kFailed.
  for (const addrinfo* it = list.get(); it != nullptr; it = it->ai_next) {
    if (it->ai_family != AF_INET) continue;
    std::array<char, NI_MAXHOST> text{};
    if (::getnameinfo(it->ai_addr, it->ai_addrlen, text.data(), text.size(), nullptr, 0, NI_NUMERICHOST) !=
        0) {
      return Lookup::kFailed;
    }
    dotted = text.data();
    return Lookup::kFound;
  }
  return Lookup::kFailed;
}

std::optional<std::uint32_t> parse_inet_addr(const std::string& text) {
  // inet_aton stops at white space and takes what follows for nothing
  // ("127.0.0.1 junk", "127.0.0.1\r"); such a text is no address here.
  const bool address_chars = std::all_of(text.begin(), text.end(), [](char c) {
    // Hex digits and 'x' are allowed because inet_aton also reads hex and octal parts such as
    // "0x7f.1".
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x' ||
           c == 'X' || c == '.';
  });
  in_addr address{};
  if (!address_chars || ::inet_aton(text.c_str(), &address) == 0) return std::nullopt;
  // The address comes back in host byte order.
  return ntohl(address.s_addr);
}

int host_name(std::string& name) {
  std::array<char, 512> buffer{};
  // The last byte is kept out of reach and the buffer starts zeroed, so a name that gethostname
  // truncates is still terminated.
  if (::gethostname(buffer.data(), buffer.size() - 1) != 0) return errno;
  name = buffer.data();
  return 0;
}

int icmp_echo(const std::string& ipv4, std::span<const std::uint8_t> payload,
              std::chrono::milliseconds timeout) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  if (holds_nul(ipv4) || ::inet_pton(AF_INET, ipv4.c_str(), &target.sin_addr) != 1) return EINVAL;

  bool raw = false;
  // The datagram ICMP socket is tried first; the raw fallback delivers replies with their IP
  // header in front.
  FileHandle sock(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
  if (!sock) {
    sock = FileHandle(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (!sock) return errno;
    raw = true;
  }
  // The datagram socket's kernel puts its own port into the identifier.
  const auto identifier = static_cast<std::uint16_t>(::getpid() & 0xffff);
  constexpr std::uint16_t kSequence = 1;
  // Eight header bytes: type, code 0, checksum, identifier and sequence, 16-bit fields big-endian;
  // the checksum is computed while its field is still zero, then written in.
  std::vector<std::uint8_t> packet(8 + payload.size());
  packet[0] = ICMP_ECHO;
  packet[4] = static_cast<std::uint8_t>(identifier >> 8);
  packet[5] = static_cast<std::uint8_t>(identifier & 0xff);
  packet[6] = kSequence >> 8;
  packet[7] = kSequence & 0xff;
  std::copy(payload.begin(), payload.end(), packet.begin() + 8);
  std::uint16_t sum = checksum(packet.data(), packet.size());
  packet[2] = static_cast<std::uint8_t>(sum >> 8);
  packet[3] = static_cast<std::uint8_t>(sum & 0xff);
  if (::sendto(sock.get(), packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&target),
               sizeof target) < 0) {
    return errno;
  }

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::array<std::uint8_t, 65536> reply{};
  for (;;) {
    // The time left is recomputed each round, so unrelated packets and interruptions never stretch
    // the wait past the deadline.
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return ETIMEDOUT;
    pollfd wait{static_cast<int>(sock.get()), POLLIN, 0};
    int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return errno;
    if (ready == 0) return ETIMEDOUT;
    sockaddr_in from{};
    socklen_t from_len = sizeof from;
    ssize_t got =
        ::recvfrom(sock.get(), reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), &from_len);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return errno;
    }
    std::size_t offset = 0;
    if (raw) {
      if (got < 20) continue;
      // The IP header's length is the low four bits of its first byte times 4.
      offset = static_cast<std::size_t>(reply[0] & 0x0f) * 4;
    }
    if (static_cast<std::size_t>(got) < offset + 8) continue;
    const std::uint8_t* icmp = reply.data() + offset;
    // Replies from other hosts, other ICMP types and other sequences are skipped, not taken as
    // failure.
    if (from.sin_addr.s_addr != target.sin_addr.s_addr || icmp[0] != ICMP_ECHOREPLY) continue;
    if ((icmp[6] << 8 | icmp[7]) != kSequence) continue;
    // A raw socket also receives replies to other processes' pings, so there the identifier must
    // match.
    if (raw && (icmp[4] << 8 | icmp[5]) != identifier) continue;
    return 0;
  }
}

}  // namespace limn
