// Prefaulting leaves what a buffer holds as it was, whether heap memory made
// present for writing or a shared block mapped read-only, and refuses
// nothing it should do.
#include "limn/prefault.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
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

}  // namespace
