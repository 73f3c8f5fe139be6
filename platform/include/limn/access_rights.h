// The rights of an account on a file or folder, as access masks with the
// Windows rights bits: the stand-in for GetEffectiveRightsFromAcl and the
// rights fields of the security calls. Each platform maps its own
// permissions onto these bits in one table of its own.
#ifndef LIMN_PLATFORM_ACCESS_RIGHTS_H
#define LIMN_PLATFORM_ACCESS_RIGHTS_H

#include "limn/accounts.h"
#include "limn/fileio.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace limn {

using AccessMask = std::uint32_t;

// The rights bits, with Windows' values. Files and folders share bits under
// different names (a folder's "list" is a file's "read data").
namespace access {
inline constexpr AccessMask read_data = 0x1;              // FILE_READ_DATA
inline constexpr AccessMask list_folder = 0x1;            // FILE_LIST_DIRECTORY
inline constexpr AccessMask write_data = 0x2;             // FILE_WRITE_DATA
inline constexpr AccessMask add_file = 0x2;               // FILE_ADD_FILE
inline constexpr AccessMask append_data = 0x4;            // FILE_APPEND_DATA
inline constexpr AccessMask add_subfolder = 0x4;          // FILE_ADD_SUBDIRECTORY
inline constexpr AccessMask read_ext_attributes = 0x8;    // FILE_READ_EA
inline constexpr AccessMask write_ext_attributes = 0x10;  // FILE_WRITE_EA
inline constexpr AccessMask execute = 0x20;               // FILE_EXECUTE
inline constexpr AccessMask traverse = 0x20;              // FILE_TRAVERSE
inline constexpr AccessMask delete_child = 0x40;          // FILE_DELETE_CHILD
inline constexpr AccessMask read_attributes = 0x80;       // FILE_READ_ATTRIBUTES
inline constexpr AccessMask write_attributes = 0x100;     // FILE_WRITE_ATTRIBUTES
inline constexpr AccessMask delete_ = 0x10000;            // DELETE
inline constexpr AccessMask read_control = 0x20000;       // READ_CONTROL
inline constexpr AccessMask write_dac = 0x40000;          // WRITE_DAC
inline constexpr AccessMask write_owner = 0x80000;        // WRITE_OWNER
inline constexpr AccessMask generic_all = 0x10000000;     // GENERIC_ALL
inline constexpr AccessMask generic_execute = 0x20000000;
inline constexpr AccessMask generic_write = 0x40000000;
inline constexpr AccessMask generic_read = 0x80000000;
}  // namespace access

// Inheritance flags of an entry, with Windows' values (OBJECT_INHERIT_ACE,
// CONTAINER_INHERIT_ACE, NO_PROPAGATE_INHERIT_ACE, INHERIT_ONLY_ACE).
namespace inherit {
inline constexpr std::uint32_t files = 0x1;
inline constexpr std::uint32_t folders = 0x2;
inline constexpr std::uint32_t no_propagate = 0x4;
inline constexpr std::uint32_t only = 0x8;
}  // namespace inherit

// A right as the system names it: its field in the modules' structures and
// the word the checker prints.
struct RightName {
  const char* name;  // the field of the modules' structures
  AccessMask bit;
  const char* word = nullptr;
};

// The rights of a file and of a folder, in the order of their fields.
inline constexpr std::array<RightName, 16> kFileRightNames{
    {{"GENERIC_READ", access::generic_read, "READ"},
     {"GENERIC_WRITE", access::generic_write, "WRITE"},
     {"GENERIC_EXECUTE", access::generic_execute, "EXECUTE"},
     {"GENERIC_ALL", access::generic_all, "ALL"},
     {"execute_file", access::execute, "execute file"},
     {"read_data", access::read_data, "read data"},
     {"read_attrib", access::read_attributes, "read attributes"},
     {"read_ext_attrib", access::read_ext_attributes, "read ext. attributes"},
     {"write_data", access::write_data, "write data"},
     {"append_data", access::append_data, "append data"},
     {"write_attrib", access::write_attributes, "write attributes"},
     {"write_ext_attrib", access::write_ext_attributes, "write ext. attributes"},
     {"delete", access::delete_, "delete"},
     {"read_permissions", access::read_control, "read permissions"},
     {"change_permissions", access::write_dac, "change permissions"},
     {"take_ownership", access::write_owner, "take ownership"}}};

inline constexpr std::array<RightName, 17> kFolderRightNames{
    {{"GENERIC_READ", access::generic_read, "READ"},
     {"GENERIC_WRITE", access::generic_write, "WRITE"},
     {"GENERIC_EXECUTE", access::generic_execute, "EXECUTE"},
     {"GENERIC_ALL", access::generic_all, "ALL"},
     {"traverse_folder", access::traverse, "traverse folder"},
     {"list_folder", access::list_folder, "list folder"},
     {"read_attrib", access::read_attributes, "read attributes"},
     {"read_ext_attrib", access::read_ext_attributes, "read ext. attributes"},
     {"create_files", access::add_file, "create files"},
     {"create_subfolders", access::add_subfolder, "create subfolders"},
     {"write_attrib", access::write_attributes, "write attributes"},
     {"write_ext_attrib", access::write_ext_attributes, "write ext. attributes"},
     {"delete_subfolders", access::delete_child, "delete subfolders"},
     {"delete", access::delete_, "delete"},
     {"read_permissions", access::read_control, "read permissions"},
     {"change_permissions", access::write_dac, "change permissions"},
     {"take_ownership", access::write_owner, "take ownership"}}};

inline constexpr std::array<RightName, 4> kInheritanceNames{{{"files", inherit::files},
                                                             {"folders", inherit::folders},
                                                             {"no_propagate", inherit::no_propagate},
                                                             {"inherit_only", inherit::only}}};

inline std::span<const RightName> right_names(bool folder) {
  if (folder) return kFolderRightNames;
  return kFileRightNames;
}

// Whose rights are asked for: an account (with the groups the account
// service gives it), a group as such, everybody, or this process (its
// effective user and groups).
struct AccessSubject {
  enum class Kind { user, group, everyone, this_process };
  Kind kind = Kind::everyone;
  AccountId id = 0;
};

// What the path's permissions give `who`: the rights they grant, the
// owner's rights to change permissions and attributes, and `delete_` when
// `who` may remove the path from its folder. Privileges (an administrator's
// override) are not counted. Nullopt with errno set when the path or its
// permissions cannot be read.
std::optional<AccessMask> path_rights(const char* path, const AccessSubject& who);

// The path's permission list as one line of text in the platform's own
// notation. Nullopt with errno set.
std::optional<std::string> permissions_text(const char* path);

// Who gets which rights on a new file; this_process stands for its owner.
struct AccessGrant {
  AccessSubject who;
  AccessMask rights = 0;
};

struct RewriteOpen {
  FileHandle file;
  int error = 0;                 // errno of the failure
  bool securing_failed = false;  // a new file whose rights could not be set (removed again)
};

// Opens `path` for writing from its start, without waiting and without
// following a final symbolic link. A regular file that exists is emptied
// and keeps its rights; anything else fails (EISDIR for a folder,
// not_regular_error, ELOOP for a link). A new file gets, when `grants` is
// not empty, `group` as its group and exactly those rights (where the file
// system keeps no permission lists, what the basic permissions can say);
// else the default rights. The handle blocks on writes.
RewriteOpen open_for_rewrite(const char* path, AccountId group, std::span<const AccessGrant> grants);

}  // namespace limn

#endif
