#include "idc_reader.h"

#include "trk.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <sys/stat.h>

namespace idc {
namespace {

struct FileCloser {
  void operator()(FILE *f) const { close_file(f); }
};

struct FileBytes {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
  std::span<const uint8_t> span() const { return {data.get(), size}; }
};

// The whole file in memory. Folders, pipes and devices are refused as the
// open would be on a system whose open fails for them.
int load_file(const char *path, FileBytes &out) {
  std::unique_ptr<FILE, FileCloser> f(reset_file(path));
  if (!f) return -1;
  struct stat st;
  if (fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)) {
    str_print(err_msg, MAX_STRLEN, msg_not_regular, path);
    return -1;
  }
  // Sizes and positions of the format are 32-bit.
  if (st.st_size > INT32_MAX) {
    str_print(err_msg, MAX_STRLEN, msg_too_large, path);
    return -1;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  out.data = std::make_unique_for_overwrite<uint8_t[]>(size ? size : 1);
  errno = 0;
  const int got = read_file(out.data.get(), size, f.get());
  if (got < 0) return -1;
  // A file that shrank since fstat is read as far as it goes.
  out.size = static_cast<size_t>(got);
  return 0;
}

}  // namespace

int read_path(const char *path, Sink &sink, idc_device &device, idc_summary &summary) {
  if (!path || !*path) {
    str_cpy(err_msg, msg_bad_path, MAX_STRLEN);
    return -1;
  }
  try {
    FileBytes bytes;
    if (load_file(path, bytes) != 0) return -1;
    const Outcome outcome = decode_file(bytes.span(), sink, device, summary);
    if (const auto message = message_of(outcome)) str_cpy(err_msg, message->c_str(), MAX_STRLEN);
    return result_of(outcome);
  } catch (const std::bad_alloc &) {
    str_print(err_msg, MAX_STRLEN, msg_no_memory, path);
    return -1;
  }
}

}  // namespace idc
