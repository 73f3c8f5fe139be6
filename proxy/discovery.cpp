// get_proxy (the lookup itself, run by the probe) and detect_proxy (the
// module's side: the probe started over the link, its two lines read).
#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "limn/agent_session.h"
#include "limn/name_lookup.h"
#include "pac_callbacks.h"
#include "pac_download.h"
#include "pac_engine.h"
#include "probe_link.h"
#include "proxy_answer.h"
#include "proxyfind.h"
#include "wpad.h"

#ifndef LIMN_PROXY_TEST_URL
#define LIMN_PROXY_TEST_URL "http://www.example.com/"
#endif
#ifndef LIMN_PROXY_TEST_HOST
#define LIMN_PROXY_TEST_HOST "www.example.com"
#endif

namespace {

using namespace limn;
using namespace limn::module;
using namespace limn::link;

std::string pac_url() {
  ResolverConfig config;
  read_resolv_conf(config);  // without one, DNS has no domain to try
  std::string name;
  host_name(name);
  // Lease files outlive their leases and their interfaces: only a lease
  // that holds now, on an interface that is up, names the script.
  std::vector<NetAdapter> adapters;
  list_adapters(adapters);
  const auto leases = current_leases(read_leases(default_lease_folders()), adapters, std::time(nullptr));
  return find_pac_url(leases, wpad_names(host_domains(config, name), SuffixList::latest()));
}

int null_answer() {
  str_cpy(err_msg, "String parameter must not be NULL.", MAX_STRLEN);
  return -1;
}

// The probe's failures show the call's reason, not its number.
int link_failure(const AgentSession& session, const LinkResult& result) {
  if (result.step == LinkStep::kAgentMissing) {
    str_cpy(err_msg, session.failure_text(result).c_str(), MAX_STRLEN);
    return -1;
  }
  errno = result.error;
  return report_err(0, session.failure_text(result).c_str());
}

}  // namespace

extern "C" {

int get_proxy(char* answer) {
  if (answer == nullptr) return null_answer();
  answer[0] = '\0';
  const PacCallbacks callbacks = module_callbacks();
  const std::string url = pac_url();
  if (url.empty()) {
    str_cpy(err_msg, "Failed to get proxy information from WPAD server.\n", MAX_STRLEN);
    return -1;
  }
  std::string script;
  if (!download_script(url, script)) {
    str_print(err_msg, MAX_STRLEN, "Failed to download proxy script from '%s'. \n", url.c_str());
    return -1;
  }
  const PacOutcome outcome = run_pac_script(script, LIMN_PROXY_TEST_URL, LIMN_PROXY_TEST_HOST, callbacks);
  if (!outcome.ok) {
    str_cpy(err_msg, outcome.text.c_str(), MAX_STRLEN);
    return -1;
  }
  parse_proxy_answer(answer, outcome.text.c_str());
  return 0;
}

int detect_proxy(char* answer) {
  if (answer == nullptr) return null_answer();
  answer[0] = '\0';
  char path[MAX_STRLEN + 1] = "";
  if (find_module(link::probe::kAgentBase, link::probe::kAgentBits, path, MAX_STRLEN) != 0) return -1;
  str_cpy(err_msg, "", MAX_STRLEN);
  AgentSession session;
  const LinkResult result = session.open(agent_command(path, link::probe::kAgentArguments, ""));
  if (!result.ok()) return link_failure(session, result);
  std::string proxy, message;
  const bool read = session.read_line(proxy, link::probe::kProxyChars) == LineRead::kLine &&
                    session.read_line(message, MAX_STRLEN) == LineRead::kLine;
  // The message keeps line ends of its own ("...WPAD server.\n" arrives as
  // a second line and an empty third): the rest of the output is part of it.
  std::string more;
  while (read && message.size() < MAX_STRLEN && session.read_line(more, MAX_STRLEN) == LineRead::kLine) {
    message += '\n';
    message += more;
  }
  session.close(kUnloadGrace);
  if (!read) {
    errno = EPIPE;
    return report_err(0, "fread");
  }
  str_cpy(answer, proxy.c_str(), kAnswerSize - 1);
  str_cpy(err_msg, message.c_str(), MAX_STRLEN);
  return 0;
}

}  // extern "C"
