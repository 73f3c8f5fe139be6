// Buffered record reader: a 64 KiB window on a file with line navigation
// in both directions, sequential byte and line reading for any stream, and
// the loop-until-done block transfers.
//
// Invariants kept by every function: 0 <= pos <= count <= TRK_WINDOW once a
// window is loaded (pos == count is the "past the last byte" cursor), and
// for a file of known size offset + count <= file_length.
#include "trk.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

constexpr int32_t kWindow = TRK_WINDOW;

bool is_line_end(unsigned char c) { return c == '\n' || c == '\r'; }

// Seeks (for a file of known size) and fills the window from `start`.
// Nothing changes when the seek fails; a failed read leaves an empty window.
int fill_window(RecordBuffer* rec, int32_t start, int32_t new_pos) {
  if (rec->file_length > 0 && fseek(rec->file, start, SEEK_SET) != 0) {
    str_print(err_msg, MAX_STRLEN, "Fseek( %d) failed", start);
    return -1;
  }
  rec->offset = start;
  int n = read_file(rec->data, kWindow, rec->file);
  if (n < 0) {
    rec->pos = 0;
    rec->count = 0;
    return -1;
  }
  rec->count = n;
  rec->pos = std::clamp(new_pos, 0, n);
  return 0;
}

// Puts the window and cursor back where a failed navigation call found them.
class CursorGuard {
 public:
  explicit CursorGuard(RecordBuffer* rec) : rec_(rec), offset_(rec->offset), pos_(rec->pos) {}
  void restore() {
    if (rec_->offset != offset_) fill_window(rec_, offset_, pos_);
    rec_->pos = std::clamp(pos_, 0, std::max(rec_->count, 0));
  }

 private:
  RecordBuffer* rec_;
  int32_t offset_;
  int32_t pos_;
};

int excessive(CursorGuard& guard) {
  str_cpy(err_msg, "Excessive line length", MAX_STRLEN);
  guard.restore();
  return -1;
}

// The window is not terminated, so the record is copied by its length.
int copy_record(char* dst, const unsigned char* from, int32_t len) {
  std::memcpy(dst, from, static_cast<size_t>(len));
  dst[len] = '\0';
  return len;
}

const unsigned char* find_lf(const unsigned char* from, int32_t len) {
  return static_cast<const unsigned char*>(std::memchr(from, '\n', static_cast<size_t>(len)));
}

const unsigned char* find_lf_backwards(const unsigned char* data, int32_t last) {
  for (const unsigned char* p = data + last + 1; p != data;)
    if (*--p == '\n') return p;
  return nullptr;
}

// report_err explains errno; a stream error always has a reason.
int failed_stream_call(const char* name) {
  if (errno == 0) errno = EIO;
  return report_err(errno, name);
}

bool usable(const RecordBuffer* rec) { return rec != nullptr && rec->file != nullptr && rec->count >= 0; }

}  // namespace

extern "C" {

int read_file(void* dst, size_t len, FILE* f) {
  if (dst == nullptr || f == nullptr || len > INT_MAX) {
    errno = EINVAL;
    return report_err(EINVAL, "Fread");
  }
  auto* out = static_cast<unsigned char*>(dst);
  size_t total = 0;
  while (total < len) {
    size_t n = fread(out + total, 1, len - total, f);
    total += n;
    if (n == 0 || feof(f) || ferror(f)) break;
  }
  // The stream's error flag decides: errno may hold an older, unrelated value.
  if (ferror(f)) return failed_stream_call("Fread");
  return static_cast<int>(total);
}

int write_file(const void* src, size_t len, FILE* f) {
  if (src == nullptr || f == nullptr || len > INT_MAX) {
    errno = EINVAL;
    return report_err(EINVAL, "Fwrite");
  }
  auto* in = static_cast<const unsigned char*>(src);
  size_t total = 0;
  while (total < len) {
    size_t n = fwrite(in + total, 1, len - total, f);
    total += n;
    if (n == 0 || ferror(f)) break;
  }
  if (ferror(f)) return failed_stream_call("Fwrite");
  return static_cast<int>(total);
}

int read_buf(RecordBuffer* rec, int32_t a) {
  if (rec == nullptr || rec->file == nullptr) return -1;
  int64_t start = 0;
  int64_t pos = 0;
  if (rec->file_length > kWindow) {
    start = a;
    if (int64_t{a} + kWindow > rec->file_length) {
      start = int64_t{rec->file_length} - kWindow;
      pos = int64_t{a} - start;
    }
    if (a < 0) {
      start = 0;
      pos = int64_t{a} + kWindow;
    }
  } else if (rec->file_length > 0) {
    // Up to file_length, like the end of a large file: a cursor put on the
    // last byte would cut the last record for next_rec.
    pos = std::clamp<int64_t>(a, 0, rec->file_length);
  }
  pos = std::clamp<int64_t>(pos, 0, kWindow);
  return fill_window(rec, static_cast<int32_t>(start), static_cast<int32_t>(pos));
}

int open_buf(const char* path, RecordBuffer* rec) {
  if (rec == nullptr) return -1;
  rec->file = reset_file(path);
  rec->offset = 0;
  rec->pos = 0;
  rec->file_length = -1;
  rec->count = -1;
  str_cpy(rec->name, path ? path : "", MAX_STRLEN);
  if (rec->file == nullptr) return -1;
  // From the open stream, not the path: no window between the test and the open.
  rec->file_length = stream_size(rec->file);
  return read_buf(rec, 0);
}

int32_t init_buf(RecordBuffer* rec, FILE* stream) {
  if (rec == nullptr) return -1;
  rec->file = stream;
  rec->name[0] = '\0';
  rec->offset = 0;
  rec->pos = 0;
  rec->count = 0;
  rec->file_length = stream_size(stream);
  return rec->file_length;
}

int close_buf(RecordBuffer* rec) {
  if (rec == nullptr) return -1;
  int rc = close_file(rec->file);
  rec->file = nullptr;
  rec->file_length = 0;
  rec->offset = 0;
  rec->pos = 0;
  rec->count = 0;
  return rc;
}

int at_buf_end(const RecordBuffer* rec) {
  return rec != nullptr && int64_t{rec->offset} + rec->pos >= rec->file_length ? 1 : 0;
}

int at_buf_start(const RecordBuffer* rec) {
  return rec != nullptr && int64_t{rec->offset} + rec->pos == 0 ? 1 : 0;
}

int next_rec(RecordBuffer* rec, char* dst) {
  if (!usable(rec) || dst == nullptr) return -1;
  CursorGuard guard(rec);
  for (;;) {
    int32_t pos = std::clamp(rec->pos, 0, rec->count);
    while (pos < rec->count && is_line_end(rec->data[pos])) ++pos;
    rec->pos = pos;

    if (const unsigned char* lf = find_lf(rec->data + pos, rec->count - pos)) {
      int32_t len = static_cast<int32_t>(lf - (rec->data + pos));
      if (len > 0 && rec->data[pos + len - 1] == '\r') --len;
      if (len > MAX_STRLEN) return excessive(guard);
      rec->pos = pos + len;
      return copy_record(dst, rec->data + pos, len);
    }

    // No line feed: either the window holds the end of the file, or the
    // record goes on in the next window.
    int64_t window_end = int64_t{rec->offset} + rec->count;
    if (window_end >= rec->file_length) {
      int32_t len = rec->count - pos;
      if (len > 0 && rec->data[pos + len - 1] == '\r') --len;
      if (len > MAX_STRLEN) return excessive(guard);
      copy_record(dst, rec->data + pos, len);
      rec->pos = rec->count;
      return len;
    }
    // Even with a carriage return before the next window's line feed the
    // record would be too long.
    if (rec->count - pos > MAX_STRLEN + 1) return excessive(guard);
    if (read_buf(rec, rec->offset + pos) != 0 || int64_t{rec->offset} + rec->count <= window_end) {
      guard.restore();
      return -1;
    }
  }
}

int prev_rec(RecordBuffer* rec, char* dst) {
  if (!usable(rec) || dst == nullptr) return -1;
  dst[0] = '\0';
  CursorGuard guard(rec);
  // Nothing before the cursor: no record.
  if (rec->count == 0 || at_buf_start(rec)) return -1;
  int32_t pos = std::min(rec->pos, rec->count - 1);
  for (;;) {
    while (pos >= 0 && is_line_end(rec->data[pos])) --pos;
    rec->pos = std::max(pos, 0);

    if (pos >= 0) {
      if (const unsigned char* lf = find_lf_backwards(rec->data, pos)) {
        int32_t k = static_cast<int32_t>(lf - rec->data);
        int32_t len = pos - k;
        if (len > MAX_STRLEN) return excessive(guard);
        rec->pos = k;
        return copy_record(dst, rec->data + k + 1, len);
      }
      if (pos + 1 > MAX_STRLEN) return excessive(guard);
      if (rec->offset == 0) {
        rec->pos = 0;
        return copy_record(dst, rec->data, pos + 1);
      }
    } else if (rec->offset == 0) {
      // Only line ends before the cursor: no record; the cursor goes to the
      // start, so at_buf_start ends a backward walk.
      rec->pos = 0;
      return -1;
    }

    // Load the window that ends at the byte still to examine (the record's
    // last character, or the byte before the window).
    int32_t target = rec->offset + pos;
    if (read_buf(rec, target - (kWindow - 1)) != 0) {
      guard.restore();
      return -1;
    }
    pos = target - rec->offset;
    if (pos < 0 || pos >= rec->count) {
      guard.restore();
      return -1;
    }
  }
}

unsigned char get_char(RecordBuffer* rec) {
  if (rec == nullptr || rec->file == nullptr) {
    str_cpy(err_msg, "Input at end of file: ", MAX_STRLEN);
    return 255;
  }
  if (rec->pos >= rec->count) {
    rec->pos = 0;
    rec->count = 0;
    if (feof(rec->file)) {
      str_cpy(err_msg, "Input at end of file: ", MAX_STRLEN);
      if (ferror(rec->file)) report_err(0, "get_char");
      return 255;
    }
    size_t n = fread(rec->data, 1, MAX_STRLEN, rec->file);
    if (n == 0) {
      if (ferror(rec->file)) {
        str_cpy(err_msg, "ERR: ", MAX_STRLEN);
        report_err(0, "get_char");
      } else {
        str_cpy(err_msg, "Input at end of file: ", MAX_STRLEN);
      }
      return 255;
    }
    rec->count = static_cast<int32_t>(n);
    rec->offset += static_cast<int32_t>(n);
  }
  return rec->data[rec->pos++];
}

int read_line(RecordBuffer* rec, char* dst, size_t len) {
  if (rec == nullptr || dst == nullptr) return -1;
  size_t n = 0;
  dst[0] = '\0';
  while (n < len) {
    unsigned char c = get_char(rec);
    if (c == '\r') c = get_char(rec);
    if (c == 255) {
      dst[n] = '\0';
      return -1;
    }
    if (c == '\n') break;
    dst[n++] = static_cast<char>(c);
  }
  dst[n] = '\0';
  return static_cast<int>(n);
}

int rewrite_buf(const char* path, RecordBuffer* rec) {
  if (rec == nullptr) return -1;
  rec->file = rewrite_file(path);
  str_cpy(rec->name, path ? path : "", MAX_STRLEN);
  rec->file_length = 0;
  rec->offset = 0;
  rec->pos = 0;
  rec->count = 0;
  return rec->file ? 0 : -1;
}

int read_fil_buf(void* dst, size_t n, RecordBuffer* rec) {
  if (rec == nullptr || rec->file == nullptr || dst == nullptr || n > INT_MAX) return -1;
  auto* out = static_cast<unsigned char*>(dst);
  size_t done = 0;
  while (done < n) {
    if (rec->pos >= rec->count) {
      int got = read_file(rec->data, kWindow, rec->file);
      if (got < 0) return -1;
      rec->offset += std::max(rec->count, 0);
      rec->pos = 0;
      rec->count = got;
      if (got == 0) break;
    }
    size_t take = std::min(n - done, static_cast<size_t>(rec->count - rec->pos));
    std::memcpy(out + done, rec->data + rec->pos, take);
    rec->pos += static_cast<int32_t>(take);
    done += take;
  }
  return static_cast<int>(done);
}

int write_fil_buf(const void* src, size_t n, RecordBuffer* rec) {
  if (rec == nullptr || rec->file == nullptr) return -1;
  return write_file(src, n, rec->file);
}

}  // extern "C"
