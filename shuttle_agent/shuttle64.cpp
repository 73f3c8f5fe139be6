// shuttle64: the transfer agent. The module `shuttle` starts it as
// "shuttle64 0 1" with its own process id in the variable "parent"; the
// agent maps the module's request table, reads request lines on its input,
// answers each with one line on its output, and leaves when its input ends
// or the module is gone.
#include <curl/curl.h>

#include <bit>
#include <chrono>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "command_handler.h"
#include "limn/ending_signals.h"
#include "limn/line_io.h"
#include "limn/parent_link.h"
#include "limn/prefault.h"
#include "limn/shared_block.h"
#include "limn/thread_id.h"
#include "transfer_link.h"
#include "transfer_worker.h"
#include "limn/timezone.h"
#include "trk.h"

namespace {

using namespace limn::link;
using namespace limn::agent;

// fgets into 1020 bytes: a request line holds at most 1019 characters.
constexpr std::size_t kLineChars = MAX_STRLEN - 1;

// Freed memory each heap keeps for reuse. An sftp upload with its 256 KiB
// buffer frees a few hundred KiB of packets per step on its thread's heap;
// handed back each time, they came back as 34,000 fresh pages per 256 MiB
// and doubled the upload's processor time.
constexpr std::size_t kKeptFreeMemory = std::size_t{8} << 20;

// How long the agent's end gives its transfers to notice their stop flag
// (the progress callback comes at least once a second) and clean up.
constexpr auto kStopGrace = std::chrono::milliseconds(2000);

// How long an agent at its end waits to see whether its parent is gone,
// after its input ended: a killed parent is gone within moments.
constexpr auto kParentEndWait = std::chrono::milliseconds(100);

char log_path[MAX_STRLEN + 1];

struct StreamCloser {
  void operator()(FILE* f) const { close_file(f); }
};
using Stream = std::unique_ptr<FILE, StreamCloser>;

struct CurlGlobal {
  bool ok = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
  ~CurlGlobal() {
    if (ok) curl_global_cleanup();
  }
};

void agent_log(const char* format, ...) TRK_PRINTF(1, 2);
// Also called from the signal watch's thread. The shared wrapper keeps
// err_msg by taking a copy of it first, which would race with the main
// thread setting it; a written line leaves err_msg alone anyway.
void agent_log(const char* format, ...) {
  if (!log_path[0]) return;
  char text[MAX_STRLEN + 1];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  log_msg(log_path, "%s", text);
}

// Maps the module's table and empties it: a new agent starts with no
// transfers.
int open_request_table(limn::ProcessId parent, limn::SharedBlock& block) {
  const std::string name = limn::link::transfer::table_block_name(static_cast<std::uint32_t>(parent));
  const int rc = limn::SharedBlock::open(name, true, block);
  if (rc != 0) {
    str_print(err_msg, MAX_STRLEN, "%sOpenFileMapping(%s) failed",
              limn::shared_block_refusal(rc, name).c_str(), name.c_str());
    errno = rc;
    return report_err(rc, "shared_memory");
  }
  if (block.size() < sizeof(request_table)) {
    block.reset();
    errno = 0;
    return report_err(0, "MapViewOfFile()");
  }
  std::memset(block.data(), 0, sizeof(request_table));
  shared_requests = static_cast<request_table*>(block.data());
  return 0;
}

// A killed module cannot remove its table, and nothing else would: the
// agent, its last user, removes the name (only while it still stands for
// this table, never a newer one of a module with the same id).
void remove_orphaned_table(const limn::SharedBlock& block) {
  const int rc = block.remove_name();
  agent_log("Child: parent gone, table %s %s \n", block.name().c_str(), rc == 0 ? "removed" : "already gone");
}

// A line the command handler cannot take as it came still gets its one
// reply; err_msg then ends as after any other reply.
void refuse_line(FILE* out) {
  if (limn::write_line(out, limn::link::transfer::reply_line(1, 0, err_msg, kLineChars)) == 0)
    err_msg[0] = 0;
  else
    str_cpy(err_msg, "fPrintF() failed.", MAX_STRLEN);
}

int run_agent(int input, int output) {
  limn::ProcessId parent = 0;
  const limn::ParentLookup lookup =
      limn::parent_from_environment(limn::link::transfer::kParentVariable, parent);
  if (lookup != limn::ParentLookup::kFound) {
    str_cpy(err_msg, limn::parent_lookup_text(lookup), MAX_STRLEN);
    return -1;
  }
  limn::SharedBlock block;
  if (open_request_table(parent, block) != 0) return -1;
  const std::uint32_t self = limn::current_process_id();
  agent_log("Child process %0d started by %0d. \n", static_cast<int>(self), static_cast<int>(parent));
  const Stream in(reset_descriptor(input));
  const Stream out(append_descriptor(output));
  if (!in || !out) return -1;
  const CurlGlobal curl;
  if (!curl.ok) {
    str_cpy(err_msg, "Curl_global_init() failed", MAX_STRLEN);
    return -1;
  }
  int status = 0;
  {
    // The worker's threads write into the table: they stop (or the process
    // ends with them) before the block is unmapped.
    TransferWorker worker(log_path);
    CommandHandler handler(*shared_requests, worker, self, log_path);
    // Killed with transfers running: their temporary files go with it.
    // Built before the first transfer thread, which inherits its mask.
    const limn::EndingSignalWatch last_word([&worker, &block, parent](int signal_number) {
      agent_log("Child ended by signal %d \n", signal_number);
      worker.abandon_downloads();
      if (!limn::parent_alive(parent)) remove_orphaned_table(block);
    });
    std::string line;
    for (;;) {
      if (!limn::parent_alive(parent)) {
        agent_log("Child: parent exited with status %d \n", -1);
        break;
      }
      const limn::LineRead read = limn::read_line(in.get(), line, kLineChars);
      if (read == limn::LineRead::kEnd) {
        if (std::ferror(in.get())) {
          status = report_err(errno, "fGetS");
        } else {
          status = 0;
          agent_log("Child reached end of file\n");
        }
        break;
      }
      if (read == limn::LineRead::kLine) {
        status = handler.serve_line(line.c_str(), out.get());
        continue;
      }
      agent_log("Child read: %s \n", line.c_str());
      if (read == limn::LineRead::kTooLong)
        str_print(err_msg, MAX_STRLEN, "Line too long: more than %d characters.",
                  static_cast<int>(kLineChars));
      else
        str_cpy(err_msg, "Line holds a NUL character.", MAX_STRLEN);
      refuse_line(out.get());
      status = 1;
    }
    agent_log("Child process %0d exiting with status = %d \n", static_cast<int>(self), status);
    handler.agent_shutdown();
    const int stuck = worker.stop_transfers(kStopGrace);
    if (limn::parent_gone_within(parent, kParentEndWait)) remove_orphaned_table(block);
    if (stuck > 0) {
      // Unmapping the table or cleaning libcurl up under a running thread
      // could crash it, and exit() could wait on a stream it holds: the
      // process ends here, its threads with it.
      agent_log("Child leaves %d transfers behind that did not stop. \n", stuck);
      std::_Exit(0);
    }
  }
  shared_requests = nullptr;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  limn::reload();
  limn::keep_freed_memory(kKeptFreeMemory);
  init_log(log_path, "limnotrace.log", MAX_STRLEN);
  NaN = std::bit_cast<float>(std::uint32_t{0x7FC00000});
  str_cpy(err_msg, " ", MAX_STRLEN);
  use_matlab = 0;
  if (argc == 1) {
    popup("\n\t\t Limnotrace file up- and download program.\n");
    agent_log("\n");
    agent_log("Starting Limnotrace file transfer program. \n");
    std::printf(">> %s\n", err_msg);
    std::fflush(stdout);
    return 0;
  }
  if (argc == 3) {
    run_agent(std::atoi(argv[1]), std::atoi(argv[2]));
    return 0;
  }
  std::fprintf(stderr, "Usage: %s <std input> <std output>! \n", argv[0]);
  return 2;
}
