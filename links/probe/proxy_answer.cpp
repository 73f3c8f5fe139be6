/*
 * Turns a PAC script's result into a "host:port" answer. The first case-insensitive "proxy",
 * skipped spaces, a run of host characters, a colon and digits make the answer; without such a
 * match, a "direct" anywhere gives an empty answer and a message, and anything else an error.
 */
#include "proxy_answer.h"

#include <cctype>
#include <cstring>

#include "trk.h"

namespace limn::link {
namespace {

bool host_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.'; }

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int parse_proxy_answer(char* answer, const char* script_result) {
  answer[0] = '\0';
  if (const char* p = strcasestr(script_result, "proxy")) {
    p += 5;
    while (*p == ' ') ++p;
    std::size_t n = 0;
    // One byte stays for the terminator; a longer host is cut at the buffer.
    while (host_char(*p) && n + 1 < kAnswerSize) answer[n++] = *p++;
    // Without a colon the copied host is no answer; the call falls through to the failure message.
    if (*p == ':' && n + 1 < kAnswerSize) {
      answer[n++] = *p++;
      while (digit(*p) && n + 1 < kAnswerSize) answer[n++] = *p++;
      answer[n] = '\0';
      return 0;
    }
    // A failure leaves an empty answer.
    answer[0] = '\0';
  } else if (strcasestr(script_result, "direct") != nullptr) {
    str_cpy(err_msg, "DIRECT", MAX_STRLEN);
    return 0;
  }
  str_print(err_msg, MAX_STRLEN, "Unknown proxy response: %s", script_result);
  return -1;
}

}  // namespace limn::link
