// The transfer module's requests without MATLAB or the agent: the checks on
// the call's counts and names and the request line sent for each operation
// (the agent's reply is read by the link's parse_reply). The module's front
// end converts the
// MATLAB arguments and hands the plain values here; tests call these
// directly.
#ifndef LIMN_SHUTTLE_SHUTTLE_REQUEST_H
#define LIMN_SHUTTLE_SHUTTLE_REQUEST_H

#include <cstddef>
#include <string>
#include <string_view>

#include "transfer_link.h"  // parse_reply

namespace limn::module {

// Status numbers of the module beyond the request states of the vocabulary.
inline constexpr int kArgumentError = -1;  // refused before the agent was asked
inline constexpr int kLinkLost = 5;        // the link was lost: the request is sent once more

// The message of the count checks, each run in turn so that a later one
// wins; null when the counts are right.
const char* count_error(int inputs, int outputs);

// A name that may travel between backslashes on one request line: it holds
// no separator of either kind (the agent puts files only in the folders
// the options name) and no line end (which would split the request).
bool valid_file_name(std::string_view name);

// An option's text value fits one request line: no line end inside.
bool valid_option_text(std::string_view value);

// The request lines. `option` is the index of the option word, `opcode` one
// of upload, download and clear; the words go out in capitals.
std::string option_line(int option, std::string_view value);
std::string option_line(int option, int value);
std::string names_line(int opcode, std::string_view remote, std::string_view local);  // local may be empty
std::string finished_line();

}  // namespace limn::module

#endif
