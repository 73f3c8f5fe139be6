// Script answers and what parse_proxy_answer makes of them: the table of
// the unit test and the seed corpus of the fuzz target.
#pragma once

namespace limn::test {

struct AnswerCase {
  const char* name;  // the seed's file name
  const char* result;
  int status;
  const char* answer;
  const char* message;
};

inline constexpr AnswerCase kAnswerCases[] = {
    {"proxy", "PROXY proxy.corp.example:3128", 0, "proxy.corp.example:3128", ""},
    {"proxy_then_direct", "PROXY proxy.corp.example:3128; DIRECT", 0, "proxy.corp.example:3128", ""},
    {"lower_case_blanks", "proxy   10.0.0.1:8080", 0, "10.0.0.1:8080", ""},
    {"two_proxies", "PROXY a:1; PROXY b:2", 0, "a:1", ""},
    {"port_then_junk", "PROXY proxy:8080x", 0, "proxy:8080", ""},
    {"colon_without_port", "PROXY proxy:", 0, "proxy:", ""},
    {"direct", "DIRECT", 0, "", "DIRECT"},
    {"direct_lower_case", "direct", 0, "", "DIRECT"},
    {"direct_then_proxy", "DIRECT; PROXY p:1", 0, "p:1", ""},
    {"host_without_port", "PROXY hostonly", -1, "", "Unknown proxy response: PROXY hostonly"},
    {"host_without_port_then_direct", "PROXY hostonly; DIRECT", -1, "",
     "Unknown proxy response: PROXY hostonly; DIRECT"},
    {"tab_after_proxy", "PROXY\tp:1", -1, "", "Unknown proxy response: PROXY\tp:1"},
    {"socks", "SOCKS socks:1080", -1, "", "Unknown proxy response: SOCKS socks:1080"},
    {"empty", "", -1, "", "Unknown proxy response: "},
    {"underscore_in_host", "PROXY p_q:1", -1, "", "Unknown proxy response: PROXY p_q:1"},
    {"line_end", "PROXY p:1\r\n", 0, "p:1", ""},
};

}  // namespace limn::test
