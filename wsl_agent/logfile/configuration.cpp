/*
 * Decodes a log's configuration section into a LogConfiguration, reading fields in a fixed order:
 * version, name, two words, log type, layout, start time, that type's schedule, the channel map,
 * and an optional meta-tag block. It stops at the first bad version, log type or layout. The meta
 * tags are kept as a plain vector that the store functions search linearly, by name or by
 * catalogue key id. SetTag overwrites the first match in place rather than adding a second entry.
 * UpgradeMetaVersion builds on that store: it stamps version 1 first, then renames, removes and
 * adds catalogue tags using values taken from elsewhere in the log.
 */
#include "configuration.h"

#include <algorithm>
#include <cstdio>

namespace limn::decode {
namespace {

// Each block version must equal the u16 that opens its block; kNameUnits is the fixed UTF-16 unit
// count read for both the configuration name and each tag name.
constexpr uint16_t kConfigurationVersion = 1;
constexpr uint16_t kChannelMapVersion = 1;
constexpr uint16_t kMetaBlockVersion = 1;
constexpr size_t kNameUnits = 32;

// Linear-average logs accept layouts 0, 1 and 2; every other log type accepts layout 1 and nothing
// else.
bool LayoutAllowed(uint32_t log_type, uint16_t layout) {
  if (log_type == kLogTypeLinearAverage) return layout <= 2;
  return layout == 1;
}

// Reads only the schedule struct that matches log_type; the other schedule structs keep their
// defaults. Every value 1 to 6 has a case, so nothing validated by DecodeConfiguration falls
// through.
LogStatus DecodeSchedule(ByteStream &in, LogConfiguration &config) {
  switch (config.log_type) {
    case kLogTypeLinear:
    case kLogTypeFastLinear:
      config.linear.duration = in.ReadU32();
      config.linear.interval = in.ReadU32();
      break;
    case kLogTypeLinearAverage:
      config.linear_average.duration = in.ReadU32();
      config.linear_average.c = in.ReadU32();
      config.linear_average.a = in.ReadU16();
      config.linear_average.b = in.ReadU16();
      break;
    case kLogTypeStepLinear: {
      const uint16_t count = in.ReadU16();
      // The count is checked before resize, so a corrupt count such as 40000 is rejected instead
      // of sizing the vector; 15 steps are allowed, 16 are not.
      if (count > kMaxSteps) return kStatusBadLayout;
      config.steps.resize(count);
      for (StepSetting &step : config.steps) {
        step.duration = in.ReadU32();
        step.interval = in.ReadU32();
      }
      break;
    }
    case kLogTypeTrueLogarithmic:
      config.logarithmic.duration = in.ReadU32();
      config.logarithmic.a = in.ReadU32();
      break;
    case kLogTypeEvent:
      config.event.duration = in.ReadU32();
      config.event.d = in.ReadU32();
      config.event.c = in.ReadU16();
      config.event.a = in.ReadU16();
      config.event.b = in.ReadU16();
      config.event.flag_word = in.ReadU16();
      config.event.x = in.ReadFloat();
      config.event.y = in.ReadFloat();
      config.event.z = in.ReadFloat();
      break;
  }
  return kStatusOk;
}

// Reads one tag's value by type; the length field matters only for text.
void ReadTagValue(ByteStream &in, uint16_t length, MetaTag &tag) {
  switch (tag.type) {
    case kMetaU8:
    case kMetaI8: tag.integer = in.ReadU8(); break;
    case kMetaI16:
    case kMetaU16:
    case kMetaFlag16: tag.integer = in.ReadU16(); break;
    case kMetaI32:
    case kMetaU32:
    case kMetaValue32A:
    case kMetaValue32B: tag.integer = in.ReadU32(); break;
    case kMetaFloat: tag.single = in.ReadFloat(); break;
    case kMetaDouble: tag.real = in.ReadDouble(); break;
    // The length is in bytes and text is UTF-16, so a length of 20 reads 10 units.
    case kMetaText: tag.text = in.ReadFixedText(length / 2); break;
    case kMetaDateTime: tag.time = LogTimeToSystemTime(in.ReadLogTime()); break;
    case kMetaGuid: tag.guid = in.ReadGuid(); break;
  }
}

// Each tag is a 32-unit name, a u16 type and a u16 byte length, followed by a value sized by the
// type. Tags are appended in file order, and duplicate names are kept as they come.
LogStatus DecodeTags(ByteStream &in, LogConfiguration &config) {
  const uint16_t count = in.ReadU16();
  for (uint16_t i = 0; i < count; ++i) {
    MetaTag tag;
    tag.name = in.ReadFixedText(kNameUnits);
    tag.type = in.ReadU16();
    const uint16_t length = in.ReadU16();
    // A block cut short reads the type as 0, which ends the loop here, so
    // a large count never outruns the bytes.
    if (tag.type < kMetaU8 || tag.type > kMetaI8) return kStatusBadLayout;
    ReadTagValue(in, length, tag);
    config.tags.push_back(std::move(tag));
  }
  return kStatusOk;
}

}  // namespace

// With an empty name the returned tag has type kMetaNone and zero values; Text and DateTime follow
// the same rule.
MetaTag MetaTag::Integer(std::u16string name, uint16_t type, uint32_t value) {
  MetaTag tag;
  tag.name = std::move(name);
  if (tag.name.empty()) return tag;
  tag.type = type;
  tag.integer = value;
  return tag;
}

MetaTag MetaTag::Text(std::u16string name, std::u16string value) {
  MetaTag tag;
  tag.name = std::move(name);
  if (tag.name.empty()) return tag;
  tag.type = kMetaText;
  tag.text = std::move(value);
  return tag;
}

MetaTag MetaTag::DateTime(std::u16string name, const SystemTime &value) {
  MetaTag tag;
  tag.name = std::move(name);
  if (tag.name.empty()) return tag;
  tag.type = kMetaDateTime;
  tag.time = value;
  return tag;
}

// The name is moved out before the whole-struct copy and restored after it. This is needed because
// the copy would otherwise overwrite it, and it still yields the right result when to and from are
// the same tag.
void AssignTagValue(MetaTag &to, const MetaTag &from) {
  std::u16string name = std::move(to.name);
  to = from;
  to.name = std::move(name);
}

// Fields are read strictly in file order, so every check happens after the bytes before it have
// been consumed.
LogStatus DecodeConfiguration(std::span<const uint8_t> bytes, LogConfiguration &config) {
  if (bytes.empty()) return kStatusFail;
  ByteStream in(bytes);

  if (in.remaining() < 2 || in.ReadU16() != kConfigurationVersion) return kStatusBadVersion;
  config.name = in.ReadFixedText(kNameUnits);
  config.word1 = in.ReadU16();
  config.word2 = in.ReadU16();

  if (in.remaining() < 2) return kStatusBadLogType;
  const uint16_t log_type = in.ReadU16();
  // Only values 1 to 6 get through, which is why DecodeSchedule and LogDuration can rely on a
  // known type.
  if (log_type == kLogTypeNone || log_type > kLogTypeEvent) return kStatusBadLogType;
  config.log_type = log_type;

  const uint16_t layout = in.ReadU16();
  config.start_time = in.ReadLogTime();
  // The layout is checked only after the start time has been read, so on failure config already
  // holds the log type and start time.
  if (!LayoutAllowed(log_type, layout)) return kStatusBadVersion;
  if (LogStatus status = DecodeSchedule(in, config); Failed(status)) return status;

  // A channel-map version other than 1 fails the whole decode, unlike the meta block below.
  if (in.ReadU16() != kChannelMapVersion) return kStatusBadVersion;
  const uint16_t map_count = in.ReadU16();
  // Entries wholly past the end of the section would only be zeros: they
  // are not kept, so the count never sizes more than the bytes hold.
  for (uint16_t i = 0; i < map_count && !in.at_end(); ++i) {
    ChannelMapEntry entry;
    entry.first = in.ReadU16();
    entry.second = in.ReadU16();
    config.channel_map.push_back(entry);
  }

  // The meta block is optional: a section that ends here, or one whose block version is not 1,
  // decodes successfully with no tags.
  if (in.remaining() == 0) return kStatusOk;
  if (in.ReadU16() != kMetaBlockVersion) return kStatusOk;
  return DecodeTags(in, config);
}

uint32_t LogDuration(const LogConfiguration &config) {
  switch (config.log_type) {
    case kLogTypeLinear:
    case kLogTypeFastLinear: return config.linear.duration;
    case kLogTypeLinearAverage: return config.linear_average.duration;
    case kLogTypeTrueLogarithmic: return config.logarithmic.duration;
    case kLogTypeEvent: return config.event.duration;
    case kLogTypeStepLinear: {
      // A step-linear log whose last step is 0 runs until stopped, whatever the earlier steps
      // hold. Otherwise the durations are summed, so steps of 60 and 120 give 180.
      if (config.steps.empty() || config.steps.back().duration == 0) return 0;
      uint32_t total = 0;
      for (const StepSetting &step : config.steps) total += step.duration;
      return total;
    }
    default: return 0;
  }
}

// A linear scan that returns the first match, so with duplicate names the later entries are never
// found or changed.
int FindTagIndex(const std::vector<MetaTag> &tags, std::u16string_view name) {
  for (size_t i = 0; i < tags.size(); ++i)
    if (SameTagName(tags[i].name, name)) return static_cast<int>(i);
  return -1;
}

int FindTagIndexById(const std::vector<MetaTag> &tags, int key_id) {
  for (size_t i = 0; i < tags.size(); ++i)
    if (KeyIdOfName(tags[i].name) == key_id) return static_cast<int>(i);
  return -1;
}

LogStatus FindTag(const std::vector<MetaTag> &tags, std::u16string_view name, MetaTag &out) {
  const int index = FindTagIndex(tags, name);
  if (index < 0) return kStatusTagNotFound;
  out = tags[index];
  return kStatusOk;
}

LogStatus FindTagById(const std::vector<MetaTag> &tags, int key_id, MetaTag &out) {
  const int index = FindTagIndexById(tags, key_id);
  if (index < 0) return kStatusTagNotFound;
  out = tags[index];
  return kStatusOk;
}

// When a match exists, the stored name is kept and only the type and value are replaced.
void SetTag(std::vector<MetaTag> &tags, const MetaTag &tag) {
  const int index = FindTagIndex(tags, tag.name);
  if (index < 0)
    tags.push_back(tag);
  else
    AssignTagValue(tags[index], tag);
}

void RemoveTag(std::vector<MetaTag> &tags, std::u16string_view name) {
  const int index = FindTagIndex(tags, name);
  if (index >= 0) tags.erase(tags.begin() + index);
}

MetaTag MakeTag(int key_id, MetaTag value) {
  value.name = MetaKeyName(key_id);
  return value;
}

int32_t TagInteger(const MetaTag &tag) {
  switch (tag.type) {
    // Narrow signed types are sign-extended through a cast: 0xFFFF stored as I16 gives -1, while
    // the same bits as U16 give 65535.
    case kMetaI16: return static_cast<int16_t>(tag.integer);
    case kMetaI8: return static_cast<int8_t>(tag.integer);
    case kMetaU8:
    case kMetaU16:
    case kMetaFlag16:
    case kMetaI32:
    case kMetaU32:
    case kMetaValue32A:
    // Unsigned values are reinterpreted, so a U32 of 0xFFFFFFFF comes back as -1.
    case kMetaValue32B: return static_cast<int32_t>(tag.integer);
    default: return 0;
  }
}

// A MetaVersion tag with a non-integer type also gives 0, because TagInteger returns 0 for such
// types.
int32_t MetaVersion(const std::vector<MetaTag> &tags) {
  const int index = FindTagIndexById(tags, kKeyMetaVersion);
  return index < 0 ? 0 : TagInteger(tags[index]);
}

LogTime CreateDateTime(const std::vector<MetaTag> &tags) {
  const int index = FindTagIndexById(tags, kKeyCreateDateTime);
  // A tag of the wrong type is treated like a missing one, so callers get the default LogTime
  // either way.
  if (index < 0 || tags[index].type != kMetaDateTime) return LogTime{};
  return SystemTimeToLogTime(tags[index].time);
}

namespace {

// Builds old-style per-channel names with a two-digit channel number, so ("SensorSlot", 3) gives
// "SensorSlot 03" and channel 12 gives "SensorSlot 12". Each char is widened to one UTF-16 unit.
std::u16string Numbered(const char *prefix, unsigned channel) {
  char text[48];
  std::snprintf(text, sizeof text, "%s %02u", prefix, channel);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

// The match is a case-sensitive substring search for any of the three marks.
bool MentionsLevelReference(const std::u16string &text) {
  static const std::u16string_view kMarks[] = {u"Level reference initialized to:",
                                               u"Existing level reference used:", u"Level Reference Set To:"};
  return std::any_of(std::begin(kMarks), std::end(kMarks),
                     [&](std::u16string_view mark) { return text.find(mark) != std::u16string::npos; });
}

// Moves an old-style tag's value under a catalogue key.
void RenameTag(std::vector<MetaTag> &tags, std::u16string_view old_name, int key_id) {
  // The copy keeps the old tag's type and value under the catalogue name. SetTag overwrites an
  // existing catalogue tag or appends one, and the old-named entry is then dropped; nothing
  // happens when no tag has the old name.
  const int index = FindTagIndex(tags, old_name);
  if (index < 0) return;
  MetaTag moved = MakeTag(key_id, tags[index]);
  SetTag(tags, moved);
  RemoveTag(tags, old_name);
}

}  // namespace

void UpgradeMetaVersion(std::vector<MetaTag> &tags, const UpgradeInputs &in) {
  // MetaVersion is set to 1 before anything else, so a second call returns here and the upgrade
  // runs at most once per tag list.
  if (MetaVersion(tags) != 0 || in.channel_count == 0) return;

  SetTag(tags, MetaTag::Integer(MetaKeyName(kKeyMetaVersion), kMetaI32, 1));
  for (std::u16string_view old : {u"AdvancedSGFormulaUsed", u"AdvancedSGFormulaDensity",
                                  u"AdvancedSGFormulaLatitude", u"AdvancedSGFormulaElevation"})
    RemoveTag(tags, old);

  const LogTime created = CreateDateTime(tags);
  // Only a list whose creation time decodes as zero is searched. Every note that mentions a level
  // reference overwrites CreateDateTime, so the last matching note in the vector wins.
  if (created.seconds == 0 && created.fraction == 0 && in.notes && in.render_note) {
    for (const NoteRecord &note : *in.notes) {
      if (MentionsLevelReference(in.render_note(note)))
        SetTag(tags, MetaTag::DateTime(MetaKeyName(kKeyCreateDateTime), LogTimeToSystemTime(note.time)));
    }
  }

  // This overwrites any creator name already present.
  SetTag(tags, MetaTag::Text(MetaKeyName(kKeyCreatorUserName), u"Unknown"));
  SetTag(tags, MetaTag::Text(MetaKeyName(kKeySiteName), in.site_name));
  SetTag(tags, MetaTag::Text(MetaKeyName(kKeyDeviceName), in.device_name));
  SetTag(tags, MetaTag::Integer(MetaKeyName(kKeyDeviceSerialNum), kMetaU32, in.device_serial));
  SetTag(tags, MetaTag::Integer(MetaKeyName(kKeyDeviceTypeId), kMetaU16, in.device_type_id));
  SetTag(tags, MetaTag::Integer(MetaKeyName(kKeyFirmwareRev), kMetaU16, in.firmware_revision));

  RenameTag(tags, u"GUID", kKeyLogGuid);
  // The count comes from inputs.channel_count, not from how many channel headers were supplied, so
  // the two can differ.
  SetTag(tags, MetaTag::Integer(MetaKeyName(kKeyLogChannelCount), kMetaU16, in.channel_count));

  // Only channels whose headers could be read are upgraded. Each one has its old slot and
  // parameter tags moved, its unit tag dropped, and its sensor, parameter and units ids written.
  for (const ChannelHeader &channel : in.channels) {
    const unsigned c = channel.channel_index;
    // The catalogue has keys for 32 channels; further channels have none.
    if (c >= kCatalogueChannels) continue;
    RenameTag(tags, Numbered("SensorSlot", c), ChannelKeyId(c, kChannelSensorConnection));
    RenameTag(tags, Numbered("ParameterNumber", c), ChannelKeyId(c, kChannelParameterNumber));
    RemoveTag(tags, Numbered("UnitId", c));
    const auto key_name = [c](int key) { return MetaKeyName(ChannelKeyId(c, key)); };
    SetTag(tags, MetaTag::Integer(key_name(kChannelSensorId), kMetaU16, channel.sensor_id));
    SetTag(tags, MetaTag::Integer(key_name(kChannelParameterId), kMetaU16, channel.parameter_id));
    SetTag(tags, MetaTag::Integer(key_name(kChannelUnitsId), kMetaU16, channel.units_id));
  }
}

}  // namespace limn::decode
