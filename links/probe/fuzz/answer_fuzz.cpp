// Hostile script answers through parse_proxy_answer: whatever a PAC script
// returns, the answer stays in its 512 bytes, terminated, is empty unless
// the call succeeded with a proxy, and err_msg stays terminated.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "proxy_answer.h"
#include "trk.h"

namespace {

[[noreturn]] void fail(const char* why) {
  std::fprintf(stderr, "invariant broken: %s\n", why);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The engine hands over a C string: it ends at the first NUL.
  const std::string result(reinterpret_cast<const char*>(data), size);
  // One guard byte after the answer's room.
  std::string buffer(limn::link::kAnswerSize + 1, '#');
  str_cpy(err_msg, "", MAX_STRLEN);
  const int status = limn::link::parse_proxy_answer(buffer.data(), result.c_str());
  if (buffer[limn::link::kAnswerSize] != '#') fail("answer written past its buffer");
  const std::size_t length = _strnlen(buffer.data(), limn::link::kAnswerSize);
  if (length == limn::link::kAnswerSize) fail("answer not terminated");
  if (_strnlen(err_msg, MAX_STRLEN + 1) > MAX_STRLEN) fail("message not terminated");
  if (status != 0 && status != -1) fail("status other than 0 and -1");
  if (status == -1 && length != 0) fail("a failure left an answer");
  if (length != 0 && std::strchr(buffer.data(), ':') == nullptr) fail("an answer without a port");
  if (length != 0 && err_msg[0] != '\0') fail("an answer with a message");
  return 0;
}
