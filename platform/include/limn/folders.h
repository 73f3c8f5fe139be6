// Folders the system locates, unique temporary files and the file of a
// loaded module: the stand-ins for the shell's special-folder calls,
// GetTempPath/GetTempFileName and GetModuleHandle/GetModuleFileName.
//
// Paths use '/' and UTF-8. Results come back as std::string; the library's
// C functions copy them into their callers' bounded buffers.
#ifndef LIMN_PLATFORM_FOLDERS_H
#define LIMN_PLATFORM_FOLDERS_H

#include <optional>
#include <string>
#include <string_view>

namespace limn {

// $TMPDIR when set and not empty, else "/tmp/"; always ends with '/'.
std::string temp_dir();

// The user's roaming application data: $XDG_CONFIG_HOME when it is an
// absolute path, else $HOME/.config (home from home_dir()); no trailing '/'.
// Empty when no home folder is known. Nothing is created.
std::optional<std::string> user_config_dir();

// $HOME when it is an absolute path, else the account's home folder from the
// password database; no trailing '/' (except for "/" itself).
std::optional<std::string> home_dir();

// The account's own folder from the password database (the profile folder
// of the account, independent of $HOME), else $HOME.
std::optional<std::string> profile_dir();

// Creates a new, empty file "<dir>lim<8 hex digits>.tmp" (dir ends in '/'),
// exclusively and private to the user (mode 0600), and puts its full name in
// `name`. Returns 0 or the errno value of the failure.
int create_temp_file(const std::string& dir, std::string& name);

// Full path of the loaded object whose file is named `file_name` (base name
// only, e.g. "shuttle.mex"). The object holding `own_code` (a function of the
// caller's library copy, found with dladdr) is asked first; then every object
// loaded in the process, so a module served by a shared copy of the library
// is found as well. Empty when no such object is loaded.
std::optional<std::string> loaded_module(const std::string& file_name, const void* own_code);

// How this platform names things on disk. Windows separates folders with a
// backslash, names a module "<base>.mexw64" (".mexw32" for 32-bit code) and
// a program "<name>.exe"; here the separator is '/', Octave names a module
// "<base>.mex" and a program has no extension.
#ifdef _WIN32
inline constexpr char kFolderSeparator = '\\';
#else
inline constexpr char kFolderSeparator = '/';
#endif
std::string module_file_name(std::string_view base);
std::string program_file_name(std::string_view name);

// True for the separator and, on Windows, for '/' too.
constexpr bool is_folder_separator(char c) { return c == '/' || c == kFolderSeparator; }

}  // namespace limn

#endif
