// The module's rights and inheritance structures: the platform's names of
// the rights bits.
#ifndef LIMN_WINACCT_RIGHTS_H
#define LIMN_WINACCT_RIGHTS_H

#include "limn/access_rights.h"

#include <cstdint>
#include <span>

namespace limn::module {

using RightField = limn::RightName;

// The fields of a file's and of a folder's rights structure, in their order.
inline std::span<const RightField> file_rights() { return limn::kFileRightNames; }
inline std::span<const RightField> folder_rights() { return limn::kFolderRightNames; }
inline std::span<const RightField> rights_of(bool folder) { return limn::right_names(folder); }

// The inheritance structure's fields and bits.
inline constexpr std::uint32_t kInheritFiles = limn::inherit::files;
inline constexpr std::uint32_t kInheritFolders = limn::inherit::folders;
inline constexpr std::uint32_t kNoPropagate = limn::inherit::no_propagate;
inline constexpr std::uint32_t kInheritOnly = limn::inherit::only;
inline std::span<const RightField> inheritance_fields() { return limn::kInheritanceNames; }

}  // namespace limn::module

#endif
