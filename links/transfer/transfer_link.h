// How the module `shuttle` and its agent meet: the agent's file beside the
// module, its arguments, the variable that carries the module's process id,
// the block that holds the request table (transfer_vocab.h) and the reply
// line. Request lines are the vocabulary's words (transfer_vocab.h).
#ifndef LIMN_LINKS_TRANSFER_TRANSFER_LINK_H
#define LIMN_LINKS_TRANSFER_TRANSFER_LINK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "link_block.h"
#include "transfer_vocab.h"

namespace limn::link::transfer {

// The agent is "shuttle" and the module's pointer width ("shuttle64").
inline constexpr char kAgentBase[] = "shuttle";
// Its arguments: the descriptors of its input and output.
inline constexpr const char* kAgentArguments[] = {"0", "1"};
inline constexpr char kParentVariable[] = "parent";

// The module creates the table under its own process id before it starts
// the agent; the agent opens it under the id the variable gives.
inline std::string table_block_name(std::uint32_t module_process_id) { return block_name(module_process_id); }

// Copies every field of a request but the file buffer, which neither
// program writes (65,952 of the record's 80,600 bytes): the agent fills a
// slot from its pending request, and empties the pending one, this way.
void copy_request(const link::transfer_request& from, link::transfer_request& to);

// ---- the reply line: "REPLY <status> <progress> <message>" ---------------
// One reply per request line (none for the end command); the module skips
// lines of another first word and reads the status and progress as
// decimal numbers of at most kStatusDigits and kProgressDigits digits.
inline constexpr char kReplyWord[] = "REPLY";
inline constexpr int kStatusDigits = 5;
inline constexpr int kProgressDigits = 3;

// The reply line, cut to `max_chars` characters.
std::string reply_line(int status, int progress, std::string_view message, std::size_t max_chars);

}  // namespace limn::link::transfer

namespace limn::module {

// Reads "REPLY status progress message": the status is the result, the
// message (at most size - 1 characters) goes into `message` and the
// progress into `progress`. A reply of another shape gives 1 with the
// reason in `message`.
int parse_reply(const char* reply, char* message, std::size_t size, int* progress);

}  // namespace limn::module

#endif
