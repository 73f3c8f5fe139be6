// The agent's command handling: request lines in, exactly one reply line
// out, the pending request, and the slots of the table, with a fake worker
// that moves no data (fake_starter.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "command_handler.h"
#include "fake_starter.h"
#include "files.h"
#include "temp_folder.h"
#include "trk.h"

namespace {

using namespace limn::link;
using namespace limn::agent;
using limn::test::FakeStarter;

// Runs the agent's CommandHandler through its text protocol with gtest, building a fresh Agent for
// each case so the slot table, pending request, log and the global err_msg never carry over
// between cases. Agent owns a temporary folder for the log, a heap request_table, the FakeStarter
// that records which slots were started, stopped and released, and a tmpfile that catches the
// replies. Send and Serve rewind that file, hand it to the handler and read back the single line
// written. To play the worker's part, tests change slots directly with EndThread, store_progress
// and write_message before sending the next line, then check the reply, the return status, the
// slots, pending(), the log and the starter's records. kProcessId is what the handler puts into
// its "Child 4242 ..." log lines.
constexpr std::uint32_t kProcessId = 4242;

// Deleter that lets unique_ptr close the FILE handles from tmpfile and fopen when the Agent or the
// test ends.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// One agent: its table, worker, handler, log and output stream.
class Agent {
 public:
  // Members are built in declaration order (folder, table, starter, log_path, handler), so
  // log_path and *table exist before the handler receives them; moving handler above them would
  // pass it an unbuilt string or a null table. out_ is declared last, so it is checked here in the
  // body rather than in the initializer list.
  Agent() : log_path(folder.File("limnotrace.log")), handler(*table, starter, kProcessId, log_path) {
    if (!out_) throw std::runtime_error("no temporary file for the replies");
    // err_msg is global, and a later reply carries whatever text it holds (see
    // UnwritableOutputLeavesTheReason), so each Agent starts it empty.
    err_msg[0] = 0;
  }

  // Sends one line and returns what came back, which must be exactly one
  // line; its line feed is dropped.
  std::string Send(const std::string& line, int* status = nullptr) {
    // Rewinding makes each reply start at offset 0, and Written takes the length from the position
    // after writing. Bytes left from an earlier, longer reply past that point are never read.
    std::rewind(out_.get());
    // The return value differs by outcome: the tests expect 0, 1, -1 or a slot state such as
    // kFinished, depending on the command.
    const int s = handler.handle_command(line.c_str(), out_.get());
    if (status) *status = s;
    return Written();
  }

  // The same through serve_line, as the program's loop passes what it read.
  std::string Serve(const std::string& line) {
    // serve_line returns nothing to check here. The Log test uses it because it is the path that
    // writes each line read to the log, with password values masked.
    std::rewind(out_.get());
    handler.serve_line(line.c_str(), out_.get());
    return Written();
  }

  // Reads the whole log file the handler appends to, so tests can search it for expected entries.
  std::string Log() const { return limn::test::read_bytes(log_path); }

  // Returns a reference into the table, so tests can write progress or a message as a worker
  // thread would. i must stay below kSlots, which the tests show is 32.
  transfer_request& Slot(int i) { return table->slot[i]; }
  // Simulates the worker ending: FakeStarter's end_thread gets the final state, progress and exit
  // code. A code of -1 with state kRunning is later reported as failed.
  void EndThread(int i, int status, int progress, int code) {
    starter.end_thread(Slot(i), i, status, progress, code);
  }

  limn::test::TempFolder folder{"limn-transfer"};
  std::unique_ptr<request_table> table = std::make_unique<request_table>();
  FakeStarter starter;
  std::string log_path;
  CommandHandler handler;

 private:
  // Reads back what the handler wrote since the rewind and checks that it is exactly one line
  // ending in a line feed. For example, "REPLY 4 0 \n" leaves ftell at 11 and returns "REPLY 4 0
  // ".
  std::string Written() {
    const long n = std::ftell(out_.get());
    // ftell returns -1 on error. Clamping to 0 gives an empty string, which then fails the
    // line-feed checks instead of building a huge buffer.
    std::string text(static_cast<std::size_t>(std::max(n, 0L)), '\0');
    std::rewind(out_.get());
    const std::size_t got = std::fread(text.data(), 1, text.size(), out_.get());
    // fread may return fewer bytes than asked, so the string is cut to what actually arrived.
    text.resize(got);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_TRUE(!text.empty() && text.back() == '\n') << text;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  // Opened during member initialization, after the handler; the constructor throws if tmpfile gave
  // null, so Send never passes a null stream.
  std::unique_ptr<FILE, FileCloser> out_{std::tmpfile()};
};

// One table row: the line sent, the reply expected with its line feed dropped, and the status
// handle_command must return.
struct LineCase {
  std::string line;
  std::string reply;
  int status;
};

// Each line on a fresh agent.
TEST(CommandLines, EachLineGetsItsOneReply) {
  // Refused OPTION values quote the whole line after this prefix and close it with a quote.
  const std::string illegal = "REPLY 1 0 illegal value: '";
  // The rows show the parsing rules. A trailing "\r\n" is removed before quoting. An unknown first
  // word gets an empty reply line and status 0. FINISHED gives an empty line and -1. A remote name
  // needs a leading backslash and at least two characters, and an embedded line feed ends the
  // quoted text. hostport takes 65535 but not 65536, and proto takes 15 characters but not 16. A
  // CLEAR that finds nothing returns 1 with zeros.
  const LineCase cases[] = {
      // no word at all
      {"", "REPLY 1 0 Missing input: ''", 1},
      {"   ", "REPLY 1 0 Missing input: '   '", 1},
      {"\t \t", "REPLY 1 0 Missing input: '\t \t'", 1},
      {"\r\n", "REPLY 1 0 Missing input: ''", 1},
      // words the agent does not know: an empty line
      {"HELLO", "", 0},
      {"PROGRESS \\ab.txt\\", "", 0},
      {"UPLOADS \\ab.txt\\", "", 0},
      {"DOWNLOAD\\ab.txt\\", "", 0},
      {std::string(40, 'D'), "", 0},
      // FINISHED in any case, whatever follows
      {"FINISHED", "", -1},
      {"finished now", "", -1},
      // OPTION without an option word, or a value it does not take
      {"OPTION", "REPLY 1 0 Invalid option: 'OPTION'", 1},
      {"option   ", "REPLY 1 0 Invalid option: 'option   '", 1},
      {"OPTION file x.txt", illegal + "OPTION file x.txt'", 1},
      {"OPTION colour red", illegal + "OPTION colour red'", 1},
      {"OPTION hostnamex example.org", illegal + "OPTION hostnamex example.org'", 1},
      {"OPTION hostpass", illegal + "OPTION hostpass'", 1},
      {"OPTION hostpass   ", illegal + "OPTION hostpass   '", 1},
      {"OPTION proxypass", illegal + "OPTION proxypass'", 1},
      {"OPTION pubkey", illegal + "OPTION pubkey'", 1},
      {"OPTION privkey", illegal + "OPTION privkey'", 1},
      {"OPTION knownhosts", illegal + "OPTION knownhosts'", 1},
      {"OPTION hostname", illegal + "OPTION hostname'", 1},
      {"OPTION proxyuser ", illegal + "OPTION proxyuser '", 1},
      {"OPTION proto", illegal + "OPTION proto'", 1},
      {"OPTION proto abcdefghijklmnop", illegal + "OPTION proto abcdefghijklmnop'", 1},
      {"OPTION hostport", illegal + "OPTION hostport'", 1},
      {"OPTION hostport x80", illegal + "OPTION hostport x80'", 1},
      {"OPTION hostport 65536", illegal + "OPTION hostport 65536'", 1},
      {"OPTION proxyport -1", illegal + "OPTION proxyport -1'", 1},
      {"OPTION maxspeed 4294967296", illegal + "OPTION maxspeed 4294967296'", 1},
      {"OPTION checkhost yes", illegal + "OPTION checkhost yes'", 1},
      {"OPTION checkcert 99999999999", illegal + "OPTION checkcert 99999999999'", 1},
      // OPTION values that are taken
      {"OPTION localdir", "REPLY 0 0 ", 0},
      {"option LocalFile  ", "REPLY 0 0 ", 0},
      {"OPTION proto abcdefghijklmno", "REPLY 0 0 ", 0},
      {"OPTION hostport 65535", "REPLY 0 0 ", 0},
      // request lines without a usable name
      {"DOWNLOAD", "REPLY 1 0 Invalid option: 'DOWNLOAD'", 1},
      {"DOWNLOAD ab.txt", "REPLY 1 0 Invalid option: 'DOWNLOAD ab.txt'", 1},
      {"DOWNLOAD \\\\", "REPLY 1 0 Invalid option: 'DOWNLOAD \\\\'", 1},
      {"DOWNLOAD \\a\\", "REPLY 1 0 Invalid remote filename: 'DOWNLOAD \\a\\'", 1},
      {"UPLOAD \\a\\", "REPLY 1 0 Invalid remote filename: 'UPLOAD \\a\\'", 1},
      {"CLEAR", "REPLY 1 0 Invalid option: 'CLEAR'", 1},
      {"CLEAR \\x\\", "REPLY 1 0 Invalid remote filename: 'CLEAR \\x\\'", 1},
      {"DOWNLOAD \\ab\\ \\c\\", "REPLY 1 0 Invalid local filename: 'DOWNLOAD \\ab\\ \\c\\'", 1},
      {"DOWNLOAD \\a\nb.txt\\", "REPLY 1 0 Invalid remote filename: 'DOWNLOAD \\a'", 1},
      // request lines that start a transfer, in any case and spacing
      {"DOWNLOAD \\ab\\", "REPLY 4 0 ", 0},
      {"download \\ab\\", "REPLY 4 0 ", 0},
      {"  DoWnLoAd  \\ab\\  ", "REPLY 4 0 ", 0},
      {"UPLOAD \\ab\\", "REPLY 4 0 ", 0},
      {"DOWNLOAD \\ab\\\r", "REPLY 4 0 ", 0},
      {"DOWNLOAD \\ab", "REPLY 4 0 ", 0},
      {"DOWNLOAD \\ab\\ \\\\", "REPLY 4 0 ", 0},
      {"DOWNLOAD \\ab\\ rest", "REPLY 4 0 ", 0},
      {"DOWNLOAD\t\\ab\\\t\\cd\\", "REPLY 4 0 ", 0},
      // CLEAR of a name no slot holds: the pending request's values again
      {"CLEAR \\ab\\", "REPLY 0 0 ", 1},
  };
  // Each row gets its own Agent, so no row sees slots or pending options left by another.
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    Agent agent;
    int status = 99;
    EXPECT_EQ(agent.Send(c.line, &status), c.reply);
    EXPECT_EQ(status, c.status);
    EXPECT_STREQ(err_msg, "");  // cleared once the reply was written
    // Every test expects the fake starter's violations list to stay empty.
    EXPECT_TRUE(agent.starter.violations.empty());
  }
}

TEST(CommandLines, NamesBetweenBackslashes) {
  // Names of 255 characters are kept in full and 256 are refused, for the remote and the local
  // name alike, with or without the closing backslash.
  const std::string n255(255, 'n'), n256(256, 'n'), l255(255, 'l'), l256(256, 'l');
  const struct {
    std::string line;
    std::string reply;
    std::string file, local_file;  // of slot 0 when a transfer started
  } cases[] = {
      {"DOWNLOAD \\with blanks.txt\\ \\local copy.txt\\", "REPLY 4 0 ", "with blanks.txt", "local copy.txt"},
      {"DOWNLOAD \\ab\\ \\cd", "REPLY 4 0 ", "ab", "cd"},
      {"DOWNLOAD \\" + n255 + "\\ \\" + l255 + "\\", "REPLY 4 0 ", n255, l255},
      {"DOWNLOAD \\" + n256 + "\\", "REPLY 1 0 Invalid remote filename: 'DOWNLOAD \\" + n256 + "\\'", "", ""},
      {"DOWNLOAD \\ab\\ \\" + l256 + "\\",
       "REPLY 1 0 Invalid local filename: 'DOWNLOAD \\ab\\ \\" + l256 + "\\'", "", ""},
      {"DOWNLOAD \\ab\\ \\" + l256, "REPLY 1 0 Invalid local filename: 'DOWNLOAD \\ab\\ \\" + l256 + "'", "",
       ""},
  };
  // A refused line must leave slot 0's file and local_file empty. An accepted one copies both
  // names without the backslashes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 40));
    Agent agent;
    EXPECT_EQ(agent.Send(c.line), c.reply);
    EXPECT_STREQ(agent.Slot(0).file, c.file.c_str());
    EXPECT_STREQ(agent.Slot(0).local_file, c.local_file.c_str());
  }
}

// A 3000-character line still gets one reply line, cut so that without its line feed it is at most
// MAX_STRLEN - 1 characters. Only the reply's start is compared, because the quoted text is
// clipped. The bare run of 'x' is an unknown word, so its reply is empty.
TEST(CommandLines, OverlongLinesGiveOneBoundedReply) {
  const std::string x(3000, 'x');
  const struct {
    std::string line;
    std::string starts;
  } cases[] = {
      {"OPTION " + x, "REPLY 1 0 illegal value: 'OPTION xxx"},
      {"OPTION localdir " + x, "REPLY 1 0 illegal value: 'OPTION localdir xxx"},
      {"OPTION hostname " + x, "REPLY 1 0 illegal value: 'OPTION hostname xxx"},
      {"DOWNLOAD \\" + x + "\\", "REPLY 1 0 Invalid remote filename: 'DOWNLOAD \\xxx"},
      {x, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 20));
    Agent agent;
    const std::string reply = agent.Send(c.line);
    EXPECT_EQ(reply.substr(0, c.starts.size()), c.starts);
    EXPECT_LE(reply.size(), static_cast<std::size_t>(MAX_STRLEN - 1));
  }
}

using Field = std::function<std::string(const transfer_request&)>;

// Option words match in any letter case. For most string options the value is the rest of the
// line, blanks included, even trailing ones as with localfile. hostname keeps only its first word.
// maxspeed takes values up to 4294967295, and checkcert takes negative numbers.
TEST(Options, EachOptionStoresItsField) {
  const struct {
    std::string line;
    Field field;
    std::string value;
  } cases[] = {
      {"OPTION localfile my file.txt ", [](auto& r) { return std::string(r.local_file); }, "my file.txt "},
      {"OPTION LOCALDIR /tmp/a b", [](auto& r) { return std::string(r.local_dir); }, "/tmp/a b"},
      {"OPTION hostdir /pub/data", [](auto& r) { return std::string(r.host_dir); }, "/pub/data"},
      {"OPTION hostname example.org ignored", [](auto& r) { return std::string(r.host_name); },
       "example.org"},
      {"OPTION hostport 8080", [](auto& r) { return std::to_string(r.host_port); }, "8080"},
      {"OPTION hostuser bob", [](auto& r) { return std::string(r.host_user); }, "bob"},
      {"OPTION hostpass s3cr3t with blanks", [](auto& r) { return std::string(r.host_pass); },
       "s3cr3t with blanks"},
      {"OPTION proxyname proxy.local", [](auto& r) { return std::string(r.proxy_name); }, "proxy.local"},
      {"OPTION ProxyPort 3128", [](auto& r) { return std::to_string(r.proxy_port); }, "3128"},
      {"OPTION proxyuser alice", [](auto& r) { return std::string(r.proxy_user); }, "alice"},
      {"OPTION proxypass p w", [](auto& r) { return std::string(r.proxy_pass); }, "p w"},
      {"OPTION proto SFTP", [](auto& r) { return std::string(r.proto); }, "SFTP"},
      {"OPTION maxspeed 4294967295", [](auto& r) { return std::to_string(r.max_speed); }, "4294967295"},
      {"OPTION checkhost 0", [](auto& r) { return std::to_string(r.check_host); }, "0"},
      {"OPTION checkcert -3", [](auto& r) { return std::to_string(r.check_cert); }, "-3"},
      {"OPTION pubkey /home/u/.ssh/id_rsa.pub", [](auto& r) { return std::string(r.pub_key); },
       "/home/u/.ssh/id_rsa.pub"},
      {"OPTION privkey /home/u/.ssh/id_rsa", [](auto& r) { return std::string(r.priv_key); },
       "/home/u/.ssh/id_rsa"},
      {"OPTION knownhosts /home/u/.ssh/known_hosts", [](auto& r) { return std::string(r.known_hosts); },
       "/home/u/.ssh/known_hosts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Agent agent;
    // The field must differ from the target value first, so the later check proves the OPTION line
    // changed it.
    const std::string before = c.field(agent.handler.pending());
    EXPECT_NE(before, c.value);
    EXPECT_EQ(agent.Send(c.line), "REPLY 0 0 ");
    EXPECT_EQ(c.field(agent.handler.pending()), c.value);
    // A refused value leaves what the field held.
    agent.Send(c.line.substr(0, c.line.find(' ', 7)) + " " + std::string(1100, 'v'));
    EXPECT_EQ(c.field(agent.handler.pending()), c.value);
  }
}

// checkhost and checkcert default to 1. localdir accepts an empty value and clears the field,
// whereas hostname with no value is refused as illegal.
TEST(Options, DefaultsAndAnEmptyLocalDirectory) {
  Agent agent;
  EXPECT_EQ(agent.handler.pending().check_host, 1);
  EXPECT_EQ(agent.handler.pending().check_cert, 1);
  EXPECT_EQ(agent.Send("OPTION localdir /data"), "REPLY 0 0 ");
  EXPECT_STREQ(agent.handler.pending().local_dir, "/data");
  EXPECT_EQ(agent.Send("OPTION localdir"), "REPLY 0 0 ");
  EXPECT_STREQ(agent.handler.pending().local_dir, "");
}

// options_fresh stays true while OPTION lines build up the pending request. A request line copies
// pending into a slot and makes it false. A request line with no OPTION between it and the
// previous one reuses the same values, local file included. The next OPTION resets pending to
// defaults before storing its value.
TEST(Options, FirstOptionAfterARequestLineStartsFromDefaults) {
  Agent agent;
  agent.Send("OPTION hostname example.org");
  agent.Send("OPTION checkhost 0");
  agent.Send("OPTION localfile keep.txt");
  EXPECT_TRUE(agent.handler.options_fresh());
  EXPECT_EQ(agent.Send("DOWNLOAD \\ab.txt\\"), "REPLY 4 0 ");
  EXPECT_FALSE(agent.handler.options_fresh());
  // The slot got the options; the next request line without options keeps
  // them, a local name included.
  EXPECT_STREQ(agent.Slot(0).host_name, "example.org");
  EXPECT_EQ(agent.Slot(0).check_host, 0);
  EXPECT_STREQ(agent.Slot(0).local_file, "keep.txt");
  EXPECT_EQ(agent.Send("DOWNLOAD \\cd.txt\\"), "REPLY 4 0 ");
  EXPECT_STREQ(agent.Slot(1).host_name, "example.org");
  EXPECT_STREQ(agent.Slot(1).local_file, "keep.txt");

  EXPECT_EQ(agent.Send("OPTION proto ftp"), "REPLY 0 0 ");
  EXPECT_TRUE(agent.handler.options_fresh());
  EXPECT_STREQ(agent.handler.pending().host_name, "");
  EXPECT_STREQ(agent.handler.pending().local_file, "");
  EXPECT_STREQ(agent.handler.pending().file, "");
  EXPECT_EQ(agent.handler.pending().check_host, 1);
  EXPECT_STREQ(agent.handler.pending().proto, "ftp");
  // Slots in use: no name was erased.
  EXPECT_STREQ(agent.Slot(0).file, "ab.txt");
}

// The reply's second number is the average progress over the slots in use: (100 + 33) / 2 = 66.5,
// which is reported as 67.
TEST(Options, ReplyCarriesTheOverallProgress) {
  Agent agent;
  agent.Send("DOWNLOAD \\a.bin\\");
  agent.Send("DOWNLOAD \\b.bin\\");
  store_progress(agent.Slot(0), 100);
  store_progress(agent.Slot(1), 33);
  EXPECT_EQ(agent.Send("OPTION hostname h"), "REPLY 0 67 ");
}

TEST(Requests, NewTransferFillsAFreeSlot) {
  Agent agent;
  agent.Send("OPTION hostname example.org");
  agent.Send("OPTION maxspeed 5000");
  int status = -5;
  EXPECT_EQ(agent.Send("UPLOAD \\up.bin\\ \\local.bin\\", &status), "REPLY 4 0 ");
  EXPECT_EQ(status, 0);
  const transfer_request& slot = agent.Slot(0);
  EXPECT_STREQ(slot.file, "up.bin");
  EXPECT_STREQ(slot.local_file, "local.bin");
  EXPECT_STREQ(slot.host_name, "example.org");
  EXPECT_EQ(slot.max_speed, 5000u);
  EXPECT_EQ(slot.upload, 1);
  EXPECT_STREQ(slot.url, "file:///srv/up.bin");
  EXPECT_EQ(load_status(slot), kRunning);
  EXPECT_EQ(agent.starter.started, std::vector<int>{0});
  EXPECT_EQ(agent.Send("DOWNLOAD \\down.bin\\"), "REPLY 4 0 ");
  EXPECT_EQ(agent.Slot(1).upload, 0);
  EXPECT_EQ(agent.starter.started, (std::vector<int>{0, 1}));
  EXPECT_NE(agent.Log().find("Child 4242 starting new thread for request 1\n"), std::string::npos);
}

// A name already held, compared without regard to letter case and whatever the verb, is only a
// status query. It replies with the slot's state and stored progress and starts no thread. After
// the thread ends, the same query reports 3 and 100. The log gives each state as its number and
// word.
TEST(Requests, RepeatedNameIsAStatusQuery) {
  Agent agent;
  agent.Send("DOWNLOAD \\Data.csv\\");
  store_progress(agent.Slot(0), 37);
  int status = -5;
  EXPECT_EQ(agent.Send("DOWNLOAD \\DATA.CSV\\", &status), "REPLY 4 37 ");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(agent.Send("UPLOAD \\data.csv\\"), "REPLY 4 37 ");
  EXPECT_EQ(agent.starter.started.size(), 1u);

  // A new transfer starts at 0 whatever the query before it reported.
  EXPECT_EQ(agent.Send("DOWNLOAD \\other.csv\\"), "REPLY 4 0 ");
  EXPECT_EQ(load_progress(agent.Slot(1)), 0);

  agent.EndThread(0, kFinished, 100, 0);
  EXPECT_EQ(agent.Send("DOWNLOAD \\data.csv\\", &status), "REPLY 3 100 ");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(agent.starter.started.size(), 2u);
  const std::string log = agent.Log();
  EXPECT_NE(log.find("Shuttle child found request 0 in state 4 (up/downloading) \n"), std::string::npos);
  EXPECT_NE(log.find("Shuttle child found request 0 in state 3 (finished) \n"), std::string::npos);
  EXPECT_NE(log.find("Child finished request 0 with status 0. Downloaded 'Data.csv' \n"), std::string::npos);
}

// The worker ended with code -1 but left its state at kRunning. The handler turns the state into
// kFailed, replies 2 with the progress it had (12) and its message without "\r\n", returns -1, and
// logs the failure.
TEST(Requests, ThreadThatEndedWithAnErrorMarksItsSlotFailed) {
  Agent agent;
  agent.Send("UPLOAD \\up.bin\\");
  write_message(agent.Slot(0), "Failed writing body\r\n");
  agent.EndThread(0, kRunning, 12, -1);  // ended before recording its state
  int status = 0;
  EXPECT_EQ(agent.Send("UPLOAD \\up.bin\\", &status), "REPLY 2 12 Failed writing body");
  EXPECT_EQ(status, -1);
  EXPECT_EQ(load_status(agent.Slot(0)), kFailed);
  EXPECT_NE(agent.Log().find("Child: request 0 for 'up.bin' failed (2): Failed writing body"),
            std::string::npos);
}

// When preparation fails, the slot is taken and holds the name, but no thread is started. The
// reply carries the reason and the status is -1, and a repeated query gives the same answer. The
// next request therefore goes to slot 1. CLEAR returns 1 and frees slot 0, so the next start
// reuses slot 0.
TEST(Requests, FailedPreparationKeepsItsSlotAndName) {
  Agent agent;
  agent.starter.prepare_failure = "Missing hostname";
  int status = 0;
  EXPECT_EQ(agent.Send("DOWNLOAD \\ab.txt\\", &status), "REPLY 1 0 Missing hostname");
  EXPECT_EQ(status, -1);
  EXPECT_TRUE(agent.starter.started.empty());
  EXPECT_NE(agent.Log().find("Child request 0 for 'ab.txt' failed: Missing hostname\n"), std::string::npos);
  // Found under its name like any other; it never had a thread.
  EXPECT_EQ(agent.Send("DOWNLOAD \\ab.txt\\", &status), "REPLY 1 0 Missing hostname");
  EXPECT_EQ(status, -1);
  agent.starter.prepare_failure.clear();
  EXPECT_EQ(agent.Send("DOWNLOAD \\cd.txt\\"), "REPLY 4 0 ");
  EXPECT_EQ(agent.starter.started, std::vector<int>{1});
  // CLEAR releases it: the slot is free again.
  EXPECT_EQ(agent.Send("CLEAR \\ab.txt\\", &status), "REPLY 1 0 Missing hostname");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(agent.Send("DOWNLOAD \\ef.txt\\"), "REPLY 4 0 ");
  EXPECT_EQ(agent.starter.started, (std::vector<int>{1, 0}));
}

// agent_shutdown releases the slot whose preparation failed and the slot whose thread ended. Slot
// 2's thread still runs, so it is only logged as orphaned. All three urls end up empty.
TEST(Requests, ShutdownReleasesEverySlotItHolds) {
  Agent agent;
  agent.starter.prepare_failure = "Missing hostname";
  agent.Send("DOWNLOAD \\ab.txt\\");
  agent.starter.prepare_failure.clear();
  agent.Send("DOWNLOAD \\cd.txt\\");
  agent.Send("DOWNLOAD \\ef.txt\\");
  agent.EndThread(1, kFinished, 100, 0);
  agent.handler.agent_shutdown();
  EXPECT_EQ(agent.starter.released, (std::vector<int>{0, 1}));  // slot 2's thread runs: orphaned
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(agent.Slot(i).url, "") << i;
  EXPECT_NE(agent.Log().find("Orphaning unfinished transfer of file:///srv/ef.txt\n"), std::string::npos);
  EXPECT_TRUE(agent.starter.violations.empty());
}

// The "starting new thread" entry is logged before the start is tried. A start failure's text
// becomes the reply message, and the status is -1.
TEST(Requests, ThreadThatDoesNotStart) {
  Agent agent;
  agent.starter.start_failure = "no more threads";
  int status = 0;
  EXPECT_EQ(agent.Send("DOWNLOAD \\ab.txt\\", &status), "REPLY 1 0 no more threads");
  EXPECT_EQ(status, -1);
  EXPECT_NE(agent.Log().find("Child 4242 starting new thread for request 0\n"), std::string::npos);
}

// CLEAR of an ended transfer replies with its state, returns that state, empties file and url,
// zeroes thread and releases the slot. A second CLEAR finds nothing and returns 1, while the reply
// repeats the last values sent.
TEST(Requests, ClearReportsReleasesAndForgets) {
  Agent agent;
  agent.Send("DOWNLOAD \\ab.txt\\");
  agent.EndThread(0, kFinished, 100, 0);
  int status = 0;
  EXPECT_EQ(agent.Send("CLEAR \\AB.txt\\", &status), "REPLY 3 100 ");
  EXPECT_EQ(status, kFinished);
  EXPECT_STREQ(agent.Slot(0).file, "");
  EXPECT_STREQ(agent.Slot(0).url, "");
  EXPECT_EQ(agent.Slot(0).thread, 0u);
  EXPECT_EQ(agent.starter.released, std::vector<int>{0});
  // Once more: nothing found, the previous reply's values again.
  EXPECT_EQ(agent.Send("CLEAR \\ab.txt\\", &status), "REPLY 3 100 ");
  EXPECT_EQ(status, 1);
  // The name can be downloaded afresh, into the freed slot.
  EXPECT_EQ(agent.Send("DOWNLOAD \\ab.txt\\"), "REPLY 4 0 ");
  EXPECT_EQ(agent.starter.started, (std::vector<int>{0, 0}));
  EXPECT_TRUE(agent.starter.violations.empty());
}

// CLEAR of a running transfer stops it and waits for its thread: the
// thread ends (woken), stays stuck in a system call, or had already got
// past its point of no return and completed.
TEST(Requests, ClearOfARunningTransferStopsIt) {
  const std::string stopped = "REPLY 2 0 Transfer stopped by clear before it completed.";
  struct Case {
    FakeStarter::OnStop on_stop;
    std::string reply;
    int status;
    std::vector<int> released;      // the slot's transfer freed at once
    std::vector<int> next_started;  // where the next DOWNLOAD goes
  } cases[] = {
      {FakeStarter::OnStop::kEnds, stopped, kFailed, {0}, {0, 0}},
      {FakeStarter::OnStop::kStuck, stopped, kFailed, {}, {0, 1}},
      {FakeStarter::OnStop::kTooLate, "REPLY 3 100 ", kFinished, {0}, {0, 0}},
  };
  for (const Case& c : cases) {
    Agent agent;
    agent.starter.on_stop = c.on_stop;
    agent.Send("DOWNLOAD \\ab.txt\\");
    store_progress(agent.Slot(0), 20);
    int status = 0;
    EXPECT_EQ(agent.Send("CLEAR \\ab.txt\\", &status), c.reply);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(agent.starter.stopped, std::vector<int>{0});
    EXPECT_EQ(agent.starter.released, c.released);
    EXPECT_STREQ(agent.Slot(0).file, "");
    EXPECT_STREQ(agent.Slot(0).url, "");
    // Once more: nothing found, the previous reply's values again.
    EXPECT_EQ(agent.Send("CLEAR \\ab.txt\\", &status), c.reply);
    // A second CLEAR finds nothing: the status is kInvalid and the reply repeats the previous
    // values.
    EXPECT_EQ(status, kInvalid);
    // A stuck thread's slot is not handed out until the thread ends.
    EXPECT_EQ(agent.Send("DOWNLOAD \\cd.txt\\"), "REPLY 4 0 ");
    EXPECT_EQ(agent.starter.started, c.next_started);
    const bool stuck = c.on_stop == FakeStarter::OnStop::kStuck;
    EXPECT_EQ(agent.Log().find("Orphaning unfinished transfer of file:///srv/ab.txt\n") != std::string::npos,
              stuck);
    const bool logged = agent.Log().find(
                            "Child: request 0 for 'ab.txt' failed (2): Transfer stopped by clear "
                            "before it completed.\n") != std::string::npos;
    EXPECT_EQ(logged, c.status == kFailed);
    // gtest builds the failure message only when the check fails, so front() runs only on a
    // non-empty list.
    EXPECT_TRUE(agent.starter.violations.empty()) << agent.starter.violations.front();
  }
}

// An ended transfer is reported as it ended; nothing is stopped.
TEST(Requests, ClearOfAnEndedTransferStopsNothing) {
  // A transfer whose thread has already ended is reported as it ended, and the slot is released
  // without stop being called. A thread left in kInvalid with code -1 is reported as failed (2).
  struct Case {
    int status, progress, code;
    std::string reply;
  } cases[] = {
      {kFinished, 100, 0, "REPLY 3 100 "},
      {kFailed, 0, -1, "REPLY 2 0 "},
      {kInvalid, 0, -1, "REPLY 2 0 "},  // could not open its file: failed by its thread's code
  };
  for (const Case& c : cases) {
    Agent agent;
    agent.Send("DOWNLOAD \\ab.txt\\");
    agent.EndThread(0, c.status, c.progress, c.code);
    EXPECT_EQ(agent.Send("CLEAR \\ab.txt\\"), c.reply) << c.status;
    EXPECT_TRUE(agent.starter.stopped.empty()) << c.status;
    EXPECT_EQ(agent.starter.released, std::vector<int>{0}) << c.status;
  }
}

// All 32 slots fill. The odd ones end as finished but keep their slots, so a 33rd name is refused
// with status -1 and no extra start. Clearing file7 frees slot 7, and the next name lands there.
TEST(Requests, ThirtyThreeWithoutClear) {
  Agent agent;
  for (int i = 0; i < kSlots; ++i) {
    EXPECT_EQ(agent.Send("DOWNLOAD \\file" + std::to_string(i) + ".bin\\"), "REPLY 4 0 ") << i;
    // Ended transfers keep their slots until they are cleared.
    if (i % 2) agent.EndThread(i, kFinished, 100, 0);
  }
  int status = 0;
  EXPECT_EQ(agent.Send("DOWNLOAD \\file32.bin\\", &status), "REPLY 1 0 Cannot create more than 32 requests.");
  EXPECT_EQ(status, -1);
  EXPECT_EQ(agent.starter.started.size(), 32u);
  EXPECT_EQ(agent.Send("CLEAR \\file7.bin\\"), "REPLY 3 100 ");
  EXPECT_EQ(agent.Send("DOWNLOAD \\file32.bin\\"), "REPLY 4 0 ");
  EXPECT_STREQ(agent.Slot(7).file, "file32.bin");
}

// FINISHED writes an empty line and returns -1. Slot 0's thread still runs, so its url is cleared
// and its name kept, but it is not released. Slot 1 has ended, so it keeps its url until
// agent_shutdown releases it.
TEST(Requests, FinishedReleasesTheRunningTransfers) {
  Agent agent;
  agent.Send("DOWNLOAD \\a.bin\\");
  agent.Send("DOWNLOAD \\b.bin\\");
  agent.EndThread(1, kFinished, 100, 0);
  int status = 0;
  EXPECT_EQ(agent.Send("FINISHED", &status), "");
  EXPECT_EQ(status, -1);
  EXPECT_STREQ(err_msg, "");  // "Child terminating upon caller request", cleared by the reply
  EXPECT_STREQ(agent.Slot(0).url, "");
  EXPECT_STREQ(agent.Slot(1).url, "file:///srv/b.bin");
  EXPECT_STREQ(agent.Slot(0).file, "a.bin");
  EXPECT_TRUE(agent.starter.released.empty());  // slot 0's thread still runs
  EXPECT_TRUE(agent.starter.violations.empty());

  agent.handler.agent_shutdown();
  EXPECT_STREQ(agent.Slot(1).url, "");
  EXPECT_EQ(agent.starter.released, std::vector<int>{1});
}

// After FINISHED and both threads ending, the names can still be found, so the DOWNLOAD is a
// status query. The next OPTION finds every url empty and erases all names, so later requests
// start afresh, b.bin in slot 0 and a.bin in slot 1.
TEST(Requests, FirstOptionAfterAllWereReleasedErasesTheNames) {
  Agent agent;
  agent.Send("DOWNLOAD \\a.bin\\");
  agent.Send("DOWNLOAD \\b.bin\\");
  agent.Send("FINISHED");
  agent.EndThread(0, kFinished, 100, 0);
  agent.EndThread(1, kFailed, 0, -1);
  // Released, still findable: a status query.
  EXPECT_EQ(agent.Send("DOWNLOAD \\a.bin\\"), "REPLY 3 100 ");
  EXPECT_EQ(agent.starter.started.size(), 2u);
  EXPECT_EQ(agent.Send("OPTION hostname example.org"), "REPLY 0 0 ");
  EXPECT_STREQ(agent.Slot(0).file, "");
  EXPECT_STREQ(agent.Slot(1).file, "");
  EXPECT_EQ(agent.Send("DOWNLOAD \\b.bin\\"), "REPLY 4 0 ");
  EXPECT_EQ(agent.Send("DOWNLOAD \\a.bin\\"), "REPLY 4 0 ");
  EXPECT_EQ(agent.starter.started, (std::vector<int>{0, 1, 0, 1}));
  EXPECT_TRUE(agent.starter.violations.empty());
}

// FINISHED with 32 running threads clears every url, so the OPTION erases all names. A slot whose
// thread still runs is still not handed out, so the new request is refused until slot 21's thread
// ends and its slot is reused.
TEST(Requests, SlotWhoseThreadStillRunsIsNotReused) {
  Agent agent;
  for (int i = 0; i < kSlots; ++i) agent.Send("DOWNLOAD \\f" + std::to_string(i) + ".bin\\");
  agent.Send("FINISHED");
  EXPECT_EQ(agent.Send("OPTION hostname h"), "REPLY 0 0 ");  // every url empty: names erased
  for (int i = 0; i < kSlots; ++i) EXPECT_STREQ(agent.Slot(i).file, "");
  EXPECT_EQ(agent.Send("DOWNLOAD \\new.bin\\"), "REPLY 1 0 Cannot create more than 32 requests.");
  agent.EndThread(21, kFailed, 0, -1);
  EXPECT_EQ(agent.Send("DOWNLOAD \\new.bin\\"), "REPLY 4 0 ");
  EXPECT_STREQ(agent.Slot(21).file, "new.bin");
  EXPECT_EQ(agent.starter.started.back(), 21);
  EXPECT_TRUE(agent.starter.violations.empty());
}

// Both "\r\n" and "\n" are removed from the worker's message, so its lines join without a
// separator.
TEST(Replies, MessageLineEndsAreCut) {
  Agent agent;
  agent.Send("DOWNLOAD \\a.bin\\");
  write_message(agent.Slot(0), "line one\r\nline two\n");
  agent.EndThread(0, kFailed, 0, -1);
  EXPECT_EQ(agent.Send("DOWNLOAD \\a.bin\\"), "REPLY 2 0 line oneline two");
}

// Writing to a stream opened for reading fails, and so does a null stream. handle_command still
// returns 0 and leaves "fPrintF() failed." in err_msg. The next reply that succeeds carries that
// text as its message and clears it.
TEST(Replies, UnwritableOutputLeavesTheReason) {
  Agent agent;
  const std::string path = agent.log_path + ".in";
  std::ofstream(path) << "text\n";
  std::unique_ptr<FILE, FileCloser> in(std::fopen(path.c_str(), "r"));
  ASSERT_TRUE(in);
  EXPECT_EQ(agent.handler.handle_command("OPTION hostname h", in.get()), 0);
  EXPECT_STREQ(err_msg, "fPrintF() failed.");
  EXPECT_EQ(agent.handler.handle_command("OPTION hostname h", nullptr), 0);
  EXPECT_STREQ(err_msg, "fPrintF() failed.");
  // The next reply that goes out carries the current error text.
  EXPECT_EQ(agent.Send("OPTION hostname h"), "REPLY 0 0 fPrintF() failed.");
  EXPECT_EQ(agent.Send("OPTION hostname h"), "REPLY 0 0 ");
}

// The values of hostpass and proxypass, whatever the letter case or the whitespace before them
// (tab, \v, \f), are logged as ******** while pending() stores them unchanged. Line ends are
// dropped before logging, and each served line adds exactly one log line, six in all.
TEST(Log, EveryLineReadIsLoggedWithSecretsMasked) {
  Agent agent;
  const struct {
    const char* line;
    const char* secret;
  } cases[] = {
      {"OPTION HOSTPASS s3cr3t-one\n", "s3cr3t-one"},
      {"OPTION proxypass two words\r\n", "two words"},
      {"option HostPass\tthree", "three"},
      {"OPTION hostpass\vfour", "four"},
      {"OPTION proxypass\f\ffive", "five"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(agent.Serve(c.line), "REPLY 0 0 ") << c.line;
  }
  EXPECT_EQ(agent.Serve("OPTION hostname example.org"), "REPLY 0 0 ");
  EXPECT_STREQ(agent.handler.pending().proxy_pass, "five");
  EXPECT_STREQ(agent.handler.pending().host_pass, "four");
  const std::string log = agent.Log();
  for (const auto& c : cases) EXPECT_EQ(log.find(c.secret), std::string::npos) << c.secret;
  EXPECT_NE(log.find(" Child read: OPTION HOSTPASS ********\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" Child read: OPTION proxypass ********\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" Child read: OPTION hostname example.org \n"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 6);
}

}  // namespace
