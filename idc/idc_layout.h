// Layout of an IDC file: blocks back to back, then the check sum. Every
// number is little-endian except the block length (see below). Offsets are
// from the start of the block header or of the body, as named.
//
// Block header (6 bytes): 0 u8 type, 1 u8 not interpreted, 2 u16 length
//   bits 16-31, 4 u16 length bits 0-15; the body of `length` bytes follows.
// Counted text: u16 n, then n bytes. Fixed text of k bytes: k bytes. Only the
//   bytes 0x20..0x7F of either are kept.
// Identification (type 0): a counted text holding the marker.
// Device (type 1): 0 u8 version minor, 1 u8 version major, 2 u8 group,
//   3 u8 class, 4 u32 serial number, 8 u8 water level configuration,
//   9 counted text device identification, then counted text comment.
// Data (type 2): 0 i32 record count n, then n records of 24 bytes:
//   0 double time stamp (days since 30 Dec 1899), 8 u8 channel, 9 three bytes
//   not interpreted, 12 float value, 16 u32 record word, 20 four bytes not
//   interpreted.
// Channel list (type 3): 0 u16 available-channel mask, 2 u16 count n, then n
//   descriptors of 60 bytes: 0 u8 channel, 1 text (7 bytes), 8 float
//   multiplier, 12 float offset, 16 description (41 bytes), 57 three bytes
//   not interpreted.
// Configuration (type 4): 0 twelve u32 words W0..W11, 48 u16 channel mask,
//   50 for each of the mask bits 0x02..0x20 that is set, in that order, a
//   float minimum and maximum (ranges of P1, P2, T, TOB1, TOB2).
// Recording settings (type 5): 0 u32 start (seconds since 2000), 4 u32 stop
//   value, 8 u16 record mode, 10 u16 recorded channels, 12 float, 16 float,
//   20 the counters, whose layout the device's version selects (see
//   RecordingLayout), then u8 not delivered, u8 modified-interval channel,
//   u16 fast modified-interval counter, u8 endless recording.
// Flags (types 6 and 7): one byte, 1 meaning yes.
// Battery (type 8): u8 capacity, then 40 bytes not interpreted.
// End (type 255): no body is read.
// Check sum: u16 CRC of every byte before it, after the last block.
#ifndef LIMNOTRACE_IDC_LAYOUT_H
#define LIMNOTRACE_IDC_LAYOUT_H

#include <cstddef>
#include <cstdint>

namespace limn::decode {

// Block types.
enum BlockType : uint8_t {
  block_identification = 0,
  block_device = 1,
  block_data = 2,
  block_channels = 3,
  block_configuration = 4,
  block_recording = 5,
  block_level_conversion = 6,
  block_compensation = 7,
  block_battery = 8,
  block_end = 255,
};

// Block header.
inline constexpr size_t header_offset_type = 0;
inline constexpr size_t header_offset_spare = 1;  // not interpreted
inline constexpr size_t header_offset_length_high = 2;
inline constexpr size_t header_offset_length_low = 4;
inline constexpr size_t header_size = 6;

// Counted text.
inline constexpr size_t text_count_size = 2;

// Device identification, up to its counted texts.
inline constexpr size_t device_offset_version_minor = 0;
inline constexpr size_t device_offset_version_major = 1;
inline constexpr size_t device_offset_group = 2;
inline constexpr size_t device_offset_class = 3;
inline constexpr size_t device_offset_serial = 4;
inline constexpr size_t device_offset_water_level = 8;
inline constexpr size_t device_fixed_size = 9;

// Data body and its records.
inline constexpr size_t data_offset_count = 0;
inline constexpr size_t data_fixed_size = 4;
inline constexpr size_t record_offset_time = 0;
inline constexpr size_t record_offset_channel = 8;
inline constexpr size_t record_offset_value = 12;
inline constexpr size_t record_offset_word = 16;
inline constexpr size_t record_size = 24;

// Channel list body and its descriptors.
inline constexpr size_t channels_offset_mask = 0;
inline constexpr size_t channels_offset_count = 2;
inline constexpr size_t channels_fixed_size = 4;
inline constexpr size_t channel_offset_number = 0;
inline constexpr size_t channel_offset_text = 1;
inline constexpr size_t channel_text_size = 7;
inline constexpr size_t channel_offset_multiplier = 8;
inline constexpr size_t channel_offset_offset = 12;
inline constexpr size_t channel_offset_description = 16;
inline constexpr size_t channel_description_size = 41;
inline constexpr size_t channel_size = 60;
static_assert(channel_offset_description + channel_description_size <= channel_size);

// Configuration body, up to its ranges.
inline constexpr size_t config_word_count = 12;
inline constexpr size_t config_word_size = 4;
inline constexpr size_t config_offset_words = 0;
inline constexpr size_t config_offset_mask = 48;
inline constexpr size_t config_fixed_size = 50;
inline constexpr size_t config_range_count = 5;           // P1, P2, T, TOB1, TOB2: float min, float max
inline constexpr uint16_t config_first_range_bit = 0x02;  // then 0x04 .. 0x20

// Configuration word W1 holds the level-conversion settings, one per byte,
// numbered from the least significant (the first stored). W2 to W6 are
// floats.
inline constexpr size_t config_word_level = 1;
inline constexpr size_t config_word_depth = 2;     // installation depth or depth to water
inline constexpr size_t config_word_wellhead = 3;  // height of wellhead
inline constexpr size_t config_word_offset = 4;
inline constexpr size_t config_word_density = 5;   // water density
inline constexpr size_t config_word_pressure = 6;  // measured pressure in bar
inline constexpr int level_byte_kind = 0;          // mode 0: 1 selects "o", else "e"
inline constexpr int level_byte_computed = 1;      // not 0: computed
inline constexpr int level_byte_mode = 2;
inline constexpr int level_byte_device_type = 3;  // 0: VG, else SG; above 1: computed

// Recording settings body.
inline constexpr size_t recording_offset_start = 0;
inline constexpr size_t recording_offset_stop = 4;
inline constexpr size_t recording_offset_mode = 8;  // low half record mode, high half recorded channels
inline constexpr size_t recording_offset_value1 = 12;
inline constexpr size_t recording_offset_value2 = 16;
inline constexpr size_t recording_offset_counters = 20;
inline constexpr size_t recording_offset_fix_counter = 20;      // newer layout: u32
inline constexpr size_t recording_offset_mod_counter = 24;      // newer layout: u16
inline constexpr size_t recording_offset_packed_counters = 20;  // older layout: u32, both

// Devices from version 3.10 on store the fixed-interval counter as a u32 and
// the modified-interval counter as a u16 after it; older ones pack both into
// one u32 (low half modified, high half fixed). The fields after the
// counters move with them.
struct RecordingLayout {
  size_t counters_size;
  size_t offset_channel_word;  // low byte not delivered, high byte modified-interval channel
  size_t offset_fast_counter;
  size_t offset_endless;
  size_t size;
};
inline constexpr RecordingLayout recording_newer{.counters_size = 6,
                                                 .offset_channel_word = 26,
                                                 .offset_fast_counter = 28,
                                                 .offset_endless = 30,
                                                 .size = 31};
inline constexpr RecordingLayout recording_older{.counters_size = 4,
                                                 .offset_channel_word = 24,
                                                 .offset_fast_counter = 26,
                                                 .offset_endless = 28,
                                                 .size = 29};
static_assert(recording_newer.offset_channel_word ==
              recording_offset_counters + recording_newer.counters_size);
static_assert(recording_older.offset_channel_word ==
              recording_offset_counters + recording_older.counters_size);

// Whether firmware version major.minor writes the newer recording layout.
constexpr bool newer_layout(uint8_t major, uint8_t minor) { return major > 3 || (major == 3 && minor >= 10); }

// Battery body: the capacity byte, then filler.
inline constexpr size_t battery_filler = 40;

// Check sum after the last block.
inline constexpr size_t check_sum_size = 2;

// Time stamps count days from 30 Dec 1899, which is this serial date.
inline constexpr double ole_to_serial = 693960.0;

inline constexpr char identification_marker[] = "Reader_ST";

}  // namespace limn::decode

#endif
