// Hostile request lines through the transfer agent's command handler, one
// line of the input at a time, with a worker that starts nothing. Every line
// must get exactly one reply line of bounded length, and the slot rules must
// hold: no slot started or freed while its thread runs. Fake threads end
// along the way, so released, orphaned and reused slots all come up.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "command_handler.h"
#include "fake_starter.h"
#include "trk.h"

namespace {

using namespace limn::link;
using namespace limn::agent;
using limn::test::FakeStarter;

[[noreturn]] void fail(const char* why, const std::string& detail = "") {
  std::fprintf(stderr, "invariant broken: %s %s\n", why, detail.c_str());
  std::abort();
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

template <std::size_t N>
void check_terminated(const char (&field)[N], const char* name) {
  if (!std::memchr(field, 0, N)) fail("field not terminated:", name);
}

void check_reply(FILE* out) {
  const long n = std::ftell(out);
  if (n < 1 || n > MAX_STRLEN) fail("reply length", std::to_string(n));
  std::string text(static_cast<std::size_t>(n), '\0');
  std::rewind(out);
  if (std::fread(text.data(), 1, text.size(), out) != text.size()) fail("reply unreadable");
  if (text.find('\n') != text.size() - 1) fail("not exactly one line:", text);
  if (text.size() > 1 && text.compare(0, 6, "REPLY ") != 0) fail("reply without REPLY:", text);
}

// Some running fake threads end after each line: slot by slot, one in three
// per turn, finished or failed.
void end_some_threads(FakeStarter& starter, request_table& table, unsigned turn) {
  for (int i = 0; i < kSlots; ++i) {
    if (!starter.running(i) || (turn + static_cast<unsigned>(i)) % 3 != 0) continue;
    if (i % 2)
      starter.end_thread(table.slot[i], i, kFinished, 100, 0);
    else
      starter.end_thread(table.slot[i], i, kFailed, 0, -1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  static const std::unique_ptr<request_table> table = std::make_unique<request_table>();
  static const std::unique_ptr<FILE, FileCloser> out(std::tmpfile());
  if (!out) fail("no temporary file");
  std::memset(table.get(), 0, sizeof *table);
  FakeStarter starter;
  CommandHandler handler(*table, starter, 1, "");

  const std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  unsigned turn = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    const std::string line = input.substr(start, end - start);
    std::rewind(out.get());
    handler.handle_command(line.c_str(), out.get());
    check_reply(out.get());
    if (!starter.violations.empty()) fail("worker misused:", starter.violations.front());
    const transfer_request& p = handler.pending();
    check_terminated(p.file, "file");
    check_terminated(p.local_file, "local_file");
    check_terminated(p.message, "message");
    check_terminated(p.proto, "proto");
    if (std::strlen(p.file) > kNameChars) fail("name overrun");
    end_some_threads(starter, *table, turn++);
    start = end + 1;
  }
  handler.agent_shutdown();
  if (!starter.violations.empty()) fail("worker misused:", starter.violations.front());
  return 0;
}
