// The access-mask bits of files and folders, the inheritance bits, and how
// they map onto POSIX's r, w and x (the table is in docs/platform.md).
#ifndef LIMN_WINACCT_RIGHTS_H
#define LIMN_WINACCT_RIGHTS_H

#include <cstdint>
#include <span>

namespace winacct {

struct RightField {
  const char* name;  // the field of the module's structures
  std::uint32_t bit;
  const char* word = nullptr;  // how the Windows checker prints the right
};

// The fields of a file's and of a folder's rights structure, in their order.
std::span<const RightField> file_rights();
std::span<const RightField> folder_rights();
inline std::span<const RightField> rights_of(bool folder) { return folder ? folder_rights() : file_rights(); }

// The inheritance structure's fields and bits.
inline constexpr std::uint32_t kInheritFiles = 0x1;
inline constexpr std::uint32_t kInheritFolders = 0x2;
inline constexpr std::uint32_t kNoPropagate = 0x4;
inline constexpr std::uint32_t kInheritOnly = 0x8;
std::span<const RightField> inheritance_fields();

// The POSIX classes (acl::kRead, kWrite, kExecute) that a rights mask asks
// for: a class is asked when any right that needs it is.
unsigned mask_to_posix(std::uint32_t mask, bool folder);

// What POSIX bits give, as a rights mask. `owner`: the account owns the
// path (it may change permissions and attributes); `may_delete`: it may
// remove the path from its folder.
std::uint32_t posix_to_mask(unsigned perms, bool folder, bool owner, bool may_delete);

}  // namespace winacct

#endif
