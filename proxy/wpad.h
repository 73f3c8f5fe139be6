// Where the network's auto-configuration script lies: the stand-in for
// WinINet's DetectAutoProxyUrl (DHCP, then DNS A records).
#ifndef LIMN_PROXY_WPAD_H
#define LIMN_PROXY_WPAD_H

#include <string>
#include <vector>

#include "limn/net_adapters.h"

namespace limn::proxy {

// "wpad.<suffix>" for each suffix of every domain, longest first; a suffix
// of one label ("wpad.com") is never asked. Duplicates are dropped.
std::vector<std::string> wpad_names(const std::vector<std::string>& domains);

// The domains the host belongs to: the search list, then the domain part
// of a host name that has one.
std::vector<std::string> host_domains(const ResolverConfig& config, const std::string& host_name);

// The script's URL: a DHCP lease's option 252 first; else
// "http://<name>/wpad.dat" for the first WPAD name that resolves. Empty
// when neither gives one.
std::string find_pac_url(const std::vector<DhcpLease>& leases, const std::vector<std::string>& names);

}  // namespace limn::proxy

#endif
