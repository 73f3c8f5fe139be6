// LogFileSource: opens a WSL file in either physical layout and hands out
// the bytes of its three sections.
//
// Binary layout (little-endian outer header):
//   0 signature "InSitu Log File Version 2" and a zero byte (26 bytes),
//   26 i64 configuration position, 34 i64 notes position, 42 i64 data
//   position, 50 u64 FILETIME, 58 u32 L1, 62 header text 1 (UTF-16LE, L1
//   bytes), 62+L1 u32 L2, 66+L1 header text 2 (only when 1 <= L2 <= 255).
//   At a section's position (> 0): configuration: u64 length, bytes;
//   notes and data: 8 bytes skipped, u64 length, bytes. Lengths count
//   modulo 2^32.
// Text container: lines of at most 99 characters; "<InSituLogFile>", a
//   header line "<Hdr> Version=%d,Size=%d </Hdr>", three hex sections
//   (<Configuration>, <Notes>, <LogData>), each with its own header line
//   and, when its Size is not 0, "<Bytes>", lines of hex digit pairs and
//   "</Bytes>"; then "</InSituLogFile>" on the line right after
//   "</LogData>". The outer Size is the sum of the three.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "log_status.h"

namespace limn::decode {

inline constexpr char kBinarySignature[] = "InSitu Log File Version 2";  // + zero byte
inline constexpr std::size_t kBinarySignatureSize = 26;
inline constexpr std::size_t kBinaryOffsetConfigurationPos = 26;
inline constexpr std::size_t kBinaryOffsetNotesPos = 34;
inline constexpr std::size_t kBinaryOffsetDataPos = 42;
inline constexpr std::size_t kBinaryOffsetFileTime = 50;
inline constexpr std::size_t kBinaryOffsetText1Length = 58;
inline constexpr std::size_t kBinaryFixedHeaderSize = 62;
inline constexpr std::uint32_t kBinaryText2MaxLength = 255;
// Longest container line, line end excluded.
inline constexpr std::size_t kContainerMaxLine = 99;
inline constexpr char16_t kUnavailableText[] = u"Unavailable";

// Where a source's bytes come from: a file or a memory buffer.
class SourceAdapter {
 public:
  virtual ~SourceAdapter() = default;
  virtual std::uint64_t Size() const = 0;
  // Exactly n bytes at pos into out; false when fewer are there or the
  // read fails.
  virtual bool ReadAt(std::uint64_t pos, std::size_t n, std::uint8_t* out) = 0;
};

// A regular file opened for reading; null when it cannot be opened.
std::unique_ptr<SourceAdapter> OpenFileAdapter(const char* path);
// A copy of a memory buffer (tests, fuzzing).
std::unique_ptr<SourceAdapter> MakeMemoryAdapter(std::span<const std::uint8_t> bytes);

// True when path names an existing file system entry.
bool LogFileExists(const char* path);

class LogFileSource {
 public:
  LogFileSource();
  ~LogFileSource();
  LogFileSource(const LogFileSource&) = delete;
  LogFileSource& operator=(const LogFileSource&) = delete;

  // Null path: kStatusNoPath; "": kStatusEmptyPath; already open: kStatusFail;
  // unopenable: kStatusOpenFailed; otherwise binary layout, else the text
  // container's status.
  LogStatus Open(const char* path);
  // The same recognition over a copy of bytes.
  LogStatus OpenMemory(std::span<const std::uint8_t> bytes);

  // The whole configuration section; an absent section gives an empty
  // buffer and success.
  LogStatus ReadConfiguration(std::vector<std::uint8_t>& out);
  // The next n bytes of the section from its cursor; kStatusFail (nothing
  // read) when fewer remain.
  LogStatus ReadNotes(std::size_t n, std::vector<std::uint8_t>& out);
  LogStatus ReadData(std::size_t n, std::vector<std::uint8_t>& out);
  // The next out.size() bytes of the data section straight into out, in
  // one read; kStatusFail (cursor unchanged) when fewer remain.
  LogStatus ReadData(std::span<std::uint8_t> out);
  // Sets the data cursor when position lies in [data start, data start +
  // data length]: file positions (binary) or offsets (text container).
  bool SeekData(std::int64_t position);
  void Close();

  // An adapter is held (binary layout, or not yet recognised).
  bool is_open() const { return adapter_ != nullptr; }
  bool is_container() const { return container_; }
  const std::u16string& header_text1() const { return header_text1_; }
  const std::u16string& header_text2() const { return header_text2_; }
  std::uint64_t file_time() const { return file_time_; }
  // Section byte counts (binary: as stated; container: bytes held).
  std::uint64_t configuration_length() const;
  std::uint64_t notes_length() const;
  std::uint64_t data_length() const;
  // Bytes of the data section that the file really holds from its start
  // (at most data_length()).
  std::uint64_t data_length_in_file() const;
  std::int64_t configuration_start() const { return configuration_.start; }
  std::int64_t notes_start() const { return notes_.start; }
  std::int64_t data_start() const { return data_.start; }
  std::int64_t notes_cursor() const { return notes_.cursor; }
  std::int64_t data_cursor() const { return data_.cursor; }

 private:
  struct Section {
    bool present = false;
    std::int64_t start = 0;
    std::uint64_t length = 0;
    std::int64_t cursor = 0;
    std::vector<std::uint8_t> bytes;  // text container only
  };

  LogStatus Recognise(std::unique_ptr<SourceAdapter> adapter, const char* path);
  bool ReadBinaryHeader();
  LogStatus ReadContainer(SourceAdapter& adapter);
  LogStatus ReadSequential(Section& section, std::size_t n, std::vector<std::uint8_t>& out);
  LogStatus CheckSequential(Section& section, std::size_t n);
  LogStatus CopySequential(Section& section, std::size_t n, std::uint8_t* out);
  void ResetFields();

  std::unique_ptr<SourceAdapter> adapter_;
  bool container_ = false;
  std::u16string header_text1_;
  std::u16string header_text2_;
  std::uint64_t file_time_;
  Section configuration_;
  Section notes_;
  Section data_;
};

}  // namespace limn::decode
