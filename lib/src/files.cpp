// File and path functions: streams opened without sharing restrictions,
// uniform failure messages in err_msg, and the folders the system uses.
#include "trk.h"

#include "limn/download_file.h"
#include "limn/file_system.h"
#include "limn/fileio.h"
#include "limn/folders.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace {

// Messages are written after a failed call; the caller may still want the
// errno that call left.
class KeepErrno {
 public:
  KeepErrno() : saved_(errno) {}
  ~KeepErrno() { errno = saved_; }
  KeepErrno(const KeepErrno&) = delete;
  KeepErrno& operator=(const KeepErrno&) = delete;

 private:
  int saved_;
};

const char* text_or_empty(const char* s) { return s ? s : ""; }

// Copies `text` into a buffer of capacity `cap` characters (cap + 1 bytes);
// -1 without writing when it does not fit.
int put_text(char* buf, size_t cap, const std::string& text) {
  if (buf == nullptr || text.size() > cap) return -1;
  std::memcpy(buf, text.c_str(), text.size() + 1);
  return 0;
}

int32_t size_as_int32(std::optional<std::uint64_t> size) {
  return !size || *size > INT32_MAX ? -1 : static_cast<int32_t>(*size);
}

// The one message of a failed open by path; errno stays what the open left.
FILE* opened(FILE* f, const char* path) {
  if (f == nullptr) {
    if (path == nullptr) errno = EINVAL;
    KeepErrno keep;
    str_print(err_msg, MAX_STRLEN, "Fopen( '%s') failed.", text_or_empty(path));
    return nullptr;
  }
  errno = 0;
  return f;
}

FILE* open_path(const char* path, const char* mode) {
  errno = 0;
  return opened(path ? limn::open_shared(path, mode) : nullptr, path);
}

FILE* open_fd(int fd, const char* mode) {
  errno = 0;
  FILE* f = limn::open_descriptor(fd, mode);
  if (f == nullptr) {
    KeepErrno keep;
    str_print(err_msg, MAX_STRLEN, "Fdopen() failed.");
    return nullptr;
  }
  errno = 0;
  return f;
}

// The error code for get_home_dir/get_user_profile: non-zero, an errno value.
int folder_result(const std::optional<std::string>& dir, char* buf, size_t len) {
  if (!dir) return errno = ENOENT;
  if (put_text(buf, len, *dir) != 0) return errno = (buf ? ERANGE : EINVAL);
  return 0;
}

}  // namespace

extern "C" {

int check_file(const char* path) { return limn::path_exists(path) ? 1 : 0; }

// The checker's copy replaces these four with its own (checker_files.cpp).
#ifndef TRK_CHECKER_FILES
int is_writable(const char* path) { return limn::may_write(path) ? 1 : 0; }
#endif

int has_type(const char* path, int type) {
  const auto bits = limn::file_type_bits(path);
  return bits && static_cast<int>(*bits) == type ? 1 : 0;
}

int32_t file_size(const char* path) { return size_as_int32(limn::file_size(path)); }

int32_t stream_size(FILE* f) { return size_as_int32(limn::stream_size(f)); }

int get_ptr_bits(void) { return static_cast<int>(sizeof(void*) * CHAR_BIT); }

#ifndef TRK_CHECKER_FILES
FILE* reset_file(const char* path) {
  errno = 0;
  if (!check_file(path)) {
    KeepErrno keep;
    str_print(err_msg, MAX_STRLEN, "File %s not found!", text_or_empty(path));
    return nullptr;
  }
  // Readers get regular files only: a FIFO or a device would block or never end.
  return opened(limn::open_regular_stream(path), path);
}

FILE* rewrite_file(const char* path) { return open_path(path, "wb"); }
#endif

FILE* append_file(const char* path) { return open_path(path, "a+b"); }

FILE* reset_descriptor(int fd) { return open_fd(fd, "rb"); }

FILE* rewrite_descriptor(int fd) { return open_fd(fd, "wb"); }

FILE* append_descriptor(int fd) { return open_fd(fd, "a+b"); }

int close_file(FILE* f) {
  if (f == nullptr) return -1;
  if (fclose(f) != 0) {
    KeepErrno keep;
    str_print(err_msg, MAX_STRLEN, "Fclose() failed.");
    return -1;
  }
  return 0;
}

int rewind_file(FILE* f) {
  if (f != nullptr) clearerr(f);
  if (f == nullptr || fseek(f, 0L, SEEK_SET) != 0 || ferror(f)) {
    KeepErrno keep;
    str_print(err_msg, MAX_STRLEN, "Rewind() failed.");
    return -1;
  }
  return 0;
}

int create_file(const char* path, int /*mode*/) {
  if (check_file(path)) str_print(err_msg, MAX_STRLEN, "File '%s' will be truncated", path);
  FILE* f = rewrite_file(path);
  if (f == nullptr) return -1;
  return close_file(f);
}

int delete_file(const char* path) {
  if (path == nullptr || path[0] == '\0') return -1;
  if (limn::remove_file(path) != 0) {
    KeepErrno keep;
    str_print(err_msg, MAX_STRLEN, "Unlink('%s') failed.", path);
    return -1;
  }
  return 0;
}

int rename_file(const char* from, const char* to) {
  if (!check_file(from)) {
    str_print(err_msg, MAX_STRLEN, "File '%s' does not exist", text_or_empty(from));
    return -1;
  }
  if (to == nullptr || to[0] == '\0') {
    str_print(err_msg, MAX_STRLEN, "Error %d renaming file '%s' to '%s'", ENOENT, from, "");
    return -1;
  }
  if (check_file(to)) str_print(err_msg, MAX_STRLEN, "File '%s' will be overwritten by '%s'", to, from);
  int rc = limn::move_file(from, to);
  if (rc != 0) {
    str_print(err_msg, MAX_STRLEN, "Error %d renaming file '%s' to '%s'", rc, from, to);
    errno = rc;
    return -1;
  }
  return 0;
}

int create_dir(const char* path) {
  if (path == nullptr || path[0] == '\0') return -1;
  if (!check_file(path)) return limn::make_folder(path) == 0 ? 0 : -1;
  return has_type(path, TRK_TYPE_DIR) ? 0 : -1;
}

int get_dir(char* buf, int len) {
  if (buf == nullptr || len <= 0) return -1;
  const auto cwd = limn::working_folder();
  if (!cwd) return -1;
  if (put_text(buf, static_cast<size_t>(len), *cwd) == 0) return 0;
  errno = ERANGE;
  return -1;
}

int get_temp_dir(char* buf, int len) {
  if (len < 0) return -1;
  return put_text(buf, static_cast<size_t>(len), limn::temp_dir());
}

int get_temp_file(char* buf, size_t len) {
  std::string dir = limn::temp_dir();
  // "lim" + 8 hex digits + ".tmp": check the room before anything is created.
  if (buf == nullptr || dir.size() + 15 > len) return -1;
  std::string name;
  if (limn::create_temp_file(dir, name) != 0) return -1;
  return put_text(buf, len, name);
}

#ifndef TRK_CHECKER_FILES
int get_user_config(char* buf, size_t len) {
  auto dir = limn::user_config_dir();
  return dir ? put_text(buf, len, *dir) : -1;
}
#endif

int find_module(const char* base, int bits, char* path, size_t max) {
  if (path == nullptr || base == nullptr) {
    str_cpy(err_msg, "String parameter must not be NULL.", MAX_STRLEN);
    return -1;
  }
  str_print(path, max, "%s", limn::module_file_name(base).c_str());
  std::string folder;
  if (auto module = limn::loaded_module(path, reinterpret_cast<const void*>(&find_module))) {
    size_t slash = module->rfind(limn::kFolderSeparator);
    if (slash == std::string::npos) {
      str_print(err_msg, MAX_STRLEN, "DLL file not found: %s", module->c_str());
      return -1;
    }
    folder = module->substr(0, slash + 1);
  } else {
    const auto cwd = limn::working_folder();
    if (!cwd) return report_err(errno, "getcwd");
    folder = *cwd;
    if (!limn::is_folder_separator(folder.back())) folder += limn::kFolderSeparator;
  }
  char width[16];
  str_print(width, sizeof width - 1, "%02d", bits);
  std::string agent = folder + limn::program_file_name(std::string(base) + width);
  if (put_text(path, max, agent) != 0 || !check_file(path)) {
    str_print(path, max, "%s", agent.c_str());
    str_print(err_msg, MAX_STRLEN, "File not found: %s", agent.c_str());
    return -1;
  }
  return 0;
}

int get_home_dir(char* buf, size_t len) { return folder_result(limn::home_dir(), buf, len); }

int get_user_profile(char* buf, size_t len) { return folder_result(limn::profile_dir(), buf, len); }

}  // extern "C"
