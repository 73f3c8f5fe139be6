#include "idc_reader.h"

#include "trk.h"

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <string>
#include <memory>
#include <new>

namespace limn::decode {
namespace {

struct FileCloser {
  void operator()(FILE *f) const { close_file(f); }
};

// The file read in chunks through one reused buffer, so that memory use does
// not grow with the file.
class FileSource final : public ByteSource {
 public:
  static constexpr size_t chunk = size_t(1) << 20;

  FileSource(FILE *file, uint64_t size) : file_(file), size_(size) {}
  uint64_t size() const override { return size_; }
  std::span<const uint8_t> next() override {
    if (failed_ || delivered_ >= size_) return {};
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<uint8_t[]>(chunk);
    const size_t want = static_cast<size_t>(std::min<uint64_t>(chunk, size_ - delivered_));
    errno = 0;  // read_file reports errno
    const int got = read_file(buffer_.get(), want, file_);
    if (got < 0) {
      failed_ = true;
      message_ = err_msg;
      return {};
    }
    delivered_ += static_cast<uint64_t>(got);
    return {buffer_.get(), static_cast<size_t>(got)};
  }
  // A read error, with the message the failed read left.
  bool failed() const { return failed_; }
  const std::string &message() const { return message_; }

 private:
  FILE *file_;
  uint64_t size_;
  uint64_t delivered_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
  bool failed_ = false;
  std::string message_;
};

// Opens the file and learns its size. reset_file opens regular files only,
// so folders, pipes and devices are refused with its "Fopen( '%s') failed.".
std::unique_ptr<FILE, FileCloser> open_with_size(const char *path, uint64_t &size) {
  std::unique_ptr<FILE, FileCloser> f(reset_file(path));
  if (!f) return f;
  // Sizes and positions of the format are 32-bit: a larger file has no stream size.
  const int32_t stream_bytes = stream_size(f.get());
  if (stream_bytes < 0) {
    str_print(err_msg, MAX_STRLEN, msg_too_large, path);
    f.reset();
    return f;
  }
  size = static_cast<uint64_t>(stream_bytes);
  return f;
}

}  // namespace

int read_path(const char *path, Sink &sink, idc_device &device, idc_summary &summary) {
  if (!path || !*path) {
    str_cpy(err_msg, msg_bad_path, MAX_STRLEN);
    return -1;
  }
  try {
    uint64_t size = 0;
    const auto file = open_with_size(path, size);
    if (!file) return -1;
    FileSource source(file.get(), size);
    const Outcome outcome = decode(source, sink, device, summary);
    // A failed read is not taken for the end of the file.
    if (source.failed()) {
      str_cpy(err_msg, source.message().c_str(), MAX_STRLEN);
      return -1;
    }
    if (const auto message = message_of(outcome)) str_cpy(err_msg, message->c_str(), MAX_STRLEN);
    return result_of(outcome);
  } catch (const std::bad_alloc &) {
    str_print(err_msg, MAX_STRLEN, msg_no_memory, path);
    return -1;
  }
}

}  // namespace limn::decode
