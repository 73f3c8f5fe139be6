// The exported network functions against what ip, /sys/class/net and
// /etc/resolv.conf say on this machine, and their diagnostics (printed
// through the host's mexPrintf, here the probe's stand-in on stdout).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "program.h"
#include "proxyfind.h"

namespace {

using limn::test::command_output;

// The words in any order.
std::multiset<std::string> words(const std::string& text) {
  // The multiset ignores order and spacing but keeps repeats, so a duplicated or missing address
  // still fails the comparison.
  const std::vector<std::string> list = limn::test::words(text);
  return {list.begin(), list.end()};
}

// Runs `call` and returns what it printed.
template <class Call>
std::string printed(Call call) {
  // Flushing before capture keeps earlier buffered output out of it; flushing after the call makes
  // sure the module's printing reaches the capture before it is read.
  std::fflush(stdout);
  ::testing::internal::CaptureStdout();
  call();
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

// The expected list is every IPv4 address from ip -o -4 addr, cut at the slash before the prefix
// length; the buffer must also end with a newline.
TEST(NetInfo, IpAddressesAreThoseOfIpAddr) {
  char buffer[4096];
  ASSERT_EQ(get_ip_addresses(buffer, sizeof buffer), 0);
  EXPECT_EQ(words(buffer),
            words(command_output("ip -o -4 addr show | awk '{split($4, a, \"/\"); print a[1]}'")));
  EXPECT_EQ(std::string(buffer).back(), '\n');
}

// The expected gateways are the "via" addresses of the routes in the main table.
TEST(NetInfo, GatewaysAreThoseOfIpRoute) {
  char buffer[4096];
  ASSERT_EQ(get_gateway_addresses(buffer, sizeof buffer), 0);
  EXPECT_EQ(words(buffer),
            words(command_output("ip -4 route show table main | sed -n 's/.* via \\([^ ]*\\).*/\\1/p'")));
}

TEST(NetInfo, NameServersAreThoseOfResolvConf) {
  char buffer[4096];
  ASSERT_EQ(get_name_servers(buffer, sizeof buffer), 0);
  EXPECT_EQ(words(buffer), words(command_output("awk '$1 == \"nameserver\" {print $2}' /etc/resolv.conf")));
}

TEST(NetInfo, AListIsCutAtTheBufferAndRefusedWithoutOne) {
  char full[4096];
  ASSERT_EQ(get_ip_addresses(full, sizeof full), 0);
  // The 6-byte buffer is cut to the first 5 characters plus a NUL and still answers 0; only a zero
  // size or a null buffer gives -1.
  char small[6];
  std::memset(small, 'x', sizeof small);
  ASSERT_EQ(get_ip_addresses(small, sizeof small), 0);
  EXPECT_EQ(std::string(small), std::string(full).substr(0, 5));
  EXPECT_EQ(get_ip_addresses(small, 0), -1);
  EXPECT_EQ(get_name_servers(nullptr, 10), -1);
}

// Each listed server only has to appear somewhere in a lease file, so an empty list also passes,
// for example on a machine with no leases.
TEST(NetInfo, DhcpServersComeFromLeasesOnly) {
  char buffer[4096];
  ASSERT_EQ(get_dhcp_servers(buffer, sizeof buffer), 0);
  // Every server listed is an address of a lease file on this machine.
  std::string leases = command_output(
      "cat /var/lib/dhcp/*.leases /var/lib/dhclient/*.lease* /var/lib/NetworkManager/*.lease "
      "/run/systemd/netif/leases/* 2>/dev/null");
  for (const std::string& server : words(buffer)) EXPECT_NE(leases.find(server), std::string::npos) << server;
}

// The device is the one ip route get chooses. With no route, the number must be -1. Otherwise it
// must equal the sysfs ifindex, and operstate "up" must give status 5 and "down" status 2. Any
// other state, such as the "unknown" that loopback devices often report, may give 5 or 0.
TEST(NetInfo, InterfaceNumberAndStatusAgreeWithIpRouteAndSysClassNet) {
  for (const std::string target : {"127.0.0.1", "192.0.2.77"}) {
    std::string dev =
        command_output("ip -o route get " + target + " 2>/dev/null | sed -n 's/.* dev \\([^ ]*\\).*/\\1/p'");
    while (!dev.empty() && dev.back() == '\n') dev.pop_back();
    const int index = get_interface_nr(target.c_str());
    if (dev.empty()) {
      EXPECT_EQ(index, -1) << target;
      continue;
    }
    std::ifstream ifindex("/sys/class/net/" + dev + "/ifindex");
    int expected = 0;
    ifindex >> expected;
    EXPECT_EQ(index, expected) << target;
    std::ifstream operstate("/sys/class/net/" + dev + "/operstate");
    std::string state;
    operstate >> state;
    const int status = get_interface_status(index);
    if (state == "up") {
      EXPECT_EQ(status, 5) << dev;
    } else if (state == "down") {
      EXPECT_EQ(status, 2) << dev;
    } else {
      EXPECT_TRUE(status == 5 || status == 0) << dev << " " << state;
    }
  }
}

TEST(NetInfo, UnknownInterfaceAndAddressArePrinted) {
  EXPECT_EQ(printed([] { EXPECT_EQ(get_interface_status(987654), -1); }), "Interface 987654 not found.\n");
  EXPECT_EQ(printed([] { EXPECT_EQ(get_interface_nr("not.an.address"), -1); }),
            "GetBestInterface() failed.\n");
}

TEST(NetInfo, PingOfLoopbackAnswersAndNonsenseIsRefused) {
  // A successful ping prints nothing.
  EXPECT_EQ(printed([] { EXPECT_EQ(ping_test("127.0.0.1"), 0); }), "");
  // inet_addr's short form of the same address.
  EXPECT_EQ(ping_test("127.1"), 0);
  EXPECT_EQ(printed([] { EXPECT_EQ(ping_test("no address"), -1); }), "Invalid IP address: no address\n");
  EXPECT_EQ(printed([] { EXPECT_EQ(ping_test("256.1.1.1"), -1); }), "Invalid IP address: 256.1.1.1\n");
  // A trailing carriage return makes the address invalid, and the message echoes it unchanged
  // before its newline.
  EXPECT_EQ(printed([] { EXPECT_EQ(ping_test("127.0.0.1\r"), -1); }), "Invalid IP address: 127.0.0.1\r\n");
}

TEST(NetInfo, ResolveNameGivesTheSystemsCodes) {
  char buffer[64] = "";
  unsigned size = sizeof buffer;
  // Literal IPv4 and IPv6 addresses come back as given, while localhost is looked up.
  EXPECT_EQ(resolve_name("192.0.2.7", buffer, &size), 0);
  EXPECT_STREQ(buffer, "192.0.2.7");
  size = sizeof buffer;
  EXPECT_EQ(resolve_name("fd00::1", buffer, &size), 0);
  EXPECT_STREQ(buffer, "fd00::1");
  size = sizeof buffer;
  EXPECT_EQ(resolve_name("localhost", buffer, &size), 0);
  EXPECT_STREQ(buffer, "127.0.0.1");

  // When the buffer is too small the call answers 122, sets size to the needed 10 (9 characters
  // plus NUL) and leaves the buffer as it was; a null buffer with size 0 behaves the same way.
  char small[5] = "keep";
  size = sizeof small;
  EXPECT_EQ(resolve_name("192.0.2.7", small, &size), 122);
  EXPECT_EQ(size, 10u);
  EXPECT_STREQ(small, "keep");
  size = 0;
  EXPECT_EQ(resolve_name("192.0.2.7", nullptr, &size), 122);
  EXPECT_EQ(size, 10u);

  // size is reset first so that these failures come from the name rather than the buffer: an
  // unknown name, an empty name and a trailing carriage return all give 12007.
  size = sizeof buffer;
  EXPECT_EQ(resolve_name("no-such-host.invalid", buffer, &size), 12007);
  EXPECT_EQ(resolve_name("", buffer, &size), 12007);
  EXPECT_EQ(resolve_name("localhost\r", buffer, &size), 12007);
}

}  // namespace
