/*
 * Opens a log file from disk or from a memory copy and exposes its configuration, notes and data
 * sections as byte ranges. Recognise first tries the binary layout. That header gives each
 * section's position and length, and the adapter is kept so later reads fetch bytes from the file.
 * If that fails, the same bytes are parsed again as a hex text container through LineReader, every
 * section is decoded into memory and the adapter is dropped. All reads share one path:
 * CheckSequential bounds a request against the section (and, for the binary layout, the file),
 * then CopySequential copies it and advances that section's cursor.
 */
#include "log_file_source.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "byte_stream.h"
#include "limn/byte_order.h"
#include "limn/fileio.h"
#include "log_time.h"

namespace limn::decode {
namespace {

class FileAdapter final : public SourceAdapter {
 public:
  explicit FileAdapter(limn::RegularFile file) : file_(std::move(file)) {}

  // The bounds in ReadAt use this stored size, not whatever length the file has at the moment of
  // the read.
  std::uint64_t Size() const override { return file_.size; }

  bool ReadAt(std::uint64_t pos, std::size_t n, std::uint8_t* out) override {
    // The range is tested by subtraction so pos + n cannot overflow; with size 100, pos 90 and n
    // 10 pass while n 11 fails.
    if (pos > file_.size || n > file_.size - pos) return false;
    const std::optional<std::size_t> got = limn::read_at(file_.fd, pos, out, n);
    // A short read counts as failure, so callers get either all n bytes or false.
    return got && *got == n;
  }

 private:
  limn::RegularFile file_;
};

class MemoryAdapter final : public SourceAdapter {
 public:
  // The bytes are copied, so the caller's buffer need not outlive the adapter.
  explicit MemoryAdapter(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t pos, std::size_t n, std::uint8_t* out) override {
    if (pos > bytes_.size() || n > bytes_.size() - pos) return false;
    // The guard keeps memcpy from being handed a possibly null pointer when nothing is asked for,
    // such as an empty buffer with n 0.
    if (n > 0) std::memcpy(out, bytes_.data() + pos, n);
    return true;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

// UTF-16LE header text; a zero unit ends it.
std::u16string HeaderText(const std::vector<std::uint8_t>& bytes) {
  std::u16string text;
  // Units are read in pairs and an odd trailing byte is ignored; bytes 41 00 42 00 00 00 43 00
  // give u"AB", since the zero unit stops the scan before 43 00.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(limn::load_le16(bytes.data() + i));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

// ---- text container ----

enum class LineResult { kLine, kEnd, kTooLong };

// Reads the container line by line through a window on the adapter. A line
// ends at LF, CR or CR LF; it may hold at most kContainerMaxLine characters.
class LineReader {
 public:
  explicit LineReader(SourceAdapter& adapter) : adapter_(adapter), size_(adapter.Size()) {}

  // A final line without a line end still gives kLine; kEnd comes only when no byte at all was
  // read, so nothing is reported after a trailing LF.
  LineResult Next(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
      const int c = Get();
      if (c < 0) return any ? LineResult::kLine : LineResult::kEnd;
      any = true;
      if (c == '\n') return LineResult::kLine;
      if (c == '\r') {
        // Peek may refill the window, so a CR at the last byte of one window and an LF at the
        // first byte of the next still make a single line end.
        if (Peek() == '\n') Get();
        return LineResult::kLine;
      }
      // The check comes before appending: a 99-character line followed by a line end passes, while
      // a 100th character gives kTooLong and leaves the rest of that line unread.
      if (line.size() == kContainerMaxLine) return LineResult::kTooLong;
      line.push_back(static_cast<char>(c));
    }
  }

 private:
  bool Fill() {
    if (file_pos_ >= size_) return false;
    // Each refill takes at most kWindow bytes, fewer at the tail: a 70,000-byte input gives
    // windows of 65,536 and 4,464 bytes.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, size_ - file_pos_));
    window_.resize(n);
    if (!adapter_.ReadAt(file_pos_, n, window_.data())) return false;
    file_pos_ += n;
    at_ = 0;
    return true;
  }
  int Get() {
    // -1 marks end of input; bytes come back as 0 to 255, so they never collide with it.
    if (at_ >= window_.size() && !Fill()) return -1;
    return window_[at_++];
  }
  int Peek() {
    if (at_ >= window_.size() && !Fill()) return -1;
    return window_[at_];
  }

  static constexpr std::size_t kWindow = 64 * 1024;
  SourceAdapter& adapter_;
  std::uint64_t size_;
  std::uint64_t file_pos_ = 0;
  std::vector<std::uint8_t> window_;
  std::size_t at_ = 0;
};

bool Contains(std::string_view line, std::string_view marker) {
  return line.find(marker) != std::string_view::npos;
}

// The range tab to CR covers tab, LF, VT, FF and CR, the same set as isspace in the C locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A decimal number as scanf's %d reads it: blanks, a sign, digits. Numbers
// that do not fit an int are refused.
bool ScanInt(std::string_view s, std::size_t& p, int& out) {
  while (p < s.size() && IsSpace(s[p])) ++p;
  bool negative = false;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
  const std::size_t first = p;
  long long value = 0;
  while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
    value = value * 10 + (s[p++] - '0');
    // The limit 2^31 lets the magnitude of INT_MIN through and stops a long digit run before long
    // long could overflow; the later check refuses +2147483648 but keeps -2147483648.
    if (value > 2147483648LL) return false;
  }
  // A sign with no digits after it, or no digits at all, is refused, so "Version=," fails.
  if (p == first) return false;
  if (negative) value = -value;
  if (value > 2147483647LL) return false;
  out = static_cast<int>(value);
  return true;
}

bool ScanLiteral(std::string_view s, std::size_t& p, std::string_view literal) {
  // substr clamps at the end of the line, so a literal running past it just compares unequal.
  if (s.substr(p, literal.size()) != literal) return false;
  p += literal.size();
  return true;
}

// "<Hdr>" blanks "Version=" number "," "Size=" number; what follows the
// second number does not matter.
bool ScanHeaderLine(std::string_view line, int& version, int& size) {
  std::size_t p = 0;
  // The tag must open the line; blanks are allowed only after "<Hdr>" and before each number, so
  // "Version=1, Size=2" with a blank after the comma is refused.
  if (!ScanLiteral(line, p, "<Hdr>")) return false;
  while (p < line.size() && IsSpace(line[p])) ++p;
  return ScanLiteral(line, p, "Version=") && ScanInt(line, p, version) && ScanLiteral(line, p, ",") &&
         ScanLiteral(line, p, "Size=") && ScanInt(line, p, size);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool AppendHexLine(std::string_view line, std::vector<std::uint8_t>& out) {
  // An odd count is refused; an empty line appends nothing and succeeds, so the caller simply
  // reads on.
  if (line.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < line.size(); i += 2) {
    const int hi = HexValue(line[i]);
    const int lo = HexValue(line[i + 1]);
    if (hi < 0 || lo < 0) return false;
    // The first digit is the high nibble: "3f" gives 0x3F.
    out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return true;
}

// The lines that open and close one hex section, and the status reported when its structure is
// wrong.
struct HexSectionTags {
  std::string_view open;
  std::string_view close;
  LogStatus failure;
};

// One line; kStatusFail for an over-long line, `failure` at the end of the
// file, else kStatusOk.
LogStatus NextLine(LineReader& reader, std::string& line, LogStatus failure) {
  switch (reader.Next(line)) {
    case LineResult::kLine: return kStatusOk;
    case LineResult::kTooLong: return kStatusFail;
    case LineResult::kEnd: break;
  }
  return failure;
}

// The marker may appear anywhere in a line, and lines without it are discarded; reaching the end
// of input gives `failure`.
LogStatus SkipTo(LineReader& reader, std::string& line, std::string_view marker, LogStatus failure) {
  for (;;) {
    const LogStatus s = NextLine(reader, line, failure);
    if (s != kStatusOk) return s;
    if (Contains(line, marker)) return kStatusOk;
  }
}

// The section is read as its opening tag, a header line, then (when size is not 0) a <Bytes> block
// of exactly size bytes. On success, size holds the stated count and the reader stands after the
// closing tag.
LogStatus ReadHexSection(LineReader& reader, const HexSectionTags& tags, std::uint64_t file_size,
                         std::vector<std::uint8_t>& bytes, int& size) {
  std::string line;
  LogStatus s = SkipTo(reader, line, tags.open, tags.failure);
  if (s != kStatusOk) return s;
  if ((s = NextLine(reader, line, tags.failure)) != kStatusOk) return s;
  int version = 0;
  if (!ScanHeaderLine(line, version, size)) return tags.failure;
  // A negative stated size skips the reserve and the loop, then fails the equality check below,
  // because 0 differs from it.
  if (size != 0) {
    if ((s = NextLine(reader, line, tags.failure)) != kStatusOk) return s;
    if (!Contains(line, "<Bytes>")) return tags.failure;
    // Room only for what the file can hold: a stated size is not trusted.
    if (size > 0) bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size, file_size / 2)));
    // Lines are decoded until the count reaches size, so a last line with extra pairs overshoots:
    // size 3 with a line of four pairs gives 4 bytes and the check below fails.
    while (static_cast<std::int64_t>(bytes.size()) < size) {
      if ((s = NextLine(reader, line, tags.failure)) != kStatusOk) return s;
      // A malformed hex line returns kStatusFail rather than the section's own status.
      if (!AppendHexLine(line, bytes)) return kStatusFail;
    }
    if (static_cast<std::int64_t>(bytes.size()) != size) return tags.failure;
    if ((s = NextLine(reader, line, tags.failure)) != kStatusOk) return s;
    if (!Contains(line, "</Bytes>")) return tags.failure;
  }
  // Any lines between the byte block and the closing tag are skipped.
  return SkipTo(reader, line, tags.close, tags.failure);
}

}  // namespace

std::unique_ptr<SourceAdapter> OpenFileAdapter(const char* path) {
  // Only regular files: a folder, a FIFO or a device is no log file, and
  // the open does not wait for a FIFO's writer.
  limn::RegularFile file = limn::open_regular(path);
  if (!file) return nullptr;
  return std::make_unique<FileAdapter>(std::move(file));
}

std::unique_ptr<SourceAdapter> MakeMemoryAdapter(std::span<const std::uint8_t> bytes) {
  return std::make_unique<MemoryAdapter>(bytes);
}

// A null or empty path is answered false without touching the file system.
bool LogFileExists(const char* path) { return path != nullptr && *path != '\0' && limn::path_exists(path); }

LogFileSource::LogFileSource() { ResetFields(); }
LogFileSource::~LogFileSource() = default;

// Returns the source to its unrecognised state: both header texts read "Unavailable", and all
// three sections are absent with start, length and cursor 0 and no bytes.
void LogFileSource::ResetFields() {
  container_ = false;
  header_text1_ = kUnavailableText;
  header_text2_ = kUnavailableText;
  file_time_ = kFileTime1970;
  configuration_ = Section{};
  notes_ = Section{};
  data_ = Section{};
}

LogStatus LogFileSource::Open(const char* path) {
  if (path == nullptr) return kStatusNoPath;
  if (*path == '\0') return kStatusEmptyPath;
  // Only a binary source holds an adapter; a text container holds none, so Open on it is accepted
  // and Recognise resets it.
  if (adapter_) return kStatusFail;
  std::unique_ptr<SourceAdapter> adapter = OpenFileAdapter(path);
  if (!adapter) return kStatusOpenFailed;
  return Recognise(std::move(adapter), path);
}

LogStatus LogFileSource::OpenMemory(std::span<const std::uint8_t> bytes) {
  if (adapter_) return kStatusFail;
  return Recognise(MakeMemoryAdapter(bytes), nullptr);
}

LogStatus LogFileSource::Recognise(std::unique_ptr<SourceAdapter> adapter, const char* path) {
  ResetFields();
  adapter_ = std::move(adapter);
  // On success the adapter stays in adapter_, and all later reads fetch from it.
  if (ReadBinaryHeader()) return kStatusOk;

  // Not the binary layout: the same bytes as a text container.
  ResetFields();
  // Moving the adapter out leaves adapter_ null, so is_open() is false for a container; the local
  // keeps the bytes readable while the text is parsed and releases them at return.
  std::unique_ptr<SourceAdapter> text = std::move(adapter_);
  // Only a file-backed source is checked; a path that no longer exists gives kStatusFileNotFound
  // instead of a parse status.
  if (path != nullptr && !LogFileExists(path)) return kStatusFileNotFound;
  const LogStatus status = ReadContainer(*text);
  // Only a failed status resets the fields; any other keeps the decoded sections and marks the
  // source a container.
  if (Failed(status)) {
    ResetFields();
    return status;
  }
  container_ = true;
  return status;
}

bool LogFileSource::ReadBinaryHeader() {
  SourceAdapter& in = *adapter_;
  std::uint8_t fixed[kBinaryFixedHeaderSize];
  // An input shorter than 62 bytes fails here and falls through to the container parse.
  if (!in.ReadAt(0, sizeof fixed, fixed)) return false;
  // The comparison covers 26 bytes: the signature text and its zero byte.
  if (std::memcmp(fixed, kBinarySignature, kBinarySignatureSize) != 0) return false;
  const std::int64_t positions[3] = {
      static_cast<std::int64_t>(limn::load_le64(fixed + kBinaryOffsetConfigurationPos)),
      static_cast<std::int64_t>(limn::load_le64(fixed + kBinaryOffsetNotesPos)),
      static_cast<std::int64_t>(limn::load_le64(fixed + kBinaryOffsetDataPos))};
  file_time_ = limn::load_le64(fixed + kBinaryOffsetFileTime);
  const std::uint32_t length1 = limn::load_le32(fixed + kBinaryOffsetText1Length);

  std::uint64_t at = kBinaryFixedHeaderSize;
  if (length1 > 0) {
    // The fixed read above proved Size() is at least 62, so the subtraction cannot wrap; a length
    // past the end fails the binary parse.
    if (length1 > in.Size() - at) return false;
    std::vector<std::uint8_t> text(length1);
    if (!in.ReadAt(at, length1, text.data())) return false;
    header_text1_ = HeaderText(text);
    at += length1;
  }
  std::uint8_t word[4];
  // The second length word must be present even when text 1 is empty.
  if (!in.ReadAt(at, 4, word)) return false;
  const std::uint32_t length2 = limn::load_le32(word);
  at += 4;
  // A length outside 1 to 255 skips text 2 without failing; at need not move past it, since
  // section positions are absolute.
  if (length2 >= 1 && length2 <= kBinaryText2MaxLength) {
    std::vector<std::uint8_t> text(length2);
    if (!in.ReadAt(at, length2, text.data())) return false;
    header_text2_ = HeaderText(text);
  }

  // Configuration: length, bytes. Notes and data: 8 bytes, length, bytes.
  Section* sections[3] = {&configuration_, &notes_, &data_};
  for (int i = 0; i < 3; ++i) {
    // A position of 0 or below means the section is absent, and its fields stay as reset.
    if (positions[i] <= 0) continue;
    const std::uint64_t skip = i == 0 ? 0 : 8;
    std::uint8_t length[8];
    const std::uint64_t pos = static_cast<std::uint64_t>(positions[i]);
    // Only the 8-byte length word must lie in the file here, so a stated length may exceed the
    // file; data_length_in_file clamps that case.
    if (pos > in.Size() || !in.ReadAt(pos + skip, 8, length)) return false;
    Section& s = *sections[i];
    s.present = true;
    // Only the low 32 bits count: a stored 0x100000005 gives a length of 5.
    s.length = limn::load_le64(length) & 0xFFFFFFFFu;
    // The section starts right after its length word: notes at 1000 start at 1016, configuration
    // at 1000 at 1008.
    s.start = static_cast<std::int64_t>(pos + skip + 8);
  }
  return true;
}

LogStatus LogFileSource::ReadContainer(SourceAdapter& adapter) {
  LineReader reader(adapter);
  std::string line;
  LogStatus s = NextLine(reader, line, kStatusContainerHeader);
  if (s != kStatusOk) return s;
  // The first line need only contain the tag, anywhere in it.
  if (!Contains(line, "<InSituLogFile>")) return kStatusContainerHeader;
  if ((s = NextLine(reader, line, kStatusContainerHeader)) != kStatusOk) return s;
  int version = 0;
  int total = 0;
  if (!ScanHeaderLine(line, version, total)) return kStatusContainerHeader;

  static constexpr HexSectionTags kTags[3] = {
      {"<Configuration>", "</Configuration>", kStatusContainerConfiguration},
      {"<Notes>", "</Notes>", kStatusContainerNotes},
      {"<LogData>", "</LogData>", kStatusContainerData}};
  Section* sections[3] = {&configuration_, &notes_, &data_};
  std::int64_t sum = 0;
  for (int i = 0; i < 3; ++i) {
    Section& section = *sections[i];
    int size = 0;
    // Sections must follow in the order configuration, notes, data, since each search starts where
    // the last one ended.
    s = ReadHexSection(reader, kTags[i], adapter.Size(), section.bytes, size);
    if (s != kStatusOk) return s;
    // An empty configuration section is refused; empty notes or data are allowed.
    if (i == 0 && section.bytes.empty()) return kStatusContainerConfiguration;
    section.present = true;
    // In a container, start and cursor stay 0, so cursors and SeekData positions are offsets into
    // bytes.
    section.length = section.bytes.size();
    sum += size;
  }
  if ((s = NextLine(reader, line, kStatusContainerClose)) != kStatusOk) return s;
  if (!Contains(line, "</InSituLogFile>")) return kStatusContainerClose;
  // The outer Size must equal the sum of the section sizes: sections of 10, 0 and 20 bytes need
  // Size=30.
  if (sum != total) return kStatusContainerSize;
  return kStatusOk;
}

std::uint64_t LogFileSource::configuration_length() const { return configuration_.length; }
std::uint64_t LogFileSource::notes_length() const { return notes_.length; }
std::uint64_t LogFileSource::data_length() const { return data_.length; }

std::uint64_t LogFileSource::data_length_in_file() const {
  if (container_) return data_.length;
  if (!data_.present || !adapter_) return 0;
  const std::uint64_t start = static_cast<std::uint64_t>(data_.start);
  const std::uint64_t size = adapter_->Size();
  // The stated length is clamped to what the file holds: start 100 and length 1000 in a 600-byte
  // file give 500.
  return start >= size ? 0 : std::min<std::uint64_t>(data_.length, size - start);
}

LogStatus LogFileSource::ReadConfiguration(std::vector<std::uint8_t>& out) {
  out.clear();
  if (container_) {
    out = configuration_.bytes;
    return kStatusOk;
  }
  if (!configuration_.present) return kStatusOk;
  // Resetting the cursor makes each call return the whole section from its start.
  configuration_.cursor = configuration_.start;
  return ReadSequential(configuration_, static_cast<std::size_t>(configuration_.length), out);
}

LogStatus LogFileSource::ReadNotes(std::size_t n, std::vector<std::uint8_t>& out) {
  out.clear();
  // A zero-byte request succeeds even when there is no notes section.
  if (n == 0) return kStatusOk;
  // Unlike ReadData, absent notes with n above 0 fail instead of giving an empty buffer.
  if (!container_ && !notes_.present) return kStatusFail;
  return ReadSequential(notes_, n, out);
}

LogStatus LogFileSource::ReadData(std::size_t n, std::vector<std::uint8_t>& out) {
  out.clear();
  if (!container_ && !data_.present) return kStatusOk;
  return ReadSequential(data_, n, out);
}

LogStatus LogFileSource::ReadData(std::span<std::uint8_t> out) {
  // With no data section, only an empty span succeeds.
  if (!container_ && !data_.present) return out.empty() ? kStatusOk : kStatusFail;
  if (const LogStatus s = CheckSequential(data_, out.size()); s != kStatusOk) return s;
  // The span is never resized, and CopySequential moves the cursor only on success, so a failed
  // call leaves the cursor where it was.
  return CopySequential(data_, out.size(), out.data());
}

LogStatus LogFileSource::ReadSequential(Section& section, std::size_t n, std::vector<std::uint8_t>& out) {
  if (const LogStatus s = CheckSequential(section, n); s != kStatusOk) return s;
  out.resize(n);
  const LogStatus s = CopySequential(section, n, out.data());
  if (s != kStatusOk) out.clear();
  return s;
}

LogStatus LogFileSource::CheckSequential(Section& section, std::size_t n) {
  // A binary section's cursor is 0 after the reset, below its file start; raising it makes the
  // first read begin at start.
  if (section.cursor < section.start) section.cursor = section.start;
  const std::uint64_t consumed = static_cast<std::uint64_t>(section.cursor - section.start);
  // With length 10 and 8 bytes consumed, n may be at most 2; n 3 fails.
  if (consumed > section.length || n > section.length - consumed) return kStatusFail;
  // Container bytes are in memory and length equals their count, so the check above is enough.
  if (container_) return kStatusOk;
  // A binary source that has been closed holds no adapter.
  if (!adapter_) return kStatusNoPath;
  const std::uint64_t pos = static_cast<std::uint64_t>(section.cursor);
  // A stated length is not trusted: nothing is sized beyond the file.
  if (pos > adapter_->Size() || n > adapter_->Size() - pos) return kStatusFail;
  return kStatusOk;
}

LogStatus LogFileSource::CopySequential(Section& section, std::size_t n, std::uint8_t* out) {
  if (container_) {
    const std::uint64_t consumed = static_cast<std::uint64_t>(section.cursor - section.start);
    // consumed is the cursor's offset into the decoded bytes.
    if (n > 0) std::memcpy(out, section.bytes.data() + consumed, n);
  } else if (!adapter_->ReadAt(static_cast<std::uint64_t>(section.cursor), n, out)) {
    return kStatusFail;
  }
  section.cursor += static_cast<std::int64_t>(n);
  return kStatusOk;
}

bool LogFileSource::SeekData(std::int64_t position) {
  if (!container_ && !data_.present) return false;
  if (position < data_.start) return false;
  // The end position, start plus length, is accepted; after seeking there only zero-byte reads
  // succeed.
  if (static_cast<std::uint64_t>(position - data_.start) > data_.length) return false;
  data_.cursor = position;
  return true;
}

void LogFileSource::Close() {
  adapter_.reset();
  // After Close, Open or OpenMemory may be called again.
  ResetFields();
}

}  // namespace limn::decode
