// Configuration section decoding, the meta-tag catalogue and store, and the
// meta-version upgrade.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "configuration.h"
#include "log_file.h"
#include "wsl_writer.h"

namespace {

using namespace limn::decode;
using namespace limn::test;

using Fields = ConfigurationFields;

// The configuration most cases start from: a linear log with a channel map.
Fields Base() {
  // log_type keeps its default, which the common-fields test shows decodes as 1, the linear type.
  Fields s;
  s.name = u"Test log";
  s.word2 = 7;
  // The arguments are duration 3600 and interval 60, in the order the schedule cases confirm for
  // LinearScheduleBytes.
  s.schedule = LinearScheduleBytes(3600, 60);
  s.channel_map = {{1, 2}, {3, 4}};
  return s;
}

// Tag type 3 holds a 16-bit unsigned value and type 4 a 32-bit signed one. The signed value is
// passed on as its bit pattern.
Bytes U16Tag(const std::u16string &name, std::uint16_t v) { return IntegerTagBytes(name, 3, v); }
Bytes I32Tag(const std::u16string &name, std::int32_t v) {
  return IntegerTagBytes(name, 4, static_cast<std::uint32_t>(v));
}

// Truncates an encoded section to model a file that ends early. A size beyond the length would pad
// with zeros instead of cutting.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// with_tags makes the encoder append a tag block after the channel map.
Fields WithTags(std::vector<Bytes> tags) {
  Fields fields = Base();
  fields.with_tags = true;
  fields.tags = std::move(tags);
  return fields;
}

// Readable test names from each case's description.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case> &info) {
  // gtest takes only letters, digits and underscores in parameter names, so every other character
  // becomes '_'. The descriptions must stay distinct after this replacement, because gtest rejects
  // duplicate names.
  std::string name;
  for (const char *p = info.param.what; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

LogStatus Decode(const std::vector<std::uint8_t> &bytes, LogConfiguration &config) {
  return DecodeConfiguration(bytes, config);
}

// ---- statuses ----------------------------------------------------------------

struct StatusCase {
  const char *what;
  std::vector<std::uint8_t> bytes;
  LogStatus status;
};

// Applies a captureless change to a copy of Base, so each case differs from the plain
// configuration in exactly one way.
Fields Changed(void (*change)(Fields &)) {
  Fields fields = Base();
  change(fields);
  return fields;
}

// The cut offsets follow the section layout: 2 bytes of format version, kNameBytes of name, four
// more bytes, then the 2-byte log type. An empty buffer fails outright, while a single byte
// already reads as a bad version.
std::vector<StatusCase> StatusCases() {
  const auto encoded = [](void (*change)(Fields &)) { return ConfigurationSection(Changed(change)); };
  const std::vector<std::uint8_t> plain = ConfigurationSection(Base());
  // Log types 1 to 6 decode, and 0, 7 and 0xFFFF are rejected. A section cut inside the channel
  // map still decodes, keeping the entries present. A tag block of version 2 also decodes.
  return {
      {"empty buffer", {}, kStatusFail},
      {"one byte", {0x00}, kStatusBadVersion},
      {"format version 2", encoded([](Fields &s) { s.version = 2; }), kStatusBadVersion},
      {"format version 0", encoded([](Fields &s) { s.version = 0; }), kStatusBadVersion},
      {"ends before the log type", Cut(plain, 2 + kNameBytes + 4), kStatusBadLogType},
      {"one byte of log type", Cut(plain, 2 + kNameBytes + 4 + 1), kStatusBadLogType},
      {"log type 0", encoded([](Fields &s) { s.log_type = 0; }), kStatusBadLogType},
      {"log type 7", encoded([](Fields &s) { s.log_type = 7; }), kStatusBadLogType},
      {"log type 0xFFFF", encoded([](Fields &s) { s.log_type = 0xFFFF; }), kStatusBadLogType},
      {"linear layout 0", encoded([](Fields &s) { s.layout_version = 0; }), kStatusBadVersion},
      {"linear layout 2", encoded([](Fields &s) { s.layout_version = 2; }), kStatusBadVersion},
      {"linear average layout 0", encoded([](Fields &s) {
         // For linear average, layouts 0 and 2 are accepted but 3 is not. A linear log accepts
         // neither 0 nor 2.
         s.log_type = 2, s.layout_version = 0, s.schedule = LinearAverageScheduleBytes(1, 2, 3, 4);
       }),
       kStatusOk},
      {"linear average layout 2", encoded([](Fields &s) {
         s.log_type = 2, s.layout_version = 2, s.schedule = LinearAverageScheduleBytes(1, 2, 3, 4);
       }),
       kStatusOk},
      {"linear average layout 3", encoded([](Fields &s) {
         s.log_type = 2, s.layout_version = 3, s.schedule = LinearAverageScheduleBytes(1, 2, 3, 4);
       }),
       kStatusBadVersion},
      {"event layout 2", encoded([](Fields &s) { s.log_type = 6, s.layout_version = 2; }), kStatusBadVersion},
      {"15 steps", encoded([](Fields &s) {
         // 15 steps is the largest count accepted.
         s.log_type = 4,
         s.schedule = StepScheduleBytes(std::vector<std::pair<std::uint32_t, std::uint32_t>>(15, {60, 1}));
       }),
       kStatusOk},
      {"16 steps", encoded([](Fields &s) {
         // One step more than 15 is a layout error. So is a count of 0xFFFF with no step bytes
         // behind it.
         s.log_type = 4,
         s.schedule = StepScheduleBytes(std::vector<std::pair<std::uint32_t, std::uint32_t>>(16, {60, 1}));
       }),
       kStatusBadLayout},
      {"step count 0xFFFF without steps",
       encoded([](Fields &s) { s.log_type = 4, s.schedule = StepScheduleBytes({}, 0xFFFF); }),
       kStatusBadLayout},
      {"channel map version 2", encoded([](Fields &s) { s.map_version = 2; }), kStatusBadVersion},
      {"ends after the channel map", plain, kStatusOk},
      {"ends inside the channel map", Cut(plain, plain.size() - 2), kStatusOk},
      {"meta block version 2", ConfigurationSection([] {
         // The tag block's own version does not block decoding.
         Fields s = WithTags({U16Tag(u"DeviceTypeId", 1)});
         s.tag_version = 2;
         return s;
       }()),
       kStatusOk},
      {"tag type 0", ConfigurationSection(WithTags({MetaTagBytes(u"X", 0, 0, {})})), kStatusBadLayout},
      {"tag type 15", ConfigurationSection(WithTags({MetaTagBytes(u"X", 15, 1, Bytes{1})})),
       kStatusBadLayout},
      {"tag count above the tags present", ConfigurationSection([] {
         // A count above the tags actually present is a layout error. A cut before a tag's type is
         // also a layout error, but a cut inside its value still decodes.
         Fields s = WithTags({U16Tag(u"DeviceTypeId", 1)});
         s.tag_count = 3;
         return s;
       }()),
       kStatusBadLayout},
      {"tag cut before its type",
       Cut(ConfigurationSection(WithTags({U16Tag(u"A", 1)})),
           plain.size() + kTagBlockHeaderBytes + kNameBytes + 1),
       kStatusBadLayout},
      {"tag cut inside its value",
       Cut(ConfigurationSection(WithTags({I32Tag(u"A", 5)})),
           plain.size() + kTagBlockHeaderBytes + kTagHeaderBytes + 2),
       kStatusOk},
  };
}

class ConfigurationStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ConfigurationStatus, DecodesToTheExpectedStatus) {
  LogConfiguration config;
  EXPECT_EQ(Decode(GetParam().bytes, config), GetParam().status) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigurationStatus, ::testing::ValuesIn(StatusCases()),
                         CaseName<StatusCase>);

// A failed decode resets the whole log object. Type 0, an empty name and an empty channel map
// replace the values from the earlier successful decode.
TEST(Configuration, FailureClearsTheLogsConfiguration) {
  ISSystem::CISLogFileCfg log;
  ASSERT_EQ(log.DecodeConfiguration(ConfigurationSection(Base())), kStatusOk);
  EXPECT_EQ(log.LogName(), u"Test log");
  Fields bad = Base();
  bad.log_type = 7;
  EXPECT_EQ(log.DecodeConfiguration(ConfigurationSection(bad)), kStatusBadLogType);
  EXPECT_EQ(log.LogType(), 0u);
  EXPECT_EQ(log.LogName(), u"");
  EXPECT_TRUE(log.Configuration().channel_map.empty());
}

// ---- fields --------------------------------------------------------------------

TEST(Configuration, ReadsTheCommonFields) {
  Fields fields = Base();
  // é must come back as a single unit, not be dropped or split.
  fields.name = u"Well\u00e9 7";
  fields.word1 = 0x1234;
  fields.word2 = 0xBEEF;
  // The fraction 0x8000 must survive along with the seconds.
  fields.start = LogTime{1300000000, 0x8000};
  fields.channel_map = {{9, 8}, {7, 6}, {5, 4}};
  LogConfiguration config;
  ASSERT_EQ(Decode(ConfigurationSection(fields), config), kStatusOk);
  EXPECT_EQ(config.name, fields.name);
  EXPECT_EQ(config.word1, 0x1234);
  EXPECT_EQ(config.word2, 0xBEEF);
  EXPECT_EQ(config.log_type, 1u);
  EXPECT_EQ(config.start_time, (LogTime{1300000000, 0x8000}));
  ASSERT_EQ(config.channel_map.size(), 3u);
  EXPECT_EQ(config.channel_map[2].first, 5);
  EXPECT_EQ(config.channel_map[2].second, 4);
  EXPECT_TRUE(config.tags.empty());
}

TEST(Configuration, ChannelMapCountBeyondTheSectionKeepsOnlyPresentEntries) {
  Fields fields = Base();
  fields.channel_map = {{5, 6}};
  Bytes bytes = ConfigurationSection(fields);
  // Linear settings end at offset 88: map version, then the count.
  ASSERT_EQ(bytes.size(), 88u + 4 + 4);
  // 0xFFFF in the count claims 65535 entries, but only the one 4-byte entry follows it.
  bytes[90] = 0xFF;
  bytes[91] = 0xFF;
  LogConfiguration config;
  ASSERT_EQ(Decode(bytes, config), kStatusOk);
  ASSERT_EQ(config.channel_map.size(), 1u);
  EXPECT_EQ(config.channel_map[0].first, 5);
  EXPECT_EQ(config.channel_map[0].second, 6);
}

TEST(Configuration, NameDropsZeroUnitsAnywhere) {
  Fields fields = Base();
  // The explicit length keeps the embedded zero unit, which a plain literal would end at.
  fields.name = std::u16string(u"ab\0cd", 5);
  LogConfiguration config;
  ASSERT_EQ(Decode(ConfigurationSection(fields), config), kStatusOk);
  EXPECT_EQ(config.name, u"abcd");
}

// duration is what LogDuration must return for the decoded schedule.
struct ScheduleCase {
  const char *what;
  std::uint16_t log_type;
  std::vector<std::uint8_t> schedule;
  void (*check)(const LogConfiguration &);
  std::uint32_t duration;
};

// The checks use the decoded fields' names as they stand and tie each one to an argument position.
// For example, LinearAverageScheduleBytes(7200, 600, 12, 5) decodes to duration 7200, c 600, a 12
// and b 5.
std::vector<ScheduleCase> ScheduleCases() {
  return {
      {"linear", 1, LinearScheduleBytes(86400, 30),
       [](const LogConfiguration &c) {
         EXPECT_EQ(c.linear.duration, 86400u);
         EXPECT_EQ(c.linear.interval, 30u);
       },
       86400},
      {"fast linear", 3, LinearScheduleBytes(0, 1),
       [](const LogConfiguration &c) { EXPECT_EQ(c.linear.interval, 1u); }, 0},
      {"linear average", 2, LinearAverageScheduleBytes(7200, 600, 12, 5),
       [](const LogConfiguration &c) {
         EXPECT_EQ(c.linear_average.duration, 7200u);
         EXPECT_EQ(c.linear_average.c, 600u);
         EXPECT_EQ(c.linear_average.a, 12);
         EXPECT_EQ(c.linear_average.b, 5);
       },
       7200},
      {"step linear, last step open", 4, StepScheduleBytes({{3600, 10}, {0, 60}}),
       [](const LogConfiguration &c) {
         // Step durations add up when every step is closed: 3600 + 7200 = 10800. An open last step
         // with duration 0, or no steps at all, gives a duration of 0.
         ASSERT_EQ(c.steps.size(), 2u);
         EXPECT_EQ(c.steps[0].duration, 3600u);
         EXPECT_EQ(c.steps[0].interval, 10u);
         EXPECT_EQ(c.steps[1].interval, 60u);
       },
       0},
      {"step linear, closed", 4, StepScheduleBytes({{3600, 10}, {7200, 60}}),
       [](const LogConfiguration &c) { EXPECT_EQ(c.steps.size(), 2u); }, 10800},
      {"step linear, no steps", 4, StepScheduleBytes({}),
       [](const LogConfiguration &c) { EXPECT_TRUE(c.steps.empty()); }, 0},
      {"true logarithmic", 5, LogarithmicScheduleBytes(5000, 44),
       [](const LogConfiguration &c) {
         EXPECT_EQ(c.logarithmic.duration, 5000u);
         EXPECT_EQ(c.logarithmic.a, 44u);
       },
       5000},
      {"event", 6, EventScheduleBytes(900, 15, 3, 1, 2, 0x05, 1.5f, -2.25f, 1e6f),
       [](const LogConfiguration &c) {
         // The builder's arguments land in duration, d, c, a, b, flag_word, x, y and z, in that
         // order.
         EXPECT_EQ(c.event.duration, 900u);
         EXPECT_EQ(c.event.d, 15u);
         EXPECT_EQ(c.event.c, 3);
         EXPECT_EQ(c.event.a, 1);
         EXPECT_EQ(c.event.b, 2);
         EXPECT_EQ(c.event.flag_word, 5);
         EXPECT_EQ(c.event.x, 1.5f);
         EXPECT_EQ(c.event.y, -2.25f);
         EXPECT_EQ(c.event.z, 1e6f);
       },
       900},
  };
}

class ConfigurationSchedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(ConfigurationSchedule, ReadsTheSettingsOfItsType) {
  Fields fields = Base();
  fields.log_type = GetParam().log_type;
  fields.schedule = GetParam().schedule;
  // Odd map values make it easy to see the entry decoded after the settings.
  fields.channel_map = {{0xA1, 0xB2}};
  LogConfiguration config;
  ASSERT_EQ(Decode(ConfigurationSection(fields), config), kStatusOk) << GetParam().what;
  EXPECT_EQ(config.log_type, GetParam().log_type);
  GetParam().check(config);
  EXPECT_EQ(LogDuration(config), GetParam().duration);
  // The channel map after the settings proves the settings' length.
  ASSERT_EQ(config.channel_map.size(), 1u);
  EXPECT_EQ(config.channel_map[0].first, 0xA1);
}

INSTANTIATE_TEST_SUITE_P(Types, ConfigurationSchedule, ::testing::ValuesIn(ScheduleCases()),
                         CaseName<ScheduleCase>);

// ---- tag values ------------------------------------------------------------------

struct TagCase {
  // length is the tag's length field, and integer is what TagInteger must return. It is 0 for
  // float, double, text, date and guid tags.
  const char *what;
  std::uint16_t type;
  std::uint16_t length;
  Bytes value;
  std::int32_t integer;
  Bytes tag() const { return MetaTagBytes(u"A", type, length, value); }
};

// Integers widen by their declared type: the bytes FF FE give -2 as i16 and 65534 as u16. Type
// 12's four FF bytes read as -1, and type 14's 0x80 reads as -128.
std::vector<TagCase> TagCases() {
  return {
      {"u8", 1, 1, {0xFE}, 254},
      {"i16", 2, 2, {0xFF, 0xFE}, -2},
      {"u16", 3, 2, {0xFF, 0xFE}, 65534},
      {"i32", 4, 4, {0xFF, 0xFF, 0xFF, 0xFD}, -3},
      {"u32", 5, 4, {0x00, 0x01, 0x00, 0x00}, 65536},
      {"float", 6, 4, {0x41, 0x20, 0, 0}, 0},
      {"double", 7, 8, {0x40, 0x24, 0, 0, 0, 0, 0, 0}, 0},
      {"flag", 8, 2, {0x80, 0x00}, 0x8000},
      {"text", 9, 4, BeWriter().Units(u"hi").Take(), 0},
      {"date", 10, 6, {0x4B, 0x3D, 0x3B, 0x80, 0x80, 0x00}, 0},
      {"value 11", 11, 4, {0x12, 0x34, 0x56, 0x78}, 0x12345678},
      {"value 12", 12, 4, {0xFF, 0xFF, 0xFF, 0xFF}, -1},
      {"guid", 13, 16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 0},
      {"i8", 14, 1, {0x80}, -128},
      // The length field matters for text only.
      {"u16 with length 9", 3, 9, {0x00, 0x07}, 7},
  };
}

class ConfigurationTag : public ::testing::TestWithParam<TagCase> {};

// The second tag shows that the first consumed exactly its value's bytes, whatever the length
// field said.
TEST_P(ConfigurationTag, ReadsTheValueByTypeAndTheNextTagAfterIt) {
  const TagCase &c = GetParam();
  LogConfiguration config;
  ASSERT_EQ(Decode(ConfigurationSection(WithTags({c.tag(), U16Tag(u"Next", 0x4242)})), config), kStatusOk)
      << c.what;
  ASSERT_EQ(config.tags.size(), 2u);
  const MetaTag &tag = config.tags[0];
  EXPECT_EQ(tag.type, c.type);
  // Every decoded tag must carry the fixed check word, kMetaTagCheckWord.
  EXPECT_EQ(tag.check_word, kMetaTagCheckWord);
  EXPECT_EQ(TagInteger(tag), c.integer) << c.what;
  EXPECT_EQ(config.tags[1].name, u"Next");
  EXPECT_EQ(TagInteger(config.tags[1]), 0x4242);
}

INSTANTIATE_TEST_SUITE_P(Types, ConfigurationTag, ::testing::ValuesIn(TagCases()), CaseName<TagCase>);

TEST(ConfigurationTags, NonIntegerValues) {
  LogConfiguration config;
  const auto cases = TagCases();
  std::vector<Bytes> tags;
  for (const TagCase &c : cases) tags.push_back(c.tag());
  ASSERT_EQ(Decode(ConfigurationSection(WithTags(tags)), config), kStatusOk);
  ASSERT_EQ(config.tags.size(), cases.size());
  // The indices follow the order of TagCases: 5 float, 6 double, 8 text, 9 date and 12 guid.
  EXPECT_EQ(config.tags[5].single, 10.0f);
  EXPECT_EQ(config.tags[6].real, 10.0);
  EXPECT_EQ(config.tags[8].text, u"hi");
  // 0x4B3D3B80 = 1262304128 s: 2010-01-01 00:02:08.500 (a Friday).
  EXPECT_EQ(config.tags[9].time, (SystemTime{2010, 1, 5, 1, 0, 2, 8, 500}));
  EXPECT_EQ(config.tags[12].guid.data1, 0x01020304u);
  EXPECT_EQ(config.tags[12].guid.data2, 0x0506);
  EXPECT_EQ(config.tags[12].guid.data3, 0x0708);
  EXPECT_EQ(config.tags[12].guid.data4[7], 16);
}

TEST(ConfigurationTags, OddTextLengthReadsWholeUnitsAndAdvancesByThem) {
  // Length 7: three code units, the stream moves 6 bytes, and the next tag
  // starts right after them.
  const Bytes text = MetaTagBytes(u"Odd", 9, 7, BeWriter().Units(u"abc").Take());
  // BeWriter writes the three units as 6 bytes, so the tag's value needs no padding before the
  // next tag.
  LogConfiguration config;
  ASSERT_EQ(Decode(ConfigurationSection(WithTags({text, U16Tag(u"After", 9)})), config), kStatusOk);
  ASSERT_EQ(config.tags.size(), 2u);
  EXPECT_EQ(config.tags[0].text, u"abc");
  EXPECT_EQ(config.tags[1].name, u"After");
  EXPECT_EQ(TagInteger(config.tags[1]), 9);
}

TEST(ConfigurationTags, DuplicatesAreKeptInFileOrder) {
  LogConfiguration config;
  ASSERT_EQ(
      Decode(ConfigurationSection(WithTags({U16Tag(u"devicename", 1), U16Tag(u"DeviceName", 2)})), config),
      kStatusOk);
  ASSERT_EQ(config.tags.size(), 2u);
  MetaTag found;
  // Lookup ignores case and returns the first match in file order, so both spellings find the
  // value 1.
  ASSERT_EQ(FindTag(config.tags, u"DeviceName", found), kStatusOk);
  EXPECT_EQ(TagInteger(found), 1);
  ASSERT_EQ(FindTag(config.tags, u"DEVICENAME", found), kStatusOk);
  EXPECT_EQ(TagInteger(found), 1);
  ASSERT_EQ(FindTagById(config.tags, kKeyDeviceName, found), kStatusOk);
  EXPECT_EQ(TagInteger(found), 1);
}

TEST(ConfigurationTags, ValueCutShortReadsAsZero) {
  const std::vector<std::uint8_t> plain = ConfigurationSection(Base());
  LogConfiguration config;
  // The value needs 4 bytes; 2 remain.
  ASSERT_EQ(Decode(Cut(ConfigurationSection(WithTags({I32Tag(u"A", 0x01020304)})),
                       plain.size() + kTagBlockHeaderBytes + kTagHeaderBytes + 2),
                   config),
            kStatusOk);
  ASSERT_EQ(config.tags.size(), 1u);
  EXPECT_EQ(TagInteger(config.tags[0]), 0);
}

// ---- catalogue -------------------------------------------------------------------

TEST(MetaKeyCatalogue, HoldsDistinctNamesAtTheirIds) {
  // The catalogue must give 218 different names, so a repeated name anywhere would shrink the set.
  std::set<std::u16string> names;
  for (int id = 0; id < kMetaKeyCount; ++id) names.insert(MetaKeyName(id));
  EXPECT_EQ(names.size(), 218u);
  // Channel keys come five per channel starting at 54, with ParameterNumber at offset 2 and
  // UnitsId at offset 4. CH10 ParameterNumber is 54+50+2 = 106, and CH31 UnitsId is 54+155+4 =
  // 213.
  const std::pair<int, std::u16string> known[] = {{0, u"Unknown"},
                                                  {1, u"MetaVersion"},
                                                  {3, u"DeviceName"},
                                                  {15, u"CreateDateTime"},
                                                  {43, u"SpecCondCoeff_Alpha"},
                                                  {44, u"SpecCondCoeff_Beta0"},
                                                  {51, u"SpecCondCoeff_Beta7"},
                                                  {52, u"ValueCacheTimeOut"},
                                                  {53, u"LogChannelCount"},
                                                  {54, u"CH0 SensorConnection"},
                                                  {55, u"CH0 SensorId"},
                                                  {58, u"CH0 UnitsId"},
                                                  {59, u"CH1 SensorConnection"},
                                                  {106, u"CH10 ParameterNumber"},
                                                  {213, u"CH31 UnitsId"},
                                                  {214, u"VHermit_PumpTestId"},
                                                  {217, u"VHermit_HermitName"}};
  for (const auto &[id, name] : known) {
    EXPECT_EQ(MetaKeyName(id), name) << id;
    EXPECT_EQ(KeyIdOfName(name), id);
  }
  // Ids on either side of the catalogue give "Unknown", the same name as id 0.
  EXPECT_EQ(MetaKeyName(218), u"Unknown");
  EXPECT_EQ(MetaKeyName(-1), u"Unknown");
}

TEST(MetaKeyCatalogue, MatchesWithoutRegardToCase) {
  EXPECT_EQ(KeyIdOfName(u"devicename"), 3);
  EXPECT_EQ(KeyIdOfName(u"ch31 unitsid"), 213);
  // A trailing blank, an unknown name and an empty name all give 0, the id of "Unknown". So 0 also
  // serves as "not found".
  EXPECT_EQ(KeyIdOfName(u"DeviceName "), 0);
  EXPECT_EQ(KeyIdOfName(u"Nothing"), 0);
  EXPECT_EQ(KeyIdOfName(u""), 0);
}

// ---- store -----------------------------------------------------------------------

TEST(MetaTagStore, SetReplacesTheFirstOrAppends) {
  // SetTag replaces the first match found without regard to case, keeping the stored name but
  // taking the new type and value. Later matches stay untouched, and a name with no match is
  // appended at the end.
  std::vector<MetaTag> tags = {MetaTag::Integer(u"sitename", kMetaU16, 1),
                               MetaTag::Integer(u"SiteName", kMetaU16, 2)};
  SetTag(tags, MetaTag::Text(u"SITENAME", u"Lake"));
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].name, u"sitename");  // the stored name stays
  EXPECT_EQ(tags[0].type, kMetaText);
  EXPECT_EQ(tags[0].text, u"Lake");
  EXPECT_EQ(TagInteger(tags[1]), 2);

  SetTag(tags, MetaTag::Integer(u"New", kMetaU32, 5));
  ASSERT_EQ(tags.size(), 3u);
  EXPECT_EQ(tags[2].name, u"New");
}

TEST(MetaTagStore, RemoveTakesOnlyTheFirst) {
  std::vector<MetaTag> tags = {MetaTag::Integer(u"A", kMetaU16, 1), MetaTag::Integer(u"B", kMetaU16, 2),
                               MetaTag::Integer(u"a", kMetaU16, 3)};
  // The first match in order is "A", so the later "a" with value 3 remains and moves up to index
  // 1.
  RemoveTag(tags, u"a");
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(TagInteger(tags[1]), 3);
  // Removing a name that is absent leaves the store unchanged.
  RemoveTag(tags, u"missing");
  EXPECT_EQ(tags.size(), 2u);
  MetaTag out;
  EXPECT_EQ(FindTag(tags, u"missing", out), kStatusTagNotFound);
  EXPECT_EQ(FindTagById(tags, kKeyDeviceName, out), kStatusTagNotFound);
}

TEST(MetaTagStore, MakeTagNamesFromTheCatalogue) {
  // MakeTag replaces the given name with the catalogue name for the id. An id past the catalogue
  // gets "Unknown" and keeps its value.
  EXPECT_EQ(MakeTag(53, MetaTag::Integer(u"x", kMetaU16, 2)).name, u"LogChannelCount");
  const MetaTag beyond = MakeTag(300, MetaTag::Integer(u"x", kMetaU16, 2));
  EXPECT_EQ(beyond.name, u"Unknown");
  EXPECT_EQ(TagInteger(beyond), 2);
  // A tag built without a name carries no value.
  const MetaTag nameless = MetaTag::Integer(u"", kMetaU16, 2);
  EXPECT_EQ(nameless.type, kMetaNone);
  EXPECT_EQ(TagInteger(nameless), 0);
}

TEST(MetaTagStore, MetaVersionAndCreateDateTime) {
  std::vector<MetaTag> tags;
  // With no tags, the version reads 0 and the creation time is a zero LogTime.
  EXPECT_EQ(MetaVersion(tags), 0);
  EXPECT_EQ(CreateDateTime(tags), LogTime{});
  tags.push_back(MetaTag::Integer(u"metaversion", kMetaI32, 3));
  // Only a date-type tag counts, so a U32 tag under the creation-time name is ignored.
  tags.push_back(MetaTag::Integer(u"CreateDateTime", kMetaU32, 77));  // wrong type
  EXPECT_EQ(MetaVersion(tags), 3);
  EXPECT_EQ(CreateDateTime(tags), LogTime{});
  tags[1] = MetaTag::DateTime(u"CreateDateTime", SystemTime{2012, 3, 0, 4, 5, 6, 7, 0});
  EXPECT_EQ(CreateDateTime(tags), SystemTimeToLogTime(SystemTime{2012, 3, 0, 4, 5, 6, 7, 0}));
}

// ---- upgrade -----------------------------------------------------------------------

NoteRecord Note(std::uint32_t seconds, std::uint32_t kind) {
  NoteRecord note;
  note.time = LogTime{seconds, 0};
  note.kind = kind;
  return note;
}

// Notes render by kind here so the test decides which texts match.
std::u16string FakeRender(const NoteRecord &note) {
  switch (note.kind) {
    // The phrase after a prefix still matches. In the upgrade test only the notes of kinds 1 and 2
    // match.
    case 1: return u"x Level reference initialized to: 3";
    case 2: return u"Existing level reference used: 4";
    case 3: return u"Level Reference Set To: 5 ft";
    default: return u"level reference set to:";  // case matters
  }
}

UpgradeInputs TwoChannelInputs(const std::vector<NoteRecord> *notes) {
  UpgradeInputs in;
  in.notes = notes;
  in.render_note = FakeRender;
  in.device_name = u"Troll 9000";
  in.site_name = u"Lake Site";
  in.device_serial = 123456;
  in.device_type_id = 7;
  in.firmware_revision = 215;
  in.channel_count = 2;
  // After the channel index come the sensor id, parameter id and units id, which become the CHn
  // tags. The fifth field is not checked here.
  in.channels = {{0, 5000, 2, 17, 123456}, {1, 34, 1, 1, 999}};
  return in;
}

MetaTag Find(const std::vector<MetaTag> &tags, std::u16string_view name) {
  MetaTag tag;
  EXPECT_EQ(FindTag(tags, name, tag), kStatusOk) << std::string(name.begin(), name.end());
  return tag;
}

TEST(MetaVersionUpgrade, MovesATwoChannelLogToVersionOne) {
  // The note kinds run 5, 1, 2 and 4. The kind-4 note is last but renders as the lower-case
  // default text, which does not match, so the kind-2 time, 1300000200, wins.
  const std::vector<NoteRecord> notes = {Note(1300000000, 5), Note(1300000100, 1), Note(1300000200, 2),
                                         Note(1300000300, 4)};
  // Old names carry over by number: "SensorSlot 01" becomes CH1 SensorConnection and
  // "ParameterNumber 00" becomes CH0 ParameterNumber. The GUID text moves to LogGUID. UnitId and
  // the two AdvancedSG tags are dropped, and the units come from the inputs instead.
  std::vector<MetaTag> tags = {
      MetaTag::Integer(u"AdvancedSGFormulaUsed", kMetaU16, 1),
      MetaTag::Integer(u"AdvancedSGFormulaElevation", kMetaU16, 1),
      MetaTag::Text(u"GUID", u"g"),
      MetaTag::Integer(u"SensorSlot 01", kMetaU16, 4),
      MetaTag::Integer(u"ParameterNumber 00", kMetaU16, 11),
      MetaTag::Integer(u"UnitId 00", kMetaU16, 3),
      MetaTag::Text(u"SiteName", u"old"),
  };
  UpgradeMetaVersion(tags, TwoChannelInputs(&notes));

  EXPECT_EQ(MetaVersion(tags), 1);
  EXPECT_EQ(Find(tags, u"MetaVersion").type, kMetaI32);
  MetaTag gone;
  for (auto name : {u"AdvancedSGFormulaUsed", u"AdvancedSGFormulaElevation", u"GUID", u"SensorSlot 01",
                    u"ParameterNumber 00", u"UnitId 00"})
    EXPECT_EQ(FindTag(tags, name, gone), kStatusTagNotFound);
  // The last note whose text names a level reference wins.
  EXPECT_EQ(CreateDateTime(tags), (LogTime{1300000200, 0}));
  EXPECT_EQ(Find(tags, u"CreatorUserName").text, u"Unknown");
  // The old SiteName text "old" is replaced by the input's site name.
  EXPECT_EQ(Find(tags, u"SiteName").text, u"Lake Site");
  EXPECT_EQ(Find(tags, u"DeviceName").text, u"Troll 9000");
  EXPECT_EQ(TagInteger(Find(tags, u"DeviceSerialNum")), 123456);
  // The upgrade gives each tag a fixed type: U32 for the serial, I32 for MetaVersion and U16 for
  // the units ids.
  EXPECT_EQ(Find(tags, u"DeviceSerialNum").type, kMetaU32);
  EXPECT_EQ(TagInteger(Find(tags, u"DeviceTypeId")), 7);
  EXPECT_EQ(TagInteger(Find(tags, u"FirmwareRev")), 215);
  EXPECT_EQ(Find(tags, u"LogGUID").text, u"g");
  EXPECT_EQ(TagInteger(Find(tags, u"LogChannelCount")), 2);
  EXPECT_EQ(TagInteger(Find(tags, u"CH1 SensorConnection")), 4);
  EXPECT_EQ(TagInteger(Find(tags, u"CH0 ParameterNumber")), 11);
  EXPECT_EQ(TagInteger(Find(tags, u"CH0 SensorId")), 5000);
  EXPECT_EQ(TagInteger(Find(tags, u"CH0 ParameterId")), 2);
  EXPECT_EQ(TagInteger(Find(tags, u"CH0 UnitsId")), 17);
  EXPECT_EQ(TagInteger(Find(tags, u"CH1 SensorId")), 34);
  EXPECT_EQ(TagInteger(Find(tags, u"CH1 UnitsId")), 1);
  EXPECT_EQ(Find(tags, u"CH1 UnitsId").type, kMetaU16);
}

TEST(MetaVersionUpgrade, KeepsAnExistingCreateDateTime) {
  const std::vector<NoteRecord> notes = {Note(1300000100, 1)};
  const SystemTime created{2011, 1, 0, 2, 3, 4, 5, 0};
  std::vector<MetaTag> tags = {MetaTag::DateTime(u"CreateDateTime", created)};
  // The input's kind-1 note would match, yet a creation time already present is kept.
  UpgradeMetaVersion(tags, TwoChannelInputs(&notes));
  EXPECT_EQ(Find(tags, u"CreateDateTime").time, created);
}

// A log already at version 1 is left exactly as it was, even with channels in the inputs.
TEST(MetaVersionUpgrade, LeavesVersionOneAndChannelLessLogsAlone) {
  const std::vector<MetaTag> versioned = {MetaTag::Integer(u"MetaVersion", kMetaI32, 1),
                                          MetaTag::Text(u"GUID", u"g")};
  std::vector<MetaTag> tags = versioned;
  UpgradeMetaVersion(tags, TwoChannelInputs(nullptr));
  EXPECT_EQ(tags.size(), versioned.size());
  EXPECT_EQ(tags[1].name, u"GUID");

  std::vector<MetaTag> plain = {MetaTag::Text(u"GUID", u"g")};
  UpgradeInputs no_channels = TwoChannelInputs(nullptr);
  no_channels.channel_count = 0;
  no_channels.channels.clear();
  // With no channels the upgrade does nothing: GUID stays and the version stays 0.
  UpgradeMetaVersion(plain, no_channels);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(MetaVersion(plain), 0);
}

// Channel 32 lies past CH31, the last channel in the catalogue, so no tag with the name "Unknown"
// is made. The count tag still records all 33 channels.
TEST(MetaVersionUpgrade, ChannelsBeyondTheCatalogueMakeNoUnknownTag) {
  UpgradeInputs in = TwoChannelInputs(nullptr);
  in.channel_count = 33;
  in.channels.push_back({32, 1, 2, 3, 4});
  std::vector<MetaTag> tags;
  UpgradeMetaVersion(tags, in);
  MetaTag out;
  EXPECT_EQ(FindTag(tags, u"Unknown", out), kStatusTagNotFound);
  EXPECT_EQ(TagInteger(Find(tags, u"LogChannelCount")), 33);
}

// ---- the configuration level of the log object -------------------------------------

TEST(LogFileCfg, ConstructionClearAndCopy) {
  // A freshly built object is valid and has word1 set to 4096.
  ISSystem::CISLogFileCfg log;
  EXPECT_TRUE(log.IsValid());
  EXPECT_EQ(log.Configuration().word1, 4096);
  Fields fields = WithTags({U16Tag(u"DeviceTypeId", 3)});
  fields.log_type = 5;
  fields.schedule = LogarithmicScheduleBytes(10, 20);
  ASSERT_EQ(log.DecodeConfiguration(ConfigurationSection(fields)), kStatusOk);

  ISSystem::CISLogFileCfg copy;
  copy.CopyConfiguration(log);
  // Copying an object onto itself must leave it intact.
  copy.CopyConfiguration(copy);
  EXPECT_EQ(copy.LogType(), 5u);
  // The logarithmic schedule's first argument, 10, is the duration.
  EXPECT_EQ(copy.Duration(), 10u);
  EXPECT_EQ(copy.Tags().size(), 1u);
  EXPECT_EQ(copy.Configuration().word2, 7);

  copy.SetTag(MetaTag::Integer(u"MetaVersion", kMetaI32, 1));
  EXPECT_EQ(copy.MetaVersion(), 1);
  // The copy holds its own tags, so changes to it leave the source alone.
  EXPECT_EQ(log.MetaVersion(), 0);  // the copy owns its tags
  copy.RemoveTag(u"metaversion");
  EXPECT_EQ(copy.MetaVersion(), 0);

  // Clear sets word1 to 0 and not back to 4096, yet the object stays valid.
  log.Clear();
  EXPECT_EQ(log.LogType(), 0u);
  EXPECT_EQ(log.Configuration().word1, 0);
  EXPECT_TRUE(log.Tags().empty());
  EXPECT_TRUE(log.IsValid());
}

}  // namespace
