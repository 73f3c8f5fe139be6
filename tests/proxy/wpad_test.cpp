// Where the script is looked for: the WPAD names, the domains they come
// from, and a DHCP lease before DNS.
#include "wpad.h"

#include <gtest/gtest.h>

namespace {

using limn::proxy::find_pac_url;
using limn::proxy::host_domains;
using limn::proxy::wpad_names;
using Names = std::vector<std::string>;

TEST(Wpad, NamesFromTheLongestSuffixDown) {
  EXPECT_EQ(wpad_names({"a.b.corp.example"}),
            (Names{"wpad.a.b.corp.example", "wpad.b.corp.example", "wpad.corp.example"}));
  EXPECT_EQ(wpad_names({"limn.test."}), (Names{"wpad.limn.test"}));
  EXPECT_EQ(wpad_names({"local"}), Names{});
  EXPECT_EQ(wpad_names({"x.corp.example", "corp.example"}),
            (Names{"wpad.x.corp.example", "wpad.corp.example"}));
  EXPECT_EQ(wpad_names({}), Names{});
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
