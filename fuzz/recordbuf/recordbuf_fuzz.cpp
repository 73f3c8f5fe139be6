// Record reader navigation on fuzzed file contents.
//
// Input layout: byte 0 = number of operation bytes n, byte 1 = repeat count
// (the content is repeated 1 + byte1 % 128 times, so small inputs still make
// files several windows long), then n operation bytes, then the content.
// The content goes to a memory file opened by path. Each operation byte
// picks next_rec, prev_rec, read_buf at a position, or read_buf at the end.
//
// Always checked: the cursor and count stay inside the window, records are
// at most MAX_STRLEN long, hold no line feed and are terminated. For content
// without carriage returns and without over-long lines, navigation is also
// compared with the record list split from the content directly.
#include "trk.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what) {
  fprintf(stderr, "invariant broken: %s\n", what);
  abort();
}

void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

struct Model {
  std::vector<std::string> records;
  bool exact = true;  // no '\r' and no over-long line
};

Model split(const std::string& content) {
  Model m;
  m.exact = content.find('\r') == std::string::npos;
  size_t start = 0;
  while (start <= content.size()) {
    size_t lf = content.find('\n', start);
    size_t end = lf == std::string::npos ? content.size() : lf;
    if (end > start) {
      if (end - start > MAX_STRLEN) m.exact = false;
      m.records.push_back(content.substr(start, end - start));
    }
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  return m;
}

void check_window(const RecordBuffer& rec) {
  check(rec.count >= 0 && rec.count <= TRK_WINDOW, "count inside the window");
  check(rec.pos >= 0 && rec.pos <= rec.count, "pos inside [0, count]");
  check(rec.offset >= 0, "offset not negative");
  check(int64_t{rec.offset} + rec.count <= rec.file_length, "window inside the file");
}

void check_record(int len, const char* dst) {
  if (len < 0) return;
  check(len <= MAX_STRLEN, "record length <= MAX_STRLEN");
  check(dst[len] == '\0', "record terminated");
  check(memchr(dst, '\n', static_cast<size_t>(len)) == nullptr, "no line feed inside a record");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t n_ops = data[0];
  size_t repeat = 1 + data[1] % 128;
  if (size < 2 + n_ops) return 0;
  const uint8_t* ops = data + 2;
  std::string unit(reinterpret_cast<const char*>(data + 2 + n_ops), size - 2 - n_ops);
  std::string content;
  for (size_t i = 0; i < repeat; ++i) content += unit;

  int fd = memfd_create("recordbuf_fuzz", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (!content.empty() && write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
    close(fd);
    return 0;
  }
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  auto rec = std::make_unique<RecordBuffer>();
  if (open_buf(path.c_str(), rec.get()) != 0) fail("open_buf on a memory file");
  close(fd);
  check(rec->file_length == static_cast<int32_t>(content.size()), "file length");
  check_window(*rec);

  Model model = split(content);
  bool tracking = model.exact;
  size_t before = 0;  // records before the cursor while tracking
  char dst[MAX_STRLEN + 1];
  for (size_t k = 0; k < n_ops; ++k) {
    uint8_t op = ops[k];
    int len = 0;
    switch (op % 4) {
      case 0:
        len = next_rec(rec.get(), dst);
        check_record(len, dst);
        if (tracking) {
          if (before < model.records.size()) {
            check(len >= 0 && model.records[before] == std::string(dst, static_cast<size_t>(len)),
                  "next_rec record");
            ++before;
          } else {
            check(len == 0 && at_buf_end(rec.get()), "next_rec at the end");
          }
        }
        break;
      case 1:
        len = prev_rec(rec.get(), dst);
        check_record(len, dst);
        if (tracking) {
          if (before > 0) {
            check(len >= 0 && model.records[before - 1] == std::string(dst, static_cast<size_t>(len)),
                  "prev_rec record");
            --before;
          } else {
            check(len == -1 && at_buf_start(rec.get()), "prev_rec at the start");
          }
        }
        break;
      case 2: {
        int32_t at = content.empty() ? 0 : static_cast<int32_t>((op >> 2) * content.size() / 63);
        if (read_buf(rec.get(), at) != 0) fail("read_buf inside the file");
        tracking = false;  // the cursor may now stand inside a record
        break;
      }
      default:
        if (read_buf(rec.get(), rec->file_length) != 0) fail("read_buf at the end");
        if (tracking) before = model.records.size();
        break;
    }
    check_window(*rec);
  }
  close_buf(rec.get());
  return 0;
}
