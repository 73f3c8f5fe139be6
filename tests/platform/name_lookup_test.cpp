// Name lookup, inet_addr's forms and the ICMP echo on this machine.
#include "limn/name_lookup.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

using limn::Lookup;

TEST(NameLookup, NumericHostKnowsAddressesOfBothFamilies) {
  EXPECT_EQ(limn::numeric_host("192.0.2.7"), Lookup::kFound);
  EXPECT_EQ(limn::numeric_host("fd00::1"), Lookup::kFound);
  EXPECT_EQ(limn::numeric_host("localhost"), Lookup::kNotFound);
  // The explicit length of 11 keeps the NUL and the "x" after it inside the std::string.
  EXPECT_EQ(limn::numeric_host(std::string("127.0.0.1\0x", 11)), Lookup::kNotFound);
}

TEST(NameLookup, FirstIpv4OfLocalhostAndOfNothing) {
  std::string dotted;
  // ASSERT rather than EXPECT, since the string comparison below means nothing if localhost did
  // not resolve.
  ASSERT_EQ(limn::first_ipv4("localhost", dotted), Lookup::kFound);
  EXPECT_EQ(dotted, "127.0.0.1");
  // .invalid never resolves (RFC 6761).
  EXPECT_NE(limn::first_ipv4("no-such-host.invalid", dotted), Lookup::kFound);
  // The 18 characters are "localhost", a NUL and ".invalid". The lookup must see the whole name
  // and not stop at the NUL, or it would find localhost.
  EXPECT_EQ(limn::first_ipv4(std::string("localhost\0.invalid", 18), dotted), Lookup::kNotFound);
}

// Worked cases: "10.258" is the two-part form, where 258 (0x102) fills the low 24 bits. "0x0a" is
// hex and "012" is octal, both 10. Leading space, trailing text or a carriage return make the
// whole text fail.
TEST(NameLookup, ParseInetAddrTakesEveryFormInetAddrTakes) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> expected;
  };
  for (const Case& c :
       {Case{"10.1.2.3", 0x0a010203u}, Case{"10.258", 0x0a000102u}, Case{"0x0a.1.2.3", 0x0a010203u},
        Case{"012.0.0.1", 0x0a000001u}, Case{"255.255.255.255", 0xffffffffu}, Case{"256.1.1.1", std::nullopt},
        Case{"1.2.3.4.5", std::nullopt}, Case{"", std::nullopt}, Case{"fd00::1", std::nullopt},
        Case{"host", std::nullopt}, Case{"127.0.0.1 junk", std::nullopt}, Case{"127.0.0.1\r", std::nullopt},
        Case{" 127.0.0.1", std::nullopt}}) {
    EXPECT_EQ(limn::parse_inet_addr(c.text), c.expected) << c.text;
  }
}

TEST(NameLookup, HostNameIsTheKernelsName) {
  std::string name;
  ASSERT_EQ(limn::host_name(name), 0);
  std::array<char, 256> want{};
  // The array is zeroed and the call is given one byte less than its size, so the name stays
  // NUL-terminated even when cut short.
  ASSERT_EQ(::gethostname(want.data(), want.size() - 1), 0);
  EXPECT_EQ(name, want.data());
}

TEST(NameLookup, IcmpEchoOfLoopbackIsAnswered) {
  const std::array<std::uint8_t, 4> payload{'p', 'i', 'n', 'g'};
  EXPECT_EQ(limn::icmp_echo("127.0.0.1", payload, std::chrono::milliseconds(2000)), 0);
  EXPECT_EQ(limn::icmp_echo("not an address", payload, std::chrono::milliseconds(10)), EINVAL);
}

}  // namespace
