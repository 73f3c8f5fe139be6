// Text lines on the pipes between a module and its agent, and on an agent's
// standard input: a line is text ended by one line feed; a carriage return
// before it (a Windows peer, a typed line) is not part of the line.
//
// Small pieces on plain streams, so the module side, every agent and the
// tests use one reader and one writer.
#ifndef LIMN_PLATFORM_LINE_IO_H
#define LIMN_PLATFORM_LINE_IO_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace limn {

// How a line arrived.
enum class LineRead {
  kLine,     // the line is in `line`
  kEnd,      // the input ended (or failed) before a character came
  kTooLong,  // more than `capacity` characters: read to its end; `line` holds the first `capacity`
  kHasNul,   // a NUL inside: as a C string it would mean something shorter
};

// Reads one line of at most `capacity` characters, without its line feed
// and without one carriage return before it. The whole line is always
// consumed, so a refused line never leaks into the next. A last line
// without a line feed counts as a line.
LineRead read_line(FILE* input, std::string& line, std::size_t capacity);

// Cuts the text at its first line feed and at its first carriage return.
void cut_line_end(std::string& text);

// Whether the line carries a reply: "REPLY" in any letter case.
bool has_reply_mark(std::string_view line);

// How the wait for a reply ended.
enum class ReplyRead {
  kReply,  // a reply line is in `line`
  kBroke,  // end of file or a read error before a reply came: the link broke
};

// Reads lines until one carries the reply mark; every other line (stray
// output of the agent or its libraries on the shared pipe) is skipped. The
// reply is cut at its first CR and LF and to `capacity` characters.
ReplyRead read_reply(FILE* input, std::string& line, std::size_t capacity);

// Writes `text` and a line feed and flushes. A reader that has gone gives
// EPIPE, never SIGPIPE: the calling thread holds the signal back for the
// write and drops the one the write raised, so no process is ended by a
// peer that left, and no signal disposition changes. Returns 0 or errno.
int write_line(FILE* output, std::string_view text);

}  // namespace limn

#endif
