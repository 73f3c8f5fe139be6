// The worker's preparation in this process, without starting a transfer:
// the URL it builds, what it refuses and why, and the SSH files it finds.
#include <gtest/gtest.h>

#include <curl/curl.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "files.h"
#include "scoped_env.h"
#include "temp_folder.h"
#include "transfer_worker.h"
#include "trk.h"

namespace {

using namespace limn::link;
using namespace limn::agent;
namespace fs = std::filesystem;

// Each test gets a fresh temporary folder, with HOME pointed at its home directory so that
// home/.ssh stands in for the user's SSH directory. It also gets a transfer_request, held through
// unique_ptr, that is reset to a plain download.
class Prepare : public ::testing::Test {
 protected:
  void SetUp() override {
    // libcurl's global state must exist before the worker creates a handle. TearDown releases it,
    // so each test pairs one init with one cleanup.
    ASSERT_EQ(curl_global_init(CURL_GLOBAL_ALL), CURLE_OK);
    fs::create_directories(folder.path() / "home" / ".ssh");
    // Both checks start on. Tests that need unchecked behaviour call Reset(0) themselves.
    Reset(1);
  }
  // A download of data.csv from files.example into the folder.
  void Reset(int checks) {
    *request = transfer_request{};
    request->check_host = checks;
    request->check_cert = checks;
    std::snprintf(request->host_name, sizeof request->host_name, "%s", "files.example");
    std::snprintf(request->file, sizeof request->file, "%s", "data.csv");
    std::snprintf(request->local_dir, sizeof request->local_dir, "%s", folder.File("").c_str());
  }
  void TearDown() override { curl_global_cleanup(); }

  // Each run builds a new worker that logs to log_path and prepares slot 3. It returns 0 on
  // success or -1 on refusal, with the reason left in the slot's message.
  int Run() {
    TransferWorker worker(log_path);
    return worker.prepare_transfer(3, *request);
  }
  std::string Message() const { return request->message; }
  std::string Log() const { return limn::test::read_bytes(log_path); }
  // Only the file's existence matters to the worker's search, not its contents.
  void Touch(const std::string& leaf) { std::ofstream(folder.path() / "home" / ".ssh" / leaf) << "x\n"; }

  limn::test::TempFolder folder{"limn-prepare"};
  // Members are built in order, so folder exists before HOME and log_path are derived from it.
  // HOME is restored when the fixture goes.
  limn::test::ScopedEnv home{"HOME", folder.File("home")};
  std::string log_path = folder.File("limnotrace.log");
  std::unique_ptr<transfer_request> request = std::make_unique<transfer_request>();
};

// The protocol is kept as given, upper case included, and the port goes into the URL. The space in
// host_dir is percent-encoded in the URL, and host_dir itself gains a trailing slash. With no
// local name given, the remote name is used, and a curl handle is stored in the slot.
TEST_F(Prepare, BuildsTheEscapedUrlAndTakesTheRemoteNameLocally) {
  std::snprintf(request->proto, sizeof request->proto, "%s", "FTP");
  std::snprintf(request->host_dir, sizeof request->host_dir, "%s", "in box");
  request->host_port = 2121;
  ASSERT_EQ(Run(), 0) << Message();
  EXPECT_STREQ(request->url, "FTP://files.example:2121/in%20box/data.csv");
  EXPECT_STREQ(request->host_dir, "in box/");
  EXPECT_STREQ(request->local_file, "data.csv");
  EXPECT_NE(request->curl, 0u);
}

// Certificate checking is off here. host_port was left 0 by Reset, and no port appears in the URL.
TEST_F(Prepare, AnUnknownProtocolBecomesHttps) {
  std::snprintf(request->proto, sizeof request->proto, "%s", "gopher");
  request->check_cert = 0;
  ASSERT_EQ(Run(), 0) << Message();
  EXPECT_STREQ(request->proto, "https");
  EXPECT_STREQ(request->url, "https://files.example/data.csv");
}

// A named change applied to a fresh http request, and the exact reason expected for it.
struct Refusal {
  const char* name;
  void (*change)(transfer_request&);
  std::string message;  // "@" stands for the folder
};

// Each case starts from Reset(1) with http and applies one change. It then expects -1, status
// kInvalid and the reason. A two-character file or host name counts as missing, and a
// 240-character host_dir is refused with the whole URL quoted in the message.
TEST_F(Prepare, RefusesWithItsReason) {
  const Refusal cases[] = {
      {"two_character_name", [](transfer_request& r) { std::snprintf(r.file, sizeof r.file, "ab"); },
       "Missing filename"},
      {"short_host", [](transfer_request& r) { std::snprintf(r.host_name, sizeof r.host_name, "ab"); },
       "Missing hostname"},
      {"no_local_dir", [](transfer_request& r) { r.local_dir[0] = 0; }, "Missing local directory"},
      {"long_url",
       [](transfer_request& r) {
         std::snprintf(r.host_dir, sizeof r.host_dir, "%s", std::string(240, 'd').c_str());
       },
       "URL http://files.example/" + std::string(240, 'd') + "/data.csv contains untranslatable characters"},
      {"https_upload_without_source",
       [](transfer_request& r) {
         // An https upload needs its local source, and the folder holds no data.csv in this test.
         // The reason therefore names the full local path.
         std::snprintf(r.proto, sizeof r.proto, "https");
         r.upload = 1;
       },
       "Input file @data.csv not found"},
  };
  for (const Refusal& c : cases) {
    Reset(1);
    std::snprintf(request->proto, sizeof request->proto, "%s", "http");
    c.change(*request);
    EXPECT_EQ(Run(), -1) << c.name;
    EXPECT_EQ(load_status(*request), kInvalid) << c.name;
    std::string expected = c.message;
    // The placeholder becomes the folder path, and the file name is appended to it directly.
    if (const auto at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, folder.File(""));
    // The slot holds at most kMessageChars, so long reasons are compared after the same cut.
    EXPECT_EQ(Message(), expected.substr(0, kMessageChars)) << c.name;
  }
}

// Known hosts are looked up when the host is checked, the key files when
// certificates are: home's .ssh first, id_rsa before id_dsa.
TEST_F(Prepare, SshFilesFollowTheChecks) {
  // No id_rsa exists here, yet id_rsa.pub does. The public key is therefore id_rsa.pub while the
  // private key falls through to id_dsa, which shows that each file is searched for on its own
  // rather than as a pair.
  Touch("known_hosts");
  Touch("id_dsa");
  Touch("id_rsa.pub");
  Touch("id_dsa.pub");
  const std::string ssh = folder.File("home/.ssh");
  std::snprintf(request->proto, sizeof request->proto, "%s", "sftp");
  ASSERT_EQ(Run(), 0) << Message();
  EXPECT_EQ(std::string(request->known_hosts), ssh + "/known_hosts");
  EXPECT_EQ(std::string(request->pub_key), ssh + "/id_rsa.pub");
  EXPECT_EQ(std::string(request->priv_key), ssh + "/id_dsa");
  const std::string log = Log();
  EXPECT_NE(log.find("Child sets known_hosts = " + ssh + "/known_hosts"), std::string::npos) << log;
  EXPECT_NE(log.find("Child sets private key = " + ssh + "/id_dsa"), std::string::npos) << log;

  Reset(0);
  std::snprintf(request->proto, sizeof request->proto, "%s", "scp");
  std::snprintf(request->pub_key, sizeof request->pub_key, "%s", "/given/key.pub");
  // The log is removed first, so the absence of any "Child sets" line reflects this run only.
  fs::remove(log_path);
  ASSERT_EQ(Run(), 0) << Message();  // check_host and check_cert off
  EXPECT_EQ(request->known_hosts[0], 0);
  EXPECT_EQ(request->priv_key[0], 0);
  EXPECT_EQ(Log().find("Child sets"), std::string::npos) << Log();
}

// With no known-hosts file libcurl would take any host key: an sftp or scp
// transfer whose host is checked is refused before it connects, naming
// where known_hosts was looked for. https has no host keys to look up.
TEST_F(Prepare, SshWithoutKnownHostsIsRefusedWhileTheHostIsChecked) {
  // The expected reason names the directory that was searched: home/.ssh under the test's HOME.
  const std::string unchecked =
      "Host key of files.example cannot be checked: no known hosts file given (\"knownhosts\") or found in " +
      folder.File("home/.ssh");
  struct Case {
    const char* proto;
    int check_host;
    const char* known_hosts;
    int result;
    std::string message;
  };
  // A known_hosts value as short as "kh" counts as unset. An https request with its host checked
  // still passes, because nothing is looked up.
  const Case cases[] = {
      {"sftp", 1, "", -1, unchecked},            // ~/.ssh holds no known_hosts
      {"scp", 1, "", -1, unchecked},             // the same
      {"sftp", 1, "kh", -1, unchecked},          // too short a name is no name
      {"sftp", 0, "", 0, ""},                    // not checked
      {"sftp", 1, "/given/known_hosts", 0, ""},  // libcurl checks against it
      {"https", 1, "", 0, ""},                   // no host keys
  };
  for (const Case& c : cases) {
    Reset(1);
    request->check_host = c.check_host;
    std::snprintf(request->proto, sizeof request->proto, "%s", c.proto);
    std::snprintf(request->known_hosts, sizeof request->known_hosts, "%s", c.known_hosts);
    const std::string what =
        std::string(c.proto) + " checkhost " + std::to_string(c.check_host) + " '" + c.known_hosts + "'";
    EXPECT_EQ(Run(), c.result) << what << ": " << Message();
    EXPECT_EQ(Message(), c.message) << what;
    // Status is compared only on refusal, since a successful preparation sets no kInvalid.
    if (c.result != 0) {
      EXPECT_EQ(load_status(*request), kInvalid) << what;
    }
  }
}

// libcurl keeps its own copies of the passwords; the slot, which the
// module can read for the agent's whole life, is left with zeros in their
// place, whether the preparation went through or was refused.
TEST_F(Prepare, PasswordsLeaveTheSlot) {
  // Every case fills user and password for both the host and a proxy. The refused case fails on
  // its two-character host name.
  const struct {
    const char* name;
    const char* proto;
    const char* host_name;
    int result;
  } cases[] = {
      {"prepared", "ftp", "files.example", 0},
      {"refused", "ftp", "ab", -1},
      {"proxied_sftp", "sftp", "files.example", 0},
  };
  // The whole kTextBytes of each password buffer is compared against zeros, so bytes after the
  // terminator must be cleared too. The user names must survive.
  const std::string zeros(kTextBytes, '\0');
  // known_hosts is created so that the sftp case passes the host-key check and reaches the end of
  // preparation.
  Touch("known_hosts");
  for (const auto& c : cases) {
    Reset(1);
    std::snprintf(request->proto, sizeof request->proto, "%s", c.proto);
    std::snprintf(request->host_name, sizeof request->host_name, "%s", c.host_name);
    std::snprintf(request->host_user, sizeof request->host_user, "%s", "gauger");
    std::snprintf(request->host_pass, sizeof request->host_pass, "%s", "S3cret-host-pw");
    std::snprintf(request->proxy_name, sizeof request->proxy_name, "%s", "proxy.example");
    std::snprintf(request->proxy_user, sizeof request->proxy_user, "%s", "relay");
    std::snprintf(request->proxy_pass, sizeof request->proxy_pass, "%s", "Pr0xy-pw");
    EXPECT_EQ(Run(), c.result) << c.name << ": " << Message();
    EXPECT_EQ(std::string(request->host_pass, kTextBytes), zeros) << c.name;
    EXPECT_EQ(std::string(request->proxy_pass, kTextBytes), zeros) << c.name;
    EXPECT_STREQ(request->host_user, "gauger") << c.name;
    EXPECT_STREQ(request->proxy_user, "relay") << c.name;
  }
}

// The SSH protocols get a larger buffer than the rest; an upload the same.
TEST_F(Prepare, ReceiveBufferFollowsTheProtocol) {
  // sftp and scp get 262144 bytes. Every other protocol here gets 4096, including an ftps upload
  // and an unknown protocol that becomes https.
  const struct {
    const char* proto;
    int upload;
    const char* logged;
  } cases[] = {
      {"sftp", 0, "Child's receive buffer: 262144 bytes"}, {"scp", 1, "Child's receive buffer: 262144 bytes"},
      {"http", 0, "Child's receive buffer: 4096 bytes"},   {"https", 0, "Child's receive buffer: 4096 bytes"},
      {"ftp", 0, "Child's receive buffer: 4096 bytes"},    {"ftps", 1, "Child's receive buffer: 4096 bytes"},
      {"tftp", 0, "Child's receive buffer: 4096 bytes"},   {"file", 0, "Child's receive buffer: 4096 bytes"},
      {"gopher", 0, "Child's receive buffer: 4096 bytes"},
  };
  // The source file is created so that the upload cases are not refused.
  std::ofstream(folder.path() / "data.csv") << "1,2\n";
  for (const auto& c : cases) {
    // With checks off, sftp and scp are not refused for lacking known_hosts.
    Reset(0);
    std::snprintf(request->proto, sizeof request->proto, "%s", c.proto);
    request->upload = c.upload;
    fs::remove(log_path);
    ASSERT_EQ(Run(), 0) << c.proto << ": " << Message();
    const std::string log = Log();
    EXPECT_NE(log.find(std::string(c.logged) + "\n"), std::string::npos) << c.proto << ": " << log;
    // The second search starts one past the first match, so the buffer size must be logged exactly
    // once per run.
    EXPECT_EQ(log.find("receive buffer", log.find("receive buffer") + 1), std::string::npos) << log;
  }
}

// These helpers take no request. On failure they return -1, empty the path and leave the reason in
// the global err_msg. SetUp created home/.ssh but no files, so only find_ssh_dir succeeds and
// returns that directory.
TEST_F(Prepare, MissingSshFilesLeaveTheReasonInErrMsg) {
  char path[kPathChars + 1] = "stale";
  EXPECT_EQ(find_known_hosts(path), -1);
  EXPECT_STREQ(path, "");
  EXPECT_STREQ(err_msg, "Current user's known hosts file not found");
  EXPECT_EQ(find_private_key(path), -1);
  EXPECT_STREQ(err_msg, "Current user's private SSH key not found");
  EXPECT_EQ(find_ssh_dir(path), 0);
  EXPECT_EQ(std::string(path), folder.File("home/.ssh"));
}

}  // namespace
