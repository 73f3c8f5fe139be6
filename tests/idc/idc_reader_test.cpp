// The reader over real files: path checks, open failures, and a whole file.
#include "idc_reader.h"
#include "idc_test_sink.h"
#include "idc_writer.h"
#include "temp_folder.h"
#include "trk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace limn::test;
namespace fs = std::filesystem;

class IdcReader : public testing::Test {
 protected:
  // err_msg outlives each test, so it is cleared first to keep one test's message from showing up
  // in the next.
  void SetUp() override { err_msg[0] = '\0'; }

  int read(const std::string &path) {
    return limn::decode::read_path(path.c_str(), sink_, device_, summary_);
  }

  limn::test::TempFolder folder_{"idc_reader"};
  const fs::path dir_ = folder_.path();
  VectorSink sink_;
  idc_device device_{};
  idc_summary summary_{};
};

// Both the empty string and a null pointer are refused with the same message before any file is
// touched.
TEST_F(IdcReader, EmptyPathIsRefused) {
  EXPECT_EQ(read(""), -1);
  EXPECT_STREQ(err_msg, "ERROR: Filename not valid !");
  EXPECT_EQ(limn::decode::read_path(nullptr, sink_, device_, summary_), -1);
  EXPECT_STREQ(err_msg, "ERROR: Filename not valid !");
}

TEST_F(IdcReader, MissingFileGivesTheOpenMessage) {
  const std::string path = (dir_ / "none.idc").string();
  EXPECT_EQ(read(path), -1);
  EXPECT_EQ(std::string(err_msg), "File " + path + " not found!");
}

// The folder exists, so the failure comes from the open call and carries the fopen message, not
// the not-found one.
TEST_F(IdcReader, FolderCannotBeOpened) {
  EXPECT_EQ(read(dir_.string()), -1);
  EXPECT_EQ(std::string(err_msg), "Fopen( '" + dir_.string() + "') failed.");
}

TEST_F(IdcReader, SoundFileIsRead) {
  const std::string path = (dir_ / "sample.idc").string();
  ASSERT_TRUE(write_bytes(path, sample_file(100)));
  EXPECT_EQ(read(path), 0);
  EXPECT_STREQ(err_msg, "");
  EXPECT_EQ(sink_.rows, 100u);
  EXPECT_EQ(device_.serial_no, 48213u);
  EXPECT_EQ(device_.channel_count, 2);
}

// The writer lays records out in 24 bytes, so 150001 records make 3,600,024 data bytes; reading
// from disk must give the same matrix and serial number as decoding the whole buffer in memory.
TEST_F(IdcReader, FileOfSeveralChunksReadsAsInMemory) {
  const std::string path = (dir_ / "big.idc").string();
  const Bytes bytes = sample_file(150001);  // about 3.6 MB: records straddle the read chunks
  ASSERT_TRUE(write_bytes(path, bytes));
  ASSERT_EQ(read(path), 0) << err_msg;
  VectorSink memory_sink;
  idc_device device{};
  idc_summary summary{};
  const limn::decode::Outcome outcome = limn::decode::decode_file(bytes, memory_sink, device, summary);
  ASSERT_EQ(limn::decode::result_of(outcome), 0);
  ASSERT_EQ(sink_.rows, 150001u);
  EXPECT_TRUE(sink_.matrix == memory_sink.matrix);
  EXPECT_EQ(device_.serial_no, device.serial_no);
}

// An empty file still returns 0 and yields no matrix, with the end-of-file text left in err_msg.
TEST_F(IdcReader, EmptyFileReadsAsEndBlock) {
  const std::string path = (dir_ / "empty.idc").string();
  ASSERT_TRUE(write_bytes(path, {}));
  EXPECT_EQ(read(path), 0);
  EXPECT_STREQ(err_msg, "Input at end of file: ");
  EXPECT_FALSE(sink_.has_matrix);
}

TEST_F(IdcReader, FailureMessageReachesErrMsg) {
  const std::string path = (dir_ / "bad.idc").string();
  Bytes b = sample_file(3);
  // The last byte belongs to the appended check word, so flipping its low bit leaves every block
  // intact and only the check sum comparison fails.
  b.back() ^= 0x01;
  ASSERT_TRUE(write_bytes(path, b));
  EXPECT_EQ(read(path), -1);
  EXPECT_STREQ(err_msg, "File appears to be corrupt (data check sum is invalid).");
}

TEST_F(IdcReader, ChannelFailureLeavesErrMsgAlone) {
  const std::string path = (dir_ / "ch.idc").string();
  ASSERT_TRUE(write_bytes(path, sample_file(3)));
  std::strcpy(err_msg, "earlier text");
  // Refusing the channel array makes the read return -1, yet the text already in err_msg is kept.
  sink_.refuse_channels = true;
  EXPECT_EQ(read(path), -1);
  EXPECT_STREQ(err_msg, "earlier text");
}

}  // namespace
