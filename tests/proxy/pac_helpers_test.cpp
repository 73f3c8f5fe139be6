// The PAC helper functions on a table of cases, with a fixed clock and
// fixed callbacks, and the module's is_in_net / is_in_net_prefix.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "limn/name_lookup.h"
#include "pac_callbacks.h"
#include "pac_engine.h"
#include "scoped_env.h"

namespace {

using limn::module::PacCallbacks;
using limn::module::run_pac_script;

// Wednesday 2026-07-15 14:30:45 UTC.
std::int64_t fixed_clock() { return 1784125845; }

// Only two names are known; any other host gives 12007, the same code the module's resolver uses.
// With a 64-byte buffer, strncpy pads with NULs, so the answer ends properly; *size is left as
// given.
int fake_resolve(const char* host, char* buffer, unsigned* size) {
  const char* address = nullptr;
  if (std::strcmp(host, "intranet.corp.example") == 0) address = "10.1.2.3";
  if (std::strcmp(host, "www.example.com") == 0) address = "93.184.216.34";
  if (address == nullptr) return 12007;
  std::strncpy(buffer, address, *size - 1);
  return 0;
}

bool fake_resolvable(const char* host) {
  char buffer[64];
  unsigned size = sizeof buffer;
  return fake_resolve(host, buffer, &size) == 0;
}

// The local address is fixed, so myIpAddress and myIpAddressEx both answer 192.168.5.20.
int fake_my_address(char* buffer, unsigned* size) {
  std::strncpy(buffer, "192.168.5.20", *size - 1);
  return 0;
}

// Lookups go to the fakes, but is_in_net and is_in_net_ex are the module's real comparisons, so
// the isInNet and isInNetEx cases exercise those through the script.
PacCallbacks fake_table() {
  PacCallbacks table;
  table.is_resolvable = fake_resolvable;
  table.get_ip_address = fake_my_address;
  table.resolve_host_name = fake_resolve;
  table.is_in_net = limn::module::is_in_net;
  table.is_resolvable_ex = fake_resolvable;
  table.get_ip_address_ex = fake_my_address;
  table.resolve_host_name_ex = fake_resolve;
  table.is_in_net_ex = limn::module::is_in_net_prefix;
  return table;
}

// The value of one JavaScript expression, as the script's answer.
std::string evaluate(const std::string& expression) {
  // String() turns any value, including null, numbers and booleans, into the text answer, which is
  // what lets one table hold every helper.
  const std::string script = "function FindProxyForURL(url, host) { return String(" + expression + "); }";
  auto outcome =
      run_pac_script(script, "http://www.example.com/", "www.example.com", fake_table(), {}, fixed_clock);
  // A failed run is prefixed with "error: ", so it can never equal an expected value.
  return outcome.ok ? outcome.text : "error: " + outcome.text;
}

struct Case {
  const char* expression;
  const char* expected;
};

// The fixture only holds TZ for the life of each test, which makes local time in the date and time
// cases independent of the machine.
class PacHelpers : public ::testing::Test {
 private:
  // Two hours east of UTC all year: local 16:30:45.
  limn::test::ScopedEnv zone_{"TZ", "XXX-2"};
};

TEST_F(PacHelpers, GiveTheStandardResults) {
  const Case cases[] = {
      {"isPlainHostName('www')", "true"},
      {"isPlainHostName('www.example.com')", "false"},
      {"dnsDomainIs('www.example.com', '.example.com')", "true"},
      {"dnsDomainIs('www', '.example.com')", "false"},
      {"dnsDomainIs('www.example.org', '.example.com')", "false"},
      {"localHostOrDomainIs('www.example.com', 'www.example.com')", "true"},
      {"localHostOrDomainIs('www', 'www.example.com')", "true"},
      {"localHostOrDomainIs('www.example.org', 'www.example.com')", "false"},
      {"localHostOrDomainIs('home.example.com', 'www.example.com')", "false"},
      {"dnsDomainLevels('www')", "0"},
      {"dnsDomainLevels('www.example.com')", "2"},
      {"shExpMatch('http://home.example.com/people/index.html', '*/people/*')", "true"},
      {"shExpMatch('http://home.example.com/local/index.html', '*/people/*')", "false"},
      {"shExpMatch('www.example.com', '*.example.c?m')", "true"},
      {"shExpMatch('wwwXexample.com', 'www.example.com')", "false"},
      {"shExpMatch('a(b)c', 'a(b)*')", "true"},
      {"isResolvable('www.example.com')", "true"},
      {"isResolvable('nowhere.invalid')", "false"},
      {"dnsResolve('intranet.corp.example')", "10.1.2.3"},
      {"dnsResolve('nowhere.invalid')", "null"},
      {"myIpAddress()", "192.168.5.20"},
      {"myIpAddressEx()", "192.168.5.20"},
      {"isInNet('10.1.2.3', '10.1.0.0', '255.255.0.0')", "true"},
      {"isInNet('intranet.corp.example', '10.0.0.0', '255.0.0.0')", "true"},
      {"isInNet('10.1.2.3', '10.2.0.0', '255.255.0.0')", "false"},
      {"isInNet('nowhere.invalid', '10.0.0.0', '255.0.0.0')", "false"},
      {"isInNetEx('10.1.2.3', '10.1.0.0/16')", "true"},
      {"isInNetEx('intranet.corp.example', '10.2.0.0/16')", "false"},
      {"isResolvableEx('intranet.corp.example')", "true"},
      {"dnsResolveEx('intranet.corp.example')", "10.1.2.3"},
      {"sortIpAddressList('10.0.0.2;10.0.0.1')", "false"},
      // Wednesday, 15 July 2026, 16:30:45 local, 14:30:45 UTC.
      {"weekdayRange('WED')", "true"},
      {"weekdayRange('MON', 'FRI')", "true"},
      {"weekdayRange('SAT', 'TUE')", "false"},
      {"weekdayRange('FRI', 'WED')", "true"},
      {"weekdayRange('THU', 'GMT')", "false"},
      {"weekdayRange('XYZ')", "false"},
      {"dateRange(15)", "true"},
      {"dateRange(16)", "false"},
      {"dateRange('JUL')", "true"},
      {"dateRange(2026)", "true"},
      {"dateRange(1, 15)", "true"},
      {"dateRange('JUN', 'AUG')", "true"},
      {"dateRange('NOV', 'FEB')", "false"},
      {"dateRange('OCT', 'JUL')", "true"},
      {"dateRange(2024, 2025)", "false"},
      {"dateRange(1, 'JUN', 15, 'JUL')", "true"},
      {"dateRange(16, 'JUL', 1, 'AUG')", "false"},
      {"dateRange('JUN', 2026, 'AUG', 2026)", "true"},
      {"dateRange(1, 'JAN', 2026, 14, 'JUL', 2026)", "false"},
      {"dateRange(1, 'JAN', 2026, 15, 'JUL', 2026)", "true"},
      {"dateRange(15, 'JUL', 2026, 1, 'JAN', 2027)", "true"},
      {"dateRange(15, 'GMT')", "true"},
      {"dateRange(1, 2, 3)", "false"},
      {"timeRange(16)", "true"},
      {"timeRange(14, 'GMT')", "true"},
      {"timeRange(9, 17)", "true"},
      {"timeRange(9, 16)", "false"},
      {"timeRange(22, 2)", "false"},
      {"timeRange(16, 30, 16, 31)", "true"},
      {"timeRange(16, 31, 17, 0)", "false"},
      {"timeRange(16, 30, 45, 16, 30, 45)", "true"},
      {"timeRange(16, 30, 46, 17, 0, 0)", "false"},
      {"timeRange(14, 0, 14, 30, 'GMT')", "true"},
      {"getClientVersion()", "1.0"},
  };
  // Day and time cases follow from the fixed clock. weekdayRange and dateRange wrap: FRI–WED and
  // OCT–JUL include the current day, while SAT–TUE and NOV–FEB do not. 'GMT' switches to UTC,
  // where the hour is 14. timeRange(9, 16) is false at 16:30, so the end hour is not included.
  // Seconds are inclusive at both ends, as the 16:30:45 case shows. A full date range ending on
  // the 14th of July is false and one ending on the 15th is true.
  for (const Case& c : cases) EXPECT_EQ(evaluate(c.expression), c.expected) << c.expression;
}

TEST(PacCallbacks, IsInNetPrefixAsTheSystemSays) {
  struct PrefixCase {
    const char* address;
    const char* prefix;
    bool expected;
  };
  const PrefixCase cases[] = {
      {"10.1.2.3", "10.1.0.0/16", true},
      {"10.1.2.3", "10.2.0.0/16", false},
      {"10.1.2.3", "10.1.2.3", true},
      {"10.1.2.4", "10.1.2.3", false},
      {"10.1.2.3", "0.0.0.0/0", true},
      {"10.1.2.3", "10.1.2.0/24", true},
      {"10.1.3.3", "10.1.2.0/23", true},
      {"10.1.4.3", "10.1.2.0/23", false},
      {"10.1.2.3", "10.1.0.0/33", false},
      {"10.1.2.3", "10.1.0.0/", false},
      {"10.1.2.3", "10.1.0.0/x", false},
      {"fd00::1", "fd00::/8", false},
      {"10.1.2.3", "::ffff:10.1.2.3/128", false},
      {"fd00::1", "10.0.0.0/8", false},
      {"not-an-address", "10.0.0.0/8", false},
      {"10.1.2.3", "", false},
  };
  for (const PrefixCase& c : cases) {
    EXPECT_EQ(limn::module::is_in_net_prefix(c.address, c.prefix), c.expected)
        << c.address << " " << c.prefix;
  }
  EXPECT_FALSE(limn::module::is_in_net_prefix(nullptr, "10.0.0.0/8"));
  EXPECT_FALSE(limn::module::is_in_net_prefix("10.1.2.3", nullptr));
}

TEST(PacCallbacks, IsInNetMasksTheAddress) {
  EXPECT_TRUE(limn::module::is_in_net("192.168.5.20", "192.168.5.0", "255.255.255.0"));
  EXPECT_FALSE(limn::module::is_in_net("192.168.6.20", "192.168.5.0", "255.255.255.0"));
  // net must be the masked value itself, as the system compares it.
  EXPECT_FALSE(limn::module::is_in_net("192.168.5.20", "192.168.5.1", "255.255.255.0"));
  EXPECT_FALSE(limn::module::is_in_net("bogus", "192.168.5.0", "255.255.255.0"));
  EXPECT_FALSE(limn::module::is_in_net("192.168.5.20", "192.168.5.0", nullptr));
}

// The expectation is built the same way, from the host name and its first IPv4 address; if the
// name has no IPv4 address, the call must answer 12007.
TEST(PacCallbacks, LocalAddressIsTheHostNameResolved) {
  std::string name, expected;
  ASSERT_EQ(limn::host_name(name), 0);
  const bool resolves = limn::first_ipv4(name, expected) == limn::Lookup::kFound;
  char buffer[512] = "";
  unsigned size = sizeof buffer;
  const int rc = limn::module::get_local_address(buffer, &size);
  if (resolves) {
    EXPECT_EQ(rc, 0);
    EXPECT_STREQ(buffer, expected.c_str());
  } else {
    EXPECT_EQ(rc, 12007);
  }
}

}  // namespace
