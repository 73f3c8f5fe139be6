// Facts about the running program and notices to its user: the stand-ins
// for GetModuleFileName(NULL, ...) and for MessageBox without an owner.
#ifndef LIMN_PLATFORM_PROGRAM_H
#define LIMN_PLATFORM_PROGRAM_H

#include <optional>
#include <string>
#include <string_view>

namespace limn {

// Folder of the running program's executable, ending with '/': from
// /proc/self/exe, else from dladdr on this function (which names the
// executable when the layer is linked into it). Nothing when neither works.
std::optional<std::string> program_dir();

// A notice the user must see, with a title (a warning message box without
// owner). There is no desktop here: the notice goes to standard error as
// one line "<title>: <text>".
void show_warning_box(std::string_view title, std::string_view text);

}  // namespace limn

#endif
