#include "idc_reference.h"

#include <bit>
#include <cstring>

namespace idc_test {
namespace {

struct Reader {
  std::span<const uint8_t> file;
  ReferenceResult &r;
  uint64_t cap;
  uint64_t pos = 0, block = 0;
  uint16_t crc = 0xFFFF;

  uint8_t raw() {
    if (pos < file.size()) return file[pos++];
    ++pos;
    r.message = "Input at end of file: ";
    return 255;
  }
  uint8_t get() {
    const uint8_t b = raw();
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    ++block;
    return b;
  }
  uint32_t get_n(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(get()) << (8 * i);
    return v;
  }
  float f32() { return std::bit_cast<float>(get_n(4)); }
  std::string text(size_t n, size_t limit) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
      const uint8_t b = get();
      if (b >= 0x20 && b <= 0x7F && s.size() < limit) s.push_back(static_cast<char>(b));
    }
    return s;
  }
  std::string counted(size_t limit) {
    const uint32_t n = get_n(2);
    if (n > cap) {
      r.beyond_cap = true;
      return {};
    }
    return text(n, limit);
  }
};

void put_text(char *dst, const std::string &s) { std::memcpy(dst, s.c_str(), s.size() + 1); }

}  // namespace

ReferenceResult reference_read(std::span<const uint8_t> file, uint64_t cap) {
  ReferenceResult r;
  // Compared bytewise: padding must be zero too.
  std::memset(&r.device, 0, sizeof r.device);
  std::memset(&r.summary, 0, sizeof r.summary);
  Reader in{file, r, cap};
  idc_device &d = r.device;
  const uint64_t check_at = static_cast<uint32_t>(static_cast<int64_t>(file.size()) - 2);
  uint64_t total = 0;
  for (;;) {
    uint8_t h[6];
    for (uint8_t &b : h) b = in.get();
    const uint64_t length = h[4] | (h[5] << 8) | (uint64_t(h[2]) << 16) | (uint64_t(h[3]) << 24);
    switch (h[0]) {
      case 0:
        if (in.counted(SIZE_MAX).find("Reader_ST") == std::string::npos) {
          r.result = -1;
          r.message = "File is invalid!!!";
          return r;
        }
        break;
      case 1: {
        d.version_minor = in.get();
        d.version_major = in.get();
        d.group = in.get();
        d.device_class = in.get();
        d.serial_no = in.get_n(4);
        d.water_level_config = in.get();
        d.newer_layout = d.version_major > 3 || (d.version_major == 3 && d.version_minor >= 10);
        put_text(d.device_id, in.counted(IDC_DEVICE_ID_CHARS));
        put_text(d.comment, in.counted(IDC_COMMENT_CHARS));
        break;
      }
      case 2: {
        const int32_t n = static_cast<int32_t>(in.get_n(4));
        d.record_count = static_cast<uint32_t>(n);
        if (n < 0 || uint64_t(n) * 24 > cap) {
          r.beyond_cap = true;
          return r;
        }
        if (in.pos + uint64_t(n) * 24 > file.size()) r.records_past_end = true;
        r.has_matrix = true;
        r.rows = static_cast<uint32_t>(n);
        r.matrix.assign(size_t(n) * 4, 0.0);
        for (int c = 7; c <= 21; ++c) r.summary.word[c] = 0;
        for (int32_t i = 0; i < n; ++i) {
          uint8_t rec[24];
          for (uint8_t &b : rec) b = in.get();
          uint64_t t = 0;
          for (int k = 7; k >= 0; --k) t = (t << 8) | rec[k];
          uint32_t v = 0, w = 0;
          for (int k = 3; k >= 0; --k) v = (v << 8) | rec[12 + k], w = (w << 8) | rec[16 + k];
          r.matrix[i] = std::bit_cast<double>(t) + 693960.0;
          r.matrix[n + i] = rec[8];
          r.matrix[2 * size_t(n) + i] = std::bit_cast<float>(v);
          r.matrix[3 * size_t(n) + i] = w;
          if (rec[8] < 15) r.summary.word[7 + rec[8]] = 1;
        }
        r.summary.word[1] = 1;
        break;
      }
      case 3: {
        d.available_channels = static_cast<uint16_t>(in.get_n(2));
        d.channel_count = static_cast<uint16_t>(in.get_n(2));
        if (uint64_t(d.channel_count) * 60 > cap) {
          r.beyond_cap = true;
          return r;
        }
        r.has_channels = true;
        idc_channel zero;
        std::memset(&zero, 0, sizeof zero);
        r.channels.assign(d.channel_count, zero);
        for (idc_channel &c : r.channels) {
          c.channel = in.get();
          put_text(c.text, in.text(7, 7));
          c.multiplier = in.f32();
          c.offset = in.f32();
          put_text(c.description, in.text(41, 41));
          in.get_n(3);
        }
        break;
      }
      case 4: {
        for (uint32_t &w : d.config) w = in.get_n(4);
        d.available_channels = static_cast<uint16_t>(in.get_n(2));
        for (int i = 0; i < 5; ++i)
          if (d.available_channels & (2 << i)) {
            d.ranges[2 * i] = in.f32();
            d.ranges[2 * i + 1] = in.f32();
          }
        break;
      }
      case 5: {
        r.summary.word[5] = in.get_n(4);
        r.summary.word[6] = in.get_n(4);
        d.record_mode = static_cast<uint16_t>(in.get_n(2));
        d.recorded_channels = static_cast<uint16_t>(in.get_n(2));
        d.rec_values[0] = in.f32();
        d.rec_values[1] = in.f32();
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
        d.endless = in.get() == 1;
        break;
      }
      case 6: d.water_level_converted = in.get() == 1; break;
      case 7: d.air_pressure_compensated = in.get() == 1; break;
      case 8:
        d.battery_capacity = in.get();
        for (int i = 0; i < 40; ++i) in.get();
        break;
      case 255: r.result = 0; return r;
      default: break;
    }
    if (r.beyond_cap) return r;
    if (in.block > length + 6) r.message = "Data block is too short";
    if (length + 6 > in.block + cap) {
      r.beyond_cap = true;
      return r;
    }
    while (in.block < length + 6) in.get();
    total += in.block;
    in.block = 0;
    if (total >= check_at) {
      const uint16_t stored = static_cast<uint16_t>(in.raw() | (in.raw() << 8));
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

}  // namespace idc_test
