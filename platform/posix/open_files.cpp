/*
 * Finds the regular files below a base directory that any process holds open, by reading the
 * /proc/<pid>/fd links and comparing each target with the base resolved through realpath. For each
 * match it records the process, its owner and, from the fdinfo entry, the access mode and lock
 * count. Processes or descriptors that vanish or cannot be read are skipped.
 */
#include "limn/open_files.h"
#include "limn/shared_open.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace limn {

namespace {

struct DirClose {
  void operator()(DIR* d) const { ::closedir(d); }
};

// Keeps only names that are whole non-negative numbers up to INT_MAX, sorted ascending; an
// unreadable folder gives an empty list.
std::vector<int> numeric_entries(const std::string& folder) {
  std::vector<int> numbers;
  std::unique_ptr<DIR, DirClose> dir(::opendir(folder.c_str()));
  if (!dir) return numbers;
  while (const dirent* e = ::readdir(dir.get())) {
    char* end = nullptr;
    const long n = std::strtol(e->d_name, &end, 10);
    if (end != e->d_name && *end == '\0' && n >= 0 && n <= INT_MAX) numbers.push_back(static_cast<int>(n));
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// Matches the base itself or a path below it at a '/' boundary, so "/a" covers "/a/b" but not
// "/ab". Base "/" covers every absolute path except "/".
bool under(const std::string& base, const std::string& path) {
  if (base == "/") return path.size() > 1 && path[0] == '/';
  return path == base ||
         (path.size() > base.size() && path.compare(0, base.size(), base) == 0 && path[base.size()] == '/');
}

// The open flags and the number of "lock:" lines of one descriptor.
void read_fdinfo(const std::string& file, OpenFile& entry) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("flags:", 0) == 0) {
      const unsigned long flags = std::strtoul(line.c_str() + 6, nullptr, 8);
      entry.path_only = (flags & O_PATH) != 0;
      const unsigned long access = flags & O_ACCMODE;
      entry.reads = !entry.path_only && (access == O_RDONLY || access == O_RDWR);
      entry.writes = !entry.path_only && (access == O_WRONLY || access == O_RDWR);
    } else if (line.rfind("lock:", 0) == 0) {
      // "lock:\t1: OFDLCK ADVISORY READ pid dev:inode start end"; the
      // sharing claims are not the caller's locks.
      std::istringstream words(line.substr(5));
      std::string word;
      long long start = 0;
      for (int i = 0; i < 6 && words >> word; ++i) {
      }
      // Six words are skipped to reach the start offset; locks starting at or beyond
      // kShareClaimOffset are not counted, and a line without a readable start is.
      if (!(words >> start) || start < kShareClaimOffset) ++entry.locks;
    }
  }
}

}  // namespace

std::vector<OpenFile> open_files_under(const std::string& base) {
  std::string root = base;
  char real[PATH_MAX];
  // Link targets are resolved paths, so the base is resolved too; if realpath fails the base is
  // used as given.
  if (::realpath(base.c_str(), real)) root = real;
  std::vector<OpenFile> files;
  for (int pid : numeric_entries("/proc")) {
    const std::string proc = "/proc/" + std::to_string(pid);
    struct stat owner;
    if (::stat(proc.c_str(), &owner) != 0) continue;
    for (int fd : numeric_entries(proc + "/fd")) {
      const std::string link = proc + "/fd/" + std::to_string(fd);
      char target[PATH_MAX];
      // readlink does not terminate the text, hence one byte is kept free for the NUL.
      const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
      if (n <= 0) continue;
      target[n] = '\0';
      // Targets such as sockets and pipes do not start with '/' and are skipped.
      if (target[0] != '/' || !under(root, target)) continue;
      struct stat st;
      // stat on the fd link follows it to the open file itself, which must be a regular file.
      if (::stat(link.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      OpenFile entry;
      entry.path = target;
      entry.pid = pid;
      entry.owner = owner.st_uid;
      read_fdinfo(proc + "/fdinfo/" + std::to_string(fd), entry);
      files.push_back(std::move(entry));
    }
  }
  // errno is cleared so failures met during the walk are not seen by the caller.
  errno = 0;
  return files;
}

}  // namespace limn
