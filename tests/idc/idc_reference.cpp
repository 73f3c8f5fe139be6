/*
 * Reads an IDC byte image one byte at a time to give the results the decoder is compared with.
 * Reader holds the read position, the byte count of the current block and a running bitwise check
 * sum; reference_read loops over blocks, decodes each header, fills the device, summary, matrix or
 * channels by block type, then skips to the block's declared length. Once the bytes of finished
 * blocks reach the check word position, the stored word is compared with the running sum. cap
 * bounds every count or length that would drive a long loop.
 */
#include "idc_reference.h"

#include "idc_layout.h"
#include "limn/byte_order.h"

#include <bit>
#include <cstring>

namespace limn::test {
namespace {

// pos counts bytes asked for, even past the end; block counts the bytes of the current block,
// header included, and is reset per block; crc covers every byte read through get.
struct Reader {
  std::span<const uint8_t> file;
  ReferenceResult &r;
  uint64_t cap;
  uint64_t pos = 0, block = 0;
  uint16_t crc = 0xFFFF;

  // Past the end it returns 255, sets the end-of-file message and still advances pos, so reading
  // never stops early here.
  uint8_t raw() {
    if (pos < file.size()) return file[pos++];
    ++pos;
    r.message = "Input at end of file: ";
    return 255;
  }
  uint8_t get() {
    const uint8_t b = raw();
    crc ^= b;
    // Same reflected 0xA001 step as crc16_bitwise, applied to each byte as it is read.
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    ++block;
    return b;
  }
  uint32_t get_n(int n) {
    uint32_t v = 0;
    // Little-endian: the first byte is lowest, so 0x34 then 0x12 with n = 2 gives 0x1234.
    for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(get()) << (8 * i);
    return v;
  }
  float f32() { return std::bit_cast<float>(get_n(4)); }
  std::string text(size_t n, size_t limit) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
      const uint8_t b = get();
      // All n bytes are consumed and summed even when text is dropped; only printable bytes are
      // kept, and only up to limit, so 20 printable bytes with limit 8 keep the first 8.
      if (b >= 0x20 && b <= 0x7F && s.size() < limit) s.push_back(static_cast<char>(b));
    }
    return s;
  }
  std::string counted(size_t limit) {
    const uint32_t n = get_n(2);
    // Over the cap the text is not read; the flag is set and the block loop returns once the
    // switch ends.
    if (n > cap) {
      r.beyond_cap = true;
      return {};
    }
    return text(n, limit);
  }
};

// Copies the terminator too, so dst must hold s.size() + 1 bytes; callers pass texts already cut
// to the field's limit.
void put_text(char *dst, const std::string &s) { std::memcpy(dst, s.c_str(), s.size() + 1); }

}  // namespace

ReferenceResult reference_read(std::span<const uint8_t> file, uint64_t cap) {
  ReferenceResult r;
  // Compared bytewise: padding must be zero too.
  std::memset(&r.device, 0, sizeof r.device);
  std::memset(&r.summary, 0, sizeof r.summary);
  Reader in{file, r, cap};
  idc_device &d = r.device;
  // The difference is taken modulo 2^32, so a file shorter than the check word gives a position
  // near 2^32 rather than a negative one.
  const uint64_t check_at =
      static_cast<uint32_t>(static_cast<int64_t>(file.size()) - int64_t{decode::check_sum_size});
  uint64_t total = 0;
  for (;;) {
    uint8_t h[decode::header_size];
    // Header bytes go through get, so they count toward the block length and the check sum.
    for (uint8_t &b : h) b = in.get();
    // High half first.
    const uint64_t length = (uint64_t{limn::load_le16(h + decode::header_offset_length_high)} << 16) |
                            limn::load_le16(h + decode::header_offset_length_low);
    // block counts header bytes too, so the declared body length is compared with block only after
    // adding header_size.
    const uint64_t whole = length + decode::header_size;
    switch (h[decode::header_offset_type]) {
      case decode::block_identification:
        // SIZE_MAX keeps the whole text so the marker can be found anywhere in it.
        if (in.counted(SIZE_MAX).find(decode::identification_marker) == std::string::npos) {
          r.result = -1;
          r.message = "File is invalid!!!";
          return r;
        }
        break;
      case decode::block_device: {
        d.version_minor = in.get();
        d.version_major = in.get();
        d.group = in.get();
        d.device_class = in.get();
        d.serial_no = in.get_n(4);
        d.water_level_config = in.get();
        // Version 3.9 is older, 3.10 and 5.2 are newer; the flag selects the recording block's
        // layout.
        d.newer_layout = d.version_major > 3 || (d.version_major == 3 && d.version_minor >= 10);
        put_text(d.device_id, in.counted(IDC_DEVICE_ID_CHARS));
        put_text(d.comment, in.counted(IDC_COMMENT_CHARS));
        break;
      }
      case decode::block_data: {
        const int32_t n = static_cast<int32_t>(in.get_n(4));
        d.record_count = static_cast<uint32_t>(n);
        // A negative count, or one whose records would pass the cap, ends the read before anything
        // is allocated.
        if (n < 0 || uint64_t(n) * decode::record_size > cap) {
          r.beyond_cap = true;
          return r;
        }
        // Only flagged; the loop below still reads every record, taking 255 for bytes past the
        // end.
        if (in.pos + uint64_t(n) * decode::record_size > file.size()) r.records_past_end = true;
        r.has_matrix = true;
        r.rows = static_cast<uint32_t>(n);
        // Column-major with n rows: column c of row i sits at c * n + i, holding time, channel,
        // value and word.
        r.matrix.assign(size_t(n) * IDC_MATRIX_COLUMNS, 0.0);
        // The channel flags are cleared for each data block, so only the last data block's
        // channels stay marked.
        for (int c = 0; c < IDC_SUMMARY_CHANNELS; ++c) r.summary.word[IDC_SUMMARY_FIRST_CHANNEL + c] = 0;
        for (int32_t i = 0; i < n; ++i) {
          uint8_t rec[decode::record_size];
          for (uint8_t &b : rec) b = in.get();
          const uint8_t channel = rec[decode::record_offset_channel];
          r.matrix[i] = limn::load_le_f64(rec + decode::record_offset_time) + decode::ole_to_serial;
          r.matrix[n + i] = channel;
          r.matrix[2 * size_t(n) + i] = limn::load_le_f32(rec + decode::record_offset_value);
          r.matrix[3 * size_t(n) + i] = limn::load_le32(rec + decode::record_offset_word);
          if (channel < IDC_SUMMARY_CHANNELS) r.summary.word[IDC_SUMMARY_FIRST_CHANNEL + channel] = 1;
        }
        r.summary.word[IDC_SUMMARY_HAS_DATA] = 1;
        break;
      }
      case decode::block_channels: {
        d.available_channels = static_cast<uint16_t>(in.get_n(2));
        d.channel_count = static_cast<uint16_t>(in.get_n(2));
        // The count is checked against the cap before the channel vector is sized.
        if (uint64_t(d.channel_count) * decode::channel_size > cap) {
          r.beyond_cap = true;
          return r;
        }
        r.has_channels = true;
        idc_channel zero;
        std::memset(&zero, 0, sizeof zero);
        r.channels.assign(d.channel_count, zero);
        for (idc_channel &c : r.channels) {
          // Each entry is padded up to channel_size from its own start, whatever the text and
          // description fields took.
          const uint64_t start = in.block;
          c.channel = in.get();
          put_text(c.text, in.text(decode::channel_text_size, IDC_CHANNEL_TEXT_CHARS));
          c.multiplier = in.f32();
          c.offset = in.f32();
          put_text(c.description, in.text(decode::channel_description_size, IDC_CHANNEL_DESCRIPTION_CHARS));
          while (in.block < start + decode::channel_size) in.get();
        }
        break;
      }
      case decode::block_configuration: {
        for (uint32_t &w : d.config) w = in.get_n(4);
        d.available_channels = static_cast<uint16_t>(in.get_n(2));
        for (size_t i = 0; i < decode::config_range_count; ++i)
          if (d.available_channels & (decode::config_first_range_bit << i)) {
            d.ranges[2 * i] = in.f32();
            d.ranges[2 * i + 1] = in.f32();
          }
        break;
      }
      case decode::block_recording: {
        r.summary.word[IDC_SUMMARY_START_TIME] = in.get_n(4);
        r.summary.word[IDC_SUMMARY_STOP_VALUE] = in.get_n(4);
        d.record_mode = static_cast<uint16_t>(in.get_n(2));
        d.recorded_channels = static_cast<uint16_t>(in.get_n(2));
        d.rec_values[0] = in.f32();
        d.rec_values[1] = in.f32();
        // Newer files hold a 4-byte fix counter then a 2-byte mod counter; older ones hold the mod
        // counter first and a 2-byte fix counter.
        if (d.newer_layout) {
          d.fix_counter = in.get_n(4);
          d.mod_counter = static_cast<uint16_t>(in.get_n(2));
        } else {
          d.mod_counter = static_cast<uint16_t>(in.get_n(2));
          d.fix_counter = in.get_n(2);
        }
        d.mod_channel_low = in.get();
        d.mod_channel = in.get();
        d.fast_mod_counter = static_cast<uint16_t>(in.get_n(2));
        // Only a byte of exactly 1 counts as true; 2 or 0xFF give false.
        d.endless = in.get() == 1;
        break;
      }
      case decode::block_level_conversion: d.water_level_converted = in.get() == 1; break;
      case decode::block_compensation: d.air_pressure_compensated = in.get() == 1; break;
      case decode::block_battery:
        d.battery_capacity = in.get();
        for (size_t i = 0; i < decode::battery_filler; ++i) in.get();
        break;
      // The end block returns 0 at once, with no check word read or compared.
      case decode::block_end: r.result = 0; return r;
      // Unknown types read nothing here; the loop below skips their whole body.
      default: break;
    }
    if (r.beyond_cap) return r;
    // A body read past its declared length sets the message but reading goes on from where it
    // stopped, with nothing skipped.
    if (in.block > whole) r.message = "Data block is too short";
    // Skipping more than cap bytes to the declared end is refused.
    if (whole > in.block + cap) {
      r.beyond_cap = true;
      return r;
    }
    while (in.block < whole) in.get();
    // total counts every byte of the finished blocks, headers included.
    total += in.block;
    in.block = 0;
    if (total >= check_at) {
      uint8_t check[decode::check_sum_size];
      // raw keeps the check word out of the running sum; it is read little-endian and compared
      // with the sum of all bytes before it.
      for (uint8_t &b : check) b = in.raw();
      const uint16_t stored = limn::load_le16(check);
      if (stored == in.crc) {
        r.result = 0;
      } else {
        r.result = -1;
        r.message = "File appears to be corrupt (data check sum is invalid).";
      }
      return r;
    }
  }
}

}  // namespace limn::test
