// wslagent32 run as a program in its test mode: the file name comes on
// standard input, the reply lines on standard output are compared with the
// values the log was written from. Each run gets TZ with summer time,
// LC_ALL=C and its own XDG_CONFIG_HOME (the log goes there, and no display
// settings file is found).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "agent_fixture.h"
#include "limn/shared_block.h"
#include "files.h"
#include "program.h"
#include "scoped_env.h"
#include "temp_folder.h"

namespace {

using namespace limn::test;
namespace fs = std::filesystem;

using TempDir = limn::test::TempFolder;

struct AgentRun {
  int exit_code = -1;
  std::string out;
  std::string err;
  std::string log;  // the agent's log file
};

// An agent that blocks (in an open, on its input) is killed at the deadline.
constexpr std::chrono::seconds kAgentDeadline{60};

// Runs the agent with `args`, `input` on standard input, in a clean
// environment; no shell is involved.
AgentRun run_agent(const TempDir& dir, const std::vector<std::string>& args, const std::string& input,
                   const std::vector<std::string>& extra_env = {}) {
  const fs::path in = dir.path() / "stdin.txt";
  const fs::path config = dir.path() / "config";
  fs::create_directories(config);
  limn::test::write_bytes(in, input);

  limn::test::Launch launch{.args = {LIMN_WSLAGENT},
                            .env = AgentEnvironment(dir.path().string()),
                            .clean_env = true,
                            .input = in.string(),
                            .errors = limn::test::Launch::Errors::kSeparate};
  launch.args.insert(launch.args.end(), args.begin(), args.end());
  launch.env.insert(launch.env.end(), extra_env.begin(), extra_env.end());
  const limn::test::Run r = limn::test::run_program(launch, kAgentDeadline);
  if (!r.ended) ADD_FAILURE() << "agent still running after " << kAgentDeadline.count() << " s";
  AgentRun run;
  run.exit_code = r.signal != 0 ? 128 + r.signal : r.exit_code;
  run.out = r.output;
  run.err = r.errors;
  run.log = limn::test::read_bytes(config / "Limnotrace" / "limnotrace.log");
  return run;
}

bool block_exists(const std::string& name) {
  struct stat st {};
  return ::stat(limn::shared_block_path(name).c_str(), &st) == 0;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

const char kBanner[] = "\n\t\t In-Situ Troll WSL file import program\n\nFile name:\n";

// ---- successful imports: every log type, both layouts ---------------------

struct ImportCase {
  ScheduleSpec schedule;
  Layout layout;
  const char* variant = "";
  void (*adjust)(LogCase&) = nullptr;
};

std::string case_name(const ::testing::TestParamInfo<ImportCase>& info) {
  return std::string(info.param.schedule.name) +
         (info.param.layout == Layout::kBinary ? "_binary" : "_text") + info.param.variant;
}

void without_notes(LogCase& s) { s.notes.clear(); }

// The model's catch-all text is cut to the 19 characters of device_id.
void unknown_model(LogCase& s) {
  s.type_id = 11;
  s.model = "Unknown, invalid, o";
}

// One channel and one record: the smallest block.
void one_channel(LogCase& s) {
  s.channels.resize(1);
  s.records.resize(1);
  s.records[0].values.resize(1);
}

std::vector<ImportCase> import_cases() {
  std::vector<ImportCase> cases;
  for (const ScheduleSpec& s : Schedules()) {
    cases.push_back({s, Layout::kBinary});
    cases.push_back({s, Layout::kText});
  }
  cases.push_back({Schedules()[0], Layout::kBinary, "_without_notes", without_notes});
  cases.push_back({Schedules()[3], Layout::kText, "_without_notes", without_notes});
  cases.push_back({Schedules()[0], Layout::kText, "_unknown_model", unknown_model});
  cases.push_back({Schedules()[7], Layout::kBinary, "_one_channel", one_channel});
  return cases;
}

class AgentTestMode : public ::testing::TestWithParam<ImportCase> {
 protected:
  // The expected local texts are made in the agent's zone.
  limn::test::ScopedEnv zone_{"TZ", kZone};
};

TEST_P(AgentTestMode, RepliesWithTheWrittenValues) {
  TempDir dir;
  LogCase described;
  described.schedule = GetParam().schedule;
  if (GetParam().adjust) GetParam().adjust(described);
  const fs::path file = dir.path() / "log.wsl";
  WriteLog(described, GetParam().layout, file.string());

  const AgentRun run = run_agent(dir, {}, file.string() + "\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, " [Hit any key to end program] \n");

  // Banner, prompt, then the reply, then the final message line.
  ASSERT_EQ(run.out.compare(0, sizeof kBanner - 1, kBanner), 0) << run.out;
  const std::vector<std::string> lines = split_lines(run.out.substr(sizeof kBanner - 1));
  ASSERT_GE(lines.size(), 4u) << run.out;

  const std::size_t bytes = (described.channels.size() + 1) * described.records.size() * 8;
  std::smatch m;
  ASSERT_TRUE(
      std::regex_match(lines[0], m, std::regex("Downloaded (\\d+) bytes to (LIMN_MEMORY_[0-9A-F]{8}) ")))
      << lines[0];
  EXPECT_EQ(m[1].str(), std::to_string(bytes));
  const std::string block = m[2].str();

  std::vector<std::string> expected = ReplyLines(described);
  const char* const records[] = {"", "DATA 0000000001 ", "", "DATA 0000000003 "};
  ASSERT_LT(described.records.size(), std::size(records));
  expected.push_back(records[described.records.size()] + block);
  expected.push_back("END ");
  expected.push_back(">> ");
  const std::vector<std::string> reply(lines.begin() + 1, lines.end());
  EXPECT_EQ(reply, expected);

  // The block went with the program.
  EXPECT_FALSE(block_exists(block)) << block;
  EXPECT_NE(run.log.find("Starting In-Situ WSL file import test program. \n"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("created file map " + block + " of " + std::to_string(bytes) + " B.\n"),
            std::string::npos)
      << run.log;
  EXPECT_NE(run.log.find("End of In-Situ WSL file import test program. \n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Agent, AgentTestMode, ::testing::ValuesIn(import_cases()), case_name);

// ---- failures: message in the last line and the log, exit code 0 -----------

struct FailureCase {
  const char* name;
  // Writes the input file into dir and returns the name to type.
  std::string (*make)(const fs::path& dir);
  const char* message;  // regular expression for the ">> " line's text
};

std::string missing_file(const fs::path& dir) { return (dir / "no such.wsl").string(); }

std::string garbage_file(const fs::path& dir) {
  const fs::path p = dir / "garbage.wsl";
  std::ofstream(p, std::ios::binary) << "this is not a log file\r\n";
  return p.string();
}

std::string log_without_data(const fs::path& dir) {
  LogCase described;
  described.schedule = Schedules()[0];
  described.with_data = false;
  const fs::path p = dir / "nodata.wsl";
  WriteLog(described, Layout::kBinary, p.string());
  return p.string();
}

std::string log_without_records(const fs::path& dir) {
  LogCase described;
  described.schedule = Schedules()[0];
  described.records.clear();
  const fs::path p = dir / "norecords.wsl";
  WriteLog(described, Layout::kText, p.string());
  return p.string();
}

// Special files: a FIFO without a writer must not block the agent's open,
// and an endless device is no log file.
std::string fifo_without_writer(const fs::path& dir) {
  const fs::path p = dir / "fifo.wsl";
  if (::mkfifo(p.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
  return p.string();
}

std::string dev_zero(const fs::path&) { return "/dev/zero"; }

class AgentFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(AgentFailure, LoggedAndShownAfterTheKey) {
  TempDir dir;
  const std::string name = GetParam().make(dir.path());
  const AgentRun run = run_agent(dir, {}, name + "\n");
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.out.compare(0, sizeof kBanner - 1, kBanner), 0) << run.out;
  const std::string rest = run.out.substr(sizeof kBanner - 1);
  // Nothing but the final message: no reply lines on failure.
  ASSERT_EQ(rest.compare(0, 3, ">> "), 0) << rest;
  ASSERT_EQ(rest.back(), '\n');
  const std::string message = rest.substr(3, rest.size() - 4);
  std::string pattern = GetParam().message;
  if (pattern.find("%s") != std::string::npos)
    pattern.replace(pattern.find("%s"), 2,
                    std::regex_replace(name, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"));
  EXPECT_TRUE(std::regex_match(message, std::regex(pattern))) << message;
  EXPECT_NE(run.log.find("Failed to import WSL file: " + message + "\n"), std::string::npos) << run.log;
  // No block is left behind, whatever the failure.
  std::smatch m;
  if (std::regex_search(message, m, std::regex("LIMN_MEMORY_[0-9A-F]{8}"))) {
    EXPECT_FALSE(block_exists(m.str()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Agent, AgentFailure,
    ::testing::Values(
        FailureCase{"missing", missing_file, "File '%s' not found\\."},
        FailureCase{"garbage", garbage_file, "Error -\\d+: unable to load log file\\."},
        // Nothing to share: a block of 0 bytes cannot be made.
        FailureCase{"no_data_section", log_without_data,
                    "CreateFileMapping\\(LIMN_MEMORY_[0-9A-F]{8}\\) failedFunction shared_memory\\(\\) "
                    "failed returning 22: Invalid argument.*"},
        FailureCase{"no_records", log_without_records,
                    "CreateFileMapping\\(LIMN_MEMORY_[0-9A-F]{8}\\) failedFunction shared_memory\\(\\) "
                    "failed returning 22: Invalid argument.*"},
        // Status 0x81020004: the file could not be opened as a log.
        FailureCase{"fifo", fifo_without_writer, "Error -2130575356: unable to load log file\\."},
        FailureCase{"dev_zero", dev_zero, "Error -2130575356: unable to load log file\\."}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(AgentProgram, NoFileNameAtEndOfInput) {
  TempDir dir;
  const AgentRun run = run_agent(dir, {}, "");
  EXPECT_EQ(run.exit_code, 0);
  // The prompt is shown before the end of the input is seen.
  EXPECT_EQ(run.out, "\n\t\t In-Situ Troll WSL file import program\n\nFile name:>> \n");
  EXPECT_EQ(run.err, " [Hit any key to end program] \n");
  EXPECT_EQ(run.log.find("started importing"), std::string::npos);
}

// ---- command lines ----------------------------------------------------------

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
};

class AgentUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(AgentUsage, WrongArgumentCount) {
  TempDir dir;
  const AgentRun run = run_agent(dir, GetParam().args, "");
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.err, std::string("Usage: ") + LIMN_WSLAGENT + " <std input> <std output>! \n");
  EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(Agent, AgentUsage,
                         ::testing::Values(UsageCase{"one", {"0"}}, UsageCase{"three", {"0", "1", "2"}},
                                           UsageCase{"four", {"a", "b", "c", "d"}}),
                         [](const ::testing::TestParamInfo<UsageCase>& info) {
                           return std::string(info.param.name);
                         });

// Child mode needs its parent's id in limn_pid, and that process must be its
// parent: otherwise it leaves at once, without a reply.
struct ParentCase {
  const char* name;
  std::vector<std::string> env;
  const char* message;
};

class AgentParent : public ::testing::TestWithParam<ParentCase> {};

TEST_P(AgentParent, ChildModeWithoutItsParentLeavesWithoutAReply) {
  TempDir dir;
  const AgentRun run = run_agent(dir, {"0", "1"}, "REQUEST /tmp/x.wsl\n\n", GetParam().env);
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.log.find(std::string("Child terminating with status -1 (") + GetParam().message + ") \n"),
            std::string::npos)
      << run.log;
}

INSTANTIATE_TEST_SUITE_P(
    Agent, AgentParent,
    ::testing::Values(ParentCase{"no_variable", {}, "GetEnvironmentVariable() failed."},
                      ParentCase{
                          "not_a_number", {"limn_pid=abc"}, "GetEnvironmentVariable() returned no PID."},
                      // Process 1 runs, but it is not this agent's parent.
                      ParentCase{"not_the_parent", {"limn_pid=1"}, "OpenProcess() failed."}),
    [](const ::testing::TestParamInfo<ParentCase>& info) { return std::string(info.param.name); });

}  // namespace
