// The configuration section of a log: name, type, schedule, start time,
// channel map and meta tags, and the meta-tag store with its upgrade to meta
// version 1. Decoding is pure: bytes in, a filled LogConfiguration or a
// status out.
#ifndef LIMN_WSL_LOGFILE_CONFIGURATION_H
#define LIMN_WSL_LOGFILE_CONFIGURATION_H

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "byte_stream.h"
#include "data_records.h"
#include "log_status.h"
#include "log_time.h"
#include "meta_tags.h"
#include "note_record.h"

namespace limn::decode {

// Log types as stored in the file.
enum LogType : uint32_t {
  kLogTypeNone = 0,
  kLogTypeLinear = 1,
  kLogTypeLinearAverage = 2,
  kLogTypeFastLinear = 3,
  kLogTypeStepLinear = 4,
  kLogTypeTrueLogarithmic = 5,
  kLogTypeEvent = 6,
};

inline constexpr uint32_t kMetaTagCheckWord = 0x4D544147;  // 'MTAG'
inline constexpr size_t kMaxSteps = 15;

// Meta-tag value types as stored in the file.
enum MetaType : uint16_t {
  kMetaNone = 0,
  kMetaU8 = 1,
  kMetaI16 = 2,
  kMetaU16 = 3,
  kMetaI32 = 4,
  kMetaU32 = 5,
  kMetaFloat = 6,
  kMetaDouble = 7,
  kMetaFlag16 = 8,
  kMetaText = 9,
  kMetaDateTime = 10,
  kMetaValue32A = 11,
  kMetaValue32B = 12,
  kMetaGuid = 13,
  kMetaI8 = 14,
};

// One meta tag. Only the member that belongs to the type is meaningful:
// integer holds the raw bits of types 1-5, 8, 11, 12 and 14 zero-extended
// from their width; single, real, text, time and guid the others.
struct MetaTag {
  uint32_t check_word = kMetaTagCheckWord;
  std::u16string name;
  uint16_t type = kMetaNone;
  uint32_t integer = 0;
  float single = 0.0f;
  double real = 0.0;
  std::u16string text;
  SystemTime time{};
  Guid guid{};

  // A tag with a name and an integer-like value of the given type; an empty
  // name carries no value.
  static MetaTag Integer(std::u16string name, uint16_t type, uint32_t value);
  static MetaTag Text(std::u16string name, std::u16string value);
  static MetaTag DateTime(std::u16string name, const SystemTime &value);
};

// Copies the value (type and value members) of `from` into `to`, keeping
// to's name.
void AssignTagValue(MetaTag &to, const MetaTag &from);

struct ChannelMapEntry {
  uint16_t first = 0;
  uint16_t second = 0;
};

struct StepSetting {
  uint32_t interval = 0;
  uint32_t duration = 0;
};

struct LinearSchedule {
  uint32_t interval = 0;
  uint32_t duration = 0;
};

struct LinearAverageSchedule {
  uint16_t a = 0;  // averaging count
  uint16_t b = 0;  // sample interval
  uint32_t c = 0;  // log interval
  uint32_t duration = 0;
};

struct LogarithmicSchedule {
  uint32_t a = 0;  // log interval
  uint32_t duration = 0;
};

struct EventSchedule {
  uint16_t a = 0;
  uint16_t b = 0;
  uint16_t flag_word = 0;  // flags 0 to 2 are bits 0 to 2
  uint16_t c = 0;
  uint32_t d = 0;  // log interval
  uint32_t duration = 0;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// Everything the configuration section holds.
struct LogConfiguration {
  std::u16string name;
  uint32_t log_type = kLogTypeNone;
  uint16_t word1 = 0;
  uint16_t word2 = 0;
  LogTime start_time{};
  std::vector<ChannelMapEntry> channel_map;
  std::vector<MetaTag> tags;
  LinearSchedule linear;
  LinearAverageSchedule linear_average;
  LogarithmicSchedule logarithmic;
  std::vector<StepSetting> steps;
  EventSchedule event;
};

// Decodes a configuration section into `config` (which should be empty).
// Statuses: 0; kStatusFail for an empty buffer; kStatusBadVersion;
// kStatusBadLogType; kStatusBadLayout. On failure `config` holds what
// was decoded so far; the caller clears it.
LogStatus DecodeConfiguration(std::span<const uint8_t> bytes, LogConfiguration &config);

// The log's scheduled duration in seconds, 0 when it has no scheduled stop.
// Step-linear logs run until stopped when their last step has duration 0.
uint32_t LogDuration(const LogConfiguration &config);

// ---- the meta-tag store (operations on a log's tag list) ------------------

// Index of the first tag named `name` (case ignored), or -1.
int FindTagIndex(const std::vector<MetaTag> &tags, std::u16string_view name);
// Index of the first tag whose name has key id `key_id`, or -1.
int FindTagIndexById(const std::vector<MetaTag> &tags, int key_id);
// 0 and a copy of the first tag with that name, else kStatusTagNotFound.
LogStatus FindTag(const std::vector<MetaTag> &tags, std::u16string_view name, MetaTag &out);
LogStatus FindTagById(const std::vector<MetaTag> &tags, int key_id, MetaTag &out);
// Replaces the value of the first tag with the same name, else appends it.
void SetTag(std::vector<MetaTag> &tags, const MetaTag &tag);
// Removes the first tag with that name, if any.
void RemoveTag(std::vector<MetaTag> &tags, std::u16string_view name);
// `value` renamed after the catalogue entry of key_id (ids above 217 use 0).
MetaTag MakeTag(int key_id, MetaTag value);
// The value as a 32-bit integer for types 1, 2, 3, 4, 5, 8, 11, 12, 14 (2 and
// 14 sign-extended); 0 for the other types.
int32_t TagInteger(const MetaTag &tag);
// TagInteger of the MetaVersion tag, 0 without one.
int32_t MetaVersion(const std::vector<MetaTag> &tags);
// The CreateDateTime tag's time, 1970-01-01 00:00:00 when there is none or
// it has another type.
LogTime CreateDateTime(const std::vector<MetaTag> &tags);

// What the upgrade reads from the rest of the log.
struct UpgradeInputs {
  const std::vector<NoteRecord> *notes = nullptr;
  std::function<std::u16string(const NoteRecord &)> render_note;
  std::u16string device_name;
  std::u16string site_name;
  uint32_t device_serial = 0;
  uint16_t device_type_id = 0;
  uint16_t firmware_revision = 0;
  uint16_t channel_count = 0;
  std::vector<ChannelHeader> channels;  // the headers that could be read
};

// Moves logs written before meta version 1 to version 1 (nothing happens
// when MetaVersion is not 0 or the log has no channel).
void UpgradeMetaVersion(std::vector<MetaTag> &tags, const UpgradeInputs &inputs);

}  // namespace limn::decode

#endif
