// The Win32 agent link, shared blocks, registry and locale formats under
// wine64, with link_child.exe as the agent.
#include "limn/child_link.h"
#include "limn/locale_time.h"
#include "limn/page_buffer.h"
#include "limn/parent_link.h"
#include "limn/registry.h"
#include "limn/shared_block.h"
#include "limn/thread_id.h"
#include "limn/thread_priority.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "limn/program.h"

namespace limn::test {
namespace {

using namespace std::chrono_literals;

// link_child.exe is looked for beside this program; without a program folder, the bare file name
// is used.
std::string child_program() { return program_dir().value_or("") + "link_child.exe"; }

// The variable name defaults to empty; the second test shows that the child then finds no parent
// variable.
AgentCommand command(std::vector<std::string> arguments, std::string variable = "") {
  return AgentCommand{child_program(), std::move(arguments), std::move(variable)};
}

// The echo role reports how it looked up its parent, then answers each line until its input ends.
TEST(Win32ChildLink, TheChildGetsItsVariableAndLinesGoBothWays) {
  ChildLink link;
  ASSERT_TRUE(link.open(command({"echo", "limn_pid"}, "limn_pid")).ok());
  std::string line;
  ASSERT_EQ(link.read_line(line, 100), LineRead::kLine);
  // kFound, and this process is the child's live parent.
  EXPECT_EQ(line, "parent 0 1");
  // The variable is the child's alone.
  EXPECT_EQ(GetEnvironmentVariableA("limn_pid", nullptr, 0), 0u);
  // Blanks, quotes and an empty line must each come back whole after the "reply " prefix.
  for (const std::string request : {"first", "with blanks and \"quotes\"", ""}) {
    ASSERT_EQ(link.exchange(request, line, 300), ReplyRead::kReply);
    EXPECT_EQ(line, "reply " + request);
  }
  // Closing ends the child's input, so echo leaves its loop and exits with 0 within the grace
  // period.
  const AgentStatus ended = link.close(5000ms);
  EXPECT_EQ(ended.state, AgentState::kExited);
  EXPECT_EQ(ended.code, 0);
}

TEST(Win32ChildLink, WithoutTheVariableTheChildFindsNoParent) {
  ChildLink link;
  ASSERT_TRUE(link.open(command({"echo", "limn_pid"})).ok());
  std::string line;
  ASSERT_EQ(link.read_line(line, 100), LineRead::kLine);
  EXPECT_EQ(line, "parent 1 0");  // kNoVariable
  link.close(5000ms);
}

// The exit role quits at once with 42 and writes nothing, so the first read already meets the end.
TEST(Win32ChildLink, AChildThatLeftEndsTheLinesAndShowsItsExitCode) {
  ChildLink link;
  ASSERT_TRUE(link.open(command({"exit", "42"})).ok());
  std::string line;
  // The reply pipe reaches its end once the child is gone.
  EXPECT_EQ(link.read_line(line, 100), LineRead::kEnd);
  // Polls up to 500 times, 10 ms apart (about five seconds), until the exit is seen.
  AgentStatus status = link.poll();
  for (int i = 0; i < 500 && status.state == AgentState::kRunning; ++i) {
    std::this_thread::sleep_for(10ms);
    status = link.poll();
  }
  EXPECT_EQ(status.state, AgentState::kExited);
  EXPECT_EQ(status.exit_code(), 42);
  // Sending to the child once it is gone gives EPIPE, and closing afterwards still reports the
  // exit.
  EXPECT_EQ(link.send_line("anyone there"), EPIPE);
  EXPECT_EQ(link.close().state, AgentState::kExited);
}

// The stall role keeps running for 1500 ms whatever its input does, so a 100 ms grace at close is
// too short.
TEST(Win32ChildLink, AStalledChildOutlivesTheGraceAndIsReapedLater) {
  ChildLink link;
  ASSERT_TRUE(link.open(command({"stall", "1500"})).ok());
  const AgentStatus at_close = link.close(100ms);
  EXPECT_EQ(at_close.state, AgentState::kRunning);
  // After close the link holds no child, yet reap_closed_agents keeps counting that child until it
  // ends.
  EXPECT_FALSE(link.started());
  std::size_t running = reap_closed_agents();
  EXPECT_EQ(running, 1u);
  // Up to 1000 tries, 10 ms apart (about ten seconds), for the count to reach 0.
  for (int i = 0; i < 1000 && running > 0; ++i) {
    std::this_thread::sleep_for(10ms);
    running = reap_closed_agents();
  }
  EXPECT_EQ(running, 0u);
}

// The program name does not exist, so open reports the missing agent, and the link keeps no child
// and no pipe.
TEST(Win32ChildLink, AMissingAgentIsNamedAndNothingIsHeld) {
  ChildLink link;
  const LinkResult result = link.open(AgentCommand{child_program() + ".missing", {"exit", "0"}, ""});
  EXPECT_EQ(result.step, LinkStep::kAgentMissing);
  EXPECT_FALSE(link.started());
  EXPECT_EQ(link.to_agent(), nullptr);
}

// An inheritable event is made here and its handle value is sent as decimal. The handle role must
// report it closed, because only the link's pipe ends reach the child.
TEST(Win32ChildLink, OnlyThePipeEndsAreInherited) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE event = CreateEventA(&inheritable, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  ChildLink link;
  ASSERT_TRUE(link.open(command({"handle", std::to_string(reinterpret_cast<std::intptr_t>(event))})).ok());
  std::string line;
  ASSERT_EQ(link.read_line(line, 100), LineRead::kLine);
  EXPECT_EQ(line, "closed");
  link.close(5000ms);
  CloseHandle(event);
}

// cpu starts at -2 so the test can see that it was written. It must equal the highest bit of this
// process's affinity mask.
TEST(Win32ChildLink, TheAgentIsPinnedToTheLastProcessor) {
  ChildLink link;
  ASSERT_TRUE(link.open(command({"stall", "2000"})).ok());
  int cpu = -2;
  EXPECT_EQ(link.pin_to_last_processor(cpu), 0);
  DWORD_PTR own = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &own, &system));
  EXPECT_EQ(cpu, highest_bit(own));
  link.close(0ms);
}

// A block is created and written here, then opened by the block role in a child, which reads the
// first byte and marks the second.
TEST(Win32SharedBlock, ANamedMappingIsSeenAndWrittenByASecondProcess) {
  const std::string name = shared_block_name(current_thread_id());
  SharedBlock block;
  ASSERT_EQ(SharedBlock::create(name, 100, block), 0);
  // The same name again while it is held is refused, never attached to.
  SharedBlock again;
  // The same name is refused with EEXIST while the block is held.
  EXPECT_EQ(SharedBlock::create(name, 100, again), EEXIST);
  const unsigned char first = 0xA5;
  ASSERT_EQ(block.write_at(0, &first, 1), 0);
  block.unmap();  // the name stays with its handle
  ChildLink link;
  ASSERT_TRUE(link.open(command({"block", name})).ok());
  std::string line;
  ASSERT_EQ(link.read_line(line, 100), LineRead::kLine);
  // 165 is 0xA5, the byte written above. The child's view reports 4096 bytes, although 100 were
  // asked for.
  EXPECT_EQ(line, "size 4096 first 165");
  ASSERT_EQ(link.read_line(line, 100), LineRead::kLine);
  EXPECT_EQ(line, "done");
  EXPECT_EQ(link.close(5000ms).code, 0);
  unsigned char both[2] = {};
  // After unmap, read_at still reaches the bytes and sees the child's 0x5A at offset 1.
  ASSERT_EQ(block.read_at(0, both, 2), 0);
  EXPECT_EQ(both[1], 0x5A);
  // Two bytes at offset 99 run past the 100 asked for, so the result is EINVAL.
  EXPECT_EQ(block.read_at(99, both, 2), EINVAL);
  // While this process holds the block, remove_left refuses with EBUSY.
  EXPECT_EQ(SharedBlock::remove_left(name), EBUSY);
  block.reset();
  // Gone with its last handle: nothing is left to remove or open.
  EXPECT_EQ(SharedBlock::remove_left(name), ENOENT);
  SharedBlock reader;
  EXPECT_EQ(SharedBlock::open(name, false, reader), ENOENT);
}

// Each test gets an empty test key under HKEY_CURRENT_USER. SetUp deletes the tree first, so
// values left by an earlier run do not change the counts, and TearDown deletes it again.
class Win32Registry : public ::testing::Test {
 protected:
  static constexpr const char* kKey = "Software\\LimnTest\\DisplaySettings";
  void SetUp() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\LimnTest");
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    RegCloseKey(key_);
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\LimnTest");
  }
  // Writes one DWORD value; an ASSERT failure here returns only from this helper.
  void dword(const char* name, DWORD value) {
    ASSERT_EQ(RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
  }
  HKEY key_ = nullptr;
};

TEST_F(Win32Registry, ValuesWrittenInHkcuAreReadBack) {
  dword("UseUTC", 1);
  dword("IgnoreDST", 0);
  const char text[] = "yyyy-MM-dd";
  // sizeof text includes the terminating zero, which REG_SZ data carries.
  ASSERT_EQ(
      RegSetValueExA(key_, "CustomDateFormat", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
      ERROR_SUCCESS);
  const BYTE odd[3] = {1, 2, 3};
  ASSERT_EQ(RegSetValueExA(key_, "ShowDateAndTime", 0, REG_BINARY, odd, sizeof odd), ERROR_SUCCESS);
  const std::optional<RegistryKey> read = open_current_user_key(kKey);
  ASSERT_TRUE(read.has_value());
  // Four values were written, so size() is 4.
  EXPECT_EQ(read->size(), 4u);
  EXPECT_EQ(read->dword("NoSuchValue"), std::nullopt);
  EXPECT_EQ(read->dword("useutc"), 1u);  // names without regard to case
  EXPECT_EQ(read->dword("IgnoreDST"), 0u);
  EXPECT_EQ(read->text("CustomDateFormat"), "yyyy-MM-dd");
  EXPECT_EQ(read->dword("ShowDateAndTime"), std::nullopt);  // three bytes are no number
  // A DWORD value gives no text.
  EXPECT_EQ(read->text("UseUTC"), std::nullopt);
}

TEST_F(Win32Registry, AMissingKeyGivesNothing) {
  EXPECT_FALSE(open_current_user_key("Software\\LimnTest\\NoSuchKey").has_value());
  // A freshly made key holds no values.
  const std::optional<RegistryKey> empty = open_current_user_key(kKey);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->size(), 0u);
}

TEST(Win32LocaleTime, FormatsAreTheUserLocalesOwn) {
  // Fields in SYSTEMTIME order: 2019, June, weekday 0, day 2, 23:05:09.250. The expected strings
  // come from the system calls on the same time.
  const CalendarTime t{2019, 6, 0, 2, 23, 5, 9, 250};
  char expected[64];
  const SYSTEMTIME st{2019, 6, 0, 2, 23, 5, 9, 250};
  std::string text;
  ASSERT_TRUE(short_date_text(t, text));
  ASSERT_GT(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, expected, sizeof expected), 0);
  EXPECT_EQ(text, expected);
  ASSERT_TRUE(time_of_day_text(t, false, text));
  ASSERT_GT(GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, expected, sizeof expected), 0);
  EXPECT_EQ(text, expected);
  // The hour 23 and minute 05 contain no "09", so its absence shows that the seconds were left
  // out.
  EXPECT_EQ(text.find("09"), std::string::npos);
  std::string picture;
  ASSERT_EQ(locale_item(LocaleItem::time_format, 64, picture), LocaleError::none);
  ASSERT_GT(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, expected, sizeof expected), 0);
  EXPECT_EQ(picture, expected);
  // Two bytes cannot hold the picture, and 9 cast to LocaleItem is rejected as a parameter.
  EXPECT_EQ(locale_item(LocaleItem::time_format, 2, picture), LocaleError::insufficient_buffer);
  EXPECT_EQ(locale_item(static_cast<LocaleItem>(9), 64, picture), LocaleError::invalid_parameter);
  // February 30 is refused.
  EXPECT_FALSE(short_date_text(CalendarTime{2019, 2, 0, 30, 0, 0, 0, 0}, text));
  std::tm fields{};
  // tm_year 119 is 2019 and tm_mon 5 is June. The # flag drops leading zeros, giving "2.6. 3".
  fields.tm_year = 119;
  fields.tm_mon = 5;
  fields.tm_mday = 2;
  fields.tm_hour = 3;
  EXPECT_EQ(format_time_pattern("%#d.%#m. %#H", fields, 32), "2.6. 3");
  // A 4-byte limit cannot hold "2019-06-02", so the result is empty.
  EXPECT_EQ(format_time_pattern("%Y-%m-%d", fields, 4), "");
}

// utc_to_local with true ignores daylight saving and applies the zone's bias alone; with false, it
// must agree with the system's own conversion.
TEST(Win32LocaleTime, LocalTimeFollowsTheZoneAndIgnoringDaylightTakesTheBias) {
  TIME_ZONE_INFORMATION zone{};
  ASSERT_NE(GetTimeZoneInformation(&zone), TIME_ZONE_ID_INVALID);
  const CalendarTime utc{2019, 1, 0, 15, 12, 0, 0, 7};
  CalendarTime local{};
  ASSERT_TRUE(utc_to_local(utc, true, local));
  // Bias is minutes of UTC minus local time, so local seconds are UTC seconds minus Bias * 60, and
  // the milliseconds carry over unchanged.
  EXPECT_EQ(seconds_of(local), seconds_of(utc) - zone.Bias * 60);
  EXPECT_EQ(local.wMilliseconds, 7);
  const SYSTEMTIME st{2019, 1, 2, 15, 12, 0, 0, 7};
  SYSTEMTIME expected{};
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &st, &expected));
  ASSERT_TRUE(utc_to_local(utc, false, local));
  EXPECT_EQ(local.wHour, expected.wHour);
  EXPECT_EQ(local.wDay, expected.wDay);
  // Year 1600, before the 1601 start of Windows file times, is refused.
  EXPECT_FALSE(utc_to_local(CalendarTime{1600, 1, 0, 1, 0, 0, 0, 0}, false, local));
}

TEST(Win32Pages, APageBufferIsZeroAndWritable) {
  PageBuffer buffer;
  // 3 << 20 is 3 MiB, and its first and last bytes must read 0.
  ASSERT_EQ(buffer.allocate(3 << 20), 0);
  EXPECT_EQ(buffer.data()[0], 0);
  EXPECT_EQ(buffer.data()[(3 << 20) - 1], 0);
  buffer.data()[12345] = 7;
  // Moving leaves the source with no data and the target with the written byte.
  PageBuffer moved = std::move(buffer);
  EXPECT_EQ(buffer.data(), nullptr);
  EXPECT_EQ(moved.data()[12345], 7);
  // allocate(0) succeeds and leaves no data.
  EXPECT_EQ(moved.allocate(0), 0);
  EXPECT_EQ(moved.data(), nullptr);
}

TEST(Win32Threads, AThreadIsLoweredBelowNormal) {
  // Starts at normal, so a failed lower_thread_priority leaves it there and the expectation fails.
  // The join comes before the read, so the read sees the worker's write.
  int priority = THREAD_PRIORITY_NORMAL;
  std::thread worker([&] {
    if (lower_thread_priority() == 0) priority = GetThreadPriority(GetCurrentThread());
  });
  worker.join();
  EXPECT_EQ(priority, THREAD_PRIORITY_BELOW_NORMAL);
}

}  // namespace
}  // namespace limn::test
