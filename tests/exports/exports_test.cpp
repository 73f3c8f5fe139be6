// Loads the shared library and a module the way a host does and looks their
// exported names up.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Owns one dlopen handle and closes it once, which is why copying is deleted. RTLD_NOW resolves
// every symbol at load time, so a missing dependency fails in the constructor rather than at a
// later call. RTLD_LOCAL keeps the object's names out of the global scope, so a module and the
// shared library opened in the same test do not resolve each other's names. On failure handle is
// null, and each test asserts it before calling find.
struct Library {
  void *handle;
  explicit Library(const std::string &path) : handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle != nullptr) dlclose(handle);
  }
  Library(const Library &) = delete;
  Library &operator=(const Library &) = delete;
  void *find(const char *name) const { return dlsym(handle, name); }
};

// Every name the shared library must export, data objects (err_msg, use_matlab, NaN) as well as
// functions. dlsym looks up the literal symbol name, so a C++-mangled definition would not be
// found: each hit shows C linkage.
const char *const kSharedLibraryNames[] = {
    "err_msg",
    "use_matlab",
    "NaN",
    "report_err",
    "get_int_arg",
    "get_string_arg",
    "create_int",
    "insert_num_field",
    "insert_int_field",
    "insert_bool_field",
    "insert_string_field",
    "get_bool_arg",
    "check_file",
    "is_writable",
    "has_type",
    "file_size",
    "stream_size",
    "get_ptr_bits",
    "reset_file",
    "rewrite_file",
    "append_file",
    "reset_descriptor",
    "rewrite_descriptor",
    "append_descriptor",
    "close_file",
    "rewind_file",
    "create_file",
    "delete_file",
    "rename_file",
    "create_dir",
    "get_dir",
    "get_temp_dir",
    "get_temp_file",
    "get_user_config",
    "find_module",
    "get_home_dir",
    "get_user_profile",
    "str_cpy",
    "str_cat",
    "str_print",
    "_strnlen",
    "_memchr",
    "_memrchr",
    "strcasestr",
    "strdelstr",
    "strrepchr",
    "get_line",
    "wstr_cpy",
    "wstr_cat",
    "wstr_print",
    "_wcsnlen",
    "str_scan",
    "str_upper",
    "time2serial",
    "serial2time",
    "systemtime2matlab",
    "yyyymmdd_hhmm2time",
    "yyyymmdd_hhmmss2time",
    "hhmmss2sec",
    "month_nr",
    "time2ddmmyyyy",
    "time2hhmmss",
    "time2yyyymmddhhmmss",
    "get_date",
    "get_daylight",
    "get_timezone",
    "_mktime",
    "open_buf",
    "init_buf",
    "close_buf",
    "read_buf",
    "next_rec",
    "prev_rec",
    "at_buf_end",
    "at_buf_start",
    "get_char",
    "read_line",
    "read_file",
    "write_file",
    "rewrite_buf",
    "read_fil_buf",
    "write_fil_buf",
    "countlines",
    "open_win",
    "close_win",
    "popup",
    "callback",
    "flush",
    "any_key",
    "que_init",
    "que_create",
    "que_append",
    "que_insert",
    "que_insert_after",
    "que_insert_before",
    "que_locate",
    "que_locate_next",
    "que_remove",
    "que_rem_some",
    "que_rem_head",
    "que_get_head",
    "que_get_tail",
    "que_is_empty",
    "que_iterate",
    "que_exit",
    "que_free",
    "get_int",
    "get_hex",
    "get_hex_string",
    "get_string",
    "bin2hex",
    "hex2bin",
    "init_log",
    "log_msg",
    "get_my_sid",
    "get_our_sid",
    "get_known_sid",
    "get_logon_domain",
    "get_file_sid",
    "sid2text",
    "get_sid_name",
    "get_user_sid",
    "get_my_domain_sid",
    "free_sid",
};

TEST(SharedLibrary, ExportsEverySystemNameWithCLinkage) {
  Library lib(std::string(LIMN_BIN_DIR) + "/libtrk64.so");
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  // EXPECT rather than ASSERT, so one run reports every missing name, each tagged with the name
  // itself.
  for (const char *name : kSharedLibraryNames) EXPECT_NE(lib.find(name), nullptr) << name;
}

TEST(SharedLibrary, WorksWithoutAHostAndKeepsItsMessages) {
  Library lib(std::string(LIMN_BIN_DIR) + "/libtrk64.so");
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  // err_msg is looked up as a data symbol: the address dlsym returns is the library's own buffer,
  // read here as a string.
  auto *msg = static_cast<char *>(lib.find("err_msg"));
  auto *count = reinterpret_cast<int (*)(const char *)>(lib.find("countlines"));
  ASSERT_TRUE(msg != nullptr && count != nullptr);
  // The failing call must write its message into that buffer, not merely return -1.
  EXPECT_EQ(count("/nonexistent/limnotrace/file.txt"), -1);
  EXPECT_STREQ(msg, "File /nonexistent/limnotrace/file.txt not found!");
  // The string constant of the shared library is 1020.
  auto *print = reinterpret_cast<int (*)(char *, size_t, const char *, ...)>(lib.find("str_print"));
  ASSERT_NE(print, nullptr);
  std::string big(1100, 'x');
  // A 1100-character string into a size of 1020 must be cut off: the call reports -1, and the next
  // check shows it kept exactly 1020 characters. The terminator needs one byte more, so this also
  // shows err_msg holds at least 1021 bytes.
  EXPECT_EQ(print(msg, 1020, "%s", big.c_str()), -1);
  EXPECT_EQ(std::strlen(msg), 1020u);
}

TEST(Module, ExportsItsEntryAndItsOwnLibraryCopy) {
  Library module(std::string(LIMN_BIN_DIR) + "/countlines.mex");
  ASSERT_NE(module.handle, nullptr) << dlerror();
  // A module exports its entry point, mexFunction, and next to it the library names it carries
  // itself.
  for (const char *name : {"mexFunction", "countlines", "err_msg", "use_matlab", "report_err"})
    EXPECT_NE(module.find(name), nullptr) << name;
  // The account and SID functions are not part of a module's copy.
  EXPECT_EQ(module.find("get_my_sid"), nullptr);
  // A module's library copy is its own: not the shared library's.
  Library lib(std::string(LIMN_BIN_DIR) + "/libtrk64.so");
  ASSERT_NE(lib.handle, nullptr);
  // dlsym on a handle searches that object first, so different addresses show that the module
  // defines its own err_msg instead of borrowing the shared library's.
  EXPECT_NE(module.find("err_msg"), lib.find("err_msg"));
}

TEST(Module, WslImportExportsItsWorkersAndLogPath) {
  Library module(std::string(LIMN_BIN_DIR) + "/wslimport.mex");
  ASSERT_NE(module.handle, nullptr) << dlerror();
  for (const char *name : {"mexFunction", "request_import", "finish", "log_file", "err_msg"})
    EXPECT_NE(module.find(name), nullptr) << name;
  // Its own library copy, with the module's string constant: 512.
  EXPECT_EQ(module.find("trk_max_strlen_1020"), nullptr);
}

// The winacct module must export its entry, every worker function listed and its own err_msg.
TEST(Module, WinacctExportsItsWorkerFunctions) {
  Library module(std::string(LIMN_BIN_DIR) + "/winacct.mex");
  ASSERT_NE(module.handle, nullptr) << dlerror();
  for (const char *name : {"mexFunction", "get_user", "check_user", "check_group", "get_users", "get_groups",
                           "get_members", "get_memberships", "get_user_file_access", "get_file_access",
                           "set_user_file_access", "get_inherit_block", "set_inherit_block", "locate_file",
                           "get_open_files", "open_shared_file", "close_shared_file", "err_msg"})
    EXPECT_NE(module.find(name), nullptr) << name;
}

}  // namespace
