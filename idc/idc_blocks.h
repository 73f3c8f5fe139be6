// Decoder of IDC files: the block walk, every block body and the check sum,
// over the bytes of a file delivered in chunks by a byte source. Pure: no
// file, no host.
//
// Bytes read past the end of the file count as 0xFF, as a sequential reader
// at end of stream delivers them: an empty file reads as one end block, and a
// truncated file ends in the check-sum comparison.
#ifndef LIMNOTRACE_IDC_BLOCKS_H
#define LIMNOTRACE_IDC_BLOCKS_H

#include "idc_layout.h"
#include "idc_records.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace limn::decode {

// Delivers a file's bytes in order, in chunks of any size.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The file's size in bytes, known before reading.
  virtual uint64_t size() const = 0;
  // The next bytes, valid until the next call; empty at the end or when the
  // source cannot deliver more (the bytes still missing then read as 0xFF).
  virtual std::span<const uint8_t> next() = 0;
};

// A file held in memory, delivered in chunks of at most `chunk` bytes.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes, size_t chunk = SIZE_MAX)
      : bytes_(bytes), chunk_(chunk) {}
  uint64_t size() const override { return bytes_.size(); }
  std::span<const uint8_t> next() override;

 private:
  std::span<const uint8_t> bytes_;
  size_t chunk_;
  size_t at_ = 0;
};

// Takes what the decoder must allocate. A later call replaces what an earlier
// one gave (a second data block replaces the matrix).
class Sink {
 public:
  virtual ~Sink() = default;
  // Makes a column-major rows-by-4 matrix, whose every element the decoder
  // then writes, and points `values` at it (which may be null for 0 rows);
  // false when it cannot be made.
  virtual bool data_matrix(uint32_t rows, double *&values) = 0;
  // count (at least 1) zeroed descriptors, or null.
  virtual idc_channel *channel_array(uint16_t count) = 0;
  // The file's last channel list holds no descriptor.
  virtual void clear_channels() = 0;
};

// How a read ended.
enum class Status {
  end_block,           // success: an end block stopped the walk
  checksum_ok,         // success: the check sum matched
  bad_identification,  // the identification text lacks the marker
  matrix_failed,       // the sink could not make the data matrix
  channels_failed,     // the sink could not make the channel array
  bad_record_count,    // the data block's count exceeds what the file holds
  bad_checksum,        // the check sum differs
};

// Messages that a read may leave behind without failing; the later wins.
enum class Note { none, past_end, block_too_short };

struct Outcome {
  Status status = Status::end_block;
  Note note = Note::none;
  int32_t record_count = 0;  // for bad_record_count
};

// 0 for the two successes, -1 otherwise.
int result_of(const Outcome &outcome);

// The text the reader leaves in the last-error buffer, or nothing when the
// read does not touch it.
std::optional<std::string> message_of(const Outcome &outcome);

// Decodes a file into the caller's zeroed records.
Outcome decode(ByteSource &source, Sink &sink, idc_device &device, idc_summary &summary);

// The same over a file held in memory.
Outcome decode_file(std::span<const uint8_t> file, Sink &sink, idc_device &device, idc_summary &summary);

// Message texts.
inline constexpr char msg_past_end[] = "Input at end of file: ";
inline constexpr char msg_block_too_short[] = "Data block is too short";
inline constexpr char msg_invalid[] = "File is invalid!!!";
inline constexpr char msg_matrix_failed[] = "mxCreateDoubleMatrix() failed.";
inline constexpr char msg_bad_checksum[] = "File appears to be corrupt (data check sum is invalid).";
inline constexpr char msg_bad_record_count[] = "Invalid record count %d in data block.";

}  // namespace limn::decode

#endif
