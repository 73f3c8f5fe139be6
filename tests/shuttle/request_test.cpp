// The module's requests without Octave: the count checks, the names it
// refuses, the lines the agent is sent and the reading of its replies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shuttle_request.h"
#include "transfer_vocab.h"

namespace {

using namespace limn::module;
namespace transfer = limn::link;

// One row of the argument-count table: the counts passed to count_error and the message it must
// return, with null meaning the pair is accepted.
struct Counts {
  int inputs;
  int outputs;
  const char* message;  // null: accepted
};

// The rows show that every check runs and a later failing check overrides an earlier one: (1, 4)
// fails both the input minimum and the output range, and (5, 0) fails the input maximum and the
// output range, yet both expect the output message.
TEST(Counts, EachCheckInTurnTheLastFailingOneWins) {
  const Counts cases[] = {
      {2, 1, nullptr},
      {3, 3, nullptr},
      {1, 1, "At least two input arguments required."},
      {0, 2, "At least two input arguments required."},
      {4, 1, "At most three input arguments expected."},
      {2, 0, "One, two three output arguments required."},
      {3, 4, "One, two three output arguments required."},
      {1, 4, "One, two three output arguments required."},
      {5, 0, "One, two three output arguments required."},
  };
  for (const Counts& c : cases) {
    const char* message = count_error(c.inputs, c.outputs);
    if (c.message == nullptr) {
      EXPECT_EQ(message, nullptr) << c.inputs << " in, " << c.outputs << " out";
    } else {
      // ASSERT stops this test before EXPECT_STREQ could read a null pointer.
      ASSERT_NE(message, nullptr) << c.inputs << " in, " << c.outputs << " out";
      EXPECT_STREQ(message, c.message);
    }
  }
}

// A file name must not hold either separator or a line end, while an option text may hold
// separators so that it can be a path. A line end in an option would start a second line to the
// agent, here a DOWNLOAD.
TEST(Names, SeparatorsAndLineEndsAreRefused) {
  EXPECT_TRUE(valid_file_name("levels 2026.csv"));
  EXPECT_TRUE(valid_file_name(""));
  for (const char* name : {"dir/levels.csv", "dir\\levels.csv", "/", "\\", "a\nb", "a\rb", "..\\x"})
    EXPECT_FALSE(valid_file_name(name)) << name;
  EXPECT_TRUE(valid_option_text("/home/user/data dir/"));
  EXPECT_TRUE(valid_option_text("C:\\logs"));
  EXPECT_FALSE(valid_option_text("secret\nDOWNLOAD \\x\\"));
  EXPECT_FALSE(valid_option_text("secret\r"));
}

TEST(Lines, OptionsInCapitalsWithTheirValues) {
  // The line is OPTION, the option's name in capitals and one space, then the value unchanged. An
  // empty value still leaves the trailing space, and integers are printed in decimal with their
  // sign.
  EXPECT_EQ(option_line(transfer::kOptHostName, "example.org"), "OPTION HOSTNAME example.org");
  EXPECT_EQ(option_line(transfer::kOptLocalDir, "/tmp/my data/"), "OPTION LOCALDIR /tmp/my data/");
  EXPECT_EQ(option_line(transfer::kOptLocalDir, ""), "OPTION LOCALDIR ");
  EXPECT_EQ(option_line(transfer::kOptKnownHosts, "k"), "OPTION KNOWNHOSTS k");
  EXPECT_EQ(option_line(transfer::kOptHostPort, 8080), "OPTION HOSTPORT 8080");
  EXPECT_EQ(option_line(transfer::kOptMaxSpeed, -1), "OPTION MAXSPEED -1");
  EXPECT_EQ(option_line(transfer::kOptCheckCert, 0), "OPTION CHECKCERT 0");
  EXPECT_EQ(option_line(transfer::kOptFile, "x"), "OPTION FILE x");
}

TEST(Lines, NamesBetweenBackslashes) {
  // Each name is enclosed in backslashes so that its spaces stay inside it, and an empty second
  // name adds nothing.
  EXPECT_EQ(names_line(transfer::kOpDownload, "levels.csv", ""), "DOWNLOAD \\levels.csv\\");
  EXPECT_EQ(names_line(transfer::kOpUpload, "a b.csv", "c d.csv"), "UPLOAD \\a b.csv\\ \\c d.csv\\");
  EXPECT_EQ(names_line(transfer::kOpClear, "x", ""), "CLEAR \\x\\");
  EXPECT_EQ(finished_line(), "FINISHED");
}

struct Reply {
  const char* line;
  int status;
  // -7 is the starting value; a row holding it expects parse_reply to leave progress untouched.
  int progress;  // -7: left as it was
  const char* message;
};

// The keyword is matched without regard to case and whitespace runs between fields are skipped.
// Each failure returns 1 and quotes its input, and an Integer expected failure quotes only the
// text after REPLY: "REPLY 3 z" gives "' 3 z'".
TEST(ParseReply, StatusProgressAndMessageOrTheReason) {
  const Reply cases[] = {
      {"REPLY 4 37 up/downloading", 4, 37, "up/downloading"},
      {"REPLY 0 0 ", 0, 0, ""},
      {"REPLY 0 0", 0, 0, ""},
      {"reply 3 100 done", 3, 100, "done"},
      {"REPLY 1 0 Cannot create more than 32 requests.", 1, 0, "Cannot create more than 32 requests."},
      {"REPLY   2   5    HTTP 404: Not found", 2, 5, "HTTP 404: Not found"},
      {"REPLY -1 0 x", -1, 0, "x"},
      {"", 1, -7, "Missing input: ''"},
      {"   ", 1, -7, "Missing input: '   '"},
      {"ANSWER 0 0 x", 1, -7, "Invalid input: 'ANSWER 0 0 x'"},
      {"REPLYX 0 0", 1, -7, "Invalid input: 'REPLYX 0 0'"},
      {"REPLY", 1, -7, "Integer expected: ''"},
      {"REPLY x 0 y", 1, -7, "Integer expected: ' x 0 y'"},
      {"REPLY 3", 1, -7, "Integer expected: ' 3'"},
      {"REPLY 3 z", 1, -7, "Integer expected: ' 3 z'"},
  };
  for (const Reply& c : cases) {
    char message[1021];
    // Filling with '#' makes a missing terminator or an unwritten message show up in EXPECT_STREQ.
    std::memset(message, '#', sizeof message);
    int progress = -7;
    EXPECT_EQ(parse_reply(c.line, message, sizeof message, &progress), c.status) << c.line;
    EXPECT_EQ(progress, c.progress) << c.line;
    EXPECT_STREQ(message, c.message) << c.line;
  }
}

TEST(ParseReply, TheMessageStaysInItsBuffer) {
  const std::string reply = "REPLY 2 0 " + std::string(2000, 'm');
  // The size passed is 41 for a 42-byte array: 40 characters and the NUL fit, and the '!' at index
  // 41 shows that nothing was written past that size, for a reply and for a failure alike.
  char message[40 + 2];
  message[41] = '!';
  int progress = 0;
  EXPECT_EQ(parse_reply(reply.c_str(), message, 41, &progress), 2);
  EXPECT_EQ(std::string(message), std::string(40, 'm'));
  EXPECT_EQ(message[41], '!');

  const std::string junk(3000, 'j');
  EXPECT_EQ(parse_reply(junk.c_str(), message, 41, &progress), 1);
  EXPECT_EQ(std::strlen(message), 40u);
  EXPECT_EQ(message[41], '!');
}

}  // namespace
