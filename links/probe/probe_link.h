// How the module `proxyfind` and its probe meet: the probe's file beside
// the module and its argument, and the answer it writes. The probe needs no
// shared block and no parent variable.
//
//   <proxy>\n        "host:port", or empty (DIRECT, or a failure)
//   <message>\n      the message; it may hold line ends of its own, so
//                    everything after the first line is the message
#ifndef LIMN_LINKS_PROBE_PROBE_LINK_H
#define LIMN_LINKS_PROBE_PROBE_LINK_H

#include <cstddef>
#include <string>
#include <string_view>

#include "proxy_answer.h"

namespace limn::link::probe {

// Both widths of the module start the 32-bit probe, "proxyfind32".
inline constexpr char kAgentBase[] = "proxyfind";
inline constexpr int kAgentBits = 32;
// Machine mode: the answer goes to this descriptor.
inline constexpr const char* kAgentArguments[] = {"1"};

// The longest proxy line the module takes.
inline constexpr std::size_t kProxyChars = link::kAnswerSize - 1;

// The two lines of an answer.
inline std::string answer_lines(std::string_view proxy, std::string_view message) {
  std::string text(proxy);
  text += '\n';
  text += message;
  text += '\n';
  return text;
}

}  // namespace limn::link::probe

#endif
