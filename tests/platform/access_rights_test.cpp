// Rights masks: the POSIX map both ways, and the rights of real accounts on
// real files with real ACLs, sticky folders included.
#include "limn/access_rights.h"

#include <gtest/gtest.h>

#include "limn/posix_acl.h"
#include "temp_folder.h"
#include "test_accounts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

namespace access = limn::access;
// The tests treat R, W and X as bits of one permissions value, and the round trip below runs p
// from 0 to 7 as every combination of the three.
constexpr unsigned R = limn::acl::kRead, W = limn::acl::kWrite, X = limn::acl::kExecute;

// Finds a right's bit by name in the file or folder table that right_names returns. An unknown
// name records a test failure and yields 0, so any later check with that bit tests nothing and
// does not crash.
std::uint32_t bit_of(bool folder, const std::string& name) {
  for (const auto& f : limn::right_names(folder))
    if (name == f.name) return f.bit;
  ADD_FAILURE() << "no field " << name;
  return 0;
}

// Pins both table sizes, one name at a fixed index and three bits, so a reordered or renumbered
// table fails here first.
TEST(AccessRights, FieldCountsAndOrder) {
  EXPECT_EQ(limn::kFileRightNames.size(), 16u);
  EXPECT_EQ(limn::kFolderRightNames.size(), 17u);
  EXPECT_STREQ(limn::kFileRightNames[4].name, "execute_file");
  EXPECT_STREQ(limn::kFolderRightNames[12].name, "delete_subfolders");
  EXPECT_EQ(limn::kInheritanceNames.size(), 4u);
  EXPECT_EQ(bit_of(false, "GENERIC_READ"), 0x80000000u);
  EXPECT_EQ(bit_of(true, "delete_subfolders"), 0x40u);
  EXPECT_EQ(bit_of(false, "take_ownership"), 0x80000u);
}

// perms_for maps one right bit to the classes it asks for. Attributes, delete, permissions and
// ownership rights ask for none and give 0, while GENERIC_ALL asks for all three.
TEST(AccessRights, AskedClasses) {
  struct Case {
    bool folder;
    const char* field;
    unsigned perms;
  } cases[] = {
      {false, "read_data", R},        {false, "read_ext_attrib", R},
      {false, "GENERIC_READ", R},     {false, "write_data", W},
      {false, "append_data", W},      {false, "write_ext_attrib", W},
      {false, "execute_file", X},     {false, "GENERIC_ALL", R | W | X},
      {false, "read_attrib", 0},      {false, "write_attrib", 0},
      {false, "delete", 0},           {false, "change_permissions", 0},
      {true, "list_folder", R},       {true, "create_subfolders", W},
      {true, "delete_subfolders", W}, {true, "traverse_folder", X},
      {true, "take_ownership", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(limn::acl::perms_for(bit_of(c.folder, c.field), c.folder), c.perms) << c.field;
  // On a file bit 0x40 is no field; it asks for nothing.
  EXPECT_EQ(limn::acl::perms_for(0x40, false), 0u);
}

TEST(AccessRights, ReportedRights) {
  // R alone on a file reports the read rights. That includes read_attrib and read_permissions,
  // which ask for no class themselves, but not write_data or GENERIC_ALL.
  const std::uint32_t read = limn::acl::mask_for(R, false, false, false);
  for (const char* f : {"GENERIC_READ", "read_data", "read_attrib", "read_ext_attrib", "read_permissions"})
    EXPECT_TRUE(read & bit_of(false, f)) << f;
  EXPECT_FALSE(read & bit_of(false, "write_data"));
  EXPECT_FALSE(read & bit_of(false, "GENERIC_ALL"));

  // With all classes and all three flags on a folder, every folder right is reported except
  // take_ownership.
  const std::uint32_t all = limn::acl::mask_for(R | W | X, true, true, true);
  for (const auto& f : limn::kFolderRightNames)
    EXPECT_EQ((all & f.bit) != 0, std::string(f.name) != "take_ownership") << f.name;

  // Removing entries of a folder needs w and x together.
  EXPECT_FALSE(limn::acl::mask_for(W, true, false, false) & bit_of(true, "delete_subfolders"));
  // W and X together on a folder give delete_subfolders; W alone does not.
  EXPECT_TRUE(limn::acl::mask_for(W | X, true, false, false) & bit_of(true, "delete_subfolders"));
  // The same W and X on a file report no delete_child, since that right is checked here only for
  // folders.
  EXPECT_FALSE(limn::acl::mask_for(W | X, false, false, false) & access::delete_child);
  // No classes on a file report no rights at all.
  EXPECT_EQ(limn::acl::mask_for(0, false, false, false), 0u);
  // What is reported asks for the same classes again.
  for (unsigned p = 0; p <= 7; ++p) {
    // Round trip for each p from 0 to 7: the rights reported for p ask for exactly p again, both
    // on a file and on a fully flagged folder.
    EXPECT_EQ(limn::acl::perms_for(limn::acl::mask_for(p, false, false, false), false), p);
    EXPECT_EQ(limn::acl::perms_for(limn::acl::mask_for(p, true, true, true), true), p);
  }
}

// Discards the command's output. It is true only when system returns 0, so a failed command or a
// shell that could not start counts as false.
bool run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

// Each case builds a folder holding p, sets owners and modes with chown and chmod, and may add ACL
// entries with setfacl. path_rights for the subject must then report every right in has and none
// in lacks.
TEST(AccessRights, PathRightsOfRealAccounts) {
  if (!limn::test::TestAccounts::available()) GTEST_SKIP() << "needs root and useradd";
  limn::test::TestAccounts accounts("ar");
  const std::string other = accounts.add_user("u");
  const std::string group = accounts.add_group("g");
  const auto user = limn::find_user(std::string_view(other));
  const auto grp = limn::find_group(std::string_view(group));
  ASSERT_TRUE(user && grp);

  using Kind = limn::AccessSubject::Kind;
  // root or the account made for this test, used for the owner of the path and for the owner of
  // its folder.
  enum Owner { root, account };
  struct Case {
    const char* what;
    const char* folder_mode;  // of the folder holding the path
    Owner folder_owner;
    bool is_folder;
    const char* mode;
    Owner owner;
    const char* acl;  // setfacl -m entries, "U" for the account, "G" for the group
    Kind subject;
    // Rights that must all be reported; 0 requires nothing.
    limn::AccessMask has;
    // Rights of which none may be reported; 0 forbids nothing.
    limn::AccessMask lacks;
  } cases[] = {
      {"other class reads", "755", root, false, "644", root, "", Kind::user,
       access::read_data | access::read_attributes | access::read_control,
       access::write_data | access::execute | access::delete_ | access::write_dac},
      {"named entry writes", "755", root, false, "600", root, "u:U:rw", Kind::user,
       access::write_data | access::append_data | access::read_data, access::execute | access::delete_},
      {"mask limits a named entry", "755", root, false, "600", root, "u:U:rwx,m::r", Kind::user,
       access::read_data, access::write_data | access::execute | access::generic_all},
      {"owner changes permissions", "755", root, false, "700", account, "", Kind::user,
       access::write_dac | access::write_attributes | access::generic_all,
       access::delete_ | access::write_owner},
      {"open folder lets delete", "777", root, false, "600", root, "", Kind::user, access::delete_,
       access::read_data},
      {"named entry on the folder lets delete", "700", root, false, "600", root, "F:u:U:wx", Kind::user,
       access::delete_, access::read_data},
      {"folder without search keeps it", "776", root, false, "600", root, "", Kind::user, 0, access::delete_},
      {"sticky folder keeps another's file", "1777", root, false, "666", root, "", Kind::user,
       access::write_data, access::delete_},
      {"sticky folder gives up an own file", "1777", root, false, "600", account, "", Kind::user,
       access::delete_, 0},
      {"sticky folder of the account", "1777", account, false, "600", root, "", Kind::user, access::delete_,
       0},
      {"group entry", "755", root, false, "600", root, "g:G:rx", Kind::group,
       access::read_data | access::execute, access::write_data | access::delete_},
      {"group in a sticky folder", "1777", root, false, "600", root, "g:G:rw", Kind::group,
       access::write_data, access::delete_},
      {"everyone is the other class", "755", root, false, "604", root, "u:U:rw", Kind::everyone,
       access::read_data, access::write_data},
      {"folder rights", "755", root, true, "700", root, "u:U:rwx", Kind::user,
       access::list_folder | access::add_file | access::add_subfolder | access::traverse |
           access::delete_child | access::generic_all,
       access::delete_ | access::write_dac},
      {"folder without search", "755", root, true, "700", root, "u:U:rw", Kind::user, access::add_file,
       access::delete_child | access::traverse},
  };
  // Each case gets its own folder (d0, d1, …), so one case's mode, owner or ACL never reaches
  // another.
  limn::test::TempFolder dir("limn-rights");
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir.File("d" + std::to_string(n++));
    const std::string path = folder + "/p";
    // The path is made while the folder is still 0700. The folder gets its case's owner and mode
    // only afterwards, so modes such as 776 or 1777 apply only to the check.
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    if (c.is_folder) {
      ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    } else {
      std::ofstream(path) << "x";
    }
    const std::string owner_of = [&](Owner o) { return o == account ? other : std::string("root"); }(c.owner);
    ASSERT_TRUE(run("chown " + owner_of + " '" + path + "'"));
    ASSERT_TRUE(run("chmod " + std::string(c.mode) + " '" + path + "'"));
    const std::string folder_owner = c.folder_owner == account ? other : std::string("root");
    ASSERT_TRUE(run("chown " + folder_owner + " '" + folder + "'"));
    ASSERT_TRUE(run("chmod " + std::string(c.folder_mode) + " '" + folder + "'"));
    std::string entries = c.acl;
    std::string target = path;
    // An "F:" prefix moves the entries from the path to its folder. For example, "F:u:U:wx" is set
    // as "u:U:wx" on the folder, to show that a named entry there grants delete on the path.
    if (entries.rfind("F:", 0) == 0) {
      entries = entries.substr(2);
      target = folder;
    }
    // Rewrites each ":U:" to the made account's name, e.g. "u:U:rw" becomes "u:<name>:rw". The
    // loop repeats until no placeholder is left.
    for (std::size_t at; (at = entries.find(":U:")) != std::string::npos;)
      entries.replace(at, 3, ":" + other + ":");
    for (std::size_t at; (at = entries.find(":G:")) != std::string::npos;)
      entries.replace(at, 3, ":" + group + ":");
    // An empty entry list skips setfacl, so only the mode bits decide.
    if (!entries.empty()) {
      ASSERT_TRUE(run("setfacl -m '" + entries + "' '" + target + "'")) << entries;
    }

    // A group subject carries the group's id; user and everyone subjects carry the account's id.
    const limn::AccessSubject who{c.subject, c.subject == Kind::group ? grp->id : user->id};
    const auto rights = limn::path_rights(path.c_str(), who);
    ASSERT_TRUE(rights);
    // ANDing with has must give has back, so every expected bit is set. The reported mask is
    // printed in hex on failure.
    EXPECT_EQ(*rights & c.has, c.has) << std::hex << *rights;
    EXPECT_EQ(*rights & c.lacks, 0u) << std::hex << *rights;
  }
}

TEST(AccessRights, ThisProcessAndMissingPaths) {
  limn::test::TempFolder dir("limn-rights");
  const std::string path = dir.File("f");
  std::ofstream(path) << "x";
  // The process owns both the file and its temp folder, and 0400 leaves the owner only read.
  ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
  const auto mine = limn::path_rights(path.c_str(), {limn::AccessSubject::Kind::this_process});
  ASSERT_TRUE(mine);
  // Owner of the file and of its private folder: every right but writing.
  EXPECT_EQ(*mine & (access::read_data | access::write_dac | access::delete_),
            access::read_data | access::write_dac | access::delete_);
  EXPECT_EQ(*mine & access::write_data, 0u);

  // errno is cleared so that the ENOENT checked next comes from this call alone.
  errno = 0;
  EXPECT_FALSE(limn::path_rights(dir.File("missing").c_str(), {}));
  EXPECT_EQ(errno, ENOENT);
  // A null path gives an empty result, like a missing one.
  EXPECT_FALSE(limn::path_rights(nullptr, {}));
}

TEST(AccessRights, PermissionsText) {
  limn::test::TempFolder dir("limn-rights");
  const std::string path = dir.File("f");
  std::ofstream(path) << "x";
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  // With mode bits alone the text has three entries, in setfacl's notation.
  EXPECT_EQ(limn::permissions_text(path.c_str()), "u::rw-,g::r--,o::---");
  ASSERT_TRUE(run("setfacl -m u:65534:r '" + path + "'"));
  // Adding a named entry also brings a mask entry. setfacl recomputes it as r--, the union of the
  // group class entries g::r-- and u:65534:r--.
  EXPECT_EQ(limn::permissions_text(path.c_str()), "u::rw-,u:65534:r--,g::r--,m::r--,o::---");
  // A missing path gives an empty result instead of text.
  EXPECT_FALSE(limn::permissions_text(dir.File("missing").c_str()));
}

}  // namespace
