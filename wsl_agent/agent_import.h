// One import of the WSL agent: load the file, create and fill the shared
// block, describe the log, and write the reply lines.
#ifndef LIMN_WSL_AGENT_AGENT_IMPORT_H
#define LIMN_WSL_AGENT_AGENT_IMPORT_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "limn/line_io.h"
#include "limn/shared_block.h"
#include "record_export.h"
#include "trk.h"
#include "wsl_records.h"

namespace limn::agent {

// The agent's log path, set by init_log at start.
extern char agent_log_path[MAX_STRLEN + 1];

// Appends a line to the log; err_msg survives a log that cannot be written,
// so a failure's reason is never replaced by the log's own.
void agent_log(const char* format, ...) TRK_PRINTF(1, 2);

// What one import produced. The block stays alive (and named) until the
// result is destroyed; its creator then removes it.
struct ImportResult {
  std::string block_name;
  std::unique_ptr<wsl_device> device;
  std::vector<wsl_unit> units;
  std::uint32_t size = 0;  // bytes of the data matrix
  limn::SharedBlock block;
  // The loaded log, kept until the reply is out: freeing its records then
  // overlaps with the module's copy of the block instead of delaying it.
  std::unique_ptr<RecordExport> log;
};

// Loads `path`, fills the block, the device record and the units.
// 0 or -1 with err_msg set.
int import_log_file(const char* path, ImportResult& result);

// Creates the block "LIMN_MEMORY_%08X" (this thread's id) of `size` bytes,
// private to the user, into `block`; its name goes to `name`. Returns the
// writable view, or null with err_msg set.
void* create_data_block(std::string& name, std::uint32_t size, limn::SharedBlock& block);

// Writes the success reply: DEVICE_INFO 00..17, UNIT_INFO per column, DATA
// and END, then flushes. 0, or -1 when the stream fails.
int write_reply(FILE* output, const ImportResult& result);

// How a request line arrived (kTooLong: read to its end and dropped).
using LineRead = limn::LineRead;

// Reads one request line (a file name in test mode) of at most `capacity`
// characters, without its line feed. A line typed on a Windows console or
// sent by a Windows peer ends in CR LF: that CR goes too. A line that does
// not fit is refused whole: cut, it would name another file.
LineRead read_request_line(FILE* input, std::string& line, std::size_t capacity);

// The 16 upper-case hex digits of a double's bytes, least significant first.
std::string double_hex(double value);

// A text sent on one line: line breaks inside it would end the line early
// and let a file's text pose as protocol lines, so they become blanks.
std::string one_line(const char* text);

}  // namespace limn::agent

#endif
