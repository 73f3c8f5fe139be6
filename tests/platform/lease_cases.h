// Lease ends as the DHCP clients write them, and what the parsers make of
// them: the tables of the unit test and the seed corpus of the lease fuzz
// target.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "limn/net_adapters.h"

namespace limn::test {

struct ExpiryCase {
  const char* name;  // the seed's file name
  const char* line;
  std::optional<std::int64_t> expires;
};

// The line inside a dhclient lease of eth0.
inline const ExpiryCase kDhclientCases[] = {
    {"weekday_date_time", "expire 4 2026/12/17 03:49:47;", 1797479387},
    {"indented", "  expire 5 2019/05/16 10:20:30;", 1558002030},
    {"leap_day", "expire 4 2024/02/29 23:59:59;", 1709251199},
    {"first_second", "expire 4 1970/01/01 00:00:00;", 0},
    {"epoch_with_comment", "expire epoch 1797479387; # Thu Dec 17 04:49:47 2026", 1797479387},
    {"never", "expire never;", limn::kLeaseNeverEnds},
    {"no_expiry", "", std::nullopt},
    {"empty_expire", "expire;", std::nullopt},
    {"no_time", "expire 4 2026/12/17;", std::nullopt},
    {"weekday_7", "expire 7 2026/12/17 03:49:47;", std::nullopt},
    {"no_leap_day", "expire 4 2023/02/29 00:00:00;", std::nullopt},
    {"month_13", "expire 4 2026/13/01 00:00:00;", std::nullopt},
    {"hour_24", "expire 4 2026/12/17 24:00:00;", std::nullopt},
    {"dashes", "expire 4 2026-12-17 03:49:47;", std::nullopt},
    {"signed_year", "expire 4 +026/12/17 03:49:47;", std::nullopt},
    {"negative_epoch", "expire epoch -1;", std::nullopt},
    {"huge_epoch", "expire epoch 99999999999999999999;", std::nullopt},
    {"epoch_junk", "expire epoch 12x;", std::nullopt},
    {"no_semicolon", "expire sometime", std::nullopt},
};

inline std::string dhclient_text(const ExpiryCase& c) {
  return std::string("lease {\n  interface \"eth0\";\n  ") + c.line + "\n}\n";
}

// The line of a networkd lease written at kNetworkdWritten.
inline constexpr std::int64_t kNetworkdWritten = 1000;

inline const ExpiryCase kNetworkdCases[] = {
    {"one_day", "LIFETIME=86400", kNetworkdWritten + 86400},
    {"zero", "LIFETIME=0", kNetworkdWritten},
    {"infinite", "LIFETIME=4294967295", limn::kLeaseNeverEnds},
    {"over_32_bits", "LIFETIME=4294967296", std::nullopt},
    {"negative", "LIFETIME=-5", std::nullopt},
    {"empty", "LIFETIME=", std::nullopt},
    {"unit", "LIFETIME=60s", std::nullopt},
    {"no_lifetime", "T1=300", std::nullopt},
};

inline std::string networkd_text(const ExpiryCase& c) {
  return std::string("ADDRESS=10.0.0.2\n") + c.line + "\n";
}

}  // namespace limn::test
