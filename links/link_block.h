// The name of a link's shared block. Every link names its block the same
// way, from a number the contract chooses (the module's process id, the
// agent's thread id); the platform maps a name to its object.
#ifndef LIMN_LINKS_LINK_BLOCK_H
#define LIMN_LINKS_LINK_BLOCK_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace limn::link {

// "LIMN_MEMORY_%08X" of `id`.
inline std::string block_name(std::uint32_t id) {
  char name[sizeof "LIMN_MEMORY_" + 8];
  std::snprintf(name, sizeof name, "LIMN_MEMORY_%08X", static_cast<unsigned>(id));
  return name;
}

}  // namespace limn::link

#endif
