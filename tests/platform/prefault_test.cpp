// Prefaulting leaves what a buffer holds as it was, whether heap memory made
// present for writing or a shared block mapped read-only, and refuses
// nothing it should do. Freed memory kept for reuse spares a thread the
// fresh pages of its next allocations.
#include "limn/prefault.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "limn/shared_block.h"
#include "limn/thread_id.h"

namespace {

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
  return bytes;
}

TEST(Prefault, HeapBufferKeepsItsBytes) {
  const std::vector<std::uint8_t> expected = Pattern(3 * 1024 * 1024 + 123);
  std::vector<std::uint8_t> buffer = expected;
  EXPECT_EQ(limn::prefault(buffer.data(), buffer.size(), limn::PageUse::kWrite), 0);
  EXPECT_EQ(limn::prefault(buffer.data() + 1, buffer.size() - 1, limn::PageUse::kRead), 0);
  EXPECT_EQ(buffer, expected);
}

TEST(Prefault, ReadOnlyBlockIsReadable) {
  const std::string name = "LIMN_PREFAULT_" + std::to_string(limn::current_process_id());
  const std::vector<std::uint8_t> expected = Pattern(1024 * 1024);
  limn::SharedBlock writer;
  ASSERT_EQ(limn::SharedBlock::create(name, expected.size(), writer), 0);
  EXPECT_EQ(limn::prefault(writer.data(), writer.size(), limn::PageUse::kWrite), 0);
  std::memcpy(writer.data(), expected.data(), expected.size());
  limn::SharedBlock reader;
  ASSERT_EQ(limn::SharedBlock::open(name, false, reader), 0);
  EXPECT_EQ(limn::prefault(reader.data(), reader.size(), limn::PageUse::kRead), 0);
  EXPECT_EQ(std::memcmp(reader.data(), expected.data(), expected.size()), 0);
}

TEST(Prefault, EdgesOfTheRange) {
  EXPECT_EQ(limn::prefault(nullptr, 4096, limn::PageUse::kWrite), EINVAL);
  // Less than a whole page: nothing to do.
  std::uint8_t small[100] = {1, 2, 3};
  EXPECT_EQ(limn::prefault(small, sizeof small, limn::PageUse::kWrite), 0);
  EXPECT_EQ(small[2], 3);
  EXPECT_EQ(limn::prefault(small, 0, limn::PageUse::kRead), 0);
}

// Page faults of a new thread over 40 steps (after one to warm up) that
// each allocate forty 30,000-byte pieces, write them and free them all, as
// an sftp upload's thread does with its packets.
long FaultsOfAllocatingSteps() {
  long faults = -1;
  std::thread([&faults] {
    const auto step = [] {
      std::vector<std::unique_ptr<char[]>> pieces;
      for (int i = 0; i < 40; ++i) pieces.push_back(std::make_unique<char[]>(30000));
    };
    step();
    rusage before{};
    getrusage(RUSAGE_THREAD, &before);
    for (int k = 0; k < 40; ++k) step();
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    faults = after.ru_minflt - before.ru_minflt;
  }).join();
  return faults;
}

TEST(KeepFreedMemory, AThreadReusesWhatItFreed) {
  // Nothing kept: every step's pieces come back as fresh pages.
  ASSERT_EQ(limn::keep_freed_memory(0), 0);
  EXPECT_GT(FaultsOfAllocatingSteps(), 40 * 5);
  ASSERT_EQ(limn::keep_freed_memory(std::size_t{8} << 20), 0);
  EXPECT_LT(FaultsOfAllocatingSteps(), 40);
}

}  // namespace
