// What the module's parts share besides their exported functions.
#ifndef LIMN_WINACCT_INTERNAL_H
#define LIMN_WINACCT_INTERNAL_H

#include "limn/accounts.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

namespace limn::module {

// The name of the other class of an ACL: everybody not named.
inline constexpr const char* kEveryone = "Everyone";

// Names of operations, servers and "Everyone" match in any letter case.
inline bool same_text_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// An account as an ACL names it.
struct Trustee {
  enum class Kind { user, group, everyone };
  Kind kind = Kind::everyone;
  limn::AccountId id = 0;
  std::string name;
};

// "Everyone" (any letter case), "@group" for a group only, else a user of
// that name, else a group of that name. nullopt with errno set (ENOENT when
// the name service knows no such account).
std::optional<Trustee> resolve_trustee(const char* account);

}  // namespace limn::module

#endif
