// The catalogue of meta-tag key names. A tag's key id is the index of the
// first catalogue name that equals the tag's name, case ignored; names the
// catalogue does not know have key id 0 ("Unknown").
#ifndef LIMN_WSL_LOGFILE_META_TAGS_H
#define LIMN_WSL_LOGFILE_META_TAGS_H

#include <string>
#include <string_view>

namespace limn::decode {

inline constexpr int kMetaKeyCount = 218;

// Well-known key ids used by the reader itself.
enum MetaKey : int {
  kKeyUnknown = 0,
  kKeyMetaVersion = 1,
  kKeyDeviceName = 3,
  kKeyDeviceSerialNum = 5,
  kKeyDeviceTypeId = 6,
  kKeyFirmwareRev = 7,
  kKeySiteName = 9,
  kKeyCreatorUserName = 11,
  kKeyCreateDateTime = 15,
  kKeyLogGuid = 16,
  kKeyLogChannelCount = 53,
  kKeyFirstChannel = 54,  // "CH0 SensorConnection"; five keys per channel
};

// Offsets within a channel's five keys.
enum ChannelKey : int {
  kChannelSensorConnection = 0,
  kChannelSensorId = 1,
  kChannelParameterNumber = 2,
  kChannelParameterId = 3,
  kChannelUnitsId = 4,
};

inline constexpr int kCatalogueChannels = 32;

// Key id of channel c's key k (c below 32, k below 5).
constexpr int ChannelKeyId(int channel, int key) { return kKeyFirstChannel + 5 * channel + key; }

// The catalogue name of a key id; ids outside 0..217 give the name of id 0.
const std::u16string &MetaKeyName(int key_id);

// Key id of a tag name (0 when the catalogue does not hold it).
int KeyIdOfName(std::u16string_view name);

// Case-insensitive equality of tag names (ASCII letters fold, as the names
// the logger writes are ASCII).
bool SameTagName(std::u16string_view a, std::u16string_view b);

}  // namespace limn::decode

#endif
