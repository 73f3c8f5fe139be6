/* Records the IDC reader fills: the device record, the recording summary and
 * the channel descriptors. Plain C layout, shared by the decoder, the exported
 * reader and the module's front end. */
#ifndef LIMNOTRACE_IDC_RECORDS_H
#define LIMNOTRACE_IDC_RECORDS_H

#include <stdint.h>

#define IDC_DEVICE_ID_CHARS 64
#define IDC_COMMENT_CHARS 447
#define IDC_CHANNEL_TEXT_CHARS 7
#define IDC_CHANNEL_DESCRIPTION_CHARS 41
#define IDC_RANGE_COUNT 10
#define IDC_CONFIG_WORDS 12

/* Summary words the reader sets. */
#define IDC_SUMMARY_WORDS 23
#define IDC_SUMMARY_HAS_DATA 1
#define IDC_SUMMARY_START_TIME 5
#define IDC_SUMMARY_STOP_VALUE 6
#define IDC_SUMMARY_FIRST_CHANNEL 7 /* words 7..21 mark channels 0..14 */
#define IDC_SUMMARY_CHANNELS 15

/* Columns of the data matrix. */
#define IDC_MATRIX_COLUMNS 4

typedef struct idc_device {
  uint8_t device_class;
  uint8_t group;
  uint8_t version_major;
  uint8_t version_minor;
  uint32_t serial_no;
  uint8_t battery_capacity;
  uint8_t mod_channel_low; /* read, not delivered */
  uint8_t mod_channel;
  uint16_t mod_counter;
  uint16_t fast_mod_counter;
  uint16_t record_mode;
  uint16_t recorded_channels;
  uint16_t channel_count;
  uint16_t available_channels;
  uint32_t record_count;
  float ranges[IDC_RANGE_COUNT]; /* P1, P2, T, TOB1, TOB2: min, max each */
  float rec_values[2];           /* read, not delivered */
  uint32_t config[IDC_CONFIG_WORDS];
  uint32_t fix_counter;
  char device_id[IDC_DEVICE_ID_CHARS + 1];
  char comment[IDC_COMMENT_CHARS + 1];
  int32_t endless;
  int32_t newer_layout;
  int32_t water_level_config;
  int32_t water_level_converted;
  int32_t air_pressure_compensated;
} idc_device;

typedef struct idc_summary {
  uint32_t word[IDC_SUMMARY_WORDS];
} idc_summary;

typedef struct idc_channel {
  uint8_t channel;
  char text[IDC_CHANNEL_TEXT_CHARS + 1];
  float multiplier;
  float offset;
  char description[IDC_CHANNEL_DESCRIPTION_CHARS + 1];
} idc_channel;

#endif
