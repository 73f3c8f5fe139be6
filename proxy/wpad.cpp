/*
 * Turns the machine's DNS domains into WPAD candidate names and picks the script URL. dns_domain
 * lowercases and checks a name, and wpad_names prefixes "wpad." to it and to each parent down to
 * the registrable domain libpsl reports. host_domains supplies the search list plus the host's own
 * domain. find_pac_url takes the first DHCP lease URL, or else the first candidate that
 * resolve_name resolves.
 */
#include "wpad.h"

#include <libpsl.h>

#include <algorithm>
#include <array>

#include "proxyfind.h"

namespace limn::module {
namespace {

constexpr std::size_t kMaxLabel = 63;
constexpr std::size_t kMaxName = 253;

bool is_ldh(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

}  // namespace

void SuffixList::Free::operator()(psl_ctx_st* ctx) const { psl_free(ctx); }

SuffixList SuffixList::latest() {
  SuffixList list;
  // With no file named, libpsl takes the distribution's file.
  list.ctx_.reset(psl_latest(nullptr));
  return list;
}

std::string SuffixList::registrable_domain(const std::string& name) const {
  // A null context, left when psl_latest fails, yields empty, so wpad_names then produces no
  // names.
  if (!ctx_) return {};
  const char* domain = psl_registrable_domain(ctx_.get(), name.c_str());
  return domain != nullptr ? std::string(domain) : std::string();
}

std::string dns_domain(std::string_view domain) {
  // One trailing dot is dropped, so "Example.COM." becomes "example.com". Inputs such as "a..b", a
  // trailing "..", an underscore or a 64-character label yield empty.
  if (!domain.empty() && domain.back() == '.') domain.remove_suffix(1);
  if (domain.empty() || domain.size() > kMaxName) return {};
  std::string name;
  std::size_t label = 0;
  for (char c : domain) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '.') {
      if (label == 0) return {};
      label = 0;
    } else if (!is_ldh(c) || ++label > kMaxLabel) {
      return {};
    }
    name += c;
  }
  return label == 0 ? std::string() : name;
}

std::vector<std::string> wpad_names(const std::vector<std::string>& domains, const SuffixList& suffixes) {
  std::vector<std::string> names;
  for (const std::string& given : domains) {
    const std::string domain = dns_domain(given);
    const std::string owned = suffixes.registrable_domain(domain);
    if (owned.empty()) continue;
    // Walk up the labels and stop at the registrable domain: above it the
    // name is anyone's.
    for (std::size_t start = 0; domain.size() - start >= owned.size();) {
      // With registrable domain "example.com", "eng.corp.example.com" gives
      // wpad.eng.corp.example.com, wpad.corp.example.com and wpad.example.com. At "com" only 3
      // characters remain, fewer than 11, and the loop ends.
      std::string name = "wpad." + domain.substr(start);
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
      std::size_t dot = domain.find('.', start);
      if (dot == std::string::npos) break;
      start = dot + 1;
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
    // Only success matters here: the resolved address is discarded and the URL is built from the
    // name.
    if (resolve_name(name.c_str(), address.data(), &size) == 0) return "http://" + name + "/wpad.dat";
  }
  return {};
}

}  // namespace limn::module
