// Files and folders by their paths: the stand-ins for the runtime's _stat,
// _fstat, _access, _mkdir and _getcwd (_unlink: remove_file in
// limn/download_file.h).
//
// Functions that can fail return nullopt or -1 with errno set.
#ifndef LIMN_PLATFORM_FILE_SYSTEM_H
#define LIMN_PLATFORM_FILE_SYSTEM_H

#include "limn/fileio.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace limn {

// The runtime's type bits of a file (the bits under _S_IFMT), with the
// runtime's values, which are POSIX's too.
namespace file_type {
inline constexpr unsigned mask = 0xF000;
inline constexpr unsigned fifo = 0x1000;
inline constexpr unsigned character_device = 0x2000;
inline constexpr unsigned folder = 0x4000;
inline constexpr unsigned regular = 0x8000;
}  // namespace file_type

// The type bits of what `path` names (a symbolic link counts as what it
// points to).
std::optional<unsigned> file_type_bits(const char* path);

// The size of what `path` names.
std::optional<std::uint64_t> file_size(const char* path);

// The size of the file under an open stream, when it is a regular file
// (nullopt for a pipe or a device).
std::optional<std::uint64_t> stream_size(FILE* stream);

// Whether this process may write `path` by its permissions.
bool may_write(const char* path);

// Makes a folder with the default permissions: 0, or -1 with errno.
int make_folder(const char* path);

// The process's working folder.
std::optional<std::string> working_folder();

// Writes all `n` bytes of `data` to the open file in one system write where
// it can (continued after an interruption or a short write), so that
// writers of an append-only file interleave whole entries. False with
// errno set.
bool write_whole(const FileHandle& file, const char* data, std::size_t n);

}  // namespace limn

#endif
