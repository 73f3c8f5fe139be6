// What a proxy auto-configuration script answers, made into the module's
// proxy answer ("host:port") and message.
#ifndef LIMN_PROXY_ANSWER_H
#define LIMN_PROXY_ANSWER_H

#include <cstddef>

namespace limn::link {

// Size of the proxy answer buffer, terminator included.
inline constexpr std::size_t kAnswerSize = 512;

// Fills `answer` (kAnswerSize bytes) from the script's result: the first
// "PROXY host:port" entry gives "host:port" and 0; a result without a proxy
// but with "DIRECT" gives an empty answer, "DIRECT" in err_msg and 0;
// anything else (a host without a port included) an empty answer,
// "Unknown proxy response: <result>" in err_msg and -1.
int parse_proxy_answer(char* answer, const char* script_result);

}  // namespace limn::link

#endif
