// The import module's side of the WSL agent's reply: each line the agent
// sends rebuilds a piece of the device record, the unit array, the row count
// or the block name. Every line is hostile until it has parsed; nothing it
// says sizes anything beyond what the protocol can carry.
#ifndef LIMN_WSL_WSL_REPLY_H
#define LIMN_WSL_WSL_REPLY_H

#include <cstdint>
#include <string>
#include <vector>

#include "wsl_records.h"

namespace limn::module {

// The result of the line that ends a reply.
inline constexpr int kEndOfReply = 42;

// The module keeps at most this many characters of the comment.
inline constexpr int kModuleCommentLen = 512;

// Unit numbers travel as one digit, so a reply carries units 0 to 8: the
// time column and at most eight channels. A log with more columns is
// refused at DEVICE_INFO 12, before any unit could land in a wrong column.
inline constexpr int kMaxColumns = 9;

// What the reply lines of one import have said so far.
struct Reply {
  wsl_device device{};
  std::vector<wsl_unit> units;  // made, zeroed, by DEVICE_INFO 12
  std::uint32_t rows = 0;
  std::string block_name;
  bool have_data = false;  // a DATA line arrived
};

// Parses one reply line (without its line end) into `reply`: 0 when the
// line was taken, kEndOfReply for END, -1 with the reason in err_msg (an
// ERROR line's text is the agent's message).
int parse_reply_line(const char* line, Reply& reply);

}  // namespace limn::module

#endif
