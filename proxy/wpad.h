// Where the network's auto-configuration script lies: the stand-in for
// WinINet's DetectAutoProxyUrl (DHCP, then DNS A records).
#ifndef LIMN_PROXY_WPAD_H
#define LIMN_PROXY_WPAD_H

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "limn/net_adapters.h"

struct psl_ctx_st;

namespace limn::module {

// The public suffix list (libpsl): the names under which anyone can
// register a domain of their own ("co.uk", and private ones such as
// "blogspot.com"); a name that no rule knows has its last label as suffix.
class SuffixList {
 public:
  // The distribution's list (package publicsuffix), which is updated with
  // the system, unless libpsl's built-in copy is newer or the file is
  // missing. Without either the list is empty.
  static SuffixList latest();

  explicit operator bool() const { return ctx_ != nullptr; }

  // The shortest suffix of `name` that someone can own ("example.co.uk" of
  // "a.example.co.uk"); empty when `name` is a public suffix itself, or
  // the list is empty.
  std::string registrable_domain(const std::string& name) const;

 private:
  struct Free {
    void operator()(psl_ctx_st* ctx) const;
  };
  std::unique_ptr<psl_ctx_st, Free> ctx_;
};

// `domain` as a DNS name to look up: lower case, the root's trailing dot
// dropped; empty when it is none (an empty label, a label over 63 or a name
// over 253 characters, a character other than a letter, digit or "-": an
// international name is asked for in its ASCII form "xn--...").
std::string dns_domain(std::string_view domain);

// "wpad.<suffix>" for each suffix of every domain, longest first, down to
// the registrable domain: a name under a public suffix ("wpad.co.uk",
// "wpad.com") belongs to whoever registers it and is never asked.
// Duplicates are dropped.
std::vector<std::string> wpad_names(const std::vector<std::string>& domains, const SuffixList& suffixes);

// The domains the host belongs to: the search list, then the domain part
// of a host name that has one.
std::vector<std::string> host_domains(const ResolverConfig& config, const std::string& host_name);

// The script's URL: option 252 of the first lease that has it (the caller
// hands over only leases that hold now, newest first); else
// "http://<name>/wpad.dat" for the first WPAD name that resolves. Empty
// when neither gives one.
std::string find_pac_url(const std::vector<DhcpLease>& leases, const std::vector<std::string>& names);

}  // namespace limn::module

#endif
