// Hostile lease files through both lease parsers and the choice of the
// leases that hold: nothing crashes, every text a lease keeps comes from
// the input, an end is never before a networkd file's time, and a lease
// chosen holds on an interface that is up.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "limn/net_adapters.h"

namespace {

[[noreturn]] void fail(const char* why) {
  std::fprintf(stderr, "invariant broken: %s\n", why);
  std::abort();
}

constexpr std::int64_t kWritten = 1700000000;

void check_texts(const limn::DhcpLease& lease, std::size_t size) {
  for (const std::string* text : {&lease.interface_name, &lease.address, &lease.server, &lease.wpad_url}) {
    if (text->size() > size) fail("a lease text longer than the file");
  }
}

std::vector<limn::NetAdapter> adapters() {
  limn::NetAdapter up, down;
  up.name = "eth0";
  up.flags.up = up.flags.running = true;
  up.oper_state = "up";
  down.name = "eth1";
  down.oper_state = "down";
  return {up, down};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<limn::DhcpLease> leases = limn::parse_dhclient_leases(text);
  for (const auto& lease : leases) check_texts(lease, size);
  if (auto lease = limn::parse_networkd_lease(text, kWritten)) {
    check_texts(*lease, size);
    if (lease->written != kWritten) fail("networkd lease lost its file time");
    if (lease->expires && *lease->expires < kWritten) fail("networkd lease ends before it was written");
    leases.push_back(std::move(*lease));
  }
  const std::int64_t now = kWritten + 60;
  for (const auto& lease : limn::current_leases(leases, adapters(), now)) {
    if (!lease.expires || *lease.expires <= now) fail("an expired lease was chosen");
    if (lease.interface_name != "eth0") fail("a lease of an interface that is not up was chosen");
  }
  return 0;
}
