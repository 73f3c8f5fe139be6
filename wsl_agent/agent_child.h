// The agent's child mode: one request from the import module over the
// link, its reply, and the wait for the module to let go of the block.
#ifndef LIMN_WSL_AGENT_AGENT_CHILD_H
#define LIMN_WSL_AGENT_AGENT_CHILD_H

#include <cstdio>
#include <string>

#include "agent_import.h"

namespace limn::agent {

// Longest request line read: "REQUEST", its blank and a path of MAX_STRLEN
// characters.
inline constexpr std::size_t kRequestChars = MAX_STRLEN + 8;

// Handles one request line. A REQUEST imports the file named from the
// ninth character on into `result` and writes the reply: the success lines,
// or ERROR and END. Any other first word is passed over without a reply
// (0); a blank line is refused without one (-1, err_msg set).
int handle_request(const std::string& line, FILE* output, ImportResult& result);

// The child mode on the two descriptors: the parent from "limn_pid", one
// request, and after a success the wait for end of input, during which the
// block stays for the module to copy. Returns the status (0 or -1).
int serve_request(int input_descriptor, int output_descriptor);

}  // namespace limn::agent

#endif
