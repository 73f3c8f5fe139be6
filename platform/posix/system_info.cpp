/*
 * Reports host facts: the computer name cut at its first dot, the NIS domain, the DNS domain
 * (canonical host name, else the resolver's first search domain), kernel release numbers and the
 * desktop folder, each empty or nullopt on failure.
 */
#include "limn/system_info.h"

#include "limn/folders.h"
#include "limn/name_lookup.h"
#include "limn/net_adapters.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace limn {
namespace {

// The leading decimal number of `text`, advancing past it and one
// following separator; 0 when there is none.
int take_number(const char*& text) {
  long value = 0;
  while (*text >= '0' && *text <= '9') {
    // Digits past the INT_MAX/10 limit are dropped, not added, so the value cannot overflow; for
    // "5.15.0-91" three calls give 5, 15 and 0.
    if (value < INT_MAX / 10) value = value * 10 + (*text - '0');
    ++text;
  }
  if (*text == '.' || *text == '-') ++text;
  return static_cast<int>(value);
}

bool is_folder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string computer_name() {
  std::string name;
  if (host_name(name) != 0) return {};
  return name.substr(0, name.find('.'));
}

std::optional<std::string> nis_domain() {
  char name[HOST_NAME_MAX + 1] = "";
  if (getdomainname(name, sizeof name) != 0) return std::nullopt;
  // getdomainname need not terminate a name that fills the buffer, so the last byte is forced to
  // NUL.
  name[HOST_NAME_MAX] = '\0';
  const std::string out(name);
  if (out.empty() || out == "(none)") return std::nullopt;
  return out;
}

std::optional<std::string> dns_domain() {
  std::string host;
  if (host_name(host) == 0) {
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0) {
      std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, freeaddrinfo);
      const std::string canonical = found->ai_canonname ? found->ai_canonname : "";
      const size_t dot = canonical.find('.');
      // For "box.example.org" this gives "example.org"; a name without a dot, or ending in its
      // only dot, falls through to the resolver configuration.
      if (dot != std::string::npos && dot + 1 < canonical.size()) return canonical.substr(dot + 1);
    }
  }
  ResolverConfig resolver;
  if (read_resolv_conf(resolver) == 0 && !resolver.search.empty()) return resolver.search.front();
  return std::nullopt;
}

std::optional<OsVersion> os_version() {
  struct utsname info;
  if (uname(&info) != 0) return std::nullopt;
  OsVersion v;
  const char* p = info.release;
  v.major = take_number(p);
  v.minor = take_number(p);
  v.build = take_number(p);
  v.detail = info.version;
  return v;
}

std::optional<std::string> desktop_dir() {
  const char* value = std::getenv("XDG_DESKTOP_DIR");
  if (value != nullptr && value[0] == '/' && is_folder(value)) return std::string(value);
  auto home = home_dir();
  if (!home) return std::nullopt;
  // A home of "/" gives "/Desktop", not "//Desktop".
  std::string dir = *home == "/" ? "/Desktop" : *home + "/Desktop";
  if (!is_folder(dir)) return std::nullopt;
  return dir;
}

}  // namespace limn
