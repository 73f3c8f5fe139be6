// wincheck32 run as a user runs it, its input redirected from a file: the
// report's lines, in order, with this machine's values as id, hostname,
// uname, getent, ip and getfacl give them.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "logon_domain.h"
#include "program.h"
#include "temp_folder.h"
#include "test_accounts.h"

namespace {

namespace fs = std::filesystem;
using limn::test::command_output;
using limn::test::logon_domain;
using limn::test::trimmed;

using limn::test::words;

// Splits on line breaks; each break is dropped, and a final break adds no empty entry.
std::vector<std::string> lines(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Every piece appears, each after the one before.
::testing::AssertionResult in_order(const std::string& report, const std::vector<std::string>& pieces) {
  // Each search begins just past the previous match, so pieces must appear in the given order but
  // may have other text between them. Returning an AssertionResult puts the missing piece and the
  // whole report into the failure message.
  size_t at = 0;
  for (const auto& piece : pieces) {
    const size_t found = report.find(piece, at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure() << "missing (in order): [" << piece << "]\nreport:\n" << report;
    at = found + piece.size();
  }
  return ::testing::AssertionSuccess();
}

// The kernel release as "major.minor build n".
std::string version_line() {
  const std::string release = trimmed(command_output("uname -r"));
  // Up to three runs of digits are read, and a '.' or '-' after each is skipped. For
  // "6.8.0-45-generic" this gives 6, 8 and 0, so the line reads "6.8 build 0" followed by uname
  // -v. A part without digits stays 0.
  int n[3] = {0, 0, 0};
  size_t i = 0;
  for (int k = 0; k < 3 && i < release.size(); ++k) {
    while (i < release.size() && std::isdigit(static_cast<unsigned char>(release[i])))
      n[k] = n[k] * 10 + (release[i++] - '0');
    if (i < release.size() && (release[i] == '.' || release[i] == '-')) ++i;
  }
  return "Checking Windows version: " + std::to_string(n[0]) + "." + std::to_string(n[1]) + " build " +
         std::to_string(n[2]) + " " + trimmed(command_output("uname -v")) + " \n\n";
}

// "name, aa:bb:..., first IPv4 \n" for each adapter but the loopback.
std::vector<std::string> adapter_lines() {
  std::vector<std::string> out;
  // With -o, ip puts each link on one line. Its second word is the name with a ":" or "@parent"
  // suffix, which is cut here, so "veth1@if5:" becomes "veth1".
  for (const auto& line : lines(command_output("ip -o link show"))) {
    auto w = words(line);
    if (w.size() < 2) continue;
    std::string name = w[1].substr(0, w[1].find_first_of("@:"));
    std::string mac;
    bool loopback = false;
    // The word after link/ether is the MAC. A link/loopback word marks the loopback adapter, which
    // is left out.
    for (size_t i = 0; i + 1 < w.size(); ++i) {
      if (w[i] == "link/ether") mac = w[i + 1];
      if (w[i] == "link/loopback") loopback = true;
    }
    if (loopback) continue;
    // Only the adapter's first IPv4 line counts. The prefix length is cut from the address after
    // "inet", and an adapter without one is expected as 0.0.0.0.
    auto addr = words(command_output("ip -o -4 addr show dev " + name + " | head -n 1"));
    std::string ip = "0.0.0.0";
    for (size_t i = 0; i + 1 < addr.size(); ++i)
      if (addr[i] == "inet") ip = addr[i + 1].substr(0, addr[i + 1].find('/'));
    out.push_back((mac.empty() ? "" : name + ", " + mac) + ", " + ip + " \n");
  }
  return out;
}

// As `hostname -d` gives it, else the resolver's first search domain.
std::string dns_domain() {
  // Standard error is discarded, so a failing hostname -d yields an empty string.
  std::string d = trimmed(command_output("hostname -d 2>/dev/null"));
  // awk keeps the value from the last search or domain line, so the domain used is the first one
  // listed on that line.
  if (d.empty())
    d = trimmed(command_output("awk '$1==\"search\"||$1==\"domain\"{v=$2} END{print v}' /etc/resolv.conf"));
  // "(null)" is the text the report is expected to print when neither source names a domain.
  return d.empty() ? "(null)" : d;
}

// The users whose primary group is "users", then those its entry lists.
std::vector<std::string> users_members() {
  const std::string gid = trimmed(command_output("getent group users | cut -d: -f3"));
  // Accounts whose fourth passwd field is the users gid come first, in passwd order.
  std::vector<std::string> out =
      lines(command_output("getent passwd | awk -F: -v g=" + gid + " '$4==g{print $1}'"));
  std::string listed = trimmed(command_output("getent group users | cut -d: -f4"));
  std::istringstream in(listed);
  // Members listed in the group entry are appended unless already present, so an account that is
  // both is expected once.
  for (std::string m; std::getline(in, m, ',');)
    if (std::find(out.begin(), out.end(), m) == out.end()) out.push_back(m);
  return out;
}

// The rights words of an entry granting r, an owner entry granting rw, and
// the owner's effective rights on a file in a folder it may write.
constexpr const char* kReadWords =
    "READ, read data, read attributes, read ext. attributes, read permissions, \n";
constexpr const char* kOwnerWords =
    "READ, WRITE, read data, read attributes, read ext. attributes, write data, append data, write attributes, "
    "write ext. attributes, read permissions, change permissions, \n";
// The effective words differ from the owner entry's words only by "delete".
constexpr const char* kOwnerEffectiveWords =
    "READ, WRITE, read data, read attributes, read ext. attributes, write data, append data, write attributes, "
    "write ext. attributes, delete, read permissions, change permissions, \n";

class WinCheck : public ::testing::Test {
 protected:
  // Each test gets its own temporary folder and an input file holding one line break, which the
  // run reads as stdin. The final "Hit any key" prompt then has a key to read.
  void SetUp() override {
    fs::create_directories(folder_.path() / "tmp");
    std::ofstream(input_) << "\n";
  }
  // TMPDIR is given with a trailing slash, and stdin comes from input_. The settings folder is the
  // caller's choice, so tests can point it at missing or odd paths.
  limn::test::Run run(const std::string& config) {
    return limn::test::run_program(
        {.args = {LIMN_WINCHECK32},
         .env = {"XDG_CONFIG_HOME=" + config, "TMPDIR=" + (folder_.path() / "tmp").string() + "/"},
         .input = input_});
  }
  std::string config() const { return (folder_.path() / "config").string(); }
  std::string test_file() const { return config() + "/Limnotrace/empty.txt"; }
  // The fallback: the user's private folder in the temporary folder.
  std::string private_dir() const {
    // Built from the effective uid, with a trailing slash so that "empty.txt" can be appended as
    // the report prints it.
    return (folder_.path() / "tmp").string() + "/limnotrace-" + std::to_string(geteuid()) + "/";
  }

  limn::test::TempFolder folder_{"limn-wincheck"};
  // input_ is initialised from folder_, so folder_ must stay declared before it.
  std::string input_ = folder_.File("keys.txt");
};

TEST_F(WinCheck, ReportsThisMachineAndCreatesTheTestFileOnceWithItsExplicitList) {
  const std::string host = trimmed(command_output("hostname -s"));
  const std::string domain = logon_domain();
  const std::string user = trimmed(command_output("id -un"));
  const std::string uid = trimmed(command_output("id -u"));
  const std::string group = trimmed(command_output("id -gn"));
  const std::string passwd = trimmed(command_output("getent passwd " + uid));
  const auto fields = [&] {
    std::vector<std::string> f;
    std::istringstream in(passwd);
    for (std::string x; std::getline(in, x, ':');) f.push_back(x);
    return f;
  }();
  ASSERT_GE(fields.size(), 6u) << passwd;
  // The fifth passwd field holds the full name up to its first comma, and the sixth holds the home
  // folder. Fewer than six fields ends the test.
  const std::string full_name = fields[4].substr(0, fields[4].find(','));
  const std::string admins = trimmed(command_output("getent group sudo | cut -d: -f1"));
  // The sudo group's name is the administrators' entry in the expected list, so without that group
  // the test skips.
  if (admins.empty()) GTEST_SKIP() << "no group sudo on this machine";
  const std::string path = test_file();

  std::vector<std::string> expected = {
      "\n\t * * * LIMNOTRACE WINDOWS CHECKER * * * \n\n",
      version_line(),
      "You are logged in on " + host + " as user " + user + " \n",
      "Your domain Security ID is S-1-22-1 \n\n",
      "Found the following 1 referenced domains: \n\t" + domain + ", S-1-22-1 \n\n",
      "Your user ID is " + uid + ", your name is " + full_name + " \n",
      "your home directory is " + fields[5] + ", your password is checked on " + host + " \n",
      "Your application settings directory is " + config() + " \n",
      "Logged in on computer " + host + " in domain " + domain + " \n",
      "Login domain Security ID is S-1-22-1\n",
      "Authenticated as " + user + " in domain " + domain + " on server " + host + " \n",
      "Authentication domain Security ID is S-1-22-1\n",
      "Primary domain " + domain + " belongs to DNS domain " + dns_domain() + " \n",
      "Primary domain GUID not found\n\n",
      "Your account is member of the following groups: \n",
  };
  // One tab-indented line is expected per group from id -Gn, in id's order, then a blank line.
  for (const auto& g : words(command_output("id -Gn"))) expected.push_back("\t" + g + "\n");
  expected.push_back("\n");
  // The Users section is expected only when a users group exists.
  if (!trimmed(command_output("getent group users")).empty()) {
    expected.push_back("The following accounts are members of the Users group: \n");
    for (const auto& m : users_members()) expected.push_back("\t" + m + "\n");
    expected.push_back("\n");
  }
  expected.push_back("\nThe following Ethernet adapters are installed: \n");
  for (const auto& a : adapter_lines()) expected.push_back(a);
  // The new file's four entries are the owner with read and write, the owning group and the sudo
  // group with read, and Everyone with nothing. Users is granted an entry and loses it again, so
  // its permissions print empty.
  expected.insert(expected.end(),
                  {
                      "\n",
                      "File " + path + " does not exist - creating it. \n",
                      "File " + path + " has 4 explicit Access Control Entries: \n",
                      "User: " + user + "\tGrant " + kOwnerWords,
                      "Group: " + group + "\tGrant " + kReadWords,
                      "Group: " + admins + "\tGrant " + kReadWords,
                      "Group: Everyone\tGrant \n\n",
                      "Account " + user + " has the following permissions on file " + path + ": \n" +
                          kOwnerEffectiveWords + "\n",
                      "Access Control information on " + path + " added for Users. \n",
                      "Access Control information on " + path + " removed for Users. \n",
                      "Account Users has the following permissions on file " + path + ": \n\n\n",
                      "Last error message (if any) \n",
                      " [Hit any key to end program] \n",
                  });

  const auto first = run(config());
  EXPECT_EQ(first.exit_code, 0) << first.output;
  EXPECT_TRUE(in_order(first.output, expected));
  // Without -n, getfacl prints the group by name, matching the sudo group's name.
  EXPECT_EQ(command_output("getfacl -p -c '" + path + "'"),
            "user::rw-\ngroup::r--\ngroup:" + admins + ":r--\nmask::r--\nother::---\n\n");

  // The second run finds the file and lists the same entries.
  const auto second = run(config());
  EXPECT_EQ(second.exit_code, 0) << second.output;
  // The second run finds the file, so the creation line must be absent. The rest of the report,
  // with only that line removed, must still appear in order.
  EXPECT_EQ(second.output.find("does not exist - creating it"), std::string::npos) << second.output;
  expected.erase(
      std::find(expected.begin(), expected.end(), "File " + path + " does not exist - creating it. \n"));
  EXPECT_TRUE(in_order(second.output, expected));
}

TEST_F(WinCheck, OutsideADomainTheDomainStepsFailAndTheRunGoesOn) {
  // A NIS domain name or a "Domain Users" group means a domain may serve accounts, in which case
  // the expected failures would not hold.
  const std::string nis = trimmed(command_output("domainname 2>/dev/null"));
  if (!nis.empty() && nis != "(none)") GTEST_SKIP() << "this computer is in the NIS domain " << nis;
  if (!trimmed(command_output("getent group 'Domain Users'")).empty())
    GTEST_SKIP() << "a domain serves accounts";
  const std::string host = trimmed(command_output("hostname -s"));
  const auto r = run(config());
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // Outside a domain, the host name stands in for the domain in each line, and the
  // domain-controller and member lookups print their failures. The report still reaches its last
  // line with exit code 0.
  EXPECT_TRUE(
      in_order(r.output, {
                             "Logged in on computer " + host + " in domain " + host + " \n",
                             "Authenticated as ",
                             " in domain " + host + " on server " + host + " \n",
                             "NetGetDCName() failed: Function get_net_info() failed returning 2453: No "
                             "such file or directory\n",
                             "Primary domain " + host + " belongs to DNS domain ",
                             "Function get_members() failed returning 2220: No such file or directory\n",
                             "\nThe following Ethernet adapters are installed: \n",
                             "File " + test_file() + " has 4 explicit Access Control Entries: \n",
                             "Last error message (if any) \n",
                         }));
}

TEST_F(WinCheck, WithoutItsLogFolderTheTestFileGoesToAPrivateFolderInTheTemporaryFolder) {
  const std::string tmp = private_dir();
  // Two levels of the settings path are missing, so the log folder is not made and the test file
  // falls back to the private folder.
  const auto r = run(folder_.File("no/such/config"));
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(in_order(r.output, {
                                     "Your application settings directory was not found.\n",
                                     "File " + tmp + "empty.txt does not exist - creating it. \n",
                                     "File " + tmp + "empty.txt has 4 explicit Access Control Entries: \n",
                                     "Last error message (if any) \n",
                                 }));
  EXPECT_FALSE(fs::exists(folder_.File("no")));
  struct stat st {};
  // lstat looks at the private folder itself rather than anything it might link to. It must be a
  // directory with mode 0700.
  ASSERT_EQ(lstat(tmp.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(WinCheck, ItsLibraryCopyHoldsPathsOf400Characters) {
  // A settings folder of 395 characters fits; its log folder (11 more) does
  // not, so the test file goes to the temporary folder.
  const std::string parent = folder_.File(std::string(200, 'a'));
  std::string config = parent + "/";
  // Padding with 'b' brings the settings path to 395 characters. "/Limnotrace" adds 11, giving
  // 406, beyond the 400 the library holds.
  config += std::string(395 - config.size(), 'b');
  ASSERT_EQ(config.size(), 395u);
  fs::create_directories(parent);
  const std::string tmp = private_dir();
  const auto r = run(config);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(in_order(r.output, {
                                     "Your application settings directory is " + config + " \n",
                                     "File " + tmp + "empty.txt does not exist - creating it. \n",
                                 }));
  // The settings folder itself is made, but its Limnotrace subfolder is not.
  EXPECT_TRUE(fs::is_directory(config));
  EXPECT_FALSE(fs::exists(config + "/Limnotrace"));
}

TEST_F(WinCheck, ALineBreakInAFolderNameCannotFakeALineOfTheReport) {
  const std::string config = folder_.File("con\nfig");
  // The report shows the line break as '?', so the folder name cannot start a line of its own. The
  // file is still created under the real name.
  const std::string seen = folder_.File("con?fig");
  const auto r = run(config);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(in_order(r.output,
                       {
                           "Your application settings directory is " + seen + " \n",
                           "File " + seen + "/Limnotrace/empty.txt does not exist - creating it. \n",
                           "File " + seen + "/Limnotrace/empty.txt has 4 explicit Access Control Entries: \n",
                       }));
  EXPECT_TRUE(fs::exists(config + "/Limnotrace/empty.txt"));
}

TEST_F(WinCheck, ATestFileThatIsAFifoIsListedButNeverOpened) {
  fs::create_directories(config() + "/Limnotrace");
  // A FIFO at the test file's path is expected to be listed with three entries and its
  // permissions, then refused with the CreateFile message, with no creation line.
  ASSERT_EQ(mkfifo(test_file().c_str(), 0600), 0);
  const auto r = run(config());
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(in_order(
      r.output, {
                    "Pipe or other object " + test_file() + " has 3 explicit Access Control Entries: \n",
                    "Account ",
                    " has the following permissions on pipe or other object " + test_file() + ": \n",
                    "CreateFile( '" + test_file() + "') failed.\n",
                    "Last error message (if any) \n",
                }));
  EXPECT_EQ(r.output.find("does not exist - creating it"), std::string::npos) << r.output;
}

TEST_F(WinCheck, ATestFolderIsListedAsADirectoryAndGrantReachesWhatIsMadeInIt) {
  // A folder at the test file's path is expected to be reported as a directory with folder rights
  // such as "list folder". It gets the Users grant and revoke, then fails to open as a file.
  fs::create_directories(test_file());
  const auto r = run(config());
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(
      in_order(r.output, {
                             "Directory " + test_file() + " has ",
                             " has the following permissions on directory " + test_file() + ": \n",
                             "list folder, ",
                             "Access Control information on " + test_file() + " added for Users. \n",
                             "Access Control information on " + test_file() + " removed for Users. \n",
                             "CreateFile( '" + test_file() + "') failed.\n",
                         }));
  // Revoked again: no entry of the group is left in either list.
  const std::string acl = command_output("getfacl -n -p -c '" + test_file() + "'");
  // With -n, getfacl prints numeric ids, so any remaining entry of the users group, access or
  // default, would show as "group:<gid>:".
  const std::string users_gid = trimmed(command_output("getent group users | cut -d: -f3"));
  if (!users_gid.empty()) {
    EXPECT_EQ(acl.find("group:" + users_gid + ":"), std::string::npos) << acl;
  }
}

// Another account plants links where the test file would go without a
// settings folder: at the old place in the temporary folder (which it owns,
// so no sticky-folder rule of the kernel stands in the way) and at the name
// of the private folder. The checker, run as root, never lists, grants or
// revokes on root's file that they name.
TEST_F(WinCheck, AnotherAccountsLinksNeverLeadItToAFileOfRoots) {
  // Creating another account needs root and useradd, and the secret's list needs a users group.
  if (!limn::test::TestAccounts::available()) GTEST_SKIP() << "needs root and useradd";
  if (trimmed(command_output("getent group users")).empty()) GTEST_SKIP() << "no group users";
  limn::test::TestAccounts accounts("wc");
  const std::string other = accounts.add_user("mal");
  const struct passwd* pw = getpwnam(other.c_str());
  ASSERT_NE(pw, nullptr);
  const uid_t uid = pw->pw_uid;
  const gid_t gid = pw->pw_gid;
  const fs::path tmp = folder_.path() / "tmp";
  // The private folder's path without its trailing slash, so that a folder or a link can be
  // planted at that name.
  const fs::path mine = private_dir().substr(0, private_dir().size() - 1);
  // The temporary folder is handed to the other account, and the parent is opened to 0755 so that
  // account's paths can be reached.
  ASSERT_EQ(chmod(folder_.path().c_str(), 0755), 0);
  ASSERT_EQ(lchown(tmp.c_str(), uid, gid), 0);
  // Root's file, with an entry of the group the checker grants to and
  // revokes from: a revoke through a link would take it away.
  const std::string secret = folder_.File("secret.txt");
  std::ofstream(secret) << "root's\n";
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  // This users entry is what a revoke for Users would remove, so an unchanged list shows that no
  // revoke went through a link.
  ASSERT_EQ(std::system(("setfacl -m g:users:r-- '" + secret + "'").c_str()), 0);

  // lchown changes the owner of the link itself. Each planted link therefore belongs to the other
  // account, while the target stays root's.
  auto plant_link = [&](const std::string& target, const fs::path& at) {
    ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at;
    ASSERT_EQ(lchown(at.c_str(), uid, gid), 0) << at;
  };
  // A folder that any account may write, owned by the other account.
  auto plant_folder = [&](const fs::path& at) {
    ASSERT_TRUE(fs::create_directory(at)) << at;
    ASSERT_EQ(chmod(at.c_str(), 0777), 0);
    ASSERT_EQ(lchown(at.c_str(), uid, gid), 0) << at;
  };
  // The expected report when the private folder's name is taken: creation is tried and fails, the
  // folder is refused as not private, and the report still reaches its last line.
  const std::string made = mine.string() + "/empty.txt";
  const std::vector<std::string> taken = {
      "File " + made + " does not exist - creating it. \n",
      "Failed to create file " + made + ": \n",
      "Folder '" + mine.string() + "' is not a private folder of this account.\n",
      "Last error message (if any) \n",
  };
  // In the first case only the old-place link exists, so every listing, grant and revoke is
  // expected to name the file made in the private folder.
  struct Case {
    const char* name;
    std::function<void()> plant;
    std::vector<std::string> expected;
  } cases[] = {
      {"a link at the old place only",
       [] {},
       {
           "File " + made + " does not exist - creating it. \n",
           "File " + made + " has 4 explicit Access Control Entries: \n",
           "Access Control information on " + made + " added for Users. \n",
           "Access Control information on " + made + " removed for Users. \n",
       }},
      {"the private folder's name taken by its folder",
       [&] {
         // The other account's own folder sits at the private folder's name, holding a link to the
         // secret as empty.txt.
         plant_folder(mine);
         plant_link(secret, mine / "empty.txt");
       },
       taken},
      {"the private folder's name a link to its folder",
       [&] {
         // Here the private folder's name is itself a link to a folder elsewhere, which holds a
         // link to the secret.
         plant_folder(tmp / "elsewhere");
         plant_link(secret, tmp / "elsewhere" / "empty.txt");
         plant_link((tmp / "elsewhere").string(), mine);
       },
       taken},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all removes links themselves, not their targets, so each case starts with nothing
    // planted and the secret untouched.
    for (const fs::path& p : {tmp / "empty.txt", tmp / "elsewhere", mine}) fs::remove_all(p);
    // The link at the old place is planted in every case, under whatever the case adds.
    plant_link(secret, tmp / "empty.txt");
    c.plant();
    // The list and the stat of the secret are taken after planting, so only the run's own effect
    // is compared.
    const std::string acl_before = command_output("getfacl -p -c '" + secret + "'");
    struct stat before {};
    ASSERT_EQ(stat(secret.c_str(), &before), 0);

    // HOME and XDG_CONFIG_HOME both name missing folders, so the test file has to go to the
    // temporary folder where the links are.
    const auto r = limn::test::run_program(
        {.args = {LIMN_WINCHECK32},
         .env = {"HOME=" + folder_.File("no/such/home"), "XDG_CONFIG_HOME=" + folder_.File("no/such/config"),
                 "TMPDIR=" + tmp.string() + "/"},
         .input = input_});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(in_order(r.output, c.expected));
    EXPECT_EQ(command_output("getfacl -p -c '" + secret + "'"), acl_before);
    struct stat after {};
    ASSERT_EQ(stat(secret.c_str(), &after), 0);
    // Not even a change that was undone again: the inode's change time.
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
  }
}

}  // namespace
