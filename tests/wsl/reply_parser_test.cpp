// parse_reply_line: the reply of a described log rebuilds its device record
// and units; every malformed line fails with its exact message.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "agent_fixture.h"
#include "trk.h"
#include "wsl_reply.h"

namespace {

using namespace limn::test;
using limn::module::parse_reply_line;
using limn::module::Reply;

// Feeds one Reply every reply line of the case, then DATA and END, and checks every device field
// and unit the lines rebuilt. Each ordinary line must return 0; only END returns kEndOfReply.
TEST(ReplyParser, ReplyOfALogRebuildsDeviceAndUnits) {
  const LogCase log_case{Schedules()[3]};  // linearavg: every schedule field set
  Reply reply;
  for (const std::string& line : ReplyLines(log_case))
    ASSERT_EQ(parse_reply_line(line.c_str(), reply), 0) << line;
  // The DATA line carries the row count as ten digits and then the block name; both are checked
  // against rows and block_name at the end.
  ASSERT_EQ(parse_reply_line("DATA 0000000003 LIMN_MEMORY_0000ABCD", reply), 0);
  EXPECT_EQ(parse_reply_line("END ", reply), limn::module::kEndOfReply);

  const wsl_device& d = reply.device;
  EXPECT_STREQ(d.device_id, log_case.model);
  EXPECT_EQ(d.serial_no, log_case.serial);  // above 2^31
  EXPECT_EQ(d.firmware_version, log_case.firmware);
  EXPECT_EQ(d.latitude, log_case.latitude);
  EXPECT_EQ(d.longitude, log_case.longitude);
  EXPECT_EQ(d.elevation, log_case.elevation);
  EXPECT_EQ(d.device_name, log_case.device_name_utf8);
  EXPECT_EQ(d.site_name, log_case.site_name_sent);
  EXPECT_STREQ(d.logtype, "linearavg");
  EXPECT_STREQ(d.logname, "Spring survey");
  EXPECT_EQ(d.start_time, SerialDate(kJan2013));
  EXPECT_EQ(d.stop_time, 0.0);
  EXPECT_EQ(d.recorded_channels, 4);
  EXPECT_EQ(d.interval, 60u);
  EXPECT_EQ(d.avg_count, 10);
  EXPECT_EQ(d.sample_interval, 2);
  // The expected comment is the case's comment lines, each followed by a newline, cut to
  // kModuleCommentLen.
  std::string comment;
  for (const std::string& l : CommentLines(log_case)) comment += l + "\n";
  EXPECT_EQ(d.comment, comment.substr(0, limn::module::kModuleCommentLen));

  // Unit 0 is the time column on channel 1; each later unit follows log_case.channels in order on
  // channel c + 2, so four units mean three log channels.
  ASSERT_EQ(reply.units.size(), 4u);
  EXPECT_EQ(reply.units[0].channel, 1);
  EXPECT_STREQ(reply.units[0].parameter, "Days since Jan 1, 0 A.D.");
  for (std::size_t c = 0; c < log_case.channels.size(); ++c) {
    const wsl_unit& u = reply.units[c + 1];
    EXPECT_EQ(u.channel, c + 2);
    EXPECT_STREQ(u.parameter, log_case.channels[c].parameter);
    EXPECT_STREQ(u.text, log_case.channels[c].text);
    EXPECT_STREQ(u.description, log_case.channels[c].description);
    EXPECT_STREQ(u.sensor, log_case.channels[c].sensor);
    EXPECT_EQ(u.serial_no, log_case.channels[c].serial);
  }
  EXPECT_EQ(reply.rows, 3u);
  EXPECT_EQ(reply.block_name, "LIMN_MEMORY_0000ABCD");
}

// Line words match in any letter case, and numbers may carry leading zeros: "00215" gives firmware
// 215, and sixteen upper-case hex digits give the latitude 52.0.
TEST(ReplyParser, WordsInAnyCaseAndSmallValues) {
  Reply reply;
  EXPECT_EQ(parse_reply_line("device_info 02 00215", reply), 0);
  EXPECT_EQ(reply.device.firmware_version, 215);
  EXPECT_EQ(parse_reply_line("Device_Info 03 0000000000004A40", reply), 0);
  EXPECT_EQ(reply.device.latitude, 52.0);
  // Field 12 sizes the unit list to its count, here nine; unit_info 8 then sets field 0 (the
  // channel) of the last unit to 9.
  EXPECT_EQ(parse_reply_line("DEVICE_INFO 12 00009", reply), 0);  // eight channels: the most
  EXPECT_EQ(reply.units.size(), 9u);
  EXPECT_EQ(parse_reply_line("unit_info 8 0 9", reply), 0);
  EXPECT_EQ(reply.units[8].channel, 9);
  EXPECT_EQ(parse_reply_line("DEVICE_INFO 06", reply), 0);  // an empty text
  EXPECT_STREQ(reply.device.device_name, "");
  EXPECT_EQ(parse_reply_line("end", reply), limn::module::kEndOfReply);
}

// Longer texts are cut to their fields: 200 characters of device id keep kDeviceIdLen. Twenty
// field-17 lines of 200 characters each build up in the comment, which stops at kModuleCommentLen.
TEST(ReplyParser, TextsAreCutToTheirFields) {
  Reply reply;
  const std::string long_text(200, 'x');
  ASSERT_EQ(parse_reply_line(("DEVICE_INFO 00 " + long_text).c_str(), reply), 0);
  EXPECT_EQ(std::strlen(reply.device.device_id), static_cast<std::size_t>(kDeviceIdLen));
  for (int i = 0; i < 20; ++i) ASSERT_EQ(parse_reply_line(("DEVICE_INFO 17 " + long_text).c_str(), reply), 0);
  EXPECT_EQ(std::strlen(reply.device.comment), static_cast<std::size_t>(limn::module::kModuleCommentLen));
}

// One failing case: `name` becomes the test name, each line in `before` must parse with 0, and
// then `line` must fail with exactly `message`.
struct BadLine {
  const char* name;
  std::vector<const char*> before;  // lines parsed first
  const char* line;
  const char* message;
};

class ReplyParserFailure : public ::testing::TestWithParam<BadLine> {};

// err_msg is emptied first, so the message compared is the one set by the failing line, which must
// return -1.
TEST_P(ReplyParserFailure, FailsWithItsMessage) {
  Reply reply;
  for (const char* l : GetParam().before) ASSERT_EQ(parse_reply_line(l, reply), 0) << l;
  str_cpy(err_msg, "", MAX_STRLEN);
  EXPECT_EQ(parse_reply_line(GetParam().line, reply), -1);
  EXPECT_STREQ(err_msg, GetParam().message);
}

// The quoted text is the part that failed: the whole line for a blank or unknown word, the value
// for a bad field value, or the rest after the word for a bad field number. Values out of range (a
// 32-bit serial, 16-bit firmware, row count) carry no number in parentheses. The unit count must
// be 2 to 9. UNIT_INFO before a count, or at an index at or past it, is "not allocated".
// Lower-case hex is refused. An ERROR line returns -1 with its text as the message, which is empty
// for "ERROR" alone.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReplyParserFailure,
    ::testing::Values(
        BadLine{"blank", {}, "", "Invalid input: '' (-1)"},
        BadLine{"blanks_only", {}, "   ", "Invalid input: '   ' (-1)"},
        BadLine{"unknown_word", {}, "HELLO 1", "Invalid input: 'HELLO 1'"},
        BadLine{
            "lower_case_hex", {}, "DEVICE_INFO 03 0000000000004a40", "Invalid input: '0000000000004a40' (1)"},
        BadLine{"short_hex", {}, "DEVICE_INFO 10 0000", "Invalid input: '0000' (1)"},
        BadLine{"no_hex", {}, "DEVICE_INFO 11 zz", "Invalid input: 'zz' (0)"},
        BadLine{"no_number", {}, "DEVICE_INFO x", "Invalid input: ' x' (0)"},
        BadLine{"number_18", {}, "DEVICE_INFO 18 a", "Invalid input: ' 18 a'"},
        BadLine{"serial_not_digits", {}, "DEVICE_INFO 01 -0000001", "Invalid input: '-0000001' (0)"},
        BadLine{"serial_beyond_32_bits", {}, "DEVICE_INFO 01 4294967296", "Invalid input: '4294967296'"},
        BadLine{"firmware_beyond_16_bits", {}, "DEVICE_INFO 02 65536", "Invalid input: '65536'"},
        BadLine{"unit_count_1", {}, "DEVICE_INFO 12 00001", "Unit count too low: '00001' (1)"},
        BadLine{"unit_count_0", {}, "DEVICE_INFO 12 0", "Unit count too low: '0' (0)"},
        BadLine{"unit_count_10",
                {},
                "DEVICE_INFO 12 00010",
                "Unit count too high: '00010' (10); logs of more than 8 channels cannot be imported."},
        BadLine{"unit_before_count", {}, "UNIT_INFO 0 0 1", "Unit 0 not allocated."},
        BadLine{"unit_beyond_count", {"DEVICE_INFO 12 00003"}, "UNIT_INFO 3 1 x", "Unit 3 not allocated."},
        BadLine{"unit_field_6", {"DEVICE_INFO 12 00002"}, "UNIT_INFO 1 6 x", "Invalid input: ' 1 6 x'"},
        BadLine{"unit_no_number", {}, "UNIT_INFO x", "Invalid input: ' x' (0)"},
        BadLine{"unit_no_field", {"DEVICE_INFO 12 00002"}, "UNIT_INFO 1", "Invalid input: '' (-1)"},
        BadLine{"channel_not_digit", {"DEVICE_INFO 12 00002"}, "UNIT_INFO 1 0 x", "Invalid input: 'x' (0)"},
        BadLine{"unit_serial_beyond",
                {"DEVICE_INFO 12 00002"},
                "UNIT_INFO 1 5 9999999999",
                "Invalid input: '9999999999'"},
        BadLine{"data_no_rows", {}, "DATA LIMN_MEMORY_1", "Invalid input: ' LIMN_MEMORY_1' (0)"},
        BadLine{"data_rows_beyond", {}, "DATA 4294967296 X", "Invalid input: ' 4294967296 X'"},
        BadLine{"error_text", {}, "ERROR File 'x' not found.", "File 'x' not found."},
        BadLine{"error_alone", {}, "ERROR", ""}),
    [](const ::testing::TestParamInfo<BadLine>& info) { return std::string(info.param.name); });

}  // namespace
