// devprobe32 [url]: the developers' check of what the transfer programs
// rely on. It prints the folders libtrk64.so resolves, the user's SIDs and
// names, and fetches one page through libcurl (the build's test URL when no
// URL is given), printing the HTTP status, the byte count and any error.
// Exit status 0 when every step succeeded.
#include "trk.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <string>

#ifndef LIMN_TEST_URL
#error "LIMN_TEST_URL must be defined by the build"
#endif

namespace {

// A page is fetched within these bounds, so the probe never hangs.
constexpr long kConnectSeconds = 10;
// Bounds the whole transfer, connect phase included, so a page that trickles in still ends in a
// timeout error.
constexpr long kTransferSeconds = 60;

using FolderFn = int (*)(char*, size_t);

// Adapts get_temp_dir's int length to the FolderFn signature, so it goes through print_folder like
// the other folder functions.
int get_temp(char* buf, size_t len) { return get_temp_dir(buf, static_cast<int>(len)); }

// Clearing err_msg first keeps an earlier step's message out of this report; on a nonzero rc,
// report_err gets the code and the function's name before err_msg is printed.
bool print_folder(const char* label, const char* function_name, FolderFn fn) {
  char buf[MAX_STRLEN + 1] = "";
  str_print(err_msg, 1, "");
  const int rc = fn(buf, MAX_STRLEN);
  if (rc == 0) {
    std::printf("%s: %s\n", label, buf);
    return true;
  }
  report_err(rc, function_name);
  std::printf("%s not found: %s\n", label, err_msg);
  return false;
}

bool print_log_file() {
  char path[MAX_STRLEN + 1] = "";
  str_print(err_msg, 1, "");
  // A nonzero return from init_log means no log path, and the reason printed is whatever err_msg
  // holds at that point.
  if (init_log(path, "limnotrace.log", MAX_STRLEN) != 0) {
    std::printf("Log file not available: %s\n", err_msg);
    return false;
  }
  std::printf("Log file: %s\n", path);
  return true;
}

// Frees each SID handed to a SidPtr with free_sid, on every return path.
struct SidDeleter {
  void operator()(trk_sid* sid) const { free_sid(sid); }
};
using SidPtr = std::unique_ptr<trk_sid, SidDeleter>;

// "<label>: <SID text> (<name>)"; a failure prints err_msg instead.
bool print_sid(const char* label, trk_sid* raw) {
  // Ownership is taken before the null check, so the SID is freed whichever branch returns; a null
  // means the lookup failed, and err_msg is cleared after printing so the next step starts empty.
  SidPtr sid(raw);
  if (!sid) {
    std::printf("%s not found: %s\n", label, err_msg);
    str_print(err_msg, 1, "");
    return false;
  }
  char text[MAX_STRLEN + 1] = "";
  char name[MAX_STRLEN + 1] = "";
  // sid2text reports failure with 0, the opposite of get_sid_name, where 0 is success.
  if (sid2text(sid.get(), text, MAX_STRLEN) == 0) {
    std::printf("%s: no text form\n", label);
    return false;
  }
  if (get_sid_name(sid.get(), name, MAX_STRLEN) != 0) {
    std::printf("%s: %s, no name: %s\n", label, text, err_msg);
    str_print(err_msg, 1, "");
    return false;
  }
  std::printf("%s: %s (%s)\n", label, text, name);
  return true;
}

// The user's own SID looked up by name must be the token's.
bool print_account_sid() {
  // Resolves the token's SID to a name, then looks that name up again with get_user_sid; print_sid
  // takes ownership of that second SID, so its line can be set against the User SID line.
  SidPtr mine(get_my_sid());
  char name[MAX_STRLEN + 1] = "";
  if (!mine || get_sid_name(mine.get(), name, MAX_STRLEN) != 0) {
    std::printf("Account SID not found: %s\n", err_msg);
    str_print(err_msg, 1, "");
    return false;
  }
  std::string label = std::string("Account SID of ") + name;
  return print_sid(label.c_str(), get_user_sid(name, nullptr));
}

// curl_global_init runs as the member is initialised, and cleanup runs only after a successful
// init; copying is deleted so one init is never cleaned up twice.
struct CurlGlobal {
  CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
  ~CurlGlobal() {
    if (rc == CURLE_OK) curl_global_cleanup();
  }
  CurlGlobal() = default;
  CurlGlobal(const CurlGlobal&) = delete;
  CurlGlobal& operator=(const CurlGlobal&) = delete;
};

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// The page is counted, not kept.
size_t count_bytes(char*, size_t size, size_t n, void* total) {
  *static_cast<curl_off_t*>(total) += static_cast<curl_off_t>(size * n);
  // Returning the full size*n tells libcurl every byte was taken; for example, size 1 and n 16384
  // add 16384 to the total and the transfer continues.
  return size * n;
}

bool fetch(const char* url) {
  std::printf("Fetching %s\n", url);
  // Declared before the easy handle, so it is destroyed after curl_easy_cleanup has run.
  CurlGlobal global;
  if (global.rc != CURLE_OK) {
    std::printf("libcurl error %d: %s\n", static_cast<int>(global.rc), curl_easy_strerror(global.rc));
    return false;
  }
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    std::printf("libcurl error: curl_easy_init() failed\n");
    return false;
  }
  char detail[CURL_ERROR_SIZE] = "";
  curl_off_t bytes = 0;
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url);
  // A URL argument with any other scheme fails in curl_easy_perform instead of being fetched.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, count_bytes);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &bytes);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, kTransferSeconds);
  // Keeps libcurl from using signals for its timeouts.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  const CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (rc != CURLE_OK) {
    std::printf("libcurl error %d: %s%s%s\n", static_cast<int>(rc), curl_easy_strerror(rc),
                detail[0] ? ": " : "", detail);
    return false;
  }
  std::printf("HTTP status %ld, %lld bytes\n", status, static_cast<long long>(bytes));
  // Redirects are not followed, so a 301 counts as success; a 404 prints its status and byte count
  // but fails.
  return status >= 200 && status < 400;
}

}  // namespace

int main(int argc, char** argv) {
  use_matlab = 0;
  str_print(err_msg, 1, "");
  if (argc > 2) {
    std::fprintf(stderr, "usage: devprobe32 [url]\n");
    return 2;
  }
  bool ok = true;
  // &= does not short-circuit, so every step runs and prints even after an earlier one has failed.
  ok &= print_folder("Temporary folder", "get_temp_dir", get_temp);
  ok &= print_folder("Application data folder", "get_user_config", get_user_config);
  ok &= print_folder("Home folder", "get_home_dir", get_home_dir);
  ok &= print_folder("Profile folder", "get_user_profile", get_user_profile);
  ok &= print_log_file();
  ok &= print_sid("User SID", get_my_sid());
  ok &= print_sid("Group SID", get_our_sid());
  ok &= print_sid("Domain SID", get_my_domain_sid());
  ok &= print_account_sid();
  ok &= fetch(argc == 2 ? argv[1] : LIMN_TEST_URL);
  std::fflush(stdout);
  return ok ? 0 : 1;
}
