// Where the script is looked for: the WPAD names, the domains they come
// from, and a DHCP lease before DNS.
#include "wpad.h"

#include <gtest/gtest.h>

namespace {

using limn::module::dns_domain;
using limn::module::find_pac_url;
using limn::module::host_domains;
using limn::module::SuffixList;
using limn::module::wpad_names;
using Names = std::vector<std::string>;

// The names asked for each domain, walking up the labels down to the
// registrable domain of the system's public suffix list.
struct NamesCase {
  const char* domain;
  Names names;
};

const NamesCase kNamesCases[] = {
    {"a.b.example.co.uk", {"wpad.a.b.example.co.uk", "wpad.b.example.co.uk", "wpad.example.co.uk"}},
    {"example.com", {"wpad.example.com"}},
    {"co.uk", {}},
    {"uk", {}},
    {"com", {}},
    // A private suffix: anyone registers under blogspot.com.
    {"foo.blogspot.com", {"wpad.foo.blogspot.com"}},
    {"x.foo.blogspot.com", {"wpad.x.foo.blogspot.com", "wpad.foo.blogspot.com"}},
    {"blogspot.com", {}},
    // A name no rule knows: its last label is the suffix.
    {"a.b.corp.example", {"wpad.a.b.corp.example", "wpad.b.corp.example", "wpad.corp.example"}},
    {"local", {}},
    // Wildcard rules: every name under ck is a suffix, www.ck is not.
    {"foo.bar.ck", {"wpad.foo.bar.ck"}},
    {"bar.ck", {}},
    {"www.ck", {"wpad.www.ck"}},
    // The root's dot, letter case, ASCII forms of international names.
    {"limn.test.", {"wpad.limn.test"}},
    {"Host.Example.CO.UK.", {"wpad.host.example.co.uk", "wpad.example.co.uk"}},
    {"shop.xn--55qx5d.cn", {"wpad.shop.xn--55qx5d.cn"}},
    {"xn--55qx5d.cn", {}},
    // Not a DNS name: nothing is asked.
    {"shop.\xe5\x85\xac\xe5\x8f\xb8.cn", {}},
    {"a..example.com", {}},
    {".example.com", {}},
    {"example.com..", {}},
    {".", {}},
    {"", {}},
    {"exa mple.com", {}},
    {"example.com/x", {}},
    {"example.com\r", {}},
};

TEST(Wpad, NamesStopAtTheRegistrableDomain) {
  const SuffixList suffixes = SuffixList::latest();
  ASSERT_TRUE(suffixes) << "no public suffix list (packages publicsuffix, libpsl5)";
  for (const NamesCase& c : kNamesCases) {
    EXPECT_EQ(wpad_names({c.domain}, suffixes), c.names) << c.domain;
  }
  // A NUL ends no name early.
  EXPECT_EQ(wpad_names({std::string("evil.co.uk\0.example.com", 23)}, suffixes), Names{});
  EXPECT_EQ(wpad_names({"x.corp.example", "corp.example"}, suffixes),
            (Names{"wpad.x.corp.example", "wpad.corp.example"}));
  EXPECT_EQ(wpad_names({}, suffixes), Names{});
}

TEST(Wpad, NoNameWithoutASuffixList) {
  EXPECT_EQ(wpad_names({"a.b.example.co.uk", "corp.example"}, SuffixList()), Names{});
}

TEST(Wpad, DnsDomainLimits) {
  const std::string label63(63, 'a');
  EXPECT_EQ(dns_domain(label63 + ".example"), label63 + ".example");
  EXPECT_EQ(dns_domain(label63 + "a.example"), "");
  std::string longest;
  while (longest.size() < 253) longest += longest.empty() ? "a" : ".a";
  EXPECT_EQ(dns_domain(longest), longest);
  EXPECT_EQ(dns_domain(longest + "."), longest);
  EXPECT_EQ(dns_domain(longest + "a"), "");
  EXPECT_EQ(dns_domain("Foo-1.Example"), "foo-1.example");
}

TEST(Wpad, DomainsFromTheSearchListThenTheHostName) {
  limn::ResolverConfig config;
  config.search = {"corp.example"};
  EXPECT_EQ(host_domains(config, "pc1.site.example"), (Names{"corp.example", "site.example"}));
  EXPECT_EQ(host_domains(config, "pc1"), (Names{"corp.example"}));
  EXPECT_EQ(host_domains({}, "pc1."), Names{});
}

TEST(Wpad, ALeaseWithOption252ComesFirst) {
  limn::DhcpLease plain, with_url;
  plain.server = "10.0.0.1";
  with_url.wpad_url = "http://10.0.0.1/proxy.pac";
  EXPECT_EQ(find_pac_url({plain, with_url}, {"wpad.localhost"}), "http://10.0.0.1/proxy.pac");
}

TEST(Wpad, TheFirstNameThatResolvesGivesTheUrl) {
  // localhost resolves everywhere; .invalid nowhere.
  EXPECT_EQ(find_pac_url({}, {"wpad.nowhere.invalid", "localhost"}), "http://localhost/wpad.dat");
  EXPECT_EQ(find_pac_url({}, {"wpad.nowhere.invalid"}), "");
  EXPECT_EQ(find_pac_url({}, {}), "");
}

}  // namespace
