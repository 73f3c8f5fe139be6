#include "transfer_worker.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#include "http_status.h"
#include "limn/download_file.h"
#include "limn/fileio.h"
#include "limn/thread_id.h"
#include "limn/thread_priority.h"
#include "trk.h"

static_assert(std::is_same_v<curl_off_t, std::int64_t>, "update_progress takes libcurl's 64-bit counters");

namespace limn::agent {

namespace {

constexpr std::size_t kStatusTextBytes = 256;  // http_status_text's room in the message

struct CurlCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using EasyHandle = std::unique_ptr<CURL, CurlCleanup>;

struct StreamCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

struct MultiCleanup {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using MultiHandle = std::unique_ptr<CURLM, MultiCleanup>;

// The longest wait in libcurl between two turns, as curl_easy_perform
// waits: the progress callback still comes about once a second while a
// server sends nothing. A stop wakes the thread sooner.
constexpr int kPollMillis = 1000;

bool has_more_than(const char* text, std::size_t n) { return _strnlen(text, n + 1) > n; }

// Appends `c` to a string field unless it already ends with it.
template <std::size_t N>
void end_with(char (&field)[N], char c) {
  const std::size_t len = _strnlen(field, N - 1);
  if (len > 0 && field[len - 1] != c && len + 1 < N) {
    field[len] = c;
    field[len + 1] = 0;
  }
}

void log_line(const std::string& log_path, const char* format, ...) TRK_PRINTF(2, 3);
// Transfer threads log too. The shared wrapper keeps err_msg by taking a
// copy of it first, which would race with the main thread setting it; a
// written line leaves err_msg alone anyway.
void log_line(const std::string& log_path, const char* format, ...) {
  if (log_path.empty()) return;
  char text[MAX_STRLEN + 1];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  log_msg(log_path.c_str(), "%s", text);
}

// A preparation that failed: status 1 and the reason in the message (a
// format with at most one string argument; null: no text).
int refuse(link::transfer_request& slot, const char* format, const char* arg) {
  char text[link::kMessageChars + 1] = "";
  if (format) str_print(text, link::kMessageChars, format, arg ? arg : "");
  link::write_message(slot, text);
  link::store_status(slot, link::kInvalid);
  return -1;
}

// The folder part of a path, with its trailing '/'; "./" when it has none.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

}  // namespace

// What the worker keeps of one slot's transfer besides the slot itself.
// The thread owns everything but `thread` and `exit_code` while it runs;
// the command loop's thread touches the rest only before the start and
// after the end (exit_code, acquire).
struct SlotTransfer {
  link::transfer_request* slot = nullptr;
  const std::string* log_path = nullptr;
  EasyHandle curl;
  // The slot's buffered file: its stream, and its window as the stream's
  // buffer. Too large for the record's file_buffer, so kept here.
  std::unique_ptr<RecordBuffer> file = std::make_unique<RecordBuffer>();
  std::string local_path;
  // Written by the thread, and read by the agent's end when the thread
  // outlives it: always under temp_lock.
  std::mutex temp_lock;
  std::string temp_path;
  // Set by the agent's end for a thread that did not stop: a temporary
  // file it makes afterwards goes at once.
  bool abandoned = false;
  std::string log_url;
  bool upload = false;
  // Redirects may lead to https only: a failed follow is that refusal.
  bool https_redirects_only = false;
  char error[CURL_ERROR_SIZE] = {};
  char message[link::kMessageBytes] = {};
  std::atomic<int> exit_code{0};
  std::atomic<bool> stop{false};
  // Set under temp_lock by the thread at its point of no return (a
  // download about to be put in place, an upload whose data all went
  // out): a stop after it comes too late.
  bool committed = false;
  // The thread's multi handle while it waits in libcurl, for halt() to
  // wake.
  std::mutex wake_lock;
  CURLM* waiting = nullptr;
  std::thread thread;

  // Marks the transfer to stop, unless it has passed its point of no
  // return, and wakes its thread. True when it will not complete.
  bool halt() {
    bool in_time = false;
    {
      const std::lock_guard<std::mutex> hold(temp_lock);
      stop.store(true);
      in_time = !committed;
    }
    const std::lock_guard<std::mutex> hold(wake_lock);
    if (waiting != nullptr) curl_multi_wakeup(waiting);
    return in_time;
  }
  // The thread's side of halt(): false when a stop came first. Called
  // with temp_lock held.
  bool commit_locked() {
    if (stop.load()) return false;
    committed = true;
    return true;
  }
  void wait_in(CURLM* multi) {
    const std::lock_guard<std::mutex> hold(wake_lock);
    waiting = multi;
  }

  // Closes the file: 0, or errno of a write the close flushed.
  int close_file() {
    int rc = 0;
    if (file->file != nullptr) {
      rc = std::fclose(file->file) == 0 ? 0 : errno;
      file->file = nullptr;
    }
    return rc;
  }
  // Removes a temporary file that was not put in place.
  void drop_temp(bool for_good = false) {
    const std::lock_guard<std::mutex> hold(temp_lock);
    if (!temp_path.empty()) limn::remove_file(temp_path.c_str());
    temp_path.clear();
    if (for_good) abandoned = true;
  }
  bool running() const { return exit_code.load(std::memory_order_acquire) == link::kStillActive; }
  // Everything an ended transfer still holds.
  void release() {
    if (thread.joinable()) thread.join();
    curl.reset();
    close_file();
    drop_temp();
  }
  // The transfer's outcome when it failed: message, progress 0, status.
  void fail(int status, const char* text) {
    if (text != message) str_cpy(message, text, link::kMessageChars);
    link::write_message(*slot, message);
    link::store_progress(*slot, 0);
    link::store_status(*slot, status);
  }
};

std::string plain_url(const char* proto, const char* host_name, unsigned port, const char* host_dir,
                      const char* file) {
  std::string url = std::string(proto) + "://" + host_name;
  if (port != 0) url += ":" + std::to_string(port);
  if (host_dir[0] != '/') url += '/';
  return url + host_dir + file;
}

bool escape_url(const std::string& url, std::string& out, std::size_t max) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.clear();
  for (const char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F || std::strchr("%#?\"<>\\^`{|}", c) != nullptr) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out.size() <= max;
}

std::string url_without_credentials(const std::string& url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const std::size_t start = scheme + 3;
  const std::size_t end = url.find('/', start);
  const std::size_t at = url.rfind('@', end == std::string::npos ? std::string::npos : end);
  if (at == std::string::npos || at < start) return url;
  return url.substr(0, start) + url.substr(at + 1);
}

namespace {

// The places of the user's SSH folder, in the order they are tried.
struct SshBase {
  int (*get)(char*, std::size_t);
  const char* leaf;
  const char* missing;
};
constexpr SshBase kSshBases[] = {
    {get_home_dir, "/.ssh", "Current user's home directory not found"},
    {get_user_profile, "/.ssh", "Current user's profile directory not found"},
    {get_user_config, "/ssh", "Current user's application directory not found"},
};

// The folders find_ssh_dir looks at, as a text: "a", "a or b", "a, b or c"
// (a folder named twice once).
std::string ssh_dirs_tried() {
  std::vector<std::string> tried;
  for (const SshBase& base : kSshBases) {
    char path[kPathChars + 1];
    if (base.get(path, kPathChars) != 0) break;
    str_cat(path, base.leaf, kPathChars);
    if (std::find(tried.begin(), tried.end(), path) == tried.end()) tried.emplace_back(path);
    if (has_type(path, TRK_TYPE_DIR)) break;
  }
  std::string text;
  for (std::size_t i = 0; i < tried.size(); ++i)
    text += (i == 0 ? "" : i + 1 == tried.size() ? " or " : ", ") + tried[i];
  return text.empty() ? std::string("the user's SSH folder") : text;
}

}  // namespace

int find_ssh_dir(char* path) {
  for (const SshBase& base : kSshBases) {
    if (base.get(path, kPathChars) != 0) {
      path[0] = 0;
      str_cpy(err_msg, base.missing, MAX_STRLEN);
      return -1;
    }
    str_cat(path, base.leaf, kPathChars);
    if (has_type(path, TRK_TYPE_DIR)) return 0;
  }
  path[0] = 0;
  str_cpy(err_msg, "Current user's SSH directory not found", MAX_STRLEN);
  return -1;
}

namespace {

// The first of `leaves` that exists in the SSH folder.
int find_ssh_file(char* path, std::initializer_list<const char*> leaves, const char* missing) {
  char dir[kPathChars + 1];
  if (find_ssh_dir(dir) == 0) {
    for (const char* leaf : leaves) {
      str_print(path, kPathChars, "%s/%s", dir, leaf);
      if (check_file(path)) return 0;
    }
  }
  path[0] = 0;
  str_cpy(err_msg, missing, MAX_STRLEN);
  return -1;
}

}  // namespace

int find_known_hosts(char* path) {
  return find_ssh_file(path, {"known_hosts"}, "Current user's known hosts file not found");
}
int find_private_key(char* path) {
  return find_ssh_file(path, {"id_rsa", "id_dsa"}, "Current user's private SSH key not found");
}
int find_public_key(char* path) {
  return find_ssh_file(path, {"id_rsa.pub", "id_dsa.pub"}, "Current user's public SSH key not found");
}

TransferWorker::TransferWorker(std::string log_path) : log_path_(std::move(log_path)) {}

TransferWorker::~TransferWorker() {
  for (auto& t : slots_)
    if (t) t->halt();
  for (auto& t : slots_)
    if (t) t->release();
}

int TransferWorker::stop_transfers(std::chrono::milliseconds grace) {
  for (auto& t : slots_)
    if (t) t->halt();
  const auto until = std::chrono::steady_clock::now() + grace;
  int running = 0;
  for (;;) {
    running = 0;
    for (const auto& t : slots_)
      if (t && t->running()) ++running;
    if (running == 0 || std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A thread stuck in a system call never sees its stop flag: its
  // download's temporary file goes now, the thread with the process.
  for (auto& t : slots_)
    if (t && t->running()) t->drop_temp(true);
  return running;
}

void TransferWorker::abandon_downloads() {
  const std::lock_guard<std::mutex> hold(slots_lock_);
  for (auto& t : slots_) {
    if (!t) continue;
    t->halt();
    if (t->running()) t->drop_temp(true);
  }
}

SlotTransfer& TransferWorker::transfer(int index) {
  auto& t = slots_[static_cast<std::size_t>(index)];
  if (!t) {
    const std::lock_guard<std::mutex> hold(slots_lock_);
    t = std::make_unique<SlotTransfer>();
  }
  return *t;
}

int TransferWorker::thread_exit_code(int index) {
  const auto& t = slots_[static_cast<std::size_t>(index)];
  return t ? t->exit_code.load(std::memory_order_acquire) : 0;
}

void TransferWorker::release_transfer(int index, link::transfer_request& slot) {
  auto& t = slots_[static_cast<std::size_t>(index)];
  if (t) t->release();
  slot.curl = 0;
}

bool TransferWorker::stop_transfer(int index, std::chrono::milliseconds grace) {
  auto& t = slots_[static_cast<std::size_t>(index)];
  if (!t || !t->running()) return false;
  const bool stopped = t->halt();
  const auto until = std::chrono::steady_clock::now() + grace;
  // A woken thread ends within milliseconds: short naps first.
  std::chrono::microseconds nap{100};
  while (t->running() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(nap);
    nap = std::min(nap * 2, std::chrono::microseconds{10000});
  }
  // A thread stuck in a system call keeps its file open, but nothing of
  // it may stay under a name.
  if (stopped && t->running()) t->drop_temp(true);
  return stopped;
}

int TransferWorker::prepare_transfer(int index, link::transfer_request& slot) {
  SlotTransfer& t = transfer(index);
  t.release();
  t.slot = &slot;
  t.log_path = &log_path_;
  t.stop.store(false);
  t.error[0] = 0;
  t.message[0] = 0;
  t.upload = slot.upload != 0;
  t.https_redirects_only = false;
  slot.url[0] = 0;
  // libcurl keeps copies of the passwords it is given; the table, which
  // lives as long as the agent, keeps none, also after a refusal.
  const struct WipeOnReturn {
    link::transfer_request& slot;
    ~WipeOnReturn() { link::wipe_secrets(slot); }
  } wipe{slot};
  auto fail = [&slot](const char* text, const char* arg = nullptr) { return refuse(slot, text, arg); };
  // Every option below is set on the handle; a refused one ends the
  // preparation with its name.
  auto set = [&](CURLoption option, auto value) {
    return curl_easy_setopt(t.curl.get(), option, value) == CURLE_OK;
  };

  int proto = get_proto(slot.proto);
  t.curl.reset(curl_easy_init());
  if (!t.curl) return fail("Curl_easy_init() failed");
  slot.curl = reinterpret_cast<std::uintptr_t>(t.curl.get());
  // libcurl's own text goes to a buffer of the thread's; the thread copies
  // it into the slot, where the module may be reading.
  if (!set(CURLOPT_ERRORBUFFER, t.error)) return fail("Curl_easy_setopt( ERRORBUFFER) failed");
  // libssh2 asks an sftp server for at most four buffers ahead and sends at
  // most one upload buffer per round trip: with 4096 bytes a distant server
  // gives a few hundred KiB/s.
  const bool ssh = proto == link::kSftp || proto == link::kScp;
  const long buffer = ssh ? 256L * 1024 : 4096L;
  if (!set(CURLOPT_BUFFERSIZE, buffer)) link::write_message(slot, "Curl_easy_setopt( BUFFERSIZE) failed");
  if (ssh && !set(CURLOPT_UPLOAD_BUFFERSIZE, buffer))
    link::write_message(slot, "Curl_easy_setopt( UPLOAD_BUFFERSIZE) failed");
  log_line(log_path_, "Child's receive buffer: %ld bytes\n", buffer);
  if (proto < 0) {
    proto = link::kHttps;
    str_cpy(slot.proto, link::kProtoWords[link::kHttps], link::kProtoBytes - 1);
  }
  if (!has_more_than(slot.file, 2)) return fail("Missing filename");
  if (!has_more_than(slot.host_name, 2)) return fail("Missing hostname");
  end_with(slot.host_dir, '/');
  if (!has_more_than(slot.local_dir, 1)) return fail("Missing local directory");
  if (!has_more_than(slot.local_file, 1)) str_cpy(slot.local_file, slot.file, link::kTextBytes - 1);
  end_with(slot.local_dir, '/');
  t.local_path = std::string(slot.local_dir) + slot.local_file;

  const std::string url = plain_url(slot.proto, slot.host_name, slot.host_port, slot.host_dir, slot.file);
  std::string escaped;
  if (!escape_url(url, escaped)) return fail("URL %s contains untranslatable characters", url.c_str());
  str_cpy(slot.url, escaped.c_str(), link::kTextBytes - 1);
  t.log_url = url_without_credentials(escaped);

  // libcurl opens a file:// path as it finds it: a FIFO without a writer
  // (or reader) blocks the open for good, a device never ends.
  if (proto == link::kFile) {
    const std::string remote = (slot.host_dir[0] == '/' ? "" : "/") + std::string(slot.host_dir) + slot.file;
    if (limn::path_exists(remote.c_str()) && !limn::is_regular_file(remote.c_str()))
      return fail("Remote file %s is not a regular file", remote.c_str());
  }
  if (!set(CURLOPT_URL, slot.url)) return fail("Curl_easy_setopt( URL) failed");
  if (!set(CURLOPT_UPLOAD, static_cast<long>(t.upload))) return fail("Curl_easy_setopt( UPLOAD) failed");
  if (t.upload) {
    if (!set(CURLOPT_READFUNCTION, load_data)) return fail("Curl_easy_setopt( READFUNCTION) failed");
    if (!set(CURLOPT_READDATA, static_cast<void*>(&t))) return fail("Curl_easy_setopt( READDATA) failed");
    if (slot.max_speed > 10 && !set(CURLOPT_MAX_SEND_SPEED_LARGE, static_cast<curl_off_t>(slot.max_speed)))
      return fail("Curl_easy_setopt( MAX_SEND_SPEED_LARGE) failed");
  } else {
    if (!set(CURLOPT_WRITEFUNCTION, save_data)) return fail("Curl_easy_setopt( WRITEFUNCTION) failed");
    if (!set(CURLOPT_WRITEDATA, static_cast<void*>(&t))) return fail("Curl_easy_setopt( WRITEDATA) failed");
    if (slot.max_speed > 10 && !set(CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(slot.max_speed)))
      return fail("Curl_easy_setopt( MAX_RECV_SPEED_LARGE) failed");
    if (!set(CURLOPT_FILETIME, 1L)) return fail("Curl_easy_setopt( FILETIME) failed");
  }
  if (!set(CURLOPT_NOPROGRESS, 0L)) return fail("Curl_easy_setopt( NOPROGRESS) failed");
  if (!set(CURLOPT_XFERINFOFUNCTION, update_progress))
    return fail("Curl_easy_setopt( XFERINFOFUNCTION) failed");
  if (!set(CURLOPT_XFERINFODATA, static_cast<void*>(&t)))
    return fail("Curl_easy_setopt( XFERINFODATA) failed");

  if (has_more_than(slot.proxy_name, 2)) {
    if (!set(CURLOPT_PROXY, slot.proxy_name)) return fail("Curl_easy_setopt( PROXY) failed");
    if (slot.proxy_port != 0 && !set(CURLOPT_PROXYPORT, static_cast<long>(slot.proxy_port)))
      return fail("Curl_easy_setopt( PROXYPORT) failed");
    if ((proto == link::kSftp || proto == link::kScp) && !set(CURLOPT_HTTPPROXYTUNNEL, 1L))
      return fail("Curl_easy_setopt( HTTPPROXYTGUNNEL) failed");
    if (has_more_than(slot.proxy_user, 2) && !set(CURLOPT_PROXYUSERNAME, slot.proxy_user))
      return fail("Curl_easy_setopt( PROXYUSERNAME) failed");
    if (has_more_than(slot.proxy_pass, 2) && !set(CURLOPT_PROXYPASSWORD, slot.proxy_pass))
      return fail("Curl_easy_setopt( PROXYPASSWORD) failed");
    if (!set(CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_ANY)))
      return fail("Curl_easy_setopt( PROXYAUTH) failed");
  } else if (!set(CURLOPT_NOPROXY, slot.host_name)) {
    return fail("Curl_easy_setopt( NOPROXY) failed");
  }
  if (!set(CURLOPT_FOLLOWLOCATION, 1L)) return fail("Curl_easy_setopt( FOLLOWLOCATION) failed");
  if (!set(CURLOPT_MAXREDIRS, 3L)) return fail("Curl_easy_setopt( MAXREDIRS) failed");
  if (!set(CURLOPT_TCP_KEEPALIVE, 1L)) return fail("Curl_easy_setopt( TCP_KEEPALIVE) failed");
  if (!set(CURLOPT_HTTPAUTH, static_cast<unsigned long>(CURLAUTH_ANY)))
    return fail("Curl_easy_setopt( HTTPAUTH) failed");
  if (has_more_than(slot.host_user, 2) && !set(CURLOPT_USERNAME, slot.host_user))
    return fail("Curl_easy_setopt( USERNAME) failed");
  if (has_more_than(slot.host_pass, 2) && !set(CURLOPT_PASSWORD, slot.host_pass))
    return fail("Curl_easy_setopt( PASSWORD) failed");

  if (proto == link::kFtp || proto == link::kHttp || proto == link::kFile || proto == link::kTftp) return 0;

  // A checked https transfer is not handed to plain http (or anything else)
  // by the server's say-so.
  if (proto == link::kHttps && slot.check_cert != 0) {
    if (!set(CURLOPT_REDIR_PROTOCOLS_STR, "https"))
      return fail("Curl_easy_setopt( REDIR_PROTOCOLS_STR) failed");
    t.https_redirects_only = true;
  }

  if (!set(CURLOPT_SSL_VERIFYPEER, static_cast<long>(slot.check_cert != 0)) ||
      !set(CURLOPT_SSL_VERIFYSTATUS, static_cast<long>(slot.check_cert != 0)) ||
      !set(CURLOPT_SSL_VERIFYHOST, slot.check_host != 0 ? 2L : 0L))
    return fail(nullptr);
  if (!set(CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_ANY)))
    return fail("Curl_easy_setopt( SSH_AUTH_TYPES) failed");
  if (t.upload) {
    const RegularFile source = open_regular(t.local_path.c_str());
    if (!source) return fail("Input file %s not found", t.local_path.c_str());
    if (!set(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(source.size)))
      return fail("Curl_easy_setopt( INFILESIZE) failed");
  }
  if (slot.check_host != 0) {
    if (!has_more_than(slot.known_hosts, 1)) find_known_hosts(slot.known_hosts);
    if (has_more_than(slot.known_hosts, 2)) {
      if (!set(CURLOPT_SSH_KNOWNHOSTS, slot.known_hosts))
        return fail("Curl_easy_setopt( SSH_KNOWNHOSTS) failed");
      log_line(log_path_, "Child sets known_hosts = %s\n", slot.known_hosts);
    } else if (proto == link::kSftp || proto == link::kScp) {
      // Without a known-hosts file libcurl takes any host key, and would
      // hand the password to whoever answers.
      const std::string where = ssh_dirs_tried();
      char text[link::kMessageChars + 1];
      str_print(text, link::kMessageChars,
                "Host key of %s cannot be checked: no known hosts file given (\"knownhosts\") or found in %s",
                slot.host_name, where.c_str());
      return fail("%s", text);
    }
  }
  if (slot.check_cert == 0) return 0;
  if (!has_more_than(slot.pub_key, 1)) find_public_key(slot.pub_key);
  if (has_more_than(slot.pub_key, 2)) {
    if (!set(CURLOPT_SSH_PUBLIC_KEYFILE, slot.pub_key))
      return fail("Curl_easy_setopt( SSH_PUBLIC_KEYFILE) failed");
    log_line(log_path_, "Child sets public key = %s\n", slot.pub_key);
  }
  if (!has_more_than(slot.priv_key, 1)) find_private_key(slot.priv_key);
  if (has_more_than(slot.priv_key, 2)) {
    if (!set(CURLOPT_SSH_PRIVATE_KEYFILE, slot.priv_key))
      return fail("Curl_easy_setopt( SSH_PRIVATE_KEYFILE) failed");
    log_line(log_path_, "Child sets private key = %s\n", slot.priv_key);
  }
  return 0;
}

int TransferWorker::start_transfer_thread(int index, link::transfer_request& slot) {
  SlotTransfer& t = transfer(index);
  if (t.thread.joinable()) t.thread.join();  // ended: the command loop asks only then
  {
    // A record used before may have been stopped for good.
    const std::lock_guard<std::mutex> hold(t.temp_lock);
    t.committed = false;
    t.abandoned = false;
  }
  link::store_status(slot, link::kRunning);
  link::store_thread_exit(slot, link::kStillActive);
  t.exit_code.store(link::kStillActive, std::memory_order_release);
  try {
    t.thread = std::thread([&t] { do_request(&t); });
  } catch (const std::system_error& e) {
    t.exit_code.store(0, std::memory_order_release);
    link::store_thread_exit(slot, 0);
    link::store_status(slot, link::kFailed);
    errno = e.code().value();
    err_msg[0] = 0;
    const int rc = report_err(errno, "_beginthreadex");
    link::write_message(slot, err_msg);
    return rc;
  }
  slot.thread = ++threads_started_;
  return 0;
}

namespace {

// curl_easy_perform with a way in for a stop: the thread waits in
// curl_multi_poll, which halt() interrupts, and a stopped transfer ends
// as one its progress callback aborted.
CURLcode perform(SlotTransfer& t) {
  const MultiHandle multi(curl_multi_init());
  if (!multi) return CURLE_OUT_OF_MEMORY;
  if (curl_multi_add_handle(multi.get(), t.curl.get()) != CURLM_OK) return CURLE_FAILED_INIT;
  t.wait_in(multi.get());
  CURLcode result = CURLE_OK;
  CURLMcode state = CURLM_OK;
  for (bool done = false; !done && state == CURLM_OK;) {
    if (t.stop.load()) {
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    int running = 0;
    state = curl_multi_perform(multi.get(), &running);
    if (state == CURLM_OK && running == 0) {
      int queued = 0;
      const CURLMsg* message = curl_multi_info_read(multi.get(), &queued);
      if (message != nullptr && message->msg == CURLMSG_DONE) {
        result = message->data.result;
        done = true;
      }
    }
    if (!done && state == CURLM_OK) state = curl_multi_poll(multi.get(), nullptr, 0, kPollMillis, nullptr);
  }
  t.wait_in(nullptr);
  curl_multi_remove_handle(multi.get(), t.curl.get());
  if (state != CURLM_OK)
    result = state == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_BAD_FUNCTION_ARGUMENT;
  return result;
}

}  // namespace

}  // namespace limn::agent

using limn::agent::SlotTransfer;
using namespace limn::link;
using namespace limn::agent;

extern "C" {

int do_request(void* transfer) {
  SlotTransfer& t = *static_cast<SlotTransfer*>(transfer);
  transfer_request& slot = *t.slot;
  const std::string& log_path = *t.log_path;
  const std::uint32_t tid = limn::current_thread_id();
  if (limn::lower_thread_priority() != 0) log_line(log_path, "SetThredPriority(%u) failed.\n", tid);
  log_line(log_path, "Thread %0d started transferring file %s.\n", static_cast<int>(tid), t.log_url.c_str());

  auto end = [&](int code) {
    store_thread_exit(slot, code);
    t.exit_code.store(code, std::memory_order_release);
    return code;
  };

  slot.bytes_done = 0;
  FILE* stream = nullptr;
  // The thread's own copy of the temporary name, for its texts.
  std::string temp;
  int open_error = 0;
  if (t.upload) {
    stream = limn::open_regular_stream(t.local_path.c_str());
    open_error = errno;
  } else {
    stream = limn::create_temp_stream(folder_of(t.local_path), temp);
    open_error = errno;
    const std::lock_guard<std::mutex> hold(t.temp_lock);
    if (t.abandoned && stream != nullptr)
      limn::remove_file(temp.c_str());
    else
      t.temp_path = temp;
  }
  if (stream == nullptr) {
    char text[kMessageChars + 1];
    str_print(text, kMessageChars, "Failed to open %s: %s", t.local_path.c_str(), std::strerror(open_error));
    t.fail(kInvalid, text);
    t.curl.reset();
    return end(-1);
  }
  init_buf(t.file.get(), stream);
  std::setvbuf(stream, reinterpret_cast<char*>(t.file->data), _IOFBF, sizeof t.file->data);
  if (t.upload) slot.upload_size = t.file->file_length;

  CURLcode performed = perform(t);
  if (performed == CURLE_OK && t.upload) {
    // Every byte went out: a clear from now on comes too late, and one
    // that came first has already been told the upload stopped.
    const std::lock_guard<std::mutex> hold(t.temp_lock);
    if (!t.commit_locked()) performed = CURLE_ABORTED_BY_CALLBACK;
  }
  long response = 0;
  long connect = 0;
  curl_easy_getinfo(t.curl.get(), CURLINFO_RESPONSE_CODE, &response);
  curl_easy_getinfo(t.curl.get(), CURLINFO_HTTP_CONNECTCODE, &connect);
  // libcurl may leave a text there on success too (tftp's getpeername on
  // its datagram socket): it counts only for a failed transfer.
  str_cpy(t.message, performed != CURLE_OK ? t.error : "", kMessageChars);
  // The only protocol an https transfer can find unsupported is that of a
  // redirect it was not let follow.
  if (performed == CURLE_UNSUPPORTED_PROTOCOL && t.https_redirects_only)
    str_cpy(t.message, "Redirect to a non-https URL refused while \"checkcert\" is on", kMessageChars);
  int result = performed == CURLE_OK ? 0 : static_cast<int>(performed);
  if (result == 0 && (http_status_text(connect, kStatusTextBytes, t.message) != 0 ||
                      http_status_text(response, kStatusTextBytes, t.message) != 0))
    result = -1;
  log_line(log_path, "Thread %0d finished transferring file %s with status %d.\n", static_cast<int>(tid),
           t.log_url.c_str(), result);

  if (result != 0) {
    if (!t.upload) {
      t.close_file();
      t.drop_temp();
    }
    if (!has_more_than(t.message, 1))
      str_cpy(t.message, performed != CURLE_OK ? curl_easy_strerror(performed) : "Transfer failed",
              kMessageChars);
    t.fail(kFailed, t.message);
    return end(-1);
  }

  if (!t.upload) {
    limn::use_default_mode(stream);
    // A nameless download takes its temporary name only now, whole: an
    // agent killed before leaves nothing of it behind. From here on a
    // clear no longer stops it: it is put in place, or fails by itself.
    const std::lock_guard<std::mutex> hold(t.temp_lock);
    const bool go_on = !t.abandoned && t.commit_locked();
    const int named = go_on ? limn::name_temp_stream(stream, folder_of(t.local_path), temp) : ECANCELED;
    if (named == 0) {
      t.temp_path = temp;
    } else {
      str_print(t.message, kMessageChars, "Error %d naming a temporary file in '%s'", named,
                folder_of(t.local_path).c_str());
      result = -1;
    }
  }
  int closed = t.close_file();
  if (closed != 0 && result == 0) {
    str_print(t.message, kMessageChars, "Error %d closing file '%s'", closed,
              t.upload ? t.local_path.c_str() : temp.c_str());
    result = -1;
  }
  if (result == 0 && !t.upload) {
    std::unique_lock<std::mutex> hold(t.temp_lock);
    const int moved = limn::move_file(temp.c_str(), t.local_path.c_str());
    if (moved == 0) t.temp_path.clear();
    hold.unlock();
    if (moved != 0) {
      str_print(t.message, kMessageChars, "Error %d renaming file '%s' to '%s'", moved, temp.c_str(),
                t.local_path.c_str());
      result = -1;
    } else {
      log_line(log_path, "File %s (%u KB) saved as %s.\n", temp.c_str(),
               static_cast<unsigned>(std::max<std::int32_t>(slot.bytes_done, 0) / 1024),
               t.local_path.c_str());
      curl_off_t filetime = -1;
      if (curl_easy_getinfo(t.curl.get(), CURLINFO_FILETIME_T, &filetime) == CURLE_OK && filetime != -1) {
        const int timed = limn::set_file_times(t.local_path.c_str(), filetime);
        if (timed != 0) {
          str_print(t.message, kMessageChars, "Cannot set the file time of %s: %s", t.local_path.c_str(),
                    std::strerror(timed));
          result = -1;
        }
      }
    }
  }
  t.drop_temp();
  t.curl.reset();
  if (result == 0) {
    write_message(slot, t.message);
    store_progress(slot, 100);
    store_status(slot, kFinished);
  } else {
    t.fail(kFailed, t.message);
  }
  return end(result);
}

std::size_t load_data(char* buffer, std::size_t size, std::size_t count, void* transfer) {
  SlotTransfer& t = *static_cast<SlotTransfer*>(transfer);
  // A stopped upload must not end as if its file had ended there.
  if (t.stop.load(std::memory_order_relaxed)) return CURL_READFUNC_ABORT;
  if (size == 0 || t.file->file == nullptr) return 0;
  const std::size_t got = std::fread(buffer, 1, size * count, t.file->file);
  if (got == 0) return 0;
  const std::size_t items = got / size;
  if (items > 0 && items < 2147483647u)
    t.slot->bytes_done = static_cast<std::int32_t>(std::min<std::int64_t>(
        std::int64_t{t.slot->bytes_done} + static_cast<std::int64_t>(items), 2147483647));
  return items;
}

std::size_t save_data(char* buffer, std::size_t size, std::size_t count, void* transfer) {
  SlotTransfer& t = *static_cast<SlotTransfer*>(transfer);
  if (size == 0 || t.stop.load(std::memory_order_relaxed) || t.file->file == nullptr) return 0;
  const std::size_t put = std::fwrite(buffer, 1, size * count, t.file->file);
  const std::size_t items = put / size;
  if (items > 0 && items < 2147483647u)
    t.slot->bytes_done = static_cast<std::int32_t>(std::min<std::int64_t>(
        std::int64_t{t.slot->bytes_done} + static_cast<std::int64_t>(items), 2147483647));
  return items;
}

int update_progress(void* transfer, std::int64_t download_total, std::int64_t download_now,
                    std::int64_t upload_total, std::int64_t upload_now) {
  SlotTransfer& t = *static_cast<SlotTransfer*>(transfer);
  std::int64_t done = std::max(download_now, upload_now);
  if (done == 0) done = t.slot->bytes_done;
  std::int64_t total = std::max(download_total, upload_total);
  if (total == 0) total = t.slot->upload_size;
  const std::int64_t progress = total > 0 ? done * 100 / total : std::min<std::int64_t>(done / 1000000, 77);
  store_progress(*t.slot, static_cast<int>(std::clamp<std::int64_t>(progress, INT16_MIN, INT16_MAX)));
  std::this_thread::yield();
  // Only the agent's own end stops a transfer early.
  return t.stop.load(std::memory_order_relaxed) ? 1 : 0;
}

}  // extern "C"
