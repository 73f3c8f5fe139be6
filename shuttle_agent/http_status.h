// The verdict on a protocol's response code after a transfer that libcurl
// itself counted as successful, and the message the slot then carries.
#ifndef LIMN_SHUTTLE_AGENT_HTTP_STATUS_H
#define LIMN_SHUTTLE_AGENT_HTTP_STATUS_H

#include <cstddef>

namespace limn::agent {

// 0 (success) or -1 (failure) for `code`, with the message rewritten in at
// most `size` bytes, terminator included:
//   0                  message unchanged, success
//   200..208, 226      empty, success
//   a listed code      "HTTP <code>: <reason>", failure
//   any other code     "HTTP %d (unknown status code).", success only
//                      between 201 and 299
// FTP and the other protocols leave their codes in the same place (0 for
// none, 226 for a completed FTP transfer).
int http_status_text(long code, std::size_t size, char* message);

}  // namespace limn::agent

#endif
