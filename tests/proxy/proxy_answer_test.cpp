// parse_proxy_answer on a table of script answers.
#include "proxy_answer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "trk.h"

namespace {

struct Case {
  const char* result;
  int status;
  const char* answer;
  const char* message;
};

TEST(ProxyAnswer, MakesAnswerAndMessage) {
  const Case cases[] = {
      {"PROXY proxy.corp.example:3128", 0, "proxy.corp.example:3128", ""},
      {"PROXY proxy.corp.example:3128; DIRECT", 0, "proxy.corp.example:3128", ""},
      {"proxy   10.0.0.1:8080", 0, "10.0.0.1:8080", ""},
      {"PROXY a:1; PROXY b:2", 0, "a:1", ""},
      {"PROXY proxy:8080x", 0, "proxy:8080", ""},
      {"PROXY proxy:", 0, "proxy:", ""},
      {"DIRECT", 0, "", "DIRECT"},
      {"direct", 0, "", "DIRECT"},
      {"DIRECT; PROXY p:1", 0, "p:1", ""},
      {"PROXY hostonly", -1, "", "Unknown proxy response: PROXY hostonly"},
      {"PROXY hostonly; DIRECT", -1, "", "Unknown proxy response: PROXY hostonly; DIRECT"},
      {"PROXY\tp:1", -1, "", "Unknown proxy response: PROXY\tp:1"},
      {"SOCKS socks:1080", -1, "", "Unknown proxy response: SOCKS socks:1080"},
      {"", -1, "", "Unknown proxy response: "},
      {"PROXY p_q:1", -1, "", "Unknown proxy response: PROXY p_q:1"},
      {"PROXY p:1\r\n", 0, "p:1", ""},
  };
  for (const Case& c : cases) {
    char answer[limn::proxy::kAnswerSize];
    std::memset(answer, 'x', sizeof answer);
    str_cpy(err_msg, "", MAX_STRLEN);
    EXPECT_EQ(limn::proxy::parse_proxy_answer(answer, c.result), c.status) << c.result;
    EXPECT_STREQ(answer, c.answer) << c.result;
    EXPECT_STREQ(err_msg, c.message) << c.result;
  }
}

TEST(ProxyAnswer, AHostLongerThanTheAnswerIsRefusedWithinTheBuffer) {
  // A guard after the buffer shows that nothing is written past it.
  struct {
    char answer[limn::proxy::kAnswerSize];
    char guard[16];
  } out;
  std::memset(out.guard, 'G', sizeof out.guard);
  const std::string result = "PROXY " + std::string(2000, 'h') + ":80";
  EXPECT_EQ(limn::proxy::parse_proxy_answer(out.answer, result.c_str()), -1);
  EXPECT_STREQ(out.answer, "");
  EXPECT_EQ(std::string(out.guard, sizeof out.guard), std::string(sizeof out.guard, 'G'));
  EXPECT_EQ(std::string(err_msg).substr(0, 30), "Unknown proxy response: PROXY ");
  EXPECT_EQ(std::strlen(err_msg), static_cast<std::size_t>(MAX_STRLEN));
}

}  // namespace
