// Hostile replies through the import module's line parser: each input is a
// whole reply, one line per line feed, parsed into one record as the module
// does until END or the first failure. Whatever the agent sends, the texts
// stay terminated within their fields, the units never exceed what the
// protocol carries and always match the column count, and the message
// stays within err_msg.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "trk.h"
#include "wsl_reply.h"

namespace {

[[noreturn]] void fail(const char* why) {
  std::fprintf(stderr, "invariant broken: %s\n", why);
  std::abort();
}

template <std::size_t N>
void check_text(const char (&field)[N], const char* what) {
  if (!std::memchr(field, 0, N)) fail(what);
}

void check(const limn::module::Reply& r) {
  const wsl_device& d = r.device;
  check_text(d.device_id, "device_id not terminated");
  check_text(d.device_name, "device_name not terminated");
  check_text(d.site_name, "site_name not terminated");
  check_text(d.logtype, "logtype not terminated");
  check_text(d.logname, "logname not terminated");
  if (std::strlen(d.comment) > static_cast<std::size_t>(limn::module::kModuleCommentLen))
    fail("comment too long");
  if (r.units.size() > static_cast<std::size_t>(limn::module::kMaxColumns))
    fail("more units than the protocol carries");
  if (!r.units.empty() && r.units.size() != d.recorded_channels) fail("units do not match the column count");
  for (const wsl_unit& u : r.units) {
    check_text(u.parameter, "parameter not terminated");
    check_text(u.text, "unit text not terminated");
    check_text(u.description, "description not terminated");
    check_text(u.sensor, "sensor not terminated");
    if (u.channel > 9) fail("channel beyond one digit");
  }
  if (!std::memchr(err_msg, 0, sizeof err_msg)) fail("err_msg not terminated");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  limn::module::Reply reply;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // The module cuts a line at its first CR and to 512 characters, and
    // reads it as a C string.
    std::string line = text.substr(start, end - start);
    line.resize(std::min({line.find('\r'), line.find('\0'), line.size(), std::size_t{MAX_STRLEN}}));
    const int rc = limn::module::parse_reply_line(line.c_str(), reply);
    check(reply);
    if (rc != 0) break;
    start = end + 1;
  }
  return 0;
}
