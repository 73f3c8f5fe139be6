// The transfer vocabulary: the word lookups, the state texts, and the status
// and progress read from the shared table. The record's layout is checked
// where it is declared, when compiling.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "transfer_vocab.h"

namespace {

using namespace limn::link;

struct Lookup {
  int (*function)(const char*);
  const char* word;
  int index;
};

// Each word must match whatever its letter case, while a prefix, a longer word, a trailing blank,
// an empty text, a null pointer and "http" followed by two more bytes must all miss with -1.
TEST(Lookups, EveryWordInAnyCaseAndTheMisses) {
  const Lookup cases[] = {
      {get_opcode, "option", 0},
      {get_opcode, "upload", 1},
      {get_opcode, "UPLOAD", 1},
      {get_opcode, "download", 2},
      {get_opcode, "finished", 3},
      {get_opcode, "clear", 4},
      {get_opcode, "Progress", 5},
      {get_opcode, "", -1},
      {get_opcode, "uploa", -1},
      {get_opcode, "uploads", -1},
      {get_opcode, "option ", -1},
      {get_opcode, nullptr, -1},
      {get_option, "file", 0},
      {get_option, "localfile", 1},
      {get_option, "localdir", 2},
      {get_option, "hostdir", 3},
      {get_option, "hostname", 4},
      {get_option, "hostport", 5},
      {get_option, "hostuser", 6},
      {get_option, "hostpass", 7},
      {get_option, "proxyname", 8},
      {get_option, "ProxyPort", 9},
      {get_option, "proxyuser", 10},
      {get_option, "proxypass", 11},
      {get_option, "proto", 12},
      {get_option, "maxspeed", 13},
      {get_option, "checkhost", 14},
      {get_option, "checkcert", 15},
      {get_option, "pubkey", 16},
      {get_option, "privkey", 17},
      {get_option, "KNOWNHOSTS", 18},
      {get_option, "password", -1},
      {get_option, "knownhost", -1},
      {get_proto, "ftp", 0},
      {get_proto, "http", 1},
      {get_proto, "https", 2},
      {get_proto, "SFTP", 3},
      {get_proto, "file", 4},
      {get_proto, "scp", 5},
      {get_proto, "ftps", 6},
      {get_proto, "tftp", 7},
      {get_proto, "gopher", -1},
      {get_proto, "", -1},
      {get_proto, "http\xC4\xB0", -1},
  };
  // A null word is traced as "(null)" so that SCOPED_TRACE is never handed a null pointer.
  for (const Lookup& c : cases) {
    SCOPED_TRACE(c.word ? c.word : "(null)");
    EXPECT_EQ(c.function(c.word), c.index);
  }
}

TEST(Lookups, StateTextsAndOptionKinds) {
  const char* const texts[] = {"starting",       "invalid", "failed", "finished",
                               "up/downloading", "unknown", "unknown"};
  // Statuses 0 to 4 each have their own text, while 5 and -1 both map to "unknown", so values past
  // either end share one text.
  const int statuses[] = {0, 1, 2, 3, 4, 5, -1};
  for (int i = 0; i < 7; ++i) EXPECT_STREQ(status_text(statuses[i]), texts[i]) << statuses[i];

  // Only the host port, proxy port and max speed options are numbers and only the two check
  // options are logical; every other index up to kOptionCount must be a string, and a failure is
  // labelled with kOptionWords.
  for (int option = 0; option < kOptionCount; ++option) {
    const bool number = option == kOptHostPort || option == kOptProxyPort || option == kOptMaxSpeed;
    const bool logical = option == kOptCheckHost || option == kOptCheckCert;
    const OptionKind expected = number    ? OptionKind::kNumber
                                : logical ? OptionKind::kLogical
                                          : OptionKind::kString;
    EXPECT_EQ(option_kind(option), expected) << kOptionWords[option];
  }
  // The index from get_option feeds option_kind directly, so both must use the same option
  // numbering.
  EXPECT_EQ(option_kind(get_option("maxspeed")), OptionKind::kNumber);
  EXPECT_EQ(option_kind(get_option("checkcert")), OptionKind::kLogical);
}

// A table mapped by get_status and get_progress, released afterwards.
class SharedTable : public ::testing::Test {
 protected:
  // Pointing the global shared_requests at this table is what makes get_status and get_progress
  // read it; TearDown clears it before table_ is released, so no later test reads the released
  // table.
  void SetUp() override { shared_requests = table_.get(); }
  void TearDown() override { shared_requests = nullptr; }

  // Fills slot i through the same store and write helpers the writer uses; the name is copied with
  // strcpy, so it must fit r.file, and the slot is returned so a test can set its thread fields.
  transfer_request& Slot(int i, const char* name, int status, int progress, const char* message = "") {
    transfer_request& r = table_->slot[i];
    std::strcpy(r.file, name);
    store_status(r, status);
    store_progress(r, progress);
    write_message(r, message);
    return r;
  }

  std::unique_ptr<request_table> table_ = std::make_unique<request_table>();
};

// A name no slot holds gives status 1 and still overwrites the caller's stale message and progress
// with an empty text and 0, so a miss never leaves old values behind.
TEST_F(SharedTable, StatusOfANameNoSlotHolds) {
  Slot(0, "other.txt", kFinished, 100, "done");
  char message[400] = "stale";
  int progress = 55;
  EXPECT_EQ(get_status("missing.txt", message, sizeof message, &progress), 1);
  EXPECT_STREQ(message, "");
  EXPECT_EQ(progress, 0);
  EXPECT_EQ(get_status("", message, sizeof message, &progress), 1);
  // An erased slot keeps its text but has no name.
  table_->slot[0].file[0] = 0;
  EXPECT_EQ(get_status("other.txt", message, sizeof message, &progress), 1);

  // With no table mapped, both readers still answer: status 1 with an empty message, and an
  // overall progress of 0.
  shared_requests = nullptr;
  std::strcpy(message, "stale");
  EXPECT_EQ(get_status("other.txt", message, sizeof message, &progress), 1);
  EXPECT_STREQ(message, "");
  EXPECT_EQ(get_progress(), 0);
}

// Slots 3 and 9 hold the same name in different letter cases; slot 3 is found first, so its
// running state, 42 and empty message win over slot 9's "second".
TEST_F(SharedTable, StatusOfTheFirstSlotNamedSoLetterCaseIgnored) {
  Slot(3, "Data.CSV", kRunning, 42, "");
  Slot(9, "data.csv", kFinished, 100, "second");
  char message[400];
  int progress = -1;
  EXPECT_EQ(get_status("DATA.csv", message, sizeof message, &progress), kRunning);
  EXPECT_EQ(progress, 42);
  EXPECT_STREQ(message, "");
}

TEST_F(SharedTable, ProgressIsClamped) {
  const struct {
    int stored, read;
  } cases[] = {{150, 100}, {-5, 0}, {0, 0}, {100, 100}, {77, 77}, {32767, 100}, {-32768, 0}};
  for (const auto& c : cases) {
    Slot(0, "f.bin", kRunning, c.stored);
    int progress = -1;
    char message[400];
    EXPECT_EQ(get_status("f.bin", message, sizeof message, &progress), kRunning);
    EXPECT_EQ(progress, c.read) << c.stored;
  }
}

TEST_F(SharedTable, MessageIsBoundedByTheCallerAnd256Bytes) {
  const std::string long_text(kMessageChars, 'm');
  Slot(0, "f.bin", kFailed, 0, long_text.c_str());
  char message[400];
  std::memset(message, 'X', sizeof message);
  EXPECT_EQ(get_status("f.bin", message, sizeof message, nullptr), kFailed);
  EXPECT_EQ(std::string(message), long_text);  // 255 characters and the terminator: 256 bytes

  char small[8];
  std::memset(small, 'X', sizeof small);
  // An 8-byte buffer gets 7 characters and the terminator.
  EXPECT_EQ(get_status("f.bin", small, sizeof small, nullptr), kFailed);
  EXPECT_EQ(std::string(small), std::string(7, 'm'));

  // A message field without a terminator (a writer mid-way) is still cut.
  std::memset(table_->slot[0].message, 'z', sizeof table_->slot[0].message);
  std::memset(message, 'X', sizeof message);
  // Even with no terminator in the stored field, the copy stops at 255 characters.
  get_status("f.bin", message, sizeof message, nullptr);
  EXPECT_EQ(std::string(message), std::string(255, 'z'));
}

// A slot that has a thread keeps its stored state while the thread is still active or ended with
// 0; any other exit code gives kFailed with progress 0. A slot without a thread gives its stored
// state whatever exit code is stored.
TEST_F(SharedTable, ThreadThatEndedWithAnErrorCountsAsFailed) {
  const struct {
    bool has_thread;
    int exit_code;
    int stored;
    int expected;
    int progress;
  } cases[] = {
      {true, kStillActive, kRunning, kRunning, 40},
      {true, 0, kFinished, kFinished, 100},
      {true, -1, kRunning, kFailed, 0},  // ended before it recorded its state
      {true, 1, kFinished, kFailed, 0},
      {false, -1, kRunning, kRunning, 40},  // no thread: the stored state
  };
  for (const auto& c : cases) {
    // For the failing rows 60 is stored, so the 0 that is expected must come from get_status
    // overriding the progress, not from the slot.
    transfer_request& r = Slot(0, "f.bin", c.stored, c.progress == 0 ? 60 : c.progress, "text");
    r.thread = c.has_thread ? 7 : 0;
    store_thread_exit(r, c.exit_code);
    char message[400];
    int progress = -1;
    EXPECT_EQ(get_status("f.bin", message, sizeof message, &progress), c.expected) << c.exit_code;
    EXPECT_EQ(progress, c.progress) << c.exit_code;
    EXPECT_STREQ(message, "text");
  }
}

TEST_F(SharedTable, OverallProgressIsTheRoundedMeanOfNamedSlots) {
  EXPECT_EQ(get_progress(), 0);
  Slot(0, "a", kRunning, 100);
  Slot(5, "b", kRunning, 33);
  Slot(7, "", kRunning, 90);  // nameless: not counted
  // (100 + 33) / 2 = 66.5 rounds to 67; the nameless slot's 90 is left out of both the sum and the
  // count.
  EXPECT_EQ(get_progress(), 67);
  Slot(8, "c", kRunning, 150);    // counts as 100
  EXPECT_EQ(get_progress(), 78);  // 233 / 3 = 77.67
  Slot(9, "d", kRunning, -20);    // counts as 0
  EXPECT_EQ(get_progress(), 58);  // 233 / 4 = 58.25
  Slot(10, "e", kRunning, 1);
  EXPECT_EQ(get_progress(), 47);  // 234 / 5 = 46.8
  Slot(0, "a", kRunning, 1);
  Slot(5, "b", kRunning, 0);
  Slot(8, "c", kRunning, 0);
  Slot(9, "d", kRunning, 0);
  Slot(10, "e", kRunning, 0);
  Slot(11, "f", kRunning, 0);
  EXPECT_EQ(get_progress(), 0);  // 1 / 6 = 0.17
  Slot(11, "f", kRunning, 2);
  EXPECT_EQ(get_progress(), 1);  // 3 / 6 = 0.5: half rounds up
}

// The buffer is first filled with 'X', so a missing terminator would show; a 400-character text
// must come back cut to kMessageChars, and the shorter write that follows must leave no 'w'
// behind.
TEST(SharedFields, MessageWriteIsCutAndTerminated) {
  auto r = std::make_unique<transfer_request>();
  std::memset(r->message, 'X', sizeof r->message);
  write_message(*r, std::string(400, 'w'));
  EXPECT_EQ(std::string(r->message), std::string(kMessageChars, 'w'));
  write_message(*r, "short");
  EXPECT_STREQ(r->message, "short");
}

}  // namespace
