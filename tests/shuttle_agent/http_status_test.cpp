// HTTP status texts: every listed code with its exact text, the codes that
// pass, and the unknown ones on either side of the success range.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "http_status.h"

namespace {

using limn::agent::http_status_text;

// One expected outcome per status code: the exact text the function must leave in the buffer, and
// its return value. The return is 0 for codes the function counts as success and -1 for every
// other code.
struct Row {
  long code;
  const char* message;
  int result;
};

// Every code from 200 to 299 returns 0. Listed ones clear the message, and unlisted ones such as
// 209, 250 and 299 get the unknown-code text. Every code outside that range returns -1, whether
// listed or not, and -1 shows that negative codes are formatted the same way.
TEST(HttpStatusText, EveryRowOfTheTable) {
  const Row rows[] = {
      {200, "", 0},
      {201, "", 0},
      {204, "", 0},
      {208, "", 0},
      {226, "", 0},
      {209, "HTTP 209 (unknown status code).", 0},
      {250, "HTTP 250 (unknown status code).", 0},
      {299, "HTTP 299 (unknown status code).", 0},
      {150, "HTTP 150 (unknown status code).", -1},
      {199, "HTTP 199 (unknown status code).", -1},
      {310, "HTTP 310 (unknown status code).", -1},
      {418, "HTTP 418 (unknown status code).", -1},
      {510, "HTTP 510 (unknown status code).", -1},
      {600, "HTTP 600 (unknown status code).", -1},
      {-1, "HTTP -1 (unknown status code).", -1},
      {100, "HTTP 100: Continue", -1},
      {101, "HTTP 101: Switching protocol", -1},
      {102, "HTTP 102: Processing", -1},
      {300, "HTTP 300: Multiple choices", -1},
      {301, "HTTP 301: Moved permanently", -1},
      {302, "HTTP 302: Found", -1},
      {303, "HTTP 303: See other", -1},
      {304, "HTTP 304: Not modified", -1},
      {305, "HTTP 305: Use proxy", -1},
      {306, "HTTP 306: Unused", -1},
      {307, "HTTP 307: Temporary redirect", -1},
      {308, "HTTP 308: Permanent redirect", -1},
      {400, "HTTP 400: Bad request", -1},
      {401, "HTTP 401: Unauthorised", -1},
      {402, "HTTP 402: Payment required", -1},
      {403, "HTTP 403: Forbidden", -1},
      {404, "HTTP 404: Not found", -1},
      {405, "HTTP 405: Method not allowed", -1},
      {406, "HTTP 406: Not acceptable", -1},
      {407, "HTTP 407: Proxy authentication required", -1},
      {408, "HTTP 408: Request timeout", -1},
      {409, "HTTP 409: Conflict", -1},
      {410, "HTTP 410: Gone", -1},
      {411, "HTTP 411: Length required", -1},
      {412, "HTTP 412: Precondition failed", -1},
      {413, "HTTP 413: Payload too large", -1},
      {414, "HTTP 414: URI too long", -1},
      {415, "HTTP 415: Unsupported media type", -1},
      {416, "HTTP 416: Requested range not satisfiable", -1},
      {417, "HTTP 417: Expectation failed", -1},
      {421, "HTTP 421: Misdirected request", -1},
      {422, "HTTP 422: Unprocessable entity", -1},
      {423, "HTTP 423: Locked", -1},
      {424, "HTTP 424: Failed dependency", -1},
      {426, "HTTP 426: Upgrade required", -1},
      {428, "HTTP 428: Precondition required", -1},
      {429, "HTTP 429: Too many requests", -1},
      {431, "HTTP 431: Request header fields too large", -1},
      {440, "HTTP 440: Login timeout", -1},
      {444, "HTTP 444: No response", -1},
      {449, "HTTP 449: Request may be retried", -1},
      {450, "HTTP 450: Blocked by Windows Parental Controls", -1},
      {451, "HTTP 451: Unavailable for legal reasons", -1},
      {495, "HTTP 495: SSL Certificate Error", -1},
      {496, "HTTP 496: SSL Certificate Required", -1},
      {497, "HTTP 497: HTTP received on HTTPS port", -1},
      {498, "HTTP 498: Invalid token", -1},
      {499, "HTTP 499: Token required", -1},
      {500, "HTTP 500: Internal server error", -1},
      {501, "HTTP 501: Not implemented", -1},
      {502, "HTTP 502: Bad gateway", -1},
      {503, "HTTP 503: Service unavailable", -1},
      {504, "HTTP 504: Gateway timeout", -1},
      {505, "HTTP 505: HTTP version not supported", -1},
      {506, "HTTP 506: Variant also negotiates", -1},
      {507, "HTTP 507: Insufficient storage", -1},
      {508, "HTTP 508: Loop detected", -1},
      {509, "HTTP 509: Bandwidth limit exceeded", -1},
      {511, "HTTP 511: Network authentication required", -1},
  };
  // One loop covers all rows, so the trace below is what names the failing code in any
  // expectation.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    char message[256];
    // The buffer is pre-filled so that each call must overwrite it. For the success codes the
    // result has to be the empty string, not the old text.
    std::strcpy(message, "previous text");
    EXPECT_EQ(http_status_text(row.code, sizeof message, message), row.result);
    EXPECT_STREQ(message, row.message);
  }
}

// Code 0 means no HTTP status came back, for example after a name-resolution failure. The function
// then returns 0 and keeps the message the transfer layer wrote before.
TEST(HttpStatusText, NoCodeLeavesTheMessageAlone) {
  char message[256] = "Couldn't resolve host name";
  EXPECT_EQ(http_status_text(0, sizeof message, message), 0);
  EXPECT_STREQ(message, "Couldn't resolve host name");
}

// The size argument bounds the whole write, terminator included. With size 10 the 407 text is cut
// to the nine characters "HTTP 407:" plus its null, and byte 10 keeps its 'X'. Size 0 still
// returns -1 for a failing code, and size 1 leaves only the null for a success code.
TEST(HttpStatusText, MessageStaysWithinItsSize) {
  char message[12];
  std::memset(message, 'X', sizeof message);
  EXPECT_EQ(http_status_text(407, 10, message), -1);
  EXPECT_EQ(std::string(message), "HTTP 407:");
  EXPECT_EQ(message[10], 'X');
  EXPECT_EQ(http_status_text(404, 0, message), -1);
  EXPECT_EQ(http_status_text(250, 1, message), 0);
  EXPECT_STREQ(message, "");
}

}  // namespace
