// shuttle64 as the module drives it: request lines through its pipes,
// transfers over file:// and HTTP (a real nginx on loopback), the state
// polled from the shared request table.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "agent_fixture.h"
#include "http_servers.h"
#include "transfer_worker.h"

namespace {

using namespace limn::test;

// 2001-09-09 01:46:40 UTC: a time no test file gets by itself.
constexpr std::int64_t kSourceTime = 1000000000;

std::int64_t mtime_of(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_mtime) : -1;
}

int mode_of(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// What a file created now gets: 0666 less the umask (the agent inherits it).
int new_file_mode() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return static_cast<int>(0666 & ~mask);
}

void set_mtime(const fs::path& path, std::int64_t seconds) {
  const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Temporary files the worker left in `dir`.
std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".tmp") found.push_back(e.path().filename().string());
  return found;
}

// The temporary files the agent `pid` writes in `dir`: nameless while a
// download runs, they show only among its open descriptors, as
// "<dir>/#<inode> (deleted)".
std::vector<fs::path> open_temps(pid_t pid, const fs::path& dir) {
  std::vector<fs::path> found;
  const std::string prefix = dir.string() + "/#";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const std::string target = fs::read_symlink(e.path(), ec).string();
    if (!ec && target.rfind(prefix, 0) == 0) found.push_back(e.path());
  }
  return found;
}

std::string status_reply(int status, int progress, const std::string& message = "") {
  return "REPLY " + std::to_string(status) + " " + std::to_string(progress) + " " + message;
}

TEST(Shuttle64, WrongArgumentsGiveTheUsageAndExitCode2) {
  limn::ChildLink link;
  ASSERT_TRUE(link.open({LIMN_SHUTTLE64, {"0", "1", "2"}, "parent"}).ok());
  AgentWatchdog dog(link.pid());
  std::string line;
  ASSERT_EQ(link.read_line(line, kReplyCapacity), limn::LineRead::kLine);
  EXPECT_EQ(line, std::string("Usage: ") + LIMN_SHUTTLE64 + " <std input> <std output>! ");
  const limn::AgentStatus ended = link.close(kDeadline);
  EXPECT_EQ(ended.state, limn::AgentState::kExited);
  EXPECT_EQ(ended.code, 2);
}

TEST(Shuttle64, WithoutArgumentsItShowsItsBanner) {
  limn::ChildLink link;
  ASSERT_TRUE(link.open({LIMN_SHUTTLE64, {}, "parent"}).ok());
  AgentWatchdog dog(link.pid());
  std::string text, line;
  while (link.read_line(line, kReplyCapacity) == limn::LineRead::kLine) text += line + "\n";
  EXPECT_EQ(text, "\n\t\t Limnotrace file up- and download program.\n\n>>  \n");
  const limn::AgentStatus ended = link.close(kDeadline);
  EXPECT_EQ(ended.state, limn::AgentState::kExited);
  EXPECT_EQ(ended.code, 0);
}

// Every line gets exactly one reply, and the agent goes on.
TEST(Shuttle64, EveryLineOneReplyAndTheAgentGoesOn) {
  Agent agent;
  struct Case {
    std::string line, reply;
  };
  const std::vector<Case> cases = {
      {"", "REPLY 1 0 Missing input: ''"},
      {"OPTION hostpass", "REPLY 1 0 illegal value: 'OPTION hostpass'"},
      {"OPTION hostpass s3cret-pw", "REPLY 0 0 "},
      {"OPTION localdir", "REPLY 0 0 "},
      {"OPTION file x", "REPLY 1 0 illegal value: 'OPTION file x'"},
      {"OPTION proto abcdefghijklmnop", "REPLY 1 0 illegal value: 'OPTION proto abcdefghijklmnop'"},
      {"OPTION hostport 65536", "REPLY 1 0 illegal value: 'OPTION hostport 65536'"},
      {"DOWNLOAD", "REPLY 1 0 Invalid option: 'DOWNLOAD'"},
      {"download \\x\\", "REPLY 1 0 Invalid remote filename: 'download \\x\\'"},
      // An unknown name repeats the pending request's values.
      {"CLEAR \\never\\", "REPLY 0 0 "},
      {std::string(2000, 'x'), "REPLY 1 0 Line too long: more than 1019 characters."},
      {std::string("OPTION hostname a\0b", 19), "REPLY 1 0 Line holds a NUL character."},
      {"option HostName localhost\r", "REPLY 0 0 "},
  };
  for (const Case& c : cases) EXPECT_EQ(agent.AskLine(c.line), c.reply) << c.line.substr(0, 40);
  EXPECT_EQ(agent.AskLine("HELLO there"), "");
  EXPECT_EQ(agent.AskLine("FINISHED"), "");
  EXPECT_EQ(agent.Ask("OPTION hostname localhost"), "REPLY 0 0 ");
  // The table was emptied at the start.
  EXPECT_EQ(agent.Slot(5).file[0], 0);

  const pid_t pid = agent.link.pid();
  EXPECT_EQ(agent.ExpectLeavesAtEndOfInput().code, 0);
  const std::string log = agent.Log();
  EXPECT_NE(
      log.find("Child process " + std::to_string(pid) + " started by " + std::to_string(::getpid()) + ". \n"),
      std::string::npos)
      << log;
  EXPECT_NE(log.find("Child reached end of file"), std::string::npos) << log;
  EXPECT_NE(log.find("exiting with status = 0"), std::string::npos) << log;
  EXPECT_EQ(log.find("s3cret-pw"), std::string::npos) << log;
  EXPECT_NE(log.find("OPTION hostpass ********"), std::string::npos) << log;
}

// A download and an upload over file://, polled through the table.
TEST(Shuttle64, FileDownloadAndUploadArriveWholeWithTheSourceTime) {
  Agent agent;
  const fs::path src = agent.folder.path() / "src", dst = agent.folder.path() / "dst",
                 up = agent.folder.path() / "up";
  fs::create_directories(src);
  fs::create_directories(dst);
  fs::create_directories(up);
  const std::string bytes = pattern(3 * 1024 * 1024 + 17);
  write_bytes(src / "data file.bin", bytes);
  set_mtime(src / "data file.bin", kSourceTime);

  agent.FileOptions(src.string(), dst.string());
  EXPECT_EQ(agent.Ask("DOWNLOAD \\data file.bin\\"), status_reply(kRunning, 0));
  const int i = agent.Find("data file.bin");
  ASSERT_GE(i, 0);
  ASSERT_EQ(agent.WaitEnded("data file.bin"), kFinished) << agent.Message(i);
  EXPECT_EQ(load_progress(agent.Slot(i)), 100);
  EXPECT_EQ(read_bytes(dst / "data file.bin"), bytes);
  EXPECT_EQ(mtime_of(dst / "data file.bin"), kSourceTime);
  EXPECT_EQ(mode_of(dst / "data file.bin"), new_file_mode());
  EXPECT_TRUE(leftovers(dst).empty());
  EXPECT_EQ(std::string(agent.Slot(i).url).find(' '), std::string::npos) << "escaped: " << agent.Slot(i).url;
  // Asking again reports the same transfer; CLEAR forgets it, a second
  // CLEAR finds nothing and repeats the values.
  EXPECT_EQ(agent.Ask("DOWNLOAD \\data file.bin\\"), status_reply(kFinished, 100));
  EXPECT_EQ(agent.Ask("CLEAR \\data file.bin\\"), status_reply(kFinished, 100));
  EXPECT_EQ(agent.Ask("CLEAR \\data file.bin\\"), status_reply(kFinished, 100));
  EXPECT_LT(agent.Find("data file.bin"), 0);

  agent.FileOptions(up.string(), src.string());
  EXPECT_EQ(agent.Ask("UPLOAD \\data file.bin\\"), status_reply(kRunning, 0));
  const int u = agent.Find("data file.bin");
  ASSERT_GE(u, 0);
  ASSERT_EQ(agent.WaitEnded("data file.bin"), kFinished) << agent.Message(u);
  EXPECT_EQ(load_progress(agent.Slot(u)), 100);
  EXPECT_EQ(read_bytes(up / "data file.bin"), bytes);
}

// Thirty-two transfers run at once; the thirty-third finds no slot.
TEST(Shuttle64, ThirtyTwoTransfersAtOnceAndNoMore) {
  Agent agent;
  const fs::path src = agent.folder.path() / "src", dst = agent.folder.path() / "dst";
  fs::create_directories(src);
  fs::create_directories(dst);
  agent.FileOptions(src.string(), dst.string());
  for (int n = 0; n <= kSlots; ++n) {
    const std::string name = "file" + std::to_string(n);
    write_bytes(src / name, pattern(100000 + static_cast<std::size_t>(n), static_cast<unsigned>(n)));
    const std::string reply = agent.Ask("DOWNLOAD \\" + name + "\\");
    if (n < kSlots)
      EXPECT_EQ(reply, status_reply(kRunning, 0)) << name;
    else
      EXPECT_EQ(reply, status_reply(kInvalid, 0, "Cannot create more than 32 requests.")) << name;
  }
  for (int n = 0; n < kSlots; ++n) {
    const std::string name = "file" + std::to_string(n);
    EXPECT_EQ(agent.WaitEnded(name), kFinished) << name;
    EXPECT_EQ(read_bytes(dst / name), read_bytes(src / name)) << name;
  }
  EXPECT_TRUE(leftovers(dst).empty());
}

// A download that fails leaves the local file as it was and no temporary
// file: a missing source, and a body cut midway.
TEST(Shuttle64, FailedDownloadLeavesTheLocalFileAlone) {
  Agent agent;
  ScriptedServer server(pattern(400000));
  const fs::path dst = agent.folder.path() / "dst";
  fs::create_directories(dst);
  const std::string old_bytes = "the file as it was\n";
  write_bytes(dst / "missing.bin", old_bytes);
  write_bytes(dst / "cut", old_bytes);

  agent.Options({{"proto", "file"},
                 {"hostname", "localhost"},
                 {"hostdir", agent.folder.File("nowhere")},
                 {"localdir", dst.string()}});
  EXPECT_EQ(agent.Ask("DOWNLOAD \\missing.bin\\"), status_reply(kRunning, 0));
  const int i = agent.Find("missing.bin");
  ASSERT_GE(i, 0);
  EXPECT_EQ(agent.WaitEnded("missing.bin"), kFailed);
  EXPECT_FALSE(agent.Message(i).empty());

  agent.HttpOptions(server.port(), dst.string());
  EXPECT_EQ(agent.Ask("DOWNLOAD \\cut\\"), status_reply(kRunning, 0));
  const int c = agent.Find("cut");
  ASSERT_GE(c, 0);
  EXPECT_EQ(agent.WaitEnded("cut"), kFailed);
  EXPECT_FALSE(agent.Message(c).empty());
  EXPECT_EQ(load_progress(agent.Slot(c)), 0);
  EXPECT_EQ(agent.Ask("CLEAR \\cut\\").substr(0, 10), "REPLY 2 0 ");

  EXPECT_EQ(read_bytes(dst / "missing.bin"), old_bytes);
  EXPECT_EQ(read_bytes(dst / "cut"), old_bytes);
  EXPECT_TRUE(leftovers(dst).empty());
}

const std::string kStoppedReply = "REPLY 2 0 Transfer stopped by clear before it completed.";

// CLEAR of a running download stops it: 32 downloads stalled in three
// ways (no answer, headers only, half the body) are all cleared, each
// reply saying so; their slots come back at once, their files never
// appear (the server lets the rest go before the next transfer), no
// temporary file stays, and an older file of the same name is kept.
TEST(Shuttle64, ClearStopsStalledDownloadsAndFreesTheirSlots) {
  Agent agent;
  const std::string body = pattern(300000);
  ScriptedServer server(body);
  const fs::path dst = agent.folder.path() / "dst";
  fs::create_directories(dst);
  const std::string old_bytes = "the file as it was\n";
  const char* kinds[] = {"silent", "stall", "held"};
  std::vector<std::string> names;
  for (int n = 0; n < kSlots; ++n) {
    names.push_back(kinds[n % 3] + std::to_string(n));
    if (n % 4 == 0) write_bytes(dst / names.back(), old_bytes);
  }
  agent.HttpOptions(server.port(), dst.string());
  for (const auto& name : names) EXPECT_EQ(agent.Ask("DOWNLOAD \\" + name + "\\"), status_reply(kRunning, 0));
  EXPECT_EQ(agent.Ask("DOWNLOAD \\late\\"),
            status_reply(kInvalid, 0, "Cannot create more than 32 requests."));
  // Every request has reached the server (each transfer made its
  // temporary file before it connected), every half body has arrived.
  ASSERT_TRUE(wait_for([&] { return server.requests() == kSlots; }));
  for (const auto& name : names) {
    if (name.rfind("held", 0) == 0) {
      ASSERT_TRUE(wait_for([&] { return load_progress(agent.Slot(agent.Find(name))) >= 50; })) << name;
    }
  }
  EXPECT_EQ(open_temps(agent.link.pid(), dst).size(), static_cast<std::size_t>(kSlots));

  for (const auto& name : names) EXPECT_EQ(agent.Ask("CLEAR \\" + name + "\\"), kStoppedReply) << name;
  // Nothing of them is open any more once the replies are in.
  EXPECT_TRUE(open_temps(agent.link.pid(), dst).empty());
  for (const auto& name : names) EXPECT_LT(agent.Find(name), 0) << name;

  server.release();
  EXPECT_EQ(agent.Ask("DOWNLOAD \\after\\"), status_reply(kRunning, 0));
  EXPECT_EQ(agent.Find("after"), 0);
  EXPECT_EQ(agent.WaitEnded("after"), kFinished) << agent.Message(0);
  EXPECT_EQ(read_bytes(dst / "after"), body);
  EXPECT_EQ(agent.ExpectLeavesAtEndOfInput().code, 0);
  for (int n = 0; n < kSlots; ++n) {
    if (n % 4 == 0)
      EXPECT_EQ(read_bytes(dst / names[n]), old_bytes) << names[n];
    else
      EXPECT_FALSE(fs::exists(dst / names[n])) << names[n];
  }
  EXPECT_TRUE(leftovers(dst).empty());
  EXPECT_NE(agent.Log().find("Child: request 0 for 'silent0' failed (2): Transfer stopped by clear before it "
                             "completed.\n"),
            std::string::npos)
      << agent.Log();
}

// Starts "held" from the scripted server on `port` into `dst` and waits
// until half its body has arrived; the server holds the rest.
void start_held_download(Agent& agent, int port, const fs::path& dst) {
  fs::create_directories(dst);
  agent.HttpOptions(port, dst.string());
  EXPECT_EQ(agent.Ask("DOWNLOAD \\held\\"), status_reply(kRunning, 0));
  const int slot = agent.Find("held");
  ASSERT_GE(slot, 0);
  ASSERT_TRUE(wait_for([&] { return load_progress(agent.Slot(slot)) >= 50; }));
}

// End of input ends the agent even while a transfer runs: the transfer
// stops, the target is not created and no temporary file stays behind.
TEST(Shuttle64, LeavesAtEndOfInputStoppingItsTransfers) {
  Agent agent;
  ScriptedServer server(pattern(500000));
  const fs::path dst = agent.folder.path() / "dst";
  ASSERT_NO_FATAL_FAILURE(start_held_download(agent, server.port(), dst));
  // Half the body has arrived: the temporary file exists.
  EXPECT_TRUE(leftovers(dst).empty()) << "no name while it is written";
  const std::vector<fs::path> temps = open_temps(agent.link.pid(), dst);
  ASSERT_EQ(temps.size(), 1u);
  EXPECT_EQ(mode_of(temps[0]), 0600);

  EXPECT_EQ(agent.ExpectLeavesAtEndOfInput().code, 0);
  EXPECT_FALSE(fs::exists(dst / "held"));
  EXPECT_TRUE(leftovers(dst).empty());
  EXPECT_NE(agent.Log().find("Child reached end of file"), std::string::npos);
}

// A kill while a download runs: the agent has its last word (the log
// line, the temporary files of running downloads removed) and still ends
// by that signal, as the module expects of a killed agent.
TEST(Shuttle64, EndsByAKillSignalAfterItsLastWord) {
  Agent agent;
  ScriptedServer server(pattern(500000));
  const fs::path dst = agent.folder.path() / "dst";
  ASSERT_NO_FATAL_FAILURE(start_held_download(agent, server.port(), dst));
  ASSERT_EQ(::kill(agent.link.pid(), SIGTERM), 0);
  ASSERT_TRUE(wait_for([&] { return agent.link.poll().ended(); }));
  const limn::AgentStatus ended = agent.link.poll();
  EXPECT_EQ(ended.state, limn::AgentState::kKilled);
  EXPECT_EQ(ended.code, SIGTERM);
  EXPECT_NE(agent.Log().find("Child ended by signal 15 \n"), std::string::npos) << agent.Log();
  EXPECT_FALSE(fs::exists(dst / "held"));
  EXPECT_TRUE(leftovers(dst).empty());
}

// A file:// source (or upload target) that is not a regular file would
// block libcurl's open for good (a FIFO) or never end (a device): the
// preparation refuses it, and the agent goes on with the next line.
TEST(Shuttle64, FileTransfersRefuseSpecialRemoteFiles) {
  Agent agent;
  const fs::path src = agent.folder.path() / "src", dst = agent.folder.path() / "dst";
  fs::create_directories(src / "folder");
  fs::create_directories(dst);
  ASSERT_EQ(::mkfifo((src / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((src / "pipe").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string sock_path = (src / "sock").string();
  ASSERT_LT(sock_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, sock_path.c_str(), sock_path.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const struct {
    std::string dir;
    std::string name;
    const char* verb;
  } cases[] = {
      {src.string(), "fifo", "DOWNLOAD"}, {"/dev", "zero", "DOWNLOAD"},
      {"/dev", "urandom", "DOWNLOAD"},    {src.string(), "folder", "DOWNLOAD"},
      {src.string(), "sock", "DOWNLOAD"}, {src.string(), "pipe", "UPLOAD"},
  };
  write_bytes(dst / "pipe", "to upload");
  for (const auto& c : cases) {
    agent.FileOptions(c.dir, dst.string());
    EXPECT_EQ(agent.Ask(std::string(c.verb) + " \\" + c.name + "\\"),
              status_reply(kInvalid, 0, "Remote file " + c.dir + "/" + c.name + " is not a regular file"))
        << c.verb << " " << c.dir << "/" << c.name;
    EXPECT_EQ(agent.Ask("OPTION hostname localhost").rfind("REPLY 0 ", 0), 0u) << c.name;
  }
  ::close(sock);
  EXPECT_EQ(read_bytes(dst / "pipe"), "to upload");
  EXPECT_FALSE(fs::exists(dst / "zero"));
  EXPECT_TRUE(leftovers(dst).empty());
  agent.ExpectLeavesAtEndOfInput();
}

// An upload's local file that is not a regular file is refused as the
// transfer opens it, without reading from it.
TEST(Shuttle64, UploadRefusesASpecialLocalFile) {
  Agent agent;
  const fs::path src = agent.folder.path() / "src", up = agent.folder.path() / "up";
  fs::create_directories(src);
  fs::create_directories(up);
  ASSERT_EQ(::mkfifo((src / "fifo").c_str(), 0600), 0);
  const struct {
    std::string dir;
    std::string name;
  } cases[] = {{src.string(), "fifo"}, {"/dev", "zero"}};
  for (const auto& c : cases) {
    agent.FileOptions(up.string(), c.dir);
    EXPECT_EQ(agent.Ask("UPLOAD \\" + c.name + "\\"), status_reply(kRunning, 0)) << c.name;
    const int i = agent.Find(c.name);
    ASSERT_GE(i, 0);
    EXPECT_EQ(agent.WaitEnded(c.name), kInvalid) << c.name;
    EXPECT_EQ(agent.Message(i).rfind("Failed to open " + c.dir + "/" + c.name + ": ", 0), 0u)
        << agent.Message(i);
    // The thread's non-zero end marks the slot failed when it is looked at.
    EXPECT_EQ(agent.Ask("CLEAR \\" + c.name + "\\").rfind("REPLY 2 0 Failed to open ", 0), 0u) << c.name;
    EXPECT_FALSE(fs::exists(up / c.name)) << c.name;
  }
  agent.ExpectLeavesAtEndOfInput();
}

// A transfer thread stuck in a system call never sees its stop flag: the
// agent still leaves at end of input, within its grace, and leaves no
// temporary file. The thread is stuck in libcurl's open of a file:// source
// on which this process holds a write lease: the open waits for the lease
// to be given up (or for the system's lease-break time, 45 s by default).
TEST(Shuttle64, LeavesAtEndOfInputWhileATransferIsStuck) {
  Agent agent;
  const fs::path src = agent.folder.path() / "src", dst = agent.folder.path() / "dst";
  fs::create_directories(src);
  fs::create_directories(dst);
  write_bytes(src / "leased", pattern(100000));
  // A lease break is announced with SIGIO, whose default ends the process.
  ::signal(SIGIO, SIG_IGN);
  const int lease = ::open((src / "leased").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(lease, 0);
  if (::fcntl(lease, F_SETLEASE, F_WRLCK) != 0) {
    ::close(lease);
    GTEST_SKIP() << "no file leases here: " << std::strerror(errno);
  }
  agent.FileOptions(src.string(), dst.string());
  EXPECT_EQ(agent.Ask("DOWNLOAD \\leased\\"), status_reply(kRunning, 0));
  // The break is under way once the thread waits in its open.
  EXPECT_TRUE(wait_for([&] { return ::fcntl(lease, F_GETLEASE) != F_WRLCK; }));
  EXPECT_TRUE(leftovers(dst).empty()) << "no name while it is written";
  EXPECT_EQ(open_temps(agent.link.pid(), dst).size(), 1u);

  const limn::AgentStatus ended = agent.link.close(std::chrono::seconds(15));
  ::close(lease);
  EXPECT_EQ(ended.state, limn::AgentState::kExited);
  EXPECT_EQ(ended.code, 0);
  EXPECT_FALSE(fs::exists(dst / "leased"));
  EXPECT_TRUE(leftovers(dst).empty());
  EXPECT_NE(agent.Log().find("did not stop"), std::string::npos) << agent.Log();
}

// A download stuck in a system call cannot see its stop: CLEAR still
// answers once its grace is over, the slot goes to no new request while
// the thread runs, and when the thread moves again it stops without
// putting the file in place.
TEST(Shuttle64, ClearOfAStuckDownloadStopsItWhenItMovesAgain) {
  Agent agent;
  const fs::path src = agent.folder.path() / "src", dst = agent.folder.path() / "dst";
  fs::create_directories(src);
  fs::create_directories(dst);
  write_bytes(src / "leased", pattern(100000));
  write_bytes(src / "next", pattern(1000, 3));
  ::signal(SIGIO, SIG_IGN);
  int lease = ::open((src / "leased").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(lease, 0);
  if (::fcntl(lease, F_SETLEASE, F_WRLCK) != 0) {
    ::close(lease);
    GTEST_SKIP() << "no file leases here: " << std::strerror(errno);
  }
  agent.FileOptions(src.string(), dst.string());
  EXPECT_EQ(agent.Ask("DOWNLOAD \\leased\\"), status_reply(kRunning, 0));
  EXPECT_TRUE(wait_for([&] { return ::fcntl(lease, F_GETLEASE) != F_WRLCK; }));
  EXPECT_EQ(agent.Ask("CLEAR \\leased\\"), kStoppedReply);
  EXPECT_NE(agent.Log().find("Orphaning unfinished transfer of file://localhost/"), std::string::npos)
      << agent.Log();
  EXPECT_EQ(load_thread_exit(agent.Slot(0)), kStillActive);

  EXPECT_EQ(agent.Ask("DOWNLOAD \\next\\"), status_reply(kRunning, 0));
  EXPECT_EQ(agent.Find("next"), 1);
  EXPECT_EQ(agent.WaitEnded("next"), kFinished) << agent.Message(1);
  EXPECT_EQ(agent.Ask("CLEAR \\next\\"), status_reply(kFinished, 100));

  // The lease goes: the open returns and the thread meets its stop.
  ::close(lease);
  lease = -1;
  ASSERT_TRUE(wait_for([&] { return load_thread_exit(agent.Slot(0)) != kStillActive; }));
  EXPECT_EQ(load_status(agent.Slot(0)), kFailed);
  EXPECT_EQ(agent.Ask("DOWNLOAD \\next\\ \\again\\"), status_reply(kRunning, 0));
  EXPECT_EQ(agent.Find("next"), 0);
  EXPECT_EQ(agent.WaitEnded("next"), kFinished) << agent.Message(0);
  EXPECT_EQ(agent.ExpectLeavesAtEndOfInput().code, 0);
  EXPECT_FALSE(fs::exists(dst / "leased"));
  EXPECT_EQ(read_bytes(dst / "again"), pattern(1000, 3));
  EXPECT_TRUE(leftovers(dst).empty());
}

// An agent whose parent is gone leaves after the line it is serving, even
// though its input stays open (here held by a process the parent left).
TEST(Shuttle64, LeavesWhenItsParentIsGone) {
  limn::test::TempFolder folder{"limn-shuttle"};
  fs::create_directories(folder.path() / "config");
  const limn::test::ScopedEnv config_env{"XDG_CONFIG_HOME", folder.File("config")};
  const std::string outcome = folder.File("outcome");
  const pid_t parent = ::fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    // The agent's parent: starts it, hands its pipes to a child of its
    // own, and leaves.
    limn::SharedBlock block;
    if (limn::SharedBlock::create(block_name(), sizeof(request_table), block) != 0) ::_exit(3);
    limn::ChildLink link;
    if (!link.open({LIMN_SHUTTLE64, {"0", "1"}, "parent"}).ok()) ::_exit(4);
    std::string reply;
    if (link.exchange("OPTION hostname first", reply, kReplyCapacity) != limn::ReplyRead::kReply) ::_exit(5);
    // Leave only once the agent waits for its next line: it has looked at
    // its parent for the last time before that line.
    if (!wait_for([&] { return limn::test::waits_in_read(link.pid()); })) ::_exit(7);
    block.reset();
    const pid_t self = ::getpid();
    const pid_t holder = ::fork();
    if (holder == 0) {
      const auto until = std::chrono::steady_clock::now() + kDeadline;
      while (::getppid() == self && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      std::string text;
      link.exchange("OPTION hostname second", text, kReplyCapacity);
      // The agent has left: its output ends.
      std::string more;
      const bool ended = link.read_line(more, kReplyCapacity) == limn::LineRead::kEnd;
      write_bytes(outcome + ".part", text + (ended ? "|end" : "|open"));
      fs::rename(outcome + ".part", outcome);
      ::_exit(0);
    }
    ::_exit(holder > 0 ? 0 : 6);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(parent, &status, 0), parent);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_TRUE(wait_for([&] { return fs::exists(outcome); })) << "the holder never saw the agent's output end";
  EXPECT_EQ(read_bytes(outcome), "REPLY 0 0 |end");
  const std::string log = read_bytes(folder.path() / "config" / "Limnotrace" / "limnotrace.log");
  EXPECT_NE(log.find("Child: parent exited with status"), std::string::npos) << log;
  EXPECT_EQ(log.find("Child reached end of file"), std::string::npos) << log;
}

class Shuttle64Nginx : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto binary = find_nginx();
    if (!binary) GTEST_SKIP() << "nginx is not installed (scripts/deps.sh installs it)";
    nginx = std::make_unique<Nginx>(*binary);
    ASSERT_TRUE(nginx->running()) << "nginx did not start";
  }
  std::unique_ptr<Nginx> nginx;
};

TEST_F(Shuttle64Nginx, HttpDownloadCarriesTheServerTimeAndA404FailsWithItsText) {
  Agent agent;
  const std::string bytes = pattern(2 * 1024 * 1024 + 5, 11);
  fs::create_directories(nginx->root() / "pub");
  write_bytes(nginx->root() / "pub" / "big.bin", bytes);
  set_mtime(nginx->root() / "pub" / "big.bin", kSourceTime);
  const fs::path dst = agent.folder.path() / "dst";
  fs::create_directories(dst);
  agent.Options({{"proto", "http"},
                 {"hostname", "127.0.0.1"},
                 {"hostport", std::to_string(nginx->port())},
                 {"hostdir", "pub"},
                 {"hostuser", "someone"},
                 {"hostpass", "pw-not-logged"},
                 {"localdir", dst.string()}});
  EXPECT_EQ(agent.Ask("DOWNLOAD \\big.bin\\ \\local.bin\\"), status_reply(kRunning, 0));
  EXPECT_EQ(agent.Ask("DOWNLOAD \\absent.bin\\"), status_reply(kRunning, 0));
  const int i = agent.Find("big.bin");
  ASSERT_EQ(agent.WaitEnded("big.bin"), kFinished) << agent.Message(i) << nginx->error_log();
  EXPECT_EQ(read_bytes(dst / "local.bin"), bytes);
  EXPECT_EQ(mtime_of(dst / "local.bin"), kSourceTime);
  EXPECT_EQ(agent.Ask("CLEAR \\big.bin\\"), status_reply(kFinished, 100));

  EXPECT_EQ(agent.WaitEnded("absent.bin"), kFailed);
  EXPECT_EQ(agent.Ask("CLEAR \\absent.bin\\"), status_reply(kFailed, 0, "HTTP 404: Not found"));
  EXPECT_FALSE(fs::exists(dst / "absent.bin"));
  EXPECT_TRUE(leftovers(dst).empty());
  EXPECT_EQ(agent.Log().find("pw-not-logged"), std::string::npos);
}

// CLEAR of a running upload stops it: the reply comes once its thread
// has ended, and the server never stores the file (a stop must not end
// the body as if the file ended there).
TEST_F(Shuttle64Nginx, ClearStopsARunningUpload) {
  Agent agent;
  const std::string bytes = pattern(2 * 1024 * 1024, 17);
  const fs::path src = agent.folder.path() / "src";
  fs::create_directories(src);
  write_bytes(src / "slow.dat", bytes);
  agent.Options({{"proto", "http"},
                 {"hostname", "127.0.0.1"},
                 {"hostport", std::to_string(nginx->port())},
                 {"hostdir", "/"},
                 {"localdir", src.string()},
                 {"maxspeed", "50000"}});
  EXPECT_EQ(agent.Ask("UPLOAD \\slow.dat\\"), status_reply(kRunning, 0));
  const int i = agent.Find("slow.dat");
  ASSERT_GE(i, 0);
  ASSERT_TRUE(wait_for([&] { return load_progress(agent.Slot(i)) >= 1; }));
  EXPECT_EQ(agent.Ask("CLEAR \\slow.dat\\"), kStoppedReply);
  EXPECT_NE(load_thread_exit(agent.Slot(i)), kStillActive);
  EXPECT_EQ(agent.ExpectLeavesAtEndOfInput().code, 0);
  EXPECT_FALSE(fs::exists(nginx->root() / "slow.dat"));
  EXPECT_EQ(read_bytes(src / "slow.dat"), bytes);
}

TEST_F(Shuttle64Nginx, HttpUploadPutsTheFile) {
  Agent agent;
  const std::string bytes = pattern(1024 * 1024 + 3, 13);
  const fs::path src = agent.folder.path() / "src";
  fs::create_directories(src);
  write_bytes(src / "report.dat", bytes);
  agent.Options({{"proto", "http"},
                 {"hostname", "127.0.0.1"},
                 {"hostport", std::to_string(nginx->port())},
                 {"hostdir", "/"},
                 {"localdir", src.string()}});
  EXPECT_EQ(agent.Ask("UPLOAD \\report.dat\\"), status_reply(kRunning, 0));
  const int i = agent.Find("report.dat");
  ASSERT_EQ(agent.WaitEnded("report.dat"), kFinished) << agent.Message(i) << nginx->error_log();
  EXPECT_EQ(load_progress(agent.Slot(i)), 100);
  EXPECT_EQ(read_bytes(nginx->root() / "report.dat"), bytes);
}

}  // namespace
