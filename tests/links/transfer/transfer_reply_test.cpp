// The transfer link's reply line: what the agent writes, the module reads
// back as it was sent, and a reply cut to the module's line is still one.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "transfer_link.h"
#include "transfer_vocab.h"

namespace {

using limn::link::transfer::reply_line;

struct ReplyCase {
  const char* name;
  int status;
  int progress;
  std::string message;
  std::size_t max_chars;
  const char* line;  // as written
  int read_status;   // as read back
  int read_progress;
  std::string read_message;
};

TEST(TransferReply, WrittenThenRead) {
  const ReplyCase cases[] = {
      {"running", 4, 37, "up/downloading", 1019, "REPLY 4 37 up/downloading", 4, 37, "up/downloading"},
      {"empty_message", 0, 0, "", 1019, "REPLY 0 0 ", 0, 0, ""},
      {"refused", 1, 0, "Cannot create more than 32 requests.", 1019,
       "REPLY 1 0 Cannot create more than 32 requests.", 1, 0, "Cannot create more than 32 requests."},
      {"cut_to_the_line", 2, 100, std::string(2000, 'm'), 1019, nullptr, 2, 100, std::string(1019 - 12, 'm')},
      // Wider numbers than the reader takes: the status is read from its
      // first five digits, the rest starts the progress.
      {"wide_status", 123456, 7, "x", 1019, "REPLY 123456 7 x", 12345, 6, "7 x"},
  };
  for (const ReplyCase& c : cases) {
    const std::string line = reply_line(c.status, c.progress, c.message, c.max_chars);
    if (c.line != nullptr) {
      EXPECT_EQ(line, c.line) << c.name;
    }
    EXPECT_LE(line.size(), c.max_chars) << c.name;
    char message[1021];
    int progress = -1;
    EXPECT_EQ(limn::module::parse_reply(line.c_str(), message, sizeof message, &progress), c.read_status)
        << c.name;
    EXPECT_EQ(progress, c.read_progress) << c.name;
    EXPECT_EQ(std::string(message), c.read_message) << c.name;
  }
}

}  // namespace
