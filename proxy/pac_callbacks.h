// The script callbacks the module puts into the engine's table besides
// resolve_name.
#ifndef LIMN_PROXY_PAC_CALLBACKS_H
#define LIMN_PROXY_PAC_CALLBACKS_H

#include "pac_engine.h"

namespace limn::module {

bool is_resolvable(const char* host);
// The host name resolved with resolve_name: its error code.
int get_local_address(char* buffer, unsigned* size);
// address AND mask equals net; false when any text is no address.
bool is_in_net(const char* address, const char* net, const char* mask);
// The first n bits of address and prefix ("a.b.c.d" or "a.b.c.d/n") agree;
// false for a missing text or one holding ':' (IPv6).
bool is_in_net_prefix(const char* address, const char* prefix);

// is_resolvable, get_local_address, resolve_name, is_in_net twice, the
// second time with is_in_net_prefix for the Ex form.
PacCallbacks module_callbacks();

}  // namespace limn::module

#endif
