// The account and SID functions of the checker's library copy, compared
// with what id, getent, hostname and domainname say on this machine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "logon_domain.h"
#include "program.h"
#include "trk.h"

namespace {

using limn::test::command_output;
using limn::test::logon_domain;
using limn::test::trimmed;

struct SidDeleter {
  // The deleter hands each SID back to free_sid. A SidPtr therefore releases it on every exit from
  // a test, including an ASSERT's early return.
  void operator()(trk_sid* sid) const { free_sid(sid); }
};
using SidPtr = std::unique_ptr<trk_sid, SidDeleter>;

std::string text_of(const trk_sid* sid) {
  char text[MAX_STRLEN + 1] = "";
  // sid2text returns non-zero on success. The "<no text>" placeholder makes a failure show up as a
  // mismatch in the comparison.
  return sid2text(sid, text, MAX_STRLEN) ? std::string(text) : std::string("<no text>");
}

std::string name_of(const trk_sid* sid) {
  char name[MAX_STRLEN + 1] = "";
  // get_sid_name returns 0 on success; any other result yields "<no name>".
  return get_sid_name(sid, name, MAX_STRLEN) == 0 ? std::string(name) : std::string("<no name>");
}

// Outside a domain the logon domain is the short host name, so any difference between the two is
// taken to mean a domain.
bool in_a_domain() { return logon_domain() != trimmed(command_output("hostname -s")); }

class Sids : public ::testing::Test {
 protected:
  void SetUp() override { str_print(err_msg, 1, ""); }
};

TEST_F(Sids, TheTokensUserAndGroupAreTheUnixAccountsOfIdAndTheirNames) {
  SidPtr me(get_my_sid());
  SidPtr ours(get_our_sid());
  ASSERT_TRUE(me && ours) << err_msg;
  // The user's SID is expected as S-1-22-1- followed by the uid, and the group's as S-1-22-2-
  // followed by the gid. Each must name back to id's names.
  EXPECT_EQ(text_of(me.get()), "S-1-22-1-" + trimmed(command_output("id -u")));
  EXPECT_EQ(text_of(ours.get()), "S-1-22-2-" + trimmed(command_output("id -g")));
  EXPECT_EQ(name_of(me.get()), trimmed(command_output("id -un")));
  EXPECT_EQ(name_of(ours.get()), trimmed(command_output("id -gn")));
  EXPECT_STREQ(err_msg, "");
}

TEST_F(Sids, AccountsByNameAreUsersThenGroupsOfTheNameService) {
  struct Case {
    std::string account;
    std::string expected;
  };
  const std::string user = trimmed(command_output("id -un"));
  // Both fields come from the same getent line. Without a users group they are empty, and the loop
  // skips that case.
  const std::string group = trimmed(command_output("getent group users | cut -d: -f1"));
  const std::string gid = trimmed(command_output("getent group users | cut -d: -f3"));
  // The logon domain's own name resolves to the bare S-1-22-1, with no trailing id.
  const Case cases[] = {
      {user, "S-1-22-1-" + trimmed(command_output("id -u"))},
      {"root", "S-1-22-1-0"},
      {group, "S-1-22-2-" + gid},
      {logon_domain(), "S-1-22-1"},
  };
  for (const auto& c : cases) {
    if (c.account.empty()) continue;
    SidPtr sid(get_user_sid(c.account.c_str(), nullptr));
    ASSERT_TRUE(sid) << c.account << ": " << err_msg;
    EXPECT_EQ(text_of(sid.get()), c.expected) << c.account;
    // Each SID must name back to exactly the account it was looked up from.
    EXPECT_EQ(name_of(sid.get()), c.account) << c.account;
  }
  // This computer by its name answers the same.
  SidPtr local(get_user_sid("root", trimmed(command_output("hostname -s")).c_str()));
  ASSERT_TRUE(local) << err_msg;
  EXPECT_EQ(text_of(local.get()), "S-1-22-1-0");
}

TEST_F(Sids, UnknownAccountsAndOtherSystemsFailWithTheirMessages) {
  struct Case {
    const char* account;
    const char* system;
    const char* message;
  };
  // Each message is the failing call's text, then the function name with its return value 0, then
  // the error text. A name with a trailing carriage return and an empty name fail just like an
  // unknown one.
  const Case cases[] = {
      {"limn-no-such-account", nullptr,
       "LookupAccountName() failed: Function get_user_sid() failed returning 0: No such file or directory"},
      {"root\r", nullptr,
       "LookupAccountName() failed: Function get_user_sid() failed returning 0: No such file or directory"},
      {"", nullptr,
       "LookupAccountName() failed: Function get_user_sid() failed returning 0: No such file or directory"},
      {"root", "\\\\fileserver.example.org",
       "LookupAccountName() failed: Function get_user_sid() failed returning 0: No route to host"},
  };
  for (const auto& c : cases) {
    // Clearing err_msg per case keeps one case's message from standing in for the next.
    str_print(err_msg, 1, "");
    SidPtr sid(get_user_sid(c.account, c.system));
    EXPECT_FALSE(sid) << c.account;
    EXPECT_STREQ(err_msg, c.message) << c.account;
  }
}

TEST_F(Sids, TheLogonDomainIsTheComputerOutsideADomainAndItsSidTheUsersDomain) {
  char domain[MAX_STRLEN + 1] = "";
  ASSERT_EQ(get_logon_domain(domain, MAX_STRLEN), 0) << err_msg;
  EXPECT_EQ(domain, logon_domain());
  SidPtr sid(get_my_domain_sid());
  ASSERT_TRUE(sid) << err_msg;
  EXPECT_EQ(text_of(sid.get()), "S-1-22-1");
  EXPECT_EQ(name_of(sid.get()), logon_domain());
  // Too small a buffer is a failure, never a cut name.
  const size_t length = std::strlen(domain);
  char exact[MAX_STRLEN + 1] = "";
  EXPECT_EQ(get_logon_domain(exact, length), 0);
  EXPECT_STREQ(exact, domain);
  EXPECT_EQ(get_logon_domain(exact, length - 1), -1);
  EXPECT_STREQ(exact, "");
}

TEST_F(Sids, WellKnownGroupsAreTheGroupsThatStandForThem) {
  const std::string sudo_gid = trimmed(command_output("getent group sudo | cut -d: -f3"));
  if (!sudo_gid.empty()) {
    // Where a sudo group exists, value 26 must give that group's SID.
    SidPtr admins(get_known_sid(26));
    ASSERT_TRUE(admins) << err_msg;
    EXPECT_EQ(text_of(admins.get()), "S-1-22-2-" + sudo_gid);
  }
  if (in_a_domain()) GTEST_SKIP() << "this computer is in a domain";
  // Outside a domain there are no domain admins: the message, then the reason.
  str_print(err_msg, 1, "");
  // Outside a domain, value 41 fails with ENOENT's text, and value 12345 fails with EINVAL's.
  SidPtr domain_admins(get_known_sid(41));
  EXPECT_FALSE(domain_admins);
  EXPECT_STREQ(
      err_msg,
      "CreateWellKnownSid( 41) failed.Function get_known_sid() failed returning 0: No such file or directory");
  str_print(err_msg, 1, "");
  EXPECT_FALSE(SidPtr(get_known_sid(12345)));
  EXPECT_STREQ(
      err_msg,
      "CreateWellKnownSid( 12345) failed.Function get_known_sid() failed returning 0: Invalid argument");
}

TEST_F(Sids, TextFormAndNamesRefuseWhatTheyCannotHold) {
  SidPtr me(get_my_sid());
  ASSERT_TRUE(me);
  const std::string full = text_of(me.get());
  char text[64] = "";
  // sid2text returns the text's length when the limit fits it exactly. It returns 0 when the limit
  // is one character short or the SID is null.
  EXPECT_EQ(sid2text(me.get(), text, full.size()), static_cast<int>(full.size()));
  EXPECT_EQ(text, full);
  EXPECT_EQ(sid2text(me.get(), text, full.size() - 1), 0);
  EXPECT_EQ(sid2text(nullptr, text, sizeof text - 1), 0);
  // A SID no account has: no name, and why.
  trk_sid stranger = *me;
  // Changing the last authority byte of a copy of the user's SID gives a SID that the test expects
  // no account to have.
  stranger.authority[5] = 5;
  char name[MAX_STRLEN + 1] = "";
  EXPECT_EQ(get_sid_name(&stranger, name, MAX_STRLEN), -1);
  EXPECT_STREQ(
      err_msg,
      "LookupAccountSid() failed: Function get_sid_name() failed returning 0: No such file or directory");
  // A large authority is written in hexadecimal, as Windows writes it.
  trk_sid big{1, 1, {0x12, 0, 0, 0, 0, 0x01}, {7}};
  // The six authority bytes read as one number, 0x120000000001. "S-1-" plus those 14 characters
  // plus "-7" make 20, the returned length.
  EXPECT_EQ(sid2text(&big, text, sizeof text - 1), 20);
  EXPECT_STREQ(text, "S-1-0x120000000001-7");
}

}  // namespace
