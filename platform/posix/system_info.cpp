#include "limn/system_info.h"

#include "limn/folders.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace limn {
namespace {

// The leading decimal number of `text`, advancing past it and one
// following separator; 0 when there is none.
int take_number(const char*& text) {
  long value = 0;
  while (*text >= '0' && *text <= '9') {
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
  char name[HOST_NAME_MAX + 1] = "";
  if (gethostname(name, sizeof name) != 0) return {};
  name[HOST_NAME_MAX] = '\0';
  std::string out(name);
  return out.substr(0, out.find('.'));
}

std::optional<std::string> nis_domain() {
  char name[HOST_NAME_MAX + 1] = "";
  if (getdomainname(name, sizeof name) != 0) return std::nullopt;
  name[HOST_NAME_MAX] = '\0';
  const std::string out(name);
  if (out.empty() || out == "(none)") return std::nullopt;
  return out;
}

std::optional<std::string> dns_domain() {
  char host[HOST_NAME_MAX + 1] = "";
  if (gethostname(host, sizeof host) == 0) {
    host[HOST_NAME_MAX] = '\0';
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) == 0) {
      std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, freeaddrinfo);
      const std::string canonical = found->ai_canonname ? found->ai_canonname : "";
      const size_t dot = canonical.find('.');
      if (dot != std::string::npos && dot + 1 < canonical.size()) return canonical.substr(dot + 1);
    }
  }
  std::ifstream conf("/etc/resolv.conf");
  std::string line;
  std::optional<std::string> search;
  while (std::getline(conf, line)) {
    std::istringstream words(line);
    std::string key, value;
    if (!(words >> key >> value)) continue;
    if (key == "domain") return value;
    if (key == "search" && !search) search = value;
  }
  return search;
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
  std::string dir = *home == "/" ? "/Desktop" : *home + "/Desktop";
  if (!is_folder(dir)) return std::nullopt;
  return dir;
}

}  // namespace limn
