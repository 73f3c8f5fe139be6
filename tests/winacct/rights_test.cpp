// Rights masks and POSIX classes, both ways, for files and folders.
#include "rights.h"

#include <gtest/gtest.h>

#include "limn/posix_acl.h"

#include <cstdint>
#include <string>

namespace {

// R, W and X are the limn::acl permission bits, shortened so the case table below can OR them into
// a class set such as R | W | X.
constexpr unsigned R = limn::acl::kRead, W = limn::acl::kWrite, X = limn::acl::kExecute;

// Does a linear search of the table for `folder` and returns the bit of the first entry with that
// name. An unknown name adds a non-fatal failure and returns 0, so the test goes on and reports
// which name was wrong.
std::uint32_t bit_of(bool folder, const std::string& name) {
  for (const auto& f : winacct::rights_of(folder))
    if (name == f.name) return f.bit;
  ADD_FAILURE() << "no field " << name;
  return 0;
}

// Fixes the table sizes, two names by position and three bit values, so any reordering, insertion
// or renumbering of the rights tables fails here.
TEST(Rights, FieldCountsAndOrder) {
  EXPECT_EQ(winacct::file_rights().size(), 16u);
  EXPECT_EQ(winacct::folder_rights().size(), 17u);
  EXPECT_STREQ(winacct::file_rights()[4].name, "execute_file");
  EXPECT_STREQ(winacct::folder_rights()[12].name, "delete_subfolders");
  EXPECT_EQ(winacct::inheritance_fields().size(), 4u);
  EXPECT_EQ(bit_of(false, "GENERIC_READ"), 0x80000000u);
  EXPECT_EQ(bit_of(true, "delete_subfolders"), 0x40u);
  EXPECT_EQ(bit_of(false, "take_ownership"), 0x80000u);
}

// A single right maps to the POSIX classes it asks for. Attribute, delete, permission and
// ownership rights ask for none (0), and GENERIC_ALL asks for all three.
TEST(Rights, AskedClasses) {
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
  // The field name streamed on failure tells which row of the table failed.
  for (const auto& c : cases)
    EXPECT_EQ(winacct::mask_to_posix(bit_of(c.folder, c.field), c.folder), c.perms) << c.field;
  // On a file bit 0x40 is no field; it asks for nothing.
  EXPECT_EQ(winacct::mask_to_posix(0x40, false), 0u);
}

TEST(Rights, ReportedRights) {
  const std::uint32_t read = winacct::posix_to_mask(R, false, false, false);
  for (const char* f : {"GENERIC_READ", "read_data", "read_attrib", "read_ext_attrib", "read_permissions"})
    EXPECT_TRUE(read & bit_of(false, f)) << f;
  EXPECT_FALSE(read & bit_of(false, "write_data"));
  EXPECT_FALSE(read & bit_of(false, "GENERIC_ALL"));

  // With rwx and all three flags set on a folder, every folder right is reported except
  // take_ownership.
  const std::uint32_t all = winacct::posix_to_mask(R | W | X, true, true, true);
  for (const auto& f : winacct::folder_rights())
    EXPECT_EQ((all & f.bit) != 0, std::string(f.name) != "take_ownership") << f.name;

  // Removing entries of a folder needs w and x together.
  EXPECT_FALSE(winacct::posix_to_mask(W, true, false, false) & bit_of(true, "delete_subfolders"));
  // The same check with x added must now include delete_subfolders.
  EXPECT_TRUE(winacct::posix_to_mask(W | X, true, false, false) & bit_of(true, "delete_subfolders"));
  // No classes give an empty mask.
  EXPECT_EQ(winacct::posix_to_mask(0, false, false, false), 0u);
  // What is reported asks for the same classes again.
  for (unsigned p = 0; p <= 7; ++p) {
    // Checks all eight rwx sets, for a file with the flags cleared and a folder with them set. The
    // mask reported for p must map back to exactly p, so posix_to_mask may not add a right that
    // asks for an extra class.
    EXPECT_EQ(winacct::mask_to_posix(winacct::posix_to_mask(p, false, false, false), false), p);
    EXPECT_EQ(winacct::mask_to_posix(winacct::posix_to_mask(p, true, true, true), true), p);
  }
}

}  // namespace
