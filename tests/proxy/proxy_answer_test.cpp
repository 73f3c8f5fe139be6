// parse_proxy_answer on the table of script answers the fuzz seeds share.
#include "proxy_answer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "proxy_answer_cases.h"
#include "trk.h"

namespace {

TEST(ProxyAnswer, MakesAnswerAndMessage) {
  for (const auto& c : limn::test::kAnswerCases) {
    char answer[limn::link::kAnswerSize];
    std::memset(answer, 'x', sizeof answer);
    str_cpy(err_msg, "", MAX_STRLEN);
    EXPECT_EQ(limn::link::parse_proxy_answer(answer, c.result), c.status) << c.name;
    EXPECT_STREQ(answer, c.answer) << c.name;
    EXPECT_STREQ(err_msg, c.message) << c.name;
  }
}

TEST(ProxyAnswer, AHostLongerThanTheAnswerIsRefusedWithinTheBuffer) {
  // A guard after the buffer shows that nothing is written past it.
  struct {
    char answer[limn::link::kAnswerSize];
    char guard[16];
  } out;
  std::memset(out.guard, 'G', sizeof out.guard);
  const std::string result = "PROXY " + std::string(2000, 'h') + ":80";
  EXPECT_EQ(limn::link::parse_proxy_answer(out.answer, result.c_str()), -1);
  EXPECT_STREQ(out.answer, "");
  EXPECT_EQ(std::string(out.guard, sizeof out.guard), std::string(sizeof out.guard, 'G'));
  EXPECT_EQ(std::string(err_msg).substr(0, 30), "Unknown proxy response: PROXY ");
  EXPECT_EQ(std::strlen(err_msg), static_cast<std::size_t>(MAX_STRLEN));
}

}  // namespace
