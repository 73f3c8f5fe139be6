// Seeds of the proxy module's parsers: the script answers of the unit
// test's table, and an answer longer than the proxy buffer; the lease files
// of the lease unit test's tables, and a file of several leases.
#include <string>

#include "../platform/lease_cases.h"
#include "../proxy/proxy_answer_cases.h"
#include "seed_corpora.h"

namespace limn::test {

std::vector<Corpus> ProxyCorpora() {
  Corpus answers{"links/probe/fuzz", "answer", {}};
  for (const auto& c : test::kAnswerCases) answers.seeds.push_back({c.name, TextBytes(c.result)});
  answers.seeds.push_back({"long_host", TextBytes("PROXY " + std::string(600, 'h') + ":3128")});

  Corpus leases{"fuzz/proxy", "lease", {}};
  for (const auto& c : test::kDhclientCases) {
    leases.seeds.push_back({std::string("dhclient_") + c.name, TextBytes(test::dhclient_text(c))});
  }
  for (const auto& c : test::kNetworkdCases) {
    leases.seeds.push_back({std::string("networkd_") + c.name, TextBytes(test::networkd_text(c))});
  }
  leases.seeds.push_back(
      {"dhclient_several",
       TextBytes("option wpad code 252 = text;\n"
                 "lease {\n  interface \"eth0\";\n  fixed-address 10.0.0.10;\n"
                 "  option dhcp-server-identifier 10.0.0.1;\n"
                 "  option wpad \"http://wpad.corp.example/wpad.dat\";\n"
                 "  renew 4 2026/12/17 01:49:47;\n  expire 4 2026/12/17 03:49:47;\n}\n"
                 "lease {\n  interface \"eth1\";\n  option unknown-252 \"http://x/p.pac\";\n"
                 "  expire epoch 1700000100; # local time\n}\n"
                 "lease {\n  interface \"eth0\";\n  expire never;\n")});
  leases.seeds.push_back({"networkd_full", TextBytes("# This is private data. Do not parse.\n"
                                                     "ADDRESS=192.168.7.20\nSERVER_ADDRESS=192.168.7.1\n"
                                                     "LIFETIME=3600\nT1=1800\n"
                                                     "OPTION_252=687474703A2F2F772F702E70616300\n")});
  return {answers, leases};
}

}  // namespace limn::test
