// Accounts from the name service, checked against what getent and id say
// about accounts made for the test.
#include "limn/accounts.h"

#include <gtest/gtest.h>

#include "program.h"
#include "test_accounts.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using limn::test::command_output;
using limn::test::words;

// root resolves both by name and by id 0, and still counts as a normal account.
TEST(Accounts, RootByNameAndById) {
  const auto by_name = limn::find_user("root");
  ASSERT_TRUE(by_name);
  EXPECT_EQ(by_name->id, 0u);
  const auto by_id = limn::find_user(limn::AccountId{0});
  ASSERT_TRUE(by_id);
  EXPECT_EQ(by_id->name, "root");
  EXPECT_TRUE(limn::is_normal_account(*by_id));
}

TEST(Accounts, UnknownAndUnusableNamesGiveEnoent) {
  // Each name must fail with ENOENT: an unknown one, a six-character name whose embedded NUL
  // follows "root", and the empty name.
  for (const std::string& name :
       {std::string("no-such-account-limn"), std::string("root\0x", 6), std::string()}) {
    errno = 0;
    EXPECT_FALSE(limn::find_user(name)) << name;
    EXPECT_EQ(errno, ENOENT) << name;
    errno = 0;
    EXPECT_FALSE(limn::find_group(name)) << name;
    EXPECT_EQ(errno, ENOENT) << name;
  }
}

// Other tests make and remove accounts of their own meanwhile: a listing
// counts when getent gave the same names just before and just after it.
template <class List>
void expect_listing_matches(List list, const std::string& command) {
  // Up to 20 tries. A try counts only when getent printed the same names before and after the
  // listing; otherwise the accounts changed while it ran.
  for (int attempt = 0; attempt < 20; ++attempt) {
    const std::vector<std::string> before = words(command_output(command));
    std::vector<std::string> names;
    for (const auto& entry : list()) names.push_back(entry.name);
    if (before != words(command_output(command))) continue;
    EXPECT_EQ(names, before) << command;
    return;
  }
  ADD_FAILURE() << "the accounts kept changing: " << command;
}

TEST(Accounts, EnumerationsMatchGetent) {
  expect_listing_matches(
      [] {
        auto users = limn::list_users();
        // errno is not cleared before list_users, so this expects it to be 0 after the call.
        EXPECT_EQ(errno, 0);
        return users;
      },
      "getent passwd | cut -d: -f1");
  expect_listing_matches([] { return limn::list_groups(); }, "getent group | cut -d: -f1");
}

TEST(Accounts, ServiceAndMachineAccountsAreNotNormal) {
  const auto daemon = limn::find_user("daemon");
  ASSERT_TRUE(daemon);
  // daemon, a service account, is not normal.
  EXPECT_FALSE(limn::is_normal_account(*daemon));
  limn::UserAccount machine;
  machine.name = "host$";
  machine.id = 5000;
  // The machine account names differ only by the trailing "$": "host$" with id 5000 is not normal,
  // while "host" is.
  EXPECT_FALSE(limn::is_normal_account(machine));
  EXPECT_TRUE(limn::is_machine_account("host$"));
  machine.name = "host";
  EXPECT_TRUE(limn::is_normal_account(machine));
}

TEST(Accounts, CurrentUserIsTheEffectiveOne) {
  const auto me = limn::current_user();
  ASSERT_TRUE(me);
  EXPECT_EQ(me->name, words(command_output("id -un")).at(0));
  // Compared with geteuid, so the effective user counts, not the real one.
  EXPECT_EQ(limn::current_account_id(), static_cast<limn::AccountId>(::geteuid()));
  const auto ids = limn::current_group_ids();
  ASSERT_FALSE(ids.empty());
  // The effective group comes first in the list.
  EXPECT_EQ(ids.front(), static_cast<limn::AccountId>(::getegid()));
}

class MadeAccounts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!limn::test::TestAccounts::available()) GTEST_SKIP() << "making accounts needs root and useradd";
  }
};

TEST_F(MadeAccounts, UserGroupsAndMembersMatchIdAndGetent) {
  limn::test::TestAccounts accounts("pa");
  const std::string team = accounts.add_group("team");
  // full_name keeps only the text before the first comma of "Alice Field,Room 4".
  const std::string alice = accounts.add_user("alice", "Alice Field,Room 4", team);
  const std::string bob = accounts.add_user("bob");

  const auto a = limn::find_user(alice);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->full_name, "Alice Field");
  EXPECT_EQ(std::to_string(a->id), words(command_output("id -u " + alice)).at(0));
  EXPECT_TRUE(limn::is_normal_account(*a));

  std::vector<std::string> names;
  // Group ids are turned into names and compared, in order, with what id -Gn prints.
  for (auto id : limn::user_group_ids(*a)) names.push_back(limn::find_group(id)->name);
  EXPECT_EQ(names, words(command_output("id -Gn " + alice)));
  // The made account's primary group is its name with "g" appended, and it is listed first.
  EXPECT_EQ(names.front(), alice + "g");

  const auto t = limn::find_group(team);
  ASSERT_TRUE(t);
  // team's own entry names alice, so listed_members and group_member_names agree.
  EXPECT_EQ(t->listed_members, std::vector<std::string>{alice});
  EXPECT_EQ(limn::group_member_names(*t), std::vector<std::string>{alice});
  // A primary group lists its users although its entry names none.
  const auto bob_group = limn::find_group(bob + "g");
  ASSERT_TRUE(bob_group);
  EXPECT_TRUE(bob_group->listed_members.empty());
  EXPECT_EQ(limn::group_member_names(*bob_group), std::vector<std::string>{bob});
}

}  // namespace
