#include "wpad.h"

#include <algorithm>
#include <array>

#include "proxyfind.h"

namespace limn::proxy {

std::vector<std::string> wpad_names(const std::vector<std::string>& domains) {
  std::vector<std::string> names;
  for (std::string domain : domains) {
    while (!domain.empty() && domain.back() == '.') domain.pop_back();
    // A domain of one label ("local") has no suffix worth asking.
    for (std::size_t dot = 0; domain.find('.', dot) != std::string::npos;) {
      std::string name = "wpad." + domain.substr(dot);
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      dot = domain.find('.', dot) + 1;
    }
  }
  return names;
}

std::vector<std::string> host_domains(const ResolverConfig& config, const std::string& host_name) {
  std::vector<std::string> domains = config.search;
  if (std::size_t dot = host_name.find('.'); dot != std::string::npos && dot + 1 < host_name.size()) {
    domains.push_back(host_name.substr(dot + 1));
  }
  return domains;
}

std::string find_pac_url(const std::vector<DhcpLease>& leases, const std::vector<std::string>& names) {
  for (const DhcpLease& lease : leases) {
    if (!lease.wpad_url.empty()) return lease.wpad_url;
  }
  for (const std::string& name : names) {
    std::array<char, 512> address{};
    unsigned size = address.size();
    if (resolve_name(name.c_str(), address.data(), &size) == 0) return "http://" + name + "/wpad.dat";
  }
  return {};
}

}  // namespace limn::proxy
