// Hostile reply lines through the transfer module's reply parser: whatever
// the agent (or a library printing on its pipe) sends, the message stays in
// its buffer, terminated, and the parser reads nothing past the line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "transfer_link.h"

namespace {

[[noreturn]] void fail(const char* why) {
  std::fprintf(stderr, "invariant broken: %s\n", why);
  std::abort();
}

void parse_into(const std::string& line, std::size_t size) {
  // One guard byte after the room the parser is given.
  std::string buffer(size + 1, '#');
  int progress = -12345;
  const int status = limn::module::parse_reply(line.c_str(), buffer.data(), size, &progress);
  if (buffer[size] != '#') fail("message written past its buffer");
  if (!std::memchr(buffer.data(), 0, size)) fail("message not terminated");
  // A reply of another shape gives 1 and leaves the progress alone.
  if (progress == -12345 && status != 1) fail("status without a progress");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The module reads one line: it ends at the first NUL, LF or CR.
  std::string line(reinterpret_cast<const char*>(data), size);
  line.resize(std::min(line.find_first_of(std::string("\0\n\r", 3)), line.size()));
  parse_into(line, 1021);
  parse_into(line, 17);
  parse_into(line, 1);
  return 0;
}
