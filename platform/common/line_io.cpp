// Text lines on streams, for both sides of an agent link: the reading side,
// the same on every platform (the writer is per platform).
#include "limn/line_io.h"

#include <cctype>

namespace limn {

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

LineRead read_line(FILE* input, std::string& line, std::size_t capacity) {
  line.clear();
  bool any = false;
  bool too_long = false;
  bool nul = false;
  int c;
  while ((c = std::getc(input)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c == '\0') nul = true;
    // One character beyond the capacity is kept: it may be the CR of CR LF.
    if (line.size() <= capacity) {
      line.push_back(static_cast<char>(c));
    } else {
      too_long = true;
    }
  }
  if (!any || std::ferror(input)) {
    line.clear();
    return LineRead::kEnd;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (too_long || line.size() > capacity) {
    line.resize(capacity);
    return LineRead::kTooLong;
  }
  return nul ? LineRead::kHasNul : LineRead::kLine;
}

void cut_line_end(std::string& text) {
  const std::size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.resize(end);
}

bool has_reply_mark(std::string_view line) {
  constexpr std::string_view kMark = "reply";
  if (line.size() < kMark.size()) return false;
  for (std::size_t at = 0; at + kMark.size() <= line.size(); ++at) {
    std::size_t i = 0;
    while (i < kMark.size() && lower(line[at + i]) == kMark[i]) ++i;
    if (i == kMark.size()) return true;
  }
  return false;
}

ReplyRead read_reply(FILE* input, std::string& line, std::size_t capacity) {
  for (;;) {
    if (read_line(input, line, capacity) == LineRead::kEnd) return ReplyRead::kBroke;
    if (has_reply_mark(line)) {
      cut_line_end(line);
      return ReplyRead::kReply;
    }
  }
}

}  // namespace limn
