// Host names and addresses: the stand-ins for Winsock's getaddrinfo /
// getnameinfo as the proxy module calls them, inet_addr and gethostname,
// and for ICMP.DLL's IcmpSendEcho.
//
// Texts holding a NUL are never passed on cut short: they fail as a name
// that does not resolve.
#ifndef LIMN_PLATFORM_NAME_LOOKUP_H
#define LIMN_PLATFORM_NAME_LOOKUP_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace limn {

enum class Lookup {
  kFound,
  kNotFound,  // no such host (EAI_NONAME): the resolver's "host not found"
  kNoMemory,  // the resolver ran out of memory (EAI_MEMORY)
  kFailed,    // any other failure (no IPv4 result, a broken resolver)
};

// Whether `host` is a numeric address of any family (no name lookup).
Lookup numeric_host(const std::string& host);

// The first IPv4 address `host` resolves to, as dotted text.
Lookup first_ipv4(const std::string& host, std::string& dotted);

// The address inet_addr gives for `text` (every form it takes: "10.1.2.3",
// "10.258", "0x0a.1.2.3", octal parts), as a number in host order with the
// first part in the top byte. Nothing for an invalid text, also for one
// with anything after the address (white space, a CR, a NUL).
std::optional<std::uint32_t> parse_inet_addr(const std::string& text);

// The machine's host name. 0 or errno.
int host_name(std::string& name);

// Sends one ICMP echo request carrying `payload` to `ipv4` (dotted text)
// and waits up to `timeout` for the matching reply: over a datagram ICMP
// socket where the system allows one (net.ipv4.ping_group_range), else a
// raw socket. 0 when a reply came back; ETIMEDOUT when none did; EINVAL
// for a text that is no address; else the failing call's errno.
int icmp_echo(const std::string& ipv4, std::span<const std::uint8_t> payload,
              std::chrono::milliseconds timeout);

}  // namespace limn

#endif
