// The network adapter layer: parsers on fixed texts, and the live readers
// compared with what `ip`, /sys/class/net and /proc say on this machine.
#include "limn/net_adapters.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "program.h"
#include "scoped_env.h"
#include "lease_cases.h"
#include "temp_folder.h"

namespace {

using limn::AddressFamily;

using limn::test::command_output;

// Binary mode keeps the "\r\n" endings exactly as the tests write them. The temporary stream is
// flushed and closed before the next statement reads the file.
void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(NetAdapters, ParsesIpv4RoutesOfTheKernelTable) {
  const std::string table =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
      "eth0\t00000000\t010200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
      "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
      "bad\tzz\n"
      "eth1\t0000000A\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\r\n";
  // Four data lines follow the header. The "bad\tzz" line is dropped and the one ending in "\r\n"
  // is still read, which leaves three routes.
  auto routes = limn::parse_ipv4_routes(table);
  ASSERT_EQ(routes.size(), 3u);
  EXPECT_EQ(routes[0].interface_name, "eth0");
  EXPECT_EQ(routes[0].destination, "0.0.0.0");
  EXPECT_EQ(routes[0].prefix_length, 0);
  EXPECT_EQ(routes[0].gateway, "192.0.2.1");
  EXPECT_EQ(routes[0].metric, 100);
  EXPECT_EQ(routes[1].destination, "192.0.2.0");
  EXPECT_EQ(routes[1].prefix_length, 24);
  // An all-zero gateway column comes out as an empty gateway text, not as a zero address.
  EXPECT_EQ(routes[1].gateway, "");
  EXPECT_EQ(routes[2].destination, "10.0.0.0");
  EXPECT_EQ(routes[2].prefix_length, 16);
}

TEST(NetAdapters, ParsesIpv6RoutesOfTheKernelTable) {
  const std::string table =
      "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fd000000000000000000000000000001 "
      "00000400 00000003 00000000 00000003     eth0\n"
      "fd000000000000000000000000000000 40 00000000000000000000000000000000 00 00000000000000000000000000000000 "
      "00000100 00000001 00000000 00000001     eth0\n"
      "fd00 40 short\n";
  // The last line has too few fields and is dropped. The gateway is the fifth field, and the
  // prefix and metric columns are hex: "40" gives 64 and "00000400" gives 0x400.
  auto routes = limn::parse_ipv6_routes(table);
  ASSERT_EQ(routes.size(), 2u);
  EXPECT_EQ(routes[0].family, AddressFamily::kIpv6);
  EXPECT_EQ(routes[0].gateway, "fd00::1");
  EXPECT_EQ(routes[0].metric, 0x400);
  EXPECT_EQ(routes[1].destination, "fd00::");
  EXPECT_EQ(routes[1].prefix_length, 64);
  EXPECT_EQ(routes[1].gateway, "");
}

TEST(NetAdapters, GatewayRoutesFromFilesKeepOnlyThoseWithAGateway) {
  limn::test::TempFolder dir("limn-net");
  write_text(dir.File("route"),
             "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n"
             "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\n"
             "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n");
  std::vector<limn::Route> routes;
  // The first path is the IPv4 table and the second the IPv6 one. A missing IPv6 file still yields
  // 0, and only the route with a nonzero gateway is kept.
  ASSERT_EQ(limn::read_gateway_routes(routes, dir.File("route").c_str(), dir.File("none").c_str()), 0);
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_EQ(routes[0].gateway, "192.0.2.1");
  // A missing IPv4 table is an error, ENOENT, unlike the missing IPv6 path above.
  EXPECT_EQ(limn::read_gateway_routes(routes, dir.File("missing").c_str()), ENOENT);
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  // No one writes to the FIFO, so the test only finishes if the reader returns for it instead of
  // waiting; any nonzero code is accepted.
  EXPECT_NE(limn::read_gateway_routes(routes, dir.File("fifo").c_str()), 0);
}

TEST(NetAdapters, ParsesResolvConf) {
  auto config = limn::parse_resolv_conf(
      "# comment\n"
      "nameserver 10.0.0.53\n"
      "search first.example\n"
      "  nameserver\tfd00::53  \r\n"
      "; another comment\n"
      "domain ignored.example\n"
      "search corp.example.test example.test # trailing\n"
      "options ndots:2\n"
      "nameserver\n");
  // Lines starting with "#" or ";" are skipped. Leading blanks, tabs and a trailing "\r" are
  // trimmed, and a bare "nameserver" with no address adds nothing.
  EXPECT_EQ(config.name_servers, (std::vector<std::string>{"10.0.0.53", "fd00::53"}));
  // A later "search" line replaces the earlier one, so "first.example" is gone. The trailing "#
  // trailing" is cut and "domain" lines are not read.
  EXPECT_EQ(config.search, (std::vector<std::string>{"corp.example.test", "example.test"}));
}

TEST(NetAdapters, ReadsResolvConfFromAnyPathButNoSpecialFile) {
  limn::test::TempFolder dir("limn-net");
  write_text(dir.File("resolv.conf"), "nameserver 127.0.0.1\nsearch limn.test\n");
  limn::ResolverConfig config;
  ASSERT_EQ(limn::read_resolv_conf(config, dir.File("resolv.conf").c_str()), 0);
  EXPECT_EQ(config.name_servers, std::vector<std::string>{"127.0.0.1"});
  EXPECT_EQ(config.search, std::vector<std::string>{"limn.test"});
  // A character device such as /dev/zero is refused with EINVAL instead of being read.
  EXPECT_EQ(limn::read_resolv_conf(config, "/dev/zero"), EINVAL);
  // dir.File("") names the folder itself, which gives EISDIR.
  EXPECT_EQ(limn::read_resolv_conf(config, dir.File("").c_str()), EISDIR);
}

TEST(NetAdapters, ParsesDhclientLeasesLastPerInterface) {
  auto leases = limn::parse_dhclient_leases(
      "option wpad code 252 = text;\n"
      "lease {\n"
      "  interface \"eth0\";\n"
      "  fixed-address 10.0.0.10;\n"
      "  option dhcp-server-identifier 10.0.0.1;\n"
      "}\n"
      "lease {\n"
      "  interface \"eth0\";\n"
      "  fixed-address 10.0.0.11;\n"
      "  option dhcp-server-identifier 10.0.0.2;\n"
      "  option wpad \"http://wpad.corp.example/wpad.dat\";\n"
      "}\n"
      "lease {\n"
      "  interface \"eth1\";\n"
      "  fixed-address 169.254.3.4;\n"
      "  option unknown-252 \"http://other/proxy.pac\";\n"
      "  option dhcp-server-identifier 255.255.255.255;\n"
      "}\n"
      "lease {\n  interface \"eth2\";\n");  // cut short: no lease
  ASSERT_EQ(leases.size(), 2u);
  EXPECT_EQ(leases[0].interface_name, "eth0");
  EXPECT_EQ(leases[0].address, "10.0.0.11");
  EXPECT_EQ(leases[0].server, "10.0.0.2");
  EXPECT_EQ(leases[0].wpad_url, "http://wpad.corp.example/wpad.dat");
  // The wpad URL is taken both from "option wpad" and from "option unknown-252". The broadcast
  // server identifier is kept as written.
  EXPECT_EQ(leases[1].wpad_url, "http://other/proxy.pac");
  EXPECT_EQ(leases[1].server, "255.255.255.255");
}

// Carriage returns end a line's trimmed text but not its words: an option
// whose name ends in them is read without stepping past the line.
TEST(NetAdapters, DhclientOptionNamesEndingInCarriageReturns) {
  // The first wpad line has no value. If the parser read past it, it would take the next line's
  // words as that option's value.
  auto leases = limn::parse_dhclient_leases(
      "lease {\n"
      "  interface \"eth0\";\n"
      "  option wpad\r\r \r;\n"
      "  option wpad \"http://w/p.pac\"\r;\n"
      "}\n");
  ASSERT_EQ(leases.size(), 1u);
  EXPECT_EQ(leases[0].wpad_url, "http://w/p.pac");
}

TEST(NetAdapters, ParsesNetworkdLeaseWithPrivateOption252) {
  // "http://w/p.pac" and a terminating NUL, as hex bytes.
  auto lease = limn::parse_networkd_lease(
      "# This is private data. Do not parse.\n"
      "ADDRESS=192.168.7.20\n"
      "SERVER_ADDRESS=192.168.7.1\n"
      "OPTION_252=687474703A2F2F772F702E70616300\n"
      "LIFETIME=600\n",
      1000);
  ASSERT_TRUE(lease.has_value());
  EXPECT_EQ(lease->address, "192.168.7.20");
  EXPECT_EQ(lease->server, "192.168.7.1");
  EXPECT_EQ(lease->wpad_url, "http://w/p.pac");
  EXPECT_EQ(lease->written, 1000);
  // The end is the file time plus LIFETIME: 1000 + 600 = 1600.
  EXPECT_EQ(lease->expires, 1600);
  // A text with no ADDRESS line gives no lease at all.
  EXPECT_FALSE(limn::parse_networkd_lease("# nothing\nFOO=bar\n", 1000).has_value());
}

// The end of a lease as each client writes it; nothing where it cannot be told.
TEST(NetAdapters, DhclientLeaseEnds) {
  for (const auto& c : limn::test::kDhclientCases) {
    auto leases = limn::parse_dhclient_leases(limn::test::dhclient_text(c));
    // Each case text must yield exactly one lease, so the end compared below is that lease's.
    ASSERT_EQ(leases.size(), 1u) << c.line;
    EXPECT_EQ(leases[0].expires, c.expires) << c.line;
  }
}

TEST(NetAdapters, NetworkdLeaseEndsAfterItsLifetimeFromTheFileTime) {
  for (const auto& c : limn::test::kNetworkdCases) {
    auto lease = limn::parse_networkd_lease(limn::test::networkd_text(c), limn::test::kNetworkdWritten);
    ASSERT_TRUE(lease.has_value()) << c.line;
    EXPECT_EQ(lease->expires, c.expires) << c.line;
  }
  // A file time so late that its end cannot be told: no end.
  auto late = limn::parse_networkd_lease("ADDRESS=10.0.0.2\nLIFETIME=60\n", limn::kLeaseNeverEnds - 10);
  ASSERT_TRUE(late.has_value());
  EXPECT_FALSE(late->expires.has_value());
}

TEST(NetAdapters, ReadsLeasesFromFoldersSkippingOthersAndSpecialFiles) {
  limn::test::TempFolder dir("limn-net");
  write_text(
      dir.File("dhclient.eth0.leases"),
      "lease {\n interface \"eth0\";\n fixed-address 10.1.1.5;\n option dhcp-server-identifier 10.1.1.1;\n}\n");
  write_text(dir.File("notes.txt"), "lease {\n interface \"x\";\n}\n");
  ASSERT_EQ(::mkfifo(dir.File("stuck.leases").c_str(), 0600), 0);
  // Only files named "*.leases" are read, so notes.txt is skipped by its name. The FIFO and the
  // missing folder are skipped without failing the whole read.
  auto leases = limn::read_leases({dir.path().string(), dir.File("missing")});
  ASSERT_EQ(leases.size(), 1u);
  EXPECT_EQ(leases[0].server, "10.1.1.1");
}

// Which leases hold now: lease files in a folder, against this machine's
// interfaces (lo is up) and made-up ones that are down.
TEST(NetAdapters, CurrentLeasesHoldNowOnInterfacesThatAreUp) {
  std::vector<limn::NetAdapter> adapters;
  ASSERT_EQ(limn::list_adapters(adapters), 0);
  // Builds an adapter that exists only in this list, with the chosen flags and operational state,
  // so each case can pick an interface state.
  auto made_up = [](const char* name, bool up, bool running, const char* state) {
    limn::NetAdapter a;
    a.name = name;
    a.flags.up = up;
    a.flags.running = running;
    a.oper_state = state;
    return a;
  };
  adapters.push_back(made_up("limn-down", false, false, "down"));
  adapters.push_back(made_up("limn-nocarrier", true, false, "down"));
  adapters.push_back(made_up("limn-dormant", true, false, "dormant"));
  adapters.push_back(made_up("limn-up", true, true, "up"));

  // "expired_this_second" expires at exactly this time and is not current, so a lease must end
  // strictly after now. The case one second later is current.
  const std::int64_t now = 1797479387;
  struct Case {
    const char* name;
    const char* interface_name;
    const char* expire;  // the dhclient line; empty: none
    bool current;
  };
  const Case cases[] = {
      {"unexpired_lo", "lo", "expire epoch 1797479388;", true},
      {"never_ends", "lo", "expire never;", true},
      {"up_by_operstate", "limn-up", "expire epoch 1797483000;", true},
      {"expired_years_ago", "lo", "expire 1 2019/05/13 10:20:30;", false},
      {"expired_this_second", "lo", "expire epoch 1797479387;", false},
      {"no_expiry", "lo", "", false},
      {"unknown_interface", "limn-absent0", "expire never;", false},
      {"no_interface", "", "expire never;", false},
      {"interface_down", "limn-down", "expire never;", false},
      {"no_carrier", "limn-nocarrier", "expire never;", false},
      {"dormant", "limn-dormant", "expire never;", false},
  };
  for (const Case& c : cases) {
    // A fresh folder per case, so each case's lease is the only one read.
    limn::test::TempFolder dir("limn-lease");
    std::string text = "lease {\n";
    if (c.interface_name[0] != '\0') text += std::string("  interface \"") + c.interface_name + "\";\n";
    // The wpad URL carries the case name, so the check below shows which lease was kept.
    text += "  option wpad \"http://10.0.0.1/" + std::string(c.name) + ".pac\";\n  " + c.expire + "\n}\n";
    write_text(dir.File("dhclient.leases"), text);
    auto current = limn::current_leases(limn::read_leases({dir.path().string()}), adapters, now);
    // Besides an end after now, a lease needs a named interface that is in the list. The down,
    // no-carrier and dormant made-up interfaces all fail; only limn-up's flags and state pass.
    ASSERT_EQ(current.size(), c.current ? 1u : 0u) << c.name;
    if (c.current) {
      EXPECT_EQ(current[0].wpad_url, "http://10.0.0.1/" + std::string(c.name) + ".pac");
    }
  }
}

TEST(NetAdapters, CurrentLeasesNewestFirst) {
  limn::NetAdapter lo, up;
  lo.name = "lo";
  up.name = "limn-up";
  for (limn::NetAdapter* a : {&lo, &up}) {
    a->flags.up = a->flags.running = true;
    a->oper_state = "up";
  }
  limn::test::TempFolder dir("limn-lease");
  // One file with two interfaces, lo's lease written last; and an older
  // file whose name sorts after it.
  write_text(dir.File("a.leases"),
             "lease {\n interface \"lo\";\n option wpad \"http://old-lo/\";\n expire never;\n}\n"
             "lease {\n interface \"limn-up\";\n option wpad \"http://up/\";\n expire never;\n}\n"
             "lease {\n interface \"lo\";\n option wpad \"http://new-lo/\";\n expire never;\n}\n");
  write_text(dir.File("b.leases"),
             "lease {\n interface \"limn-up\";\n option wpad \"http://older-file/\";\n expire never;\n}\n");
  // Each pair sets both the access and the modification time of a file.
  const timespec older[2] = {{1600000000, 0}, {1600000000, 0}};
  const timespec newer[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.File("a.leases").c_str(), newer, 0), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.File("b.leases").c_str(), older, 0), 0);
  // Both leases say "expire never", so the time given does not decide which hold.
  auto current = limn::current_leases(limn::read_leases({dir.path().string()}), {lo, up}, 1650000000);
  std::vector<std::string> urls;
  for (const auto& lease : current) urls.push_back(lease.wpad_url);
  // The newer file's leases come first, and within it the later lease comes first. lo's older
  // lease gives way to its later one. limn-up keeps a lease from each file, so replacing works
  // within a file but not across files.
  EXPECT_EQ(urls, (std::vector<std::string>{"http://new-lo/", "http://up/", "http://older-file/"}));
  // A lease's written time is its file's modification time.
  EXPECT_EQ(current[0].written, 1700000000);
}

TEST(NetAdapters, LeaseFolderFromTheEnvironment) {
  limn::test::ScopedEnv lease_dir("LIMN_LEASE_DIR", "/limn/leases");
  // When the variable is set, it is the only folder searched.
  EXPECT_EQ(limn::default_lease_folders(), std::vector<std::string>{"/limn/leases"});
  lease_dir.set(std::nullopt);
  // Once it is unset, four built-in folders are searched.
  EXPECT_EQ(limn::default_lease_folders().size(), 4u);
}

TEST(NetAdapters, OperStatusMapsLinuxStates) {
  struct Case {
    const char* state;
    bool running;
    int expected;
  };
  for (const Case& c : {Case{"up", true, 5}, Case{"dormant", false, 3}, Case{"down", false, 2},
                        Case{"lowerlayerdown", false, 2}, Case{"unknown", true, 5}, Case{"unknown", false, 0},
                        Case{"notpresent", false, 0}, Case{"testing", false, 0}}) {
    // Traced mapping: up gives 5, dormant 3, down and lowerlayerdown 2. "unknown" gives 5 only
    // when running and 0 otherwise, and every other state gives 0.
    EXPECT_EQ(limn::windows_oper_status(c.state, c.running), c.expected) << c.state;
  }
}

// The live readers against the system's own tools.

TEST(NetAdapters, AdaptersMatchSysClassNetAndIpAddr) {
  std::vector<limn::NetAdapter> adapters;
  ASSERT_EQ(limn::list_adapters(adapters), 0);
  std::set<std::string> listed;
  for (const auto& a : adapters) listed.insert(a.name);
  std::istringstream sys(command_output("ls /sys/class/net"));
  std::set<std::string> expected;
  for (std::string name; sys >> name;) {
    // bonding_masters is a control file in /sys/class/net, not an interface, so it is not expected
    // in the list.
    if (name != "bonding_masters") expected.insert(name);
  }
  EXPECT_EQ(listed, expected);

  bool saw_loopback = false;
  for (const auto& a : adapters) {
    std::string base = "/sys/class/net/" + a.name + "/";
    std::ifstream ifindex(base + "ifindex");
    int index = -1;
    ifindex >> index;
    EXPECT_EQ(a.index, index) << a.name;
    std::ifstream operstate(base + "operstate");
    std::string state;
    operstate >> state;
    EXPECT_EQ(a.oper_state, state) << a.name;
    std::ifstream address(base + "address");
    std::string mac;
    address >> mac;
    // An all-zero address file is not compared.
    if (mac != "00:00:00:00:00:00") {
      EXPECT_EQ(a.hardware_text(), mac) << a.name;
    }

    // `ip -o -4 addr show dev NAME`: "N: NAME    inet A/P ..." per address.
    std::string cmd = "ip -o -4 addr show dev " + a.name + " | awk '{print $4}'";
    std::istringstream ip4(command_output(cmd.c_str()));
    std::vector<std::string> want4, have4;
    for (std::string s; ip4 >> s;) want4.push_back(s);
    for (const auto& x : a.ipv4) have4.push_back(x.text + "/" + std::to_string(x.prefix_length));
    // IPv4 addresses are compared as an ordered list, in the order ip prints them.
    EXPECT_EQ(have4, want4) << a.name;

    std::string cmd6 = "ip -o -6 addr show dev " + a.name + " | awk '{print $4}'";
    std::istringstream ip6(command_output(cmd6.c_str()));
    std::set<std::string> want6, have6;
    for (std::string s; ip6 >> s;) want6.insert(s);
    for (const auto& x : a.ipv6) have6.insert(x.text + "/" + std::to_string(x.prefix_length));
    // IPv6 addresses are compared as sets, so their order is not checked.
    EXPECT_EQ(have6, want6) << a.name;

    if (a.flags.loopback) {
      saw_loopback = true;
      EXPECT_EQ(a.first_ipv4(), "127.0.0.1");
      EXPECT_TRUE(a.flags.up);
    }
  }
  EXPECT_TRUE(saw_loopback);
}

TEST(NetAdapters, BestInterfaceAgreesWithIpRouteGet) {
  std::vector<limn::NetAdapter> adapters;
  ASSERT_EQ(limn::list_adapters(adapters), 0);
  // Targets are loopback, each adapter's first IPv4 address and each default gateway. For each,
  // the kernel's chosen device is compared with best_interface's index.
  std::vector<std::string> targets = {"127.0.0.1"};
  for (const auto& a : adapters) {
    if (!a.first_ipv4().empty()) targets.push_back(a.first_ipv4());
  }
  std::istringstream route(command_output("ip -4 route show default | awk '{print $3}'"));
  for (std::string gw; route >> gw;) targets.push_back(gw);
  for (const std::string& target : targets) {
    std::string cmd = "ip -o route get " + target + " | sed -n 's/.* dev \\([^ ]*\\).*/\\1/p'";
    std::istringstream out(command_output(cmd.c_str()));
    std::string dev;
    out >> dev;
    int index = -1;
    ASSERT_EQ(limn::best_interface(target, index), 0) << target;
    auto adapter = limn::find_adapter(adapters, index);
    ASSERT_TRUE(adapter.has_value()) << target;
    EXPECT_EQ(adapter->name, dev) << target;
  }
  int index = 0;
  // A part above 255 and text after an embedded NUL both make the target invalid.
  EXPECT_EQ(limn::best_interface("300.1.1.1", index), EINVAL);
  EXPECT_EQ(limn::best_interface(std::string("127.0.0.1\0junk", 14), index), EINVAL);
}

TEST(NetAdapters, GatewaysMatchIpRoute) {
  std::vector<limn::Route> routes;
  ASSERT_EQ(limn::read_gateway_routes(routes), 0);
  std::set<std::string> have;
  for (const auto& r : routes) {
    // Only IPv4 gateways are compared, since the ip command below lists only IPv4 routes with
    // "via".
    if (r.family == AddressFamily::kIpv4) have.insert(r.gateway + " " + r.interface_name);
  }
  std::istringstream ip(command_output(
      "ip -4 route show table main | sed -n 's/.* via \\([^ ]*\\) dev \\([^ ]*\\).*/\\1 \\2/p'"));
  std::set<std::string> want;
  for (std::string line; std::getline(ip, line);) {
    if (!line.empty()) want.insert(line);
  }
  EXPECT_EQ(have, want);
}

TEST(NetAdapters, NameServersMatchEtcResolvConf) {
  limn::ResolverConfig config;
  ASSERT_EQ(limn::read_resolv_conf(config), 0);
  std::istringstream want(
      command_output("awk '$1 == \"nameserver\" && NF >= 2 {print $2}' /etc/resolv.conf"));
  std::vector<std::string> expected;
  for (std::string s; want >> s;) expected.push_back(s);
  // The order must match the order of the "nameserver" lines in /etc/resolv.conf.
  EXPECT_EQ(config.name_servers, expected);
}

}  // namespace
