/*
 * Downloads a proxy script over HTTP or HTTPS into a temporary file, then reads it back into
 * memory, with its size capped at kMaxScriptBytes at each stage. download_script creates the
 * temporary stream and fetch streams the body into it through write_body. The stream is then given
 * a name and closed, and read_back loads it by that name. The file is removed whether the download
 * succeeded or not.
 */
#include "pac_download.h"

#include <curl/curl.h>

#include <array>
#include <cstdio>
#include <memory>

#include "limn/download_file.h"
#include "limn/fileio.h"
#include "limn/folders.h"

namespace limn::module {
namespace {

struct CurlCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

struct StreamCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

struct Sink {
  FILE* file = nullptr;
  std::size_t written = 0;
};

// The running total kept in Sink stops any body that grows past kMaxScriptBytes, whatever length
// the server announced. A short fwrite also ends the transfer.
std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  // Returning less than was handed over ends the transfer.
  if (n > kMaxScriptBytes - sink->written) return 0;
  sink->written += n;
  return std::fwrite(data, 1, n, sink->file);
}

bool fetch(const std::string& url, FILE* file) {
  // Runs once per process on first use, guarded as a function-local static. A failed
  // initialisation makes every later fetch fail as well.
  static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (init != CURLE_OK) return false;
  std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
  if (!curl) return false;
  Sink sink{file, 0};
  CURL* c = curl.get();
  // Only http and https are allowed, both for the first request and for up to 5 redirects. HTTP
  // error statuses fail the transfer, which is bounded by 10 s to connect and 30 s overall.
  bool set =
      curl_easy_setopt(c, CURLOPT_URL, url.c_str()) == CURLE_OK &&
      curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
      curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
      curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
      curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L) == CURLE_OK &&
      curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L) == CURLE_OK &&
      curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
      curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L) == CURLE_OK &&
      curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L) == CURLE_OK &&
      curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxScriptBytes)) == CURLE_OK &&
      curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_body) == CURLE_OK &&
      curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
  // A WPAD server is found on the local network: no proxy of the
  // environment stands between.
  set = set && curl_easy_setopt(c, CURLOPT_NOPROXY, "*") == CURLE_OK;
  // The flush pushes buffered bytes to the file before it is read back through its name.
  return set && curl_easy_perform(c) == CURLE_OK && std::fflush(file) == 0;
}

bool read_back(const std::string& path, std::string& script) {
  RegularFile file = open_regular(path.c_str());
  // A file larger than the cap is refused rather than truncated.
  if (!file || file.size > kMaxScriptBytes) return false;
  script.resize(file.size);
  auto got = read_at(file.fd, 0, script.data(), script.size());
  // A short read fails the whole download.
  return got && *got == script.size();
}

}  // namespace

bool download_script(const std::string& url, std::string& script) {
  std::string dir = temp_dir();
  // A trailing slash is added if missing, so the directory and file name join into one path.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  std::string name;
  std::unique_ptr<FILE, StreamCloser> file(create_temp_stream(dir, name));
  if (!file) return false;
  bool ok = fetch(url, file.get());
  // A nameless temporary file (O_TMPFILE) is write-only: it is read back
  // through a name.
  ok = ok && name_temp_stream(file.get(), dir, name) == 0;
  // Closed before being read back, so no bytes remain in the stream's buffer.
  file.reset();
  ok = ok && read_back(name, script);
  // Removed on success and failure alike, as soon as a name exists.
  if (!name.empty()) remove_file(name.c_str());
  return ok;
}

}  // namespace limn::module
