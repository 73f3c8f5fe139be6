// Buffered record reader: navigation over real files (within one window and
// across window boundaries), sequential reading of real pipes, block
// transfers and their messages.
#include "trk.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "deadline.h"
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// The runtime's anonymous pipe; no child is started that could inherit it.
int make_pipe(int fds[2]) { return _pipe(fds, 65536, _O_BINARY | _O_NOINHERIT); }
#else
// O_CLOEXEC closes both ends on exec, so they do not stay open in any program started later.
int make_pipe(int fds[2]) { return pipe2(fds, O_CLOEXEC); }
#endif

// A fresh folder per test, removed afterwards.
class RecordBufferTest : public ::testing::Test {
 protected:
  // Each test gets a new RecordBuffer, and err_msg is cleared so message checks see only this
  // test's calls.
  void SetUp() override {
    dir_ = folder_.path();
    rec_ = std::make_unique<RecordBuffer>();
    err_msg[0] = '\0';
  }
  void TearDown() override {
    if (rec_->file) close_buf(rec_.get());
  }

  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = (dir_ / name).string();
    // Binary mode writes CRLF bytes exactly as given. The temporary stream closes at the end of
    // this statement, so the file is complete before anything reads it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Opens `bytes` as a file for navigation.
  void open(const std::string& bytes) {
    ASSERT_EQ(open_buf(write("data.txt", bytes).c_str(), rec_.get()), 0);
  }

  std::string next() {
    last_ = next_rec(rec_.get(), dst_);
    // A failure gives "<-1>", which stays distinct from the empty string of a zero-length result;
    // last_ keeps the raw return value.
    return last_ >= 0 ? std::string(dst_, static_cast<size_t>(last_)) : "<-1>";
  }
  std::string prev() {
    last_ = prev_rec(rec_.get(), dst_);
    return last_ >= 0 ? std::string(dst_, static_cast<size_t>(last_)) : "<-1>";
  }

  limn::test::TempFolder folder_{"trk_recbuf"};
  fs::path dir_;
  std::unique_ptr<RecordBuffer> rec_;
  // One byte more than the longest record leaves room for the terminator.
  char dst_[MAX_STRLEN + 1];
  int last_ = 0;
};

// Test-only writer: records separated by a chosen line end, with blank
// lines and CRLF ends mixed in by a fixed seed, padded so that records
// straddle every window boundary.
struct RecordFile {
  // The expected records in file order, without line ends; blank lines add no entry.
  std::vector<std::string> records;
  std::string bytes;
};

// The output is deterministic for a given seed, so a failure can be repeated. Records grow until
// the byte count reaches min_bytes.
RecordFile make_record_file(size_t min_bytes, unsigned seed) {
  std::mt19937 rng(seed);
  RecordFile f;
  while (f.bytes.size() < min_bytes) {
    size_t len = 1 + rng() % 80;
    if (rng() % 50 == 0) len = MAX_STRLEN;  // longest record allowed
    // Make one record straddle each window boundary.
    size_t boundary = (f.bytes.size() / TRK_WINDOW + 1) * TRK_WINDOW;
    // Any record starting within 600 bytes of that boundary is 300 long, so records close to a
    // boundary are long enough to cross it.
    if (f.bytes.size() < boundary && f.bytes.size() + 600 > boundary) len = 300;
    std::string r;
    // The letters are offset by the record index, so neighbouring records of equal length still
    // differ.
    for (size_t i = 0; i < len; ++i) r += static_cast<char>('a' + (f.records.size() + i) % 26);
    f.records.push_back(r);
    f.bytes += r;
    // Of the four outcomes, one ends with CRLF, one adds a blank LF line and a blank CRLF line,
    // and two end with a plain LF.
    switch (rng() % 4) {
      case 0: f.bytes += "\r\n"; break;
      case 1: f.bytes += "\n\n\r\n"; break;
      default: f.bytes += "\n"; break;
    }
  }
  return f;
}

TEST_F(RecordBufferTest, CrLfFileWithEmptyLineGivesTwoRecordsThenZeroAtEnd) {
  open("a\r\n\r\nb\r\n");
  EXPECT_EQ(next(), "a");
  EXPECT_EQ(last_, 1);
  EXPECT_EQ(next(), "b");
  // The final CRLF has not been consumed yet, so the buffer is not at its end until the next call
  // returns 0.
  EXPECT_FALSE(at_buf_end(rec_.get()));
  EXPECT_EQ(next(), "");
  EXPECT_EQ(last_, 0);
  EXPECT_TRUE(at_buf_end(rec_.get()));
}

struct LastLineCase {
  const char* bytes;
  std::vector<std::string> records;
};

class LastLine : public RecordBufferTest, public ::testing::WithParamInterface<LastLineCase> {};

TEST_P(LastLine, ForwardWalkReturnsEveryRecord) {
  open(GetParam().bytes);
  for (const std::string& r : GetParam().records) EXPECT_EQ(next(), r);
  EXPECT_EQ(next(), "");
  EXPECT_TRUE(at_buf_end(rec_.get()));
  EXPECT_EQ(next(), "");  // stays at the end
}

// The cases cover: no final line end; a dropped trailing lone CR; leading blank lines and a lone
// CR that are skipped; a CR inside a record that is kept; and an empty file. Test names use the
// case index.
INSTANTIATE_TEST_SUITE_P(Ends, LastLine,
                         ::testing::Values(LastLineCase{"one\ntwo", {"one", "two"}},
                                           LastLineCase{"one\ntwo\r", {"one", "two"}},
                                           LastLineCase{"one\r\ntwo\r\n", {"one", "two"}},
                                           LastLineCase{"\n\n\rone\n\n", {"one"}},
                                           LastLineCase{"in\rside\n", {"in\rside"}}, LastLineCase{"", {}}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(RecordBufferTest, PrevRecFromEndWalksBackAndStopsAtStart) {
  open("first\nsecond\r\nthird\n");
  ASSERT_EQ(read_buf(rec_.get(), 20), 0);  // past the last byte
  // From the end, each prev_rec returns the record just before the cursor and leaves the cursor in
  // front of it.
  EXPECT_EQ(prev(), "third");
  EXPECT_EQ(prev(), "second");
  EXPECT_EQ(prev(), "first");
  EXPECT_TRUE(at_buf_start(rec_.get()));
  EXPECT_EQ(prev(), "<-1>");
  EXPECT_TRUE(at_buf_start(rec_.get()));
  EXPECT_EQ(next(), "first");  // the cursor stands before the first record
}

TEST_F(RecordBufferTest, PrevRecAfterNextRecReturnsTheSameRecord) {
  open("alpha\r\nbeta\ngamma");
  EXPECT_EQ(next(), "alpha");
  // prev_rec right after next_rec returns the same record and moves the cursor back in front of
  // it, so next_rec repeats it.
  EXPECT_EQ(prev(), "alpha");
  EXPECT_EQ(next(), "alpha");
  EXPECT_EQ(next(), "beta");
  EXPECT_EQ(prev(), "beta");
  EXPECT_EQ(next(), "beta");
  EXPECT_EQ(next(), "gamma");
  EXPECT_EQ(prev(), "gamma");
}

TEST_F(RecordBufferTest, PrevRecOverLeadingLineEndsFindsNothingAndGoesToStart) {
  open("\n\r\nonly\n");
  EXPECT_EQ(next(), "only");
  EXPECT_EQ(prev(), "only");
  // The cursor stands before "only", but the leading line ends still come before it, so it is not
  // yet at the start.
  EXPECT_FALSE(at_buf_start(rec_.get()));
  EXPECT_EQ(prev(), "<-1>");
  // The failed search leaves dst_ as an empty string and moves the cursor to the start.
  EXPECT_STREQ(dst_, "");
  EXPECT_TRUE(at_buf_start(rec_.get()));
  EXPECT_EQ(next(), "only");
}

TEST_F(RecordBufferTest, EmptyFileHasNoRecordInEitherDirection) {
  open("");
  EXPECT_EQ(rec_->count, 0);
  EXPECT_EQ(prev(), "<-1>");
  EXPECT_EQ(next(), "");
  EXPECT_TRUE(at_buf_end(rec_.get()));
  EXPECT_TRUE(at_buf_start(rec_.get()));
}

TEST_F(RecordBufferTest, ThreeWindowFileWalkedForwardAndBackReturnsEveryRecordWhole) {
  RecordFile f = make_record_file(3 * TRK_WINDOW + 1000, 7);
  open(f.bytes);
  ASSERT_EQ(rec_->file_length, static_cast<int32_t>(f.bytes.size()));

  std::vector<std::string> forward;
  // The final next() at the end returns 0, and that empty result is left out of the list.
  while (!at_buf_end(rec_.get())) {
    std::string r = next();
    ASSERT_GE(last_, 0) << err_msg;
    if (last_ > 0) forward.push_back(r);
  }
  EXPECT_EQ(forward, f.records);

  std::vector<std::string> backward;
  // Every record, including those that cross a window boundary, must come back whole when walking
  // backward.
  while (!at_buf_start(rec_.get())) {
    std::string r = prev();
    ASSERT_GE(last_, 0) << err_msg;
    backward.push_back(r);
  }
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, f.records);
}

TEST_F(RecordBufferTest, RandomWalkAcrossWindowsFollowsTheRecordList) {
  RecordFile f = make_record_file(3 * TRK_WINDOW, 11);
  open(f.bytes);
  std::mt19937 rng(3);
  size_t i = 0;                 // records before the cursor
  // Starting at 80 percent forward, switching to 20 at the end and back to 80 at the start keeps
  // the walk sweeping back and forth across the whole file.
  unsigned forward_share = 80;  // percent; flips at either end
  int window_moves = 0;
  for (int step = 0; step < 40000; ++step) {
    if (i == f.records.size()) forward_share = 20;
    if (i == 0) forward_share = 80;
    bool forward = rng() % 100 < forward_share;
    // Compared after each step to count how often the window moves. The final check of more than
    // 10 moves shows that window boundaries were actually crossed.
    int32_t window_before = rec_->offset;
    if (forward && i < f.records.size()) {
      ASSERT_EQ(next(), f.records[i]) << "step " << step;
      ++i;
    } else if (!forward && i > 0) {
      ASSERT_EQ(prev(), f.records[i - 1]) << "step " << step;
      --i;
    }
    window_moves += rec_->offset != window_before;
    ASSERT_GE(rec_->pos, 0);
    // The cursor must stay inside the loaded window after every step.
    ASSERT_LE(rec_->pos, rec_->count);
  }
  EXPECT_GT(window_moves, 10);
}

TEST_F(RecordBufferTest, RecordStraddlingTheFirstWindowBoundaryIsReturnedWhole) {
  std::string head(TRK_WINDOW - 10, 'x');
  for (size_t i = 100; i < head.size(); i += 100) head[i] = '\n';
  std::string straddler = "0123456789ABCDEFGHIJ";
  std::string tail(TRK_WINDOW + 50, 'y');
  for (size_t i = 50; i < tail.size(); i += 100) tail[i] = '\n';
  // The head is TRK_WINDOW - 10 bytes long, so after its newline the 20-byte straddler runs from
  // TRK_WINDOW - 9 to TRK_WINDOW + 10 and crosses the first window boundary.
  open(head + "\n" + straddler + "\n" + tail);
  ASSERT_EQ(read_buf(rec_.get(), TRK_WINDOW - 200), 0);
  std::string r;
  while ((r = next()) != straddler) ASSERT_GT(last_, 0);
  EXPECT_EQ(prev(), straddler);
  // From far behind, walking back into it.
  ASSERT_EQ(read_buf(rec_.get(), TRK_WINDOW + 20 + 99), 0);
  while ((r = prev()) != straddler) ASSERT_GT(last_, 0);
}

struct LengthCase {
  size_t length;
  int expected;
};

class RecordLength : public RecordBufferTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(RecordLength, LongestRecordIsMaxStrlen) {
  std::string line(GetParam().length, 'q');
  open("ok\n" + line + "\r\nafter\n");
  EXPECT_EQ(next(), "ok");
  int32_t pos = rec_->pos;
  // A record of exactly MAX_STRLEN bytes is accepted; anything longer returns -1.
  EXPECT_EQ(next_rec(rec_.get(), dst_), GetParam().expected);
  if (GetParam().expected < 0) {
    EXPECT_STREQ(err_msg, "Excessive line length");
    EXPECT_EQ(rec_->pos, pos);  // cursor unchanged
    // Jumps to the end so the refused record can be approached from behind; err_msg is cleared
    // first so the second message comes from prev_rec itself.
    ASSERT_EQ(read_buf(rec_.get(), static_cast<int32_t>(rec_->file_length)), 0);
    EXPECT_EQ(prev(), "after");
    err_msg[0] = '\0';
    EXPECT_EQ(prev_rec(rec_.get(), dst_), -1);
    EXPECT_STREQ(err_msg, "Excessive line length");
  } else {
    EXPECT_EQ(std::string(dst_), line);
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, RecordLength,
                         ::testing::Values(LengthCase{MAX_STRLEN - 1, MAX_STRLEN - 1},
                                           LengthCase{MAX_STRLEN, MAX_STRLEN}, LengthCase{MAX_STRLEN + 1, -1},
                                           LengthCase{3 * TRK_WINDOW / 2, -1}),
                         [](const auto& info) { return "length" + std::to_string(info.param.length); });

TEST_F(RecordBufferTest, ExcessiveRecordAcrossWindowBoundaryKeepsTheCursor) {
  std::string head;
  while (head.size() < TRK_WINDOW - 200) head += std::string(99, 'h') + "\n";
  // The long record starts about 200 bytes before the first window boundary, so it cannot fit in
  // the window where it starts.
  std::string bytes = head + std::string(MAX_STRLEN + 1, 'L') + "\n" + std::string(TRK_WINDOW, 't');
  open(bytes);
  int records = 0;
  while (next_rec(rec_.get(), dst_) > 0) ++records;
  EXPECT_EQ(records, static_cast<int>(head.size() / 100));
  EXPECT_STREQ(err_msg, "Excessive line length");
  int32_t offset = rec_->offset;
  int32_t pos = rec_->pos;
  // A repeated attempt fails again and leaves both the window and the cursor where they were.
  EXPECT_EQ(next(), "<-1>");
  EXPECT_EQ(rec_->offset, offset);
  EXPECT_EQ(rec_->pos, pos);
  EXPECT_EQ(prev(), std::string(99, 'h'));
}

TEST_F(RecordBufferTest, ReadBufPlacesTheWindow) {
  std::string big(3 * TRK_WINDOW, 'z');
  open(big);
  struct Case {
    int32_t a, offset, pos;
  };
  const int32_t len = 3 * TRK_WINDOW;
  // The cases run in order on the same buffer. Near the end of the file, the window is placed so
  // that it ends at the file's end: for example, len - 10 gives offset len - TRK_WINDOW and pos
  // TRK_WINDOW - 10. count stays TRK_WINDOW, so the window is always full.
  for (Case c : {Case{1000, 1000, 0}, Case{len - 10, len - TRK_WINDOW, TRK_WINDOW - 10},
                 Case{len, len - TRK_WINDOW, TRK_WINDOW}, Case{-100, 0, TRK_WINDOW - 100}}) {
    ASSERT_EQ(read_buf(rec_.get(), c.a), 0) << c.a;
    EXPECT_EQ(rec_->offset, c.offset) << c.a;
    EXPECT_EQ(rec_->pos, c.pos) << c.a;
    EXPECT_EQ(rec_->count, TRK_WINDOW) << c.a;
  }
  open("small\nfile");
  // The file is only 10 bytes, so the window starts at 0 and holds the whole file.
  ASSERT_EQ(read_buf(rec_.get(), 500), 0);
  EXPECT_EQ(rec_->offset, 0);
  EXPECT_EQ(rec_->pos, 10);  // limited to the end of the file
  EXPECT_EQ(next(), "");
  EXPECT_EQ(prev(), "file");
  ASSERT_EQ(read_buf(rec_.get(), -3), 0);
  EXPECT_EQ(rec_->pos, 0);
  EXPECT_EQ(next(), "small");
}

TEST_F(RecordBufferTest, ReadBufReportsAFailedSeek) {
  int fds[2];
  ASSERT_EQ(make_pipe(fds), 0);
  init_buf(rec_.get(), reset_descriptor(fds[0]));
  // A file length is set by hand so read_buf tries to seek, which fails on a pipe; the message
  // includes the requested position.
  rec_->file_length = 3 * TRK_WINDOW;  // a size a pipe cannot have
  EXPECT_EQ(read_buf(rec_.get(), 5), -1);
  EXPECT_STREQ(err_msg, "Fseek( 5) failed");
  close(fds[1]);
}

TEST_F(RecordBufferTest, OpenBufOnMissingFileFails) {
  std::string path = (dir_ / "missing.txt").string();
  EXPECT_EQ(open_buf(path.c_str(), rec_.get()), -1);
  EXPECT_EQ(std::string(err_msg), "File " + path + " not found!");
  EXPECT_EQ(rec_->file, nullptr);
  // With no file open, navigation in either direction fails.
  EXPECT_EQ(next_rec(rec_.get(), dst_), -1);
  EXPECT_EQ(prev_rec(rec_.get(), dst_), -1);
}

// Holds only plain values and a copied message, with no pointers, so it can be returned by value
// from the lambda run by in_child_with_deadline.
struct OpenBufAnswer {
  int rc;
  int has_file;
  char message[MAX_STRLEN + 1];
};

#ifdef _WIN32
// Device names open on Windows and are refused by their handle type at
// once; a headless Wine has no console, so CON fails to open already.
TEST_F(RecordBufferTest, OpenBufRefusesDeviceNames) {
  for (const std::string special : {"NUL", "CON"}) {
    SCOPED_TRACE(special);
    err_msg[0] = '\0';
    EXPECT_EQ(open_buf(special.c_str(), rec_.get()), -1);
    EXPECT_EQ(rec_->file, nullptr);
    EXPECT_EQ(std::string(err_msg), "Fopen( '" + special + "') failed.");
  }
}
#else
TEST_F(RecordBufferTest, OpenBufRefusesSpecialFilesAtOnce) {
  std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& special : {fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(special);
    const auto answer = limn::test::in_child_with_deadline([&special] {
      // A separate buffer local to the lambda; err_msg is read before the lambda returns.
      RecordBuffer rec{};
      OpenBufAnswer a{};
      a.rc = open_buf(special.c_str(), &rec);
      a.has_file = rec.file != nullptr;
      str_cpy(a.message, err_msg, MAX_STRLEN);
      return a;
    });
    ASSERT_TRUE(answer) << "open_buf did not return";
    EXPECT_EQ(answer->rc, -1);
    EXPECT_EQ(answer->has_file, 0);
    EXPECT_EQ(std::string(answer->message), "Fopen( '" + special + "') failed.");
  }
}
#endif

TEST_F(RecordBufferTest, OpenBufRemembersNameAndSizeCloseBufZeroes) {
  std::string path = write("f.txt", "12345");
  ASSERT_EQ(open_buf(path.c_str(), rec_.get()), 0);
  EXPECT_STREQ(rec_->name, path.c_str());
  EXPECT_EQ(rec_->file_length, 5);
  EXPECT_EQ(rec_->count, 5);
  EXPECT_EQ(close_buf(rec_.get()), 0);
  EXPECT_EQ(rec_->file, nullptr);
  // Closing resets the count and the length. A second close fails, because no file is open any
  // more.
  EXPECT_EQ(rec_->count, 0);
  EXPECT_EQ(rec_->file_length, 0);
  EXPECT_STREQ(rec_->name, path.c_str());  // kept for deleting a failed download
  EXPECT_EQ(close_buf(rec_.get()), -1);
}

// Real pipes for sequential reading.
class PipeReader : public RecordBufferTest {
 protected:
  // All bytes are written, and the write end closed, before any read, so the data must fit in the
  // pipe buffer. The reader then sees end of input right after the data.
  void feed(const std::string& bytes) {
    int fds[2];
    ASSERT_EQ(make_pipe(fds), 0);
    ASSERT_EQ(write_all(fds[1], bytes), 0);
    close(fds[1]);
    FILE* in = reset_descriptor(fds[0]);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(init_buf(rec_.get(), in), -1);  // a pipe has no size
  }
  static int write_all(int fd, const std::string& s) {
    // A single write call; a short write counts as failure.
    return ::write(fd, s.data(), s.size()) == static_cast<ssize_t>(s.size()) ? 0 : -1;
  }
};

TEST_F(PipeReader, GetCharOnClosedEmptyPipeReportsEndOfInput) {
  feed("");
  // The end of input is reported as 255 with a message, and further calls keep giving the same
  // answer.
  EXPECT_EQ(get_char(rec_.get()), 255);
  EXPECT_STREQ(err_msg, "Input at end of file: ");
  EXPECT_EQ(get_char(rec_.get()), 255);
  EXPECT_STREQ(err_msg, "Input at end of file: ");
}

TEST_F(PipeReader, GetCharReturnsBytesThenEndMarkWithoutReplayingOldData) {
  feed("ab");
  EXPECT_EQ(get_char(rec_.get()), 'a');
  EXPECT_EQ(get_char(rec_.get()), 'b');
  // offset counts the bytes taken from the stream, 2 after "ab".
  EXPECT_EQ(rec_->offset, 2);
  EXPECT_EQ(get_char(rec_.get()), 255);
  EXPECT_EQ(get_char(rec_.get()), 255);
}

TEST_F(PipeReader, GetCharOnUnreadableStreamReportsTheError) {
  int fds[2];
  ASSERT_EQ(make_pipe(fds), 0);
  // Reading from the write end fails at once; on POSIX the message includes the EBADF error text.
  init_buf(rec_.get(), rewrite_descriptor(fds[1]));  // write end: reads fail
  EXPECT_EQ(get_char(rec_.get()), 255);
#ifdef _WIN32
  // The Windows runtime: the end of the input, as for any read-only mistake.
  EXPECT_STREQ(err_msg, "Input at end of file: ");
#else
  EXPECT_EQ(std::string(err_msg),
            std::string("ERR: Function get_char() failed returning 0: ") + strerror(EBADF));
#endif
  close(fds[0]);
}

TEST_F(PipeReader, ReadLineReturnsPiecesOfLen) {
  feed(std::string(25, 'k') + "\n");
  char line[11];
  // A 25-byte line comes back in pieces of at most len bytes: 10, 10, then 5. line has len + 1
  // bytes for the terminator.
  EXPECT_EQ(read_line(rec_.get(), line, 10), 10);
  EXPECT_EQ(read_line(rec_.get(), line, 10), 10);
  EXPECT_EQ(read_line(rec_.get(), line, 10), 5);
  EXPECT_STREQ(line, "kkkkk");
  EXPECT_EQ(read_line(rec_.get(), line, 10), -1);
}

TEST_F(PipeReader, ReadLineDropsCarriageReturnsAndRefusesAnUnendedLastLine) {
  feed("first\r\n\r\nsecond\nlast");
  char line[MAX_STRLEN + 1];
  EXPECT_EQ(read_line(rec_.get(), line, MAX_STRLEN), 5);
  EXPECT_STREQ(line, "first");
  // The blank CRLF line returns 0, and the unended "last" is refused with -1.
  EXPECT_EQ(read_line(rec_.get(), line, MAX_STRLEN), 0);
  EXPECT_EQ(read_line(rec_.get(), line, MAX_STRLEN), 6);
  EXPECT_STREQ(line, "second");
  EXPECT_EQ(read_line(rec_.get(), line, MAX_STRLEN), -1);
  EXPECT_STREQ(err_msg, "Input at end of file: ");
}

TEST_F(PipeReader, ByteFfEndsALine) {
  // The literal is split so that "cd" is not read as more hex digits of the \xff escape. That byte
  // equals get_char's end value of 255, so read_line returns -1 for the first line.
  feed(
      "ab\xff"
      "cd\n");
  char line[MAX_STRLEN + 1];
  EXPECT_EQ(read_line(rec_.get(), line, MAX_STRLEN), -1);
}

TEST_F(RecordBufferTest, SequentialReadingAfterOpenBufReadsTheWholeFile) {
  RecordFile f = make_record_file(2 * TRK_WINDOW + 333, 5);
  open(f.bytes);
  std::vector<std::string> lines;
  char line[MAX_STRLEN + 1];
  int n;
  // After open_buf, read_line reads the same file sequentially across every window. Blank lines
  // return 0 and are skipped.
  while ((n = read_line(rec_.get(), line, MAX_STRLEN)) >= 0)
    if (n > 0) lines.push_back(line);
  EXPECT_EQ(lines, f.records);
}

TEST_F(RecordBufferTest, InitBufOnFileReturnsItsSize) {
  std::string path = write("sized", std::string(1234, 's'));
  // init_buf on a real file returns its size, loads nothing yet and leaves the name empty.
  EXPECT_EQ(init_buf(rec_.get(), reset_file(path.c_str())), 1234);
  EXPECT_EQ(rec_->count, 0);
  EXPECT_STREQ(rec_->name, "");
}

TEST_F(RecordBufferTest, ReadFileAndWriteFileReportStreamErrors) {
  std::string path = write("rw", "content");
  char buf[16];
  FILE* out = rewrite_file((dir_ / "w").string().c_str());
  // errno is cleared so the message reflects only this read's failure.
  errno = 0;
#ifdef _WIN32
  // The Windows runtime takes a read from a write-only stream for the end
  // of the input, without an error.
  EXPECT_EQ(read_file(buf, sizeof buf, out), 0);
  EXPECT_EQ(std::string(err_msg), "");
#else
  EXPECT_EQ(read_file(buf, sizeof buf, out), -1);
  EXPECT_EQ(std::string(err_msg), std::string("Function Fread() failed returning 9: ") + strerror(EBADF));
#endif
  close_file(out);

  err_msg[0] = '\0';
  FILE* in = reset_file(path.c_str());
  EXPECT_EQ(write_file("x", 1, in), -1);
  EXPECT_EQ(std::string(err_msg), std::string("Function Fwrite() failed returning 9: ") + strerror(EBADF));
  close_file(in);
}

TEST_F(RecordBufferTest, ReadFileIgnoresAStaleErrno) {
  std::string path = write("plain", "0123456789");
  FILE* in = reset_file(path.c_str());
  errno = ENOENT;  // left by some earlier call
  char buf[32];
  // A stale errno does not turn a successful short read into a failure: 10 bytes come back into a
  // 32-byte buffer.
  EXPECT_EQ(read_file(buf, sizeof buf, in), 10);
  close_file(in);
}

TEST_F(RecordBufferTest, WriteFilBufAndReadFilBufRoundTripLargeData) {
  std::string path = (dir_ / "download.part").string();
  std::string data;
  for (int i = 0; i < 200000; ++i) data += static_cast<char>(i * 7 % 251);
  ASSERT_EQ(rewrite_buf(path.c_str(), rec_.get()), 0);
  EXPECT_STREQ(rec_->name, path.c_str());
  // Written in 9000-byte pieces and read back in 7000-byte pieces, so neither piece size lines up
  // with the other.
  for (size_t at = 0; at < data.size(); at += 9000) {
    size_t n = std::min<size_t>(9000, data.size() - at);
    ASSERT_EQ(write_fil_buf(data.data() + at, n, rec_.get()), static_cast<int>(n));
  }
  ASSERT_EQ(close_buf(rec_.get()), 0);

  ASSERT_EQ(open_buf(path.c_str(), rec_.get()), 0);
  std::string back;
  char chunk[7000];
  int n;
  while ((n = read_fil_buf(chunk, sizeof chunk, rec_.get())) > 0) back.append(chunk, static_cast<size_t>(n));
  // read_fil_buf returns 0 once the whole file has been read.
  EXPECT_EQ(n, 0);
  EXPECT_EQ(back, data);
}

TEST_F(RecordBufferTest, RewriteBufInMissingFolderFails) {
  std::string path = (dir_ / "no" / "file").string();
  EXPECT_EQ(rewrite_buf(path.c_str(), rec_.get()), -1);
  EXPECT_EQ(std::string(err_msg), "Fopen( '" + path + "') failed.");
  // After the failed open, writing to the buffer also fails.
  EXPECT_EQ(write_fil_buf("x", 1, rec_.get()), -1);
}

}  // namespace
