// devprobe32 run as a developer runs it: against nginx on loopback, against
// a port nobody listens on, and without a URL; its folders and SIDs compared
// with the environment, id and getent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "http_servers.h"
#include "logon_domain.h"
#include "program.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using limn::test::command_output;
using limn::test::logon_domain;
using limn::test::run_program;
using limn::test::trimmed;

class DevProbe : public ::testing::Test {
 protected:
  // The probe's configuration and temporary folders point at these subfolders, so both must exist
  // before each test runs.
  void SetUp() override {
    fs::create_directories(folder_.path() / "config");
    fs::create_directories(folder_.path() / "tmp");
  }
  // The binary path LIMN_DEVPROBE32 becomes argv[0] and the caller's arguments follow.
  // XDG_CONFIG_HOME and TMPDIR are appended to a copy of the caller's environment, so every run
  // uses this test's folders.
  limn::test::Run probe(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
    std::vector<std::string> argv = {LIMN_DEVPROBE32};
    argv.insert(argv.end(), args.begin(), args.end());
    env.push_back("XDG_CONFIG_HOME=" + config());
    env.push_back("TMPDIR=" + (folder_.path() / "tmp").string());
    return run_program({.args = argv, .env = env});
  }
  std::string config() const { return (folder_.path() / "config").string(); }
  limn::test::TempFolder folder_{"limn-devprobe"};
};

// Each expected line is computed from the sources the probe is checked against: TMPDIR with a
// trailing slash, XDG_CONFIG_HOME, HOME, the passwd entry and id.
TEST_F(DevProbe, PrintsFoldersSidsAndThePagesStatusAndSize) {
  auto nginx_binary = limn::test::find_nginx();
  if (!nginx_binary) GTEST_SKIP() << "nginx is not installed";
  limn::test::Nginx nginx(*nginx_binary);
  ASSERT_TRUE(nginx.running()) << nginx.error_log();
  // A page of exactly 12345 bytes lets the size in the status line be checked to the byte.
  std::ofstream(nginx.root() / "page.html") << std::string(12345, 'p');

  const std::string url = "http://127.0.0.1:" + std::to_string(nginx.port()) + "/page.html";
  const auto r = probe({url});
  const std::string uid = trimmed(command_output("id -u"));
  const std::string user = trimmed(command_output("id -un"));
  // The sixth passwd field is the account's home folder as the name service records it.
  const std::string profile = trimmed(command_output("getent passwd " + uid + " | cut -d: -f6"));
  // HOME counts only when it is set and absolute; otherwise the expected home folder is the one
  // from the passwd entry.
  const std::string home =
      std::getenv("HOME") && std::getenv("HOME")[0] == '/' ? std::getenv("HOME") : profile;
  const std::string expected[] = {
      "Temporary folder: " + (folder_.path() / "tmp").string() + "/\n",
      "Application data folder: " + config() + "\n",
      "Home folder: " + home + "\n",
      "Profile folder: " + profile + "\n",
      "Log file: " + config() + "/Limnotrace/limnotrace.log\n",
      "User SID: S-1-22-1-" + uid + " (" + user + ")\n",
      "Group SID: S-1-22-2-" + trimmed(command_output("id -g")) + " (" + trimmed(command_output("id -gn")) +
          ")\n",
      "Domain SID: S-1-22-1 (" + logon_domain() + ")\n",
      "Account SID of " + user + ": S-1-22-1-" + uid + " (" + user + ")\n",
      "Fetching " + url + "\n",
      "HTTP status 200, 12345 bytes\n",
  };
  // Each search starts where the previous match ended. The lines must therefore appear in this
  // order, though any other output may sit between them.
  size_t at = 0;
  for (const auto& line : expected) {
    const size_t found = r.output.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing in order: " << line << "\n" << r.output;
    at = found + line.size();
  }
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // A successful run also leaves its log file under the configuration folder.
  EXPECT_TRUE(fs::exists(config() + "/Limnotrace/limnotrace.log"));
}

TEST_F(DevProbe, AMissingPageIsItsStatusAndAFailure) {
  auto nginx_binary = limn::test::find_nginx();
  if (!nginx_binary) GTEST_SKIP() << "nginx is not installed";
  limn::test::Nginx nginx(*nginx_binary);
  ASSERT_TRUE(nginx.running()) << nginx.error_log();
  const auto r = probe({"http://127.0.0.1:" + std::to_string(nginx.port()) + "/missing.html"});
  EXPECT_NE(r.output.find("HTTP status 404, "), std::string::npos) << r.output;
  // A 404 is still reported with its status line, but the exit code becomes 1.
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(DevProbe, ARefusedConnectionPrintsLibcurlsTextAndFails) {
  // The port comes from free_port, so the connection is expected to be refused. libcurl's error 7
  // text appears, and no status line is printed.
  const int port = limn::test::free_port();
  const auto r = probe({"http://127.0.0.1:" + std::to_string(port) + "/"});
  EXPECT_NE(
      r.output.find("libcurl error 7: Couldn't connect to server: Failed to connect to 127.0.0.1 port " +
                    std::to_string(port)),
      std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("HTTP status"), std::string::npos) << r.output;
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(DevProbe, WithoutAUrlItFetchesTheBuildsTestPage) {
  // Through a proxy nobody serves, so the test never leaves this machine.
  const std::string proxy = "http://127.0.0.1:" + std::to_string(limn::test::free_port());
  // An empty no_proxy leaves no host exempt, so the default URL from LIMN_TEST_URL goes through
  // the loopback proxy and fails there with error 7.
  const auto r = probe({}, {"http_proxy=" + proxy, "https_proxy=" + proxy, "no_proxy="});
  EXPECT_NE(r.output.find(std::string("Fetching ") + LIMN_TEST_URL + "\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("libcurl error 7: "), std::string::npos) << r.output;
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(DevProbe, OtherSchemesAndExtraArgumentsAreRefused) {
  // A file URL is refused with libcurl error 1, with exit code 1.
  const auto scheme = probe({"file:///etc/passwd"});
  EXPECT_NE(scheme.output.find("libcurl error 1: Unsupported protocol"), std::string::npos) << scheme.output;
  EXPECT_EQ(scheme.exit_code, 1);
  // A line break inside the URL would end the request line early: refused.
  const auto broken = probe({"http://127.0.0.1/page\r\nX-Injected: 1"});
  EXPECT_NE(broken.output.find("libcurl error 3: URL using bad/illegal format or missing URL"),
            std::string::npos)
      << broken.output;
  EXPECT_EQ(broken.exit_code, 1);
  // A second argument is a usage error with exit code 2, kept apart from the exit code 1 of a
  // failed fetch.
  const auto extra = probe({"http://127.0.0.1/", "more"});
  EXPECT_NE(extra.output.find("usage: devprobe32 [url]"), std::string::npos) << extra.output;
  EXPECT_EQ(extra.exit_code, 2);
}

}  // namespace
