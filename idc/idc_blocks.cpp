/*
 * Walks an IDC file block by block: each block opens with a fixed header giving its type and body
 * length, a body decoder reads the fields it knows through a Cursor, and the walk then skips
 * whatever the body left of the declared length. The Cursor pulls chunks from a ByteSource, runs
 * every block byte through the running check sum, supplies 0xFF past the end and sets the past-end
 * note in the shared Outcome. Decoded values land in the caller's idc_device and idc_summary,
 * while the data matrix and channel array come from the Sink. The walk stops at an end block, on a
 * body failure, or once the blocks taken reach the file size minus two, where the stored check
 * word is compared.
 */
#include "idc_blocks.h"

#include "idc_crc.h"
#include "limn/byte_order.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace limn::decode {
namespace {

// Tie the layout constants to the counts in the public records, so the lengths passed to
// filter_text and the loops over config words and ranges agree with the record fields they fill.
static_assert(config_word_count == IDC_CONFIG_WORDS);
static_assert(2 * config_range_count == IDC_RANGE_COUNT);
static_assert(channel_text_size == IDC_CHANNEL_TEXT_CHARS);
static_assert(channel_description_size == IDC_CHANNEL_DESCRIPTION_CHARS);

// 0x7F counts as printable here, unlike isprint; 0xFF filler never does.
bool printable(uint8_t b) { return b >= 0x20 && b <= 0x7F; }

// Keeps the bytes 0x20..0x7F, in order, at most `max` of them; terminates.
void filter_text(std::span<const uint8_t> bytes, char *dst, size_t max) {
  // dst must hold max + 1 chars; with max 1 and bytes "A", 0x01, "B" the result is "A", since the
  // loop stops once one char is kept.
  size_t n = 0;
  for (uint8_t b : bytes) {
    if (n == max) break;
    if (printable(b)) dst[n++] = static_cast<char>(b);
  }
  dst[n] = '\0';
}

// Cuts the text to max chars and terminates it, so dst needs room for max + 1.
void copy_cut(const std::string &text, char *dst, size_t max) {
  const size_t n = std::min(text.size(), max);
  std::memcpy(dst, text.data(), n);
  dst[n] = '\0';
}

// A descriptor of all 0xFF filler decodes to empty text and description, because no filler byte
// passes printable.
void decode_channel(std::span<const uint8_t, channel_size> d, idc_channel &c) {
  c.channel = d[channel_offset_number];
  filter_text(d.subspan<channel_offset_text, channel_text_size>(), c.text, IDC_CHANNEL_TEXT_CHARS);
  c.multiplier = limn::load_le_f32(d, channel_offset_multiplier);
  c.offset = limn::load_le_f32(d, channel_offset_offset);
  filter_text(d.subspan<channel_offset_description, channel_description_size>(), c.description,
              IDC_CHANNEL_DESCRIPTION_CHARS);
}

// Unlike every other number of the format, the block length is stored as two
// 16-bit halves with the high half first, each half little-endian: header
// bytes 2 to 5 hold bytes 2, 3, 0, 1 of the little-endian value. Read as one
// little-endian word it would come out with its halves swapped.
uint64_t block_length(std::span<const uint8_t, header_size> h) {
  // Example: header bytes 2 to 5 of 34 12 78 56 give high 0x1234 and low 0x5678, so the length is
  // 0x12345678.
  const uint64_t high = limn::load_le16(h, header_offset_length_high);
  return (high << 16) | limn::load_le16(h, header_offset_length_low);
}

// The file seen as an endless byte stream: the source's bytes, then 0xFF.
// Every byte taken goes through the check sum and counts towards the current
// block.
class Cursor {
 public:
  // The size is taken once; no chunk is read beyond it, whatever the source could still deliver.
  Cursor(ByteSource &source, Note &note) : source_(source), size_(source.size()), note_(note) {}

  // Takes n bytes, handing the present ones to piece(span) chunk by chunk;
  // returns how many were missing (past the end).
  template <typename Piece>
  uint64_t take(uint64_t n, Piece &&piece) {
    // Present bytes go through crc_update chunk by chunk and missing ones through crc_repeat as
    // 0xFF, so the sum matches one over the padded stream; block_ grows by the full n, missing
    // bytes included.
    const uint64_t missing = consume(n, [&](std::span<const uint8_t> p) {
      crc_ = crc_update(crc_, p);
      piece(p);
    });
    if (missing) crc_ = crc_repeat(crc_, 0xFF, missing);
    block_ += n;
    return missing;
  }
  void skip(uint64_t n) {
    take(n, [](std::span<const uint8_t>) {});
  }

  // Small fixed fields and fixed parts of a body: copied out, filler
  // included.
  void take_into(std::span<uint8_t> out) {
    // Pre-filled so that bytes the source never delivers read as filler; at tracks the write
    // position across chunks.
    std::fill(out.begin(), out.end(), 0xFF);
    size_t at = 0;
    take(out.size(), [&](std::span<const uint8_t> p) {
      std::copy(p.begin(), p.end(), out.begin() + at);
      at += p.size();
    });
  }
  template <size_t N>
  std::array<uint8_t, N> take_fixed() {
    std::array<uint8_t, N> out;
    take_into(out);
    return out;
  }
  uint8_t u8() { return take_fixed<1>()[0]; }
  float f32() { return limn::load_le_f32(take_fixed<4>().data()); }

  // The two check-sum bytes, outside the check sum and the block count.
  uint16_t check_word() {
    // Uses consume directly so neither the check sum nor the block count moves; past the end both
    // bytes are 0xFF, giving 0xFFFF.
    std::array<uint8_t, check_sum_size> b;
    b.fill(0xFF);
    size_t at = 0;
    consume(b.size(), [&](std::span<const uint8_t> p) {
      std::copy(p.begin(), p.end(), b.begin() + at);
      at += p.size();
    });
    return limn::load_le16(b.data());
  }

  // Bytes of the file after the cursor, by its size.
  uint64_t remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }
  uint64_t block_count() const { return block_; }
  // Only the per-block count resets; the check sum runs on across blocks.
  void end_block() { block_ = 0; }
  uint16_t crc() const { return crc_; }

 private:
  template <typename Piece>
  uint64_t consume(uint64_t n, Piece &&piece) {
    // Refills an empty chunk, trims one that would pass the size, and sets ended_ when the source
    // returns nothing early, so it is not asked again.
    uint64_t left = n;
    while (left) {
      if (chunk_.empty()) {
        if (ended_ || pos_ >= size_) break;
        chunk_ = source_.next();
        if (chunk_.size() > size_ - pos_) chunk_ = chunk_.first(static_cast<size_t>(size_ - pos_));
        if (chunk_.empty()) {
          ended_ = true;
          break;
        }
      }
      const size_t k = static_cast<size_t>(std::min<uint64_t>(left, chunk_.size()));
      piece(chunk_.first(k));
      chunk_ = chunk_.subspan(k);
      left -= k;
      pos_ += k;
    }
    if (left) {
      note_ = Note::past_end;
      // pos_ moves by the missing bytes too, keeping remaining() at zero and positions aligned
      // with the padded stream.
      pos_ += left;
    }
    return left;
  }

  ByteSource &source_;
  uint64_t size_;
  Note &note_;
  std::span<const uint8_t> chunk_;
  bool ended_ = false;
  uint64_t pos_ = 0;
  uint64_t block_ = 0;
  uint16_t crc_ = crc_initial;
};

class Walk {
 public:
  // cursor_ holds a reference to outcome_.note; outcome_ is declared before cursor_, so it is
  // constructed first.
  Walk(ByteSource &source, Sink &sink, idc_device &device, idc_summary &summary)
      : file_size_(source.size()),
        cursor_(source, outcome_.note),
        sink_(sink),
        device_(device),
        summary_(summary) {}

  Outcome run();

 private:
  // Each returns false when the read must end with outcome_.status.
  bool identification();
  bool device_block();
  bool data();
  bool channels();
  void configuration();
  void recording();
  void battery();

  // A little-endian 16-bit count, then that many raw bytes with non-printable ones dropped; past
  // the end the count reads 0xFFFF and all of its filler is dropped, leaving empty text.
  std::string counted_text() {
    const uint16_t n = limn::load_le16(cursor_.take_fixed<text_count_size>().data());
    std::string text;
    cursor_.take(n, [&text](std::span<const uint8_t> p) {
      for (uint8_t b : p)
        if (printable(b)) text.push_back(static_cast<char>(b));
    });
    return text;
  }

  bool fail(Status status) {
    outcome_.status = status;
    return false;
  }

  Outcome outcome_;
  uint64_t file_size_;
  Cursor cursor_;
  Sink &sink_;
  idc_device &device_;
  idc_summary &summary_;
  // Set when a data block's records run past the end of the file; such a
  // count never sizes the matrix and the read cannot succeed.
  bool records_past_end_ = false;
};

// Any position of the marker inside the filtered text is accepted.
bool Walk::identification() {
  if (counted_text().find(identification_marker) == std::string::npos)
    return fail(Status::bad_identification);
  return true;
}

bool Walk::device_block() {
  const auto f = cursor_.take_fixed<device_fixed_size>();
  device_.version_minor = f[device_offset_version_minor];
  device_.version_major = f[device_offset_version_major];
  device_.group = f[device_offset_group];
  device_.device_class = f[device_offset_class];
  device_.serial_no = limn::load_le32(f, device_offset_serial);
  device_.water_level_config = f[device_offset_water_level];
  // Chooses the recording layout later, so only a device block read before the recording block
  // affects it.
  device_.newer_layout = newer_layout(device_.version_major, device_.version_minor) ? 1 : 0;
  copy_cut(counted_text(), device_.device_id, IDC_DEVICE_ID_CHARS);
  copy_cut(counted_text(), device_.comment, IDC_COMMENT_CHARS);
  return true;
}

bool Walk::data() {
  const auto f = cursor_.take_fixed<data_fixed_size>();
  // The count is signed in the file; device_ keeps its raw bits even when it is negative.
  const int32_t count = static_cast<int32_t>(limn::load_le32(f, data_offset_count));
  device_.record_count = static_cast<uint32_t>(count);
  if (count < 0) {
    outcome_.record_count = count;
    return fail(Status::bad_record_count);
  }
  // Computed in 64 bits, so no count up to 2^31 − 1 can overflow; the matrix is requested only
  // when the records fit in the file's remaining bytes.
  const uint64_t bytes = static_cast<uint64_t>(count) * record_size;
  if (bytes > cursor_.remaining()) {
    // The records run past the end of the file: only the check sum can still
    // decide the read, so take the bytes through it without a matrix.
    cursor_.skip(bytes);
    records_past_end_ = true;
    outcome_.record_count = count;
    return true;
  }
  const uint32_t rows = static_cast<uint32_t>(count);
  double *m = nullptr;
  if (!sink_.data_matrix(rows, m)) return fail(Status::matrix_failed);
  // Channel flags are cleared first, so they reflect only this block's records, as a later data
  // block replaces the matrix.
  for (int i = 0; i < IDC_SUMMARY_CHANNELS; ++i) summary_.word[IDC_SUMMARY_FIRST_CHANNEL + i] = 0;
  uint32_t row = 0;
  // Row `row` of the four columns: time shifted by ole_to_serial, channel, value and word; a
  // channel below IDC_SUMMARY_CHANNELS sets its summary flag.
  auto put = [&](const uint8_t *p) {
    const uint8_t channel = p[record_offset_channel];
    m[row] = limn::load_le_f64(p + record_offset_time) + ole_to_serial;
    m[rows + row] = channel;
    m[2 * size_t(rows) + row] = limn::load_le_f32(p + record_offset_value);
    m[3 * size_t(rows) + row] = limn::load_le32(p + record_offset_word);
    if (channel < IDC_SUMMARY_CHANNELS) summary_.word[IDC_SUMMARY_FIRST_CHANNEL + channel] = 1;
    ++row;
  };
  // Whole records straight from the chunks; one straddling two chunks is
  // put together first.
  std::array<uint8_t, record_size> part;
  // Bytes of a record cut by a chunk boundary; with 3 of them held, the next chunk first supplies
  // record_size − 3 more before put.
  size_t have = 0;
  cursor_.take(bytes, [&](std::span<const uint8_t> p) {
    const uint8_t *q = p.data();
    size_t n = p.size();
    if (have) {
      const size_t k = std::min(record_size - have, n);
      std::memcpy(part.data() + have, q, k);
      have += k, q += k, n -= k;
      if (have < record_size) return;
      put(part.data());
      have = 0;
    }
    for (; n >= record_size; q += record_size, n -= record_size) put(q);
    std::memcpy(part.data(), q, n);
    have = n;
  });
  // A source that ended early leaves filler records.
  if (row < rows) {
    std::fill(part.begin() + have, part.end(), 0xFF);
    put(part.data());
    part.fill(0xFF);
    while (row < rows) put(part.data());
  }
  // Set only when the matrix was filled, never on the past-end path.
  summary_.word[IDC_SUMMARY_HAS_DATA] = 1;
  return true;
}

bool Walk::channels() {
  const auto f = cursor_.take_fixed<channels_fixed_size>();
  device_.available_channels = limn::load_le16(f, channels_offset_mask);
  const uint16_t count = limn::load_le16(f, channels_offset_count);
  device_.channel_count = count;
  // An empty list allocates nothing and clears any earlier one.
  if (count == 0) {
    sink_.clear_channels();
    return true;
  }
  idc_channel *list = sink_.channel_array(count);
  if (!list) return fail(Status::channels_failed);
  for (uint16_t i = 0; i < count; ++i) {
    // Once nothing remains, each later descriptor would be the same filler, so one is decoded and
    // copied, and skip still runs the rest through the check sum and block count; a partial
    // descriptor before that is padded by take_fixed.
    if (cursor_.remaining() == 0) {
      // Past the end every descriptor is the same run of filler bytes.
      std::array<uint8_t, channel_size> filler;
      filler.fill(0xFF);
      decode_channel(filler, list[i]);
      std::fill(list + i + 1, list + count, list[i]);
      cursor_.skip(uint64_t(count - i) * channel_size);
      break;
    }
    decode_channel(cursor_.take_fixed<channel_size>(), list[i]);
  }
  return true;
}

void Walk::configuration() {
  const auto f = cursor_.take_fixed<config_fixed_size>();
  for (size_t i = 0; i < config_word_count; ++i)
    device_.config[i] = limn::load_le32(f, config_offset_words + config_word_size * i);
  // Overwrites the mask a channels block set; whichever block comes later wins.
  const uint16_t mask = limn::load_le16(f, config_offset_mask);
  device_.available_channels = mask;
  for (size_t i = 0; i < config_range_count; ++i) {
    // Each bit set from config_first_range_bit upwards means a pair of floats follows the fixed
    // part; ranges with clear bits keep their earlier values.
    if (mask & (config_first_range_bit << i)) {
      device_.ranges[2 * i] = cursor_.f32();
      device_.ranges[2 * i + 1] = cursor_.f32();
    }
  }
}

void Walk::recording() {
  // The layout as the identification decoded so far selects it.
  const RecordingLayout &layout = device_.newer_layout ? recording_newer : recording_older;
  static_assert(recording_older.size <= recording_newer.size);
  std::array<uint8_t, recording_newer.size> bytes;
  const std::span<uint8_t> f = std::span(bytes).first(layout.size);
  cursor_.take_into(f);
  summary_.word[IDC_SUMMARY_START_TIME] = limn::load_le32(f, recording_offset_start);
  summary_.word[IDC_SUMMARY_STOP_VALUE] = limn::load_le32(f, recording_offset_stop);
  const uint32_t mode = limn::load_le32(f, recording_offset_mode);
  // Low half is the record mode, high half the recorded channels.
  device_.record_mode = static_cast<uint16_t>(mode & 0xFFFF);
  device_.recorded_channels = static_cast<uint16_t>(mode >> 16);
  device_.rec_values[0] = limn::load_le_f32(f, recording_offset_value1);
  device_.rec_values[1] = limn::load_le_f32(f, recording_offset_value2);
  if (device_.newer_layout) {
    device_.fix_counter = limn::load_le32(f, recording_offset_fix_counter);
    device_.mod_counter = limn::load_le16(f, recording_offset_mod_counter);
  } else {
    // The older layout packs the mod counter in the low half and the fix counter in the high half.
    const uint32_t counters = limn::load_le32(f, recording_offset_packed_counters);
    device_.mod_counter = static_cast<uint16_t>(counters & 0xFFFF);
    device_.fix_counter = counters >> 16;
  }
  const uint16_t channel_word = limn::load_le16(f, layout.offset_channel_word);
  device_.mod_channel_low = static_cast<uint8_t>(channel_word & 0xFF);
  device_.mod_channel = static_cast<uint8_t>(channel_word >> 8);
  device_.fast_mod_counter = limn::load_le16(f, layout.offset_fast_counter);
  // Only a byte of exactly 1 marks an endless recording.
  device_.endless = f[layout.offset_endless] == 1 ? 1 : 0;
}

void Walk::battery() {
  // One capacity byte, then a fixed run of filler taken unread.
  device_.battery_capacity = cursor_.u8();
  cursor_.skip(battery_filler);
}

Outcome Walk::run() {
  // The size minus two, compared without sign: files shorter than two bytes
  // never reach the check sum.
  const uint64_t check_at = static_cast<uint32_t>(static_cast<int64_t>(file_size_) - int64_t{check_sum_size});
  uint64_t total = 0;
  for (;;) {
    // The header is taken through the cursor, so it counts in the check sum and towards the block
    // length.
    const auto h = cursor_.take_fixed<header_size>();
    const uint8_t type = h[header_offset_type];
    const uint64_t length = block_length(h);
    bool go_on = true;
    switch (type) {
      case block_identification: go_on = identification(); break;
      case block_device: go_on = device_block(); break;
      case block_data: go_on = data(); break;
      case block_channels: go_on = channels(); break;
      // These bodies have no failure path; their bytes come from the padded stream.
      case block_configuration: configuration(); break;
      case block_recording: recording(); break;
      case block_level_conversion: device_.water_level_converted = cursor_.u8() == 1 ? 1 : 0; break;
      case block_compensation: device_.air_pressure_compensated = cursor_.u8() == 1 ? 1 : 0; break;
      case block_battery: battery(); break;
      case block_end:
        // An end block ends the read without the check sum; a data block that ran past the end
        // still makes it fail.
        outcome_.status = records_past_end_ ? Status::bad_record_count : Status::end_block;
        return outcome_;
      // Unknown types read no body; the length skip below passes over them.
      default: break;
    }
    if (!go_on) return outcome_;
    const uint64_t whole = length + header_size;
    // A body longer than declared only leaves a note and is not rewound; a shorter one is skipped
    // up to the declared end, so the next header sits where the length says.
    if (cursor_.block_count() > whole)
      outcome_.note = Note::block_too_short;
    else if (cursor_.block_count() < whole)
      cursor_.skip(whole - cursor_.block_count());
    // Sums whole blocks, headers included; in the 100-byte file, blocks totalling 98 bytes hand
    // bytes 98 and 99 to the comparison.
    total += cursor_.block_count();
    cursor_.end_block();
    if (total >= check_at) {
      const uint16_t crc = cursor_.crc();
      if (cursor_.check_word() != crc)
        outcome_.status = Status::bad_checksum;
      else
        outcome_.status = records_past_end_ ? Status::bad_record_count : Status::checksum_ok;
      return outcome_;
    }
  }
}

}  // namespace

int result_of(const Outcome &outcome) {
  return outcome.status == Status::end_block || outcome.status == Status::checksum_ok ? 0 : -1;
}

// A status message wins; the successes and channels_failed fall through to the note. The count is
// formatted into a 96-byte buffer, which snprintf cuts rather than overruns.
std::optional<std::string> message_of(const Outcome &outcome) {
  switch (outcome.status) {
    case Status::bad_identification: return msg_invalid;
    case Status::matrix_failed: return msg_matrix_failed;
    case Status::bad_checksum: return msg_bad_checksum;
    case Status::bad_record_count: {
      char text[96];
      std::snprintf(text, sizeof text, msg_bad_record_count, static_cast<int>(outcome.record_count));
      return std::string(text);
    }
    case Status::end_block:
    case Status::checksum_ok:
    case Status::channels_failed: break;
  }
  switch (outcome.note) {
    case Note::past_end: return msg_past_end;
    case Note::block_too_short: return msg_block_too_short;
    case Note::none: break;
  }
  return std::nullopt;
}

std::span<const uint8_t> MemorySource::next() {
  // Up to chunk_ bytes per call, then empty once at_ reaches the end; the default SIZE_MAX
  // delivers the whole file in one chunk.
  const size_t n = std::min(chunk_, bytes_.size() - at_);
  const auto piece = bytes_.subspan(at_, n);
  at_ += n;
  return piece;
}

// A fresh Walk per call, so no cursor, check sum or flag carries over between reads.
Outcome decode(ByteSource &source, Sink &sink, idc_device &device, idc_summary &summary) {
  return Walk(source, sink, device, summary).run();
}

Outcome decode_file(std::span<const uint8_t> file, Sink &sink, idc_device &device, idc_summary &summary) {
  MemorySource source(file);
  return decode(source, sink, device, summary);
}

}  // namespace limn::decode
