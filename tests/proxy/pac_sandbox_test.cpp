// Hostile and broken scripts: each ends with a message within its limits.
// Every run happens in a child process with a deadline, so a script that
// escaped the limits fails the test instead of hanging or crashing it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "deadline.h"
#include "pac_callbacks.h"
#include "pac_engine.h"

namespace {

using namespace std::chrono_literals;

// text is a fixed array rather than a std::string. When the child gives no value, value_or returns
// a default Result whose finished is false, and the test reports that as no result.
struct Result {
  bool finished = false;
  bool ok = false;
  char text[256] = "";
};

// Memory cases get time to spare, so that even a slow build reaches the
// memory limit first.
Result run(const std::string& script, std::chrono::milliseconds time = 1000ms) {
  limn::module::PacLimits limits;
  limits.time = time;
  // 16 << 20 is 16777216, the figure the memory-limit messages print.
  limits.memory = std::size_t{16} << 20;
  auto outcome = limn::test::in_child_with_deadline(
      [&] {
        auto o = limn::module::run_pac_script(script, "http://www.example.com/", "www.example.com",
                                              limn::module::module_callbacks(), limits);
        Result r;
        r.finished = true;
        r.ok = o.ok;
        // snprintf keeps at most 255 characters and a NUL, which is enough because messages are
        // compared only by their start.
        std::snprintf(r.text, sizeof r.text, "%s", o.text.c_str());
        return r;
      },
      30000);
  // The child's deadline is the outer guard beyond the script's own limits: a hang or crash there
  // yields the default Result instead of stopping the test run.
  return outcome.value_or(Result{});
}

struct Case {
  const char* name;
  const char* script;
  const char* message;  // the start of the expected message
  std::chrono::milliseconds time = 1000ms;
};

// Only the start of each message is compared, so details after it may vary; the regular-expression
// case accepts any message beginning "PAC script ".
TEST(PacSandbox, HostileAndBrokenScriptsEndWithAMessage) {
  const Case cases[] = {
      {"endless loop", "function FindProxyForURL(u, h) { for (;;) {} }",
       "PAC script exceeded its time limit of 1000 ms."},
      {"loop that catches the timeout",
       "function FindProxyForURL(u, h) { for (;;) { try { for (;;) {} } catch (e) {} } }",
       "PAC script exceeded its time limit of 1000 ms."},
      {"endless loop at load time", "while (true) {}", "PAC script exceeded its time limit of 1000 ms."},
      {"deep recursion",
       "function f(n) { return 1 + f(n + 1); } function FindProxyForURL(u, h) { return f(0); }",
       "PAC script failed: RangeError"},
      {"huge string", "function FindProxyForURL(u, h) { var s = 'x'; for (;;) s = s + s; }",
       "PAC script exceeded its memory limit of 16777216 bytes.", 20000ms},
      {"huge array",
       "function FindProxyForURL(u, h) { var a = []; for (;;) a.push(a.length + 'y'.repeat(100000)); }",
       "PAC script exceeded its memory limit of 16777216 bytes.", 20000ms},
      {"catastrophic regular expression",
       "function FindProxyForURL(u, h) { return String(/(x+x+)+y/.test('xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx')); }",
       // The matcher's step limit or the deadline, whichever comes first
       // (a slow build, a sanitizer, reaches the deadline).
       "PAC script "},
      {"built-in loop over a huge length",
       "function FindProxyForURL(u, h) { return String([].some.call({length: 4294967295}, function () {})); }",
       "PAC script exceeded its time limit of 1000 ms."},
      {"join of a huge sparse array", "function FindProxyForURL(u, h) { return new Array(4e9).join(''); }",
       "PAC script exceeded its time limit of 1000 ms."},
      {"lookups without end", "function FindProxyForURL(u, h) { for (;;) dnsResolve('localhost'); }",
       "PAC script exceeded its time limit of 1000 ms."},
      {"throw", "function FindProxyForURL(u, h) { throw new Error('no proxy for you'); }",
       "PAC script failed: Error: no proxy for you"},
      {"throw of a non-error", "function FindProxyForURL(u, h) { throw 42; }", "PAC script failed: 42"},
      {"syntax error", "function FindProxyForURL(u, h) { return 'DIRECT' ", "PAC script failed: SyntaxError"},
      {"no function", "var x = 1;",
       "PAC script failed: ReferenceError: the script defines no FindProxyForURL"},
      {"answer that is no text", "function FindProxyForURL(u, h) { return 42; }",
       "PAC script failed: TypeError: FindProxyForURL answered no text"},
      {"no file access",
       "function FindProxyForURL(u, h) { return typeof require + typeof print + typeof Duktape; }",
       "undefinedundefinedundefined"},
      {"empty script", "", "PAC script failed: ReferenceError"},
  };
  for (const Case& c : cases) {
    const Result r = run(c.script, c.time);
    // ASSERT stops at the first case with no result, so no later case runs after a child that hung
    // or died.
    ASSERT_TRUE(r.finished) << c.name << ": no result before the deadline";
    EXPECT_EQ(std::string(r.text).substr(0, std::strlen(c.message)), c.message) << c.name << ": " << r.text;
  }
}

TEST(PacSandbox, FindProxyForUrlGetsTheUrlAndHost) {
  const Result r = run("function FindProxyForURL(u, h) { return 'PROXY ' + h + ':3128; ' + u; }");
  ASSERT_TRUE(r.finished);
  EXPECT_TRUE(r.ok);
  // The URL and host given to run_pac_script arrive as the function's two arguments, in that
  // order.
  EXPECT_STREQ(r.text, "PROXY www.example.com:3128; http://www.example.com/");
}

TEST(PacSandbox, TheExFormIsUsedWhenItIsTheOnlyOne) {
  // With only FindProxyForURLEx defined, its answer is used.
  const Result r = run("function FindProxyForURLEx(u, h) { return 'PROXY ex.example:8080'; }");
  ASSERT_TRUE(r.finished);
  EXPECT_TRUE(r.ok);
  EXPECT_STREQ(r.text, "PROXY ex.example:8080");
}

TEST(PacSandbox, ANulInsideAHostNameResolvesToNothing) {
  // The escaped NUL reaches dnsResolve inside the name, and the result is null rather than a
  // lookup of "localhost", the part before it.
  const Result r =
      run("function FindProxyForURL(u, h) { return String(dnsResolve('localhost\\u0000.invalid')); }");
  ASSERT_TRUE(r.finished);
  EXPECT_STREQ(r.text, "null");
}

}  // namespace
