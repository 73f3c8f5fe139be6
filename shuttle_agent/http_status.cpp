/*
 * Turns a response code left by a finished transfer into a verdict of 0 or -1 and a message: a
 * code of 0 leaves the message alone, the success codes empty it, a code found in the reason table
 * fails with its reason phrase, and any other code gets a generic text and succeeds only inside
 * 2xx.
 */
#include "http_status.h"

#include "trk.h"

namespace limn::agent {

namespace {

// One table entry: a response code and the reason phrase shown after it as "HTTP <code>: <text>".
struct Reason {
  long code;
  const char* text;
};

// Informational codes, redirects libcurl did not follow, and every client
// and server error: each ends the transfer as failed.
constexpr Reason kReasons[] = {
    {100, "Continue"},
    {101, "Switching protocol"},
    {102, "Processing"},
    {300, "Multiple choices"},
    {301, "Moved permanently"},
    {302, "Found"},
    {303, "See other"},
    {304, "Not modified"},
    {305, "Use proxy"},
    {306, "Unused"},
    {307, "Temporary redirect"},
    {308, "Permanent redirect"},
    {400, "Bad request"},
    {401, "Unauthorised"},
    {402, "Payment required"},
    {403, "Forbidden"},
    {404, "Not found"},
    {405, "Method not allowed"},
    {406, "Not acceptable"},
    {407, "Proxy authentication required"},
    {408, "Request timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length required"},
    {412, "Precondition failed"},
    {413, "Payload too large"},
    {414, "URI too long"},
    {415, "Unsupported media type"},
    {416, "Requested range not satisfiable"},
    {417, "Expectation failed"},
    {421, "Misdirected request"},
    {422, "Unprocessable entity"},
    {423, "Locked"},
    {424, "Failed dependency"},
    {426, "Upgrade required"},
    {428, "Precondition required"},
    {429, "Too many requests"},
    {431, "Request header fields too large"},
    {440, "Login timeout"},
    {444, "No response"},
    {449, "Request may be retried"},
    {450, "Blocked by Windows Parental Controls"},
    {451, "Unavailable for legal reasons"},
    {495, "SSL Certificate Error"},
    {496, "SSL Certificate Required"},
    {497, "HTTP received on HTTPS port"},
    {498, "Invalid token"},
    {499, "Token required"},
    {500, "Internal server error"},
    {501, "Not implemented"},
    {502, "Bad gateway"},
    {503, "Service unavailable"},
    {504, "Gateway timeout"},
    {505, "HTTP version not supported"},
    {506, "Variant also negotiates"},
    {507, "Insufficient storage"},
    {508, "Loop detected"},
    {509, "Bandwidth limit exceeded"},
    {511, "Network authentication required"},
};

}  // namespace

int http_status_text(long code, std::size_t size, char* message) {
  // No code recorded: returning before any write keeps the text already in the message.
  if (code == 0) return 0;
  // A null or empty buffer still gets the verdict, only no text; size - 1 keeps the terminator
  // within size bytes.
  const bool fits = message && size > 0;
  if ((code >= 200 && code <= 208) || code == 226) {
    if (fits) message[0] = 0;
    return 0;
  }
  // Linear search in table order; 404 writes "HTTP 404: Not found" and fails.
  for (const Reason& r : kReasons) {
    if (r.code == code) {
      if (fits) str_print(message, size - 1, "HTTP %ld: %s", code, r.text);
      return -1;
    }
  }
  if (fits) str_print(message, size - 1, "HTTP %ld (unknown status code).", code);
  // Codes 201..208 never reach here, so 250 gives "HTTP 250 (unknown status code)." with 0, while
  // 600 gives -1.
  return code >= 201 && code <= 299 ? 0 : -1;
}

}  // namespace limn::agent
