// The append-only log file shared by every program and module of the user.
#include "trk.h"
#include "trk_log.h"

#include "limn/file_system.h"
#include "limn/private_files.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr const char kFolder[] = "Limnotrace";
constexpr const char kMask[] = "********";

// Words whose value (the rest of the line after blanks, '=' or ':') is a
// secret. The transfer agent logs OPTION lines as it reads them.
constexpr const char *kSecretWords[] = {"hostpass", "proxypass", "password", "passwd", "passphrase"};

// Every blank the agents skip before a value counts, or a value after a
// vertical tab would be stored as a password yet logged in the clear.
bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '=' || c == ':'; }
bool is_line_end(char c) { return c == 0 || c == '\n' || c == '\r'; }

size_t starts_with_word(const char *at, const char *word) {
  size_t i = 0;
  for (; word[i]; ++i) {
    char c = at[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return 0;
  }
  return i;
}

// Copies `in` to `out` (capacity `cap`) with secret values replaced by a
// fixed run of asterisks (which hides their length too): the rest of the
// line after a secret word and its separators, and the password of a URL's
// "user:password@" part.
void mask_secrets(const char *in, char *out, size_t cap) {
  size_t n = 0;
  auto put = [&](char c) {
    if (n < cap) out[n++] = c;
  };
  auto put_mask = [&] {
    for (const char *m = kMask; *m; ++m) put(*m);
  };
  const char *p = in;
  while (*p) {
    size_t word = 0;
    for (const char *w : kSecretWords)
      if ((word = starts_with_word(p, w)) != 0) break;
    if (word) {
      const char *q = p + word;
      while (is_separator(*q)) ++q;
      if (q > p + word && !is_line_end(*q)) {
        while (p < q) put(*p++);
        put_mask();
        while (!is_line_end(*p)) ++p;
        continue;
      }
    }
    if (p[0] == ':' && p[1] == '/' && p[2] == '/') {
      // scheme://user:password@host: mask between the first ':' and '@'.
      const char *user = p + 3;
      const char *end = user;
      while (*end && *end != '@' && *end != '/' && *end != ' ' && !is_line_end(*end)) ++end;
      const char *colon = user;
      while (colon < end && *colon != ':') ++colon;
      if (*end == '@' && colon < end) {
        while (p <= colon) put(*p++);
        put_mask();
        p = end;
        continue;
      }
    }
    put(*p++);
  }
  out[n] = 0;
}

bool fits(const char *path, size_t extra, size_t max) { return strlen(path) + extra <= max; }

}  // namespace

namespace limn {

int private_temp_folder(std::string &dir) {
  const int rc = limn::private_temp_dir("limnotrace", dir);
  if (rc == limn::foreign_owner_error || rc == ENOTDIR) {
    const std::string folder = dir.substr(0, dir.size() - 1);
    str_print(err_msg, MAX_STRLEN, "Folder '%s' is not a private folder of this account.", folder.c_str());
    errno = rc;
  }
  return rc;
}

}  // namespace limn

extern "C" {

int init_log(char *path, const char *file_name, size_t max) {
  if (!path || !file_name) {
    str_cpy(err_msg, "Null pointer argument", MAX_STRLEN);
    if (path) path[0] = 0;
    return -1;
  }
  if (max > TRK_MAX_CAPACITY) {
    str_cpy(err_msg, "Excessive string length", MAX_STRLEN);
    path[0] = 0;
    return -1;
  }
  bool in_config = get_user_config(path, max) == 0 && path[0] && fits(path, 1 + strlen(kFolder), max);
  if (in_config) {
    str_cat(path, "/", max);
    str_cat(path, kFolder, max);
    in_config = create_dir(path) == 0;
  }
  // Not the shared temporary folder itself: another account could name the
  // log there first, as a link to a file of its choice. Without a private
  // folder there is no log at all.
  int folder_error = 0;
  if (!in_config) {
    std::string dir;
    folder_error = limn::private_temp_folder(dir);
    if (folder_error == limn::foreign_owner_error || folder_error == ENOTDIR) {
      path[0] = 0;
      return -1;
    }
    if (!fits(dir.c_str(), 0, max)) {
      str_print(err_msg, MAX_STRLEN, "Log file path does not fit into %zu characters", max);
      path[0] = 0;
      return -1;
    }
    str_cpy(path, dir.c_str(), max);
  }
  size_t len = strlen(path);
  bool slash = len > 0 && path[len - 1] == '/';
  if (!fits(path, (slash ? 0 : 1) + strlen(file_name), max)) {
    str_print(err_msg, MAX_STRLEN, "Log file path does not fit into %zu characters", max);
    path[0] = 0;
    return -1;
  }
  if (!slash) str_cat(path, "/", max);
  str_cat(path, file_name, max);

  // Made or found by one open that follows no final link and keeps only a
  // file of the caller's; an existing log keeps its entries.
  limn::FileHandle fd;
  if (folder_error == 0) fd = limn::open_own(path, limn::OwnOpen::append);
  if (!fd) {
    const int saved = folder_error ? folder_error : errno;
    str_print(err_msg, MAX_STRLEN, "Fopen( '%s') failed.", path);
    errno = saved;
    path[0] = 0;
    return -1;
  }
  return 0;
}

int log_msg(const char *path, const char *format, ...) {
  if (!path) path = "";
  const int now = static_cast<int>(time(nullptr));
  char date[11];
  char clock[9];
  time2ddmmyyyy(now, date);
  time2hhmmss(now, clock);

  char text[MAX_STRLEN + 1] = "";
  if (format) {
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
  }
  char masked[MAX_STRLEN + 1];
  mask_secrets(text, masked, MAX_STRLEN);

  char line[sizeof date + sizeof clock + sizeof masked + 2];
  int len = snprintf(line, sizeof line, "%s %s %s", date, clock, masked);

  // A link or another account's file put where the log should be never
  // receives the entry.
  limn::FileHandle fd = limn::open_own(path, limn::OwnOpen::append);
  if (!fd) {
    str_print(err_msg, MAX_STRLEN, "fOpen( '%s') failed.", path);
    return -1;
  }
  bool written = limn::write_whole(fd, line, static_cast<size_t>(len));
  int saved = errno;
  fd.reset();
  if (!written) {
    errno = saved;
    str_print(err_msg, MAX_STRLEN, "fWrite( '%s') failed. ", path);
    return report_err(-1, "write");
  }
  errno = 0;
  return 0;
}

}  // extern "C"
