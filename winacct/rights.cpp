/*
 * Translates between the platform's 32-bit access masks and POSIX read, write and execute bits,
 * and holds the tables of names that turn those masks into structures. The file and folder tables
 * name the same bits under file or folder wording, and only the folder table names the
 * delete-child bit. mask_to_posix folds a mask into at most three bits, while posix_to_mask
 * expands bits back into every right they imply, so a round trip can return more rights than were
 * asked for.
 */
#include "rights.h"

#include "limn/posix_acl.h"

#include <array>

namespace winacct {

namespace {

// The generic rights occupy the top four bits; posix_to_mask sets each one whenever the matching
// POSIX bit is set.
constexpr std::uint32_t kGenericRead = 0x80000000u, kGenericWrite = 0x40000000u,
                        kGenericExecute = 0x20000000u, kGenericAll = 0x10000000u;
constexpr std::uint32_t kReadData = 0x1, kWriteData = 0x2, kAppendData = 0x4, kReadExtAttrib = 0x8,
                        kWriteExtAttrib = 0x10, kExecuteFile = 0x20, kDeleteChild = 0x40, kReadAttrib = 0x80,
                        kWriteAttrib = 0x100, kDelete = 0x10000, kReadPermissions = 0x20000,
                        kChangePermissions = 0x40000, kTakeOwnership = 0x80000;

// Each entry is a field name, its bit and a display label; the order of the entries is the field
// order of the structures built from them.
constexpr std::array<RightField, 16> kFileRights{
    {{"GENERIC_READ", kGenericRead, "READ"},
     {"GENERIC_WRITE", kGenericWrite, "WRITE"},
     {"GENERIC_EXECUTE", kGenericExecute, "EXECUTE"},
     {"GENERIC_ALL", kGenericAll, "ALL"},
     {"execute_file", kExecuteFile, "execute file"},
     {"read_data", kReadData, "read data"},
     {"read_attrib", kReadAttrib, "read attributes"},
     {"read_ext_attrib", kReadExtAttrib, "read ext. attributes"},
     {"write_data", kWriteData, "write data"},
     {"append_data", kAppendData, "append data"},
     {"write_attrib", kWriteAttrib, "write attributes"},
     {"write_ext_attrib", kWriteExtAttrib, "write ext. attributes"},
     {"delete", kDelete, "delete"},
     {"read_permissions", kReadPermissions, "read permissions"},
     {"change_permissions", kChangePermissions, "change permissions"},
     {"take_ownership", kTakeOwnership, "take ownership"}}};

// Uses the file bits under folder names: execute becomes traverse, read data becomes list, and
// write and append data become creating files and subfolders.
constexpr std::array<RightField, 17> kFolderRights{
    {{"GENERIC_READ", kGenericRead, "READ"},
     {"GENERIC_WRITE", kGenericWrite, "WRITE"},
     {"GENERIC_EXECUTE", kGenericExecute, "EXECUTE"},
     {"GENERIC_ALL", kGenericAll, "ALL"},
     {"traverse_folder", kExecuteFile, "traverse folder"},
     {"list_folder", kReadData, "list folder"},
     {"read_attrib", kReadAttrib, "read attributes"},
     {"read_ext_attrib", kReadExtAttrib, "read ext. attributes"},
     {"create_files", kWriteData, "create files"},
     {"create_subfolders", kAppendData, "create subfolders"},
     {"write_attrib", kWriteAttrib, "write attributes"},
     {"write_ext_attrib", kWriteExtAttrib, "write ext. attributes"},
     {"delete_subfolders", kDeleteChild, "delete subfolders"},
     {"delete", kDelete, "delete"},
     {"read_permissions", kReadPermissions, "read permissions"},
     {"change_permissions", kChangePermissions, "change permissions"},
     {"take_ownership", kTakeOwnership, "take ownership"}}};

constexpr std::array<RightField, 4> kInheritance{{{"files", kInheritFiles},
                                                  {"folders", kInheritFolders},
                                                  {"no_propagate", kNoPropagate},
                                                  {"inherit_only", kInheritOnly}}};

}  // namespace

std::span<const RightField> file_rights() { return kFileRights; }
std::span<const RightField> folder_rights() { return kFolderRights; }
std::span<const RightField> inheritance_fields() { return kInheritance; }

unsigned mask_to_posix(std::uint32_t mask, bool folder) {
  using namespace limn::acl;
  unsigned perms = 0;
  // Only data, extended-attribute or generic read bits give r; read attributes and read
  // permissions alone do not, so 0x80 | 0x20000 maps to 0.
  if (mask & (kGenericRead | kGenericAll | kReadData | kReadExtAttrib)) perms |= kRead;
  if (mask & (kGenericWrite | kGenericAll | kWriteData | kAppendData | kWriteExtAttrib)) perms |= kWrite;
  // On a folder, deleting children counts as writing to it.
  if (folder && (mask & kDeleteChild)) perms |= kWrite;
  if (mask & (kGenericExecute | kGenericAll | kExecuteFile)) perms |= kExecute;
  return perms;
}

std::uint32_t posix_to_mask(unsigned perms, bool folder, bool owner, bool may_delete) {
  using namespace limn::acl;
  std::uint32_t mask = 0;
  // r expands to every read-type right, so a mask read back after mask_to_posix can have more bits
  // than it started with.
  if (perms & kRead) mask |= kGenericRead | kReadData | kReadExtAttrib | kReadAttrib | kReadPermissions;
  if (perms & kWrite) mask |= kGenericWrite | kWriteData | kAppendData | kWriteExtAttrib | kWriteAttrib;
  if (perms & kExecute) mask |= kGenericExecute | kExecuteFile;
  // GENERIC_ALL only when r, w and x are all present.
  if ((perms & kAll) == kAll) mask |= kGenericAll;
  // Removing entries of a folder needs writing and searching it.
  if (folder && (perms & kWrite) && (perms & kExecute)) mask |= kDeleteChild;
  // The owner gets these two rights whatever its bits are: an owner with perms 0 still gets
  // 0x40100.
  if (owner) mask |= kChangePermissions | kWriteAttrib;
  if (may_delete) mask |= kDelete;
  return mask;
}

}  // namespace winacct
