// The emulated link's queue, rate, delay and loss decisions, on given
// times and random draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "link_model.h"

namespace {

using limn::test::LinkConfig;
using limn::test::LinkModel;

// 8 Mbit/s: one byte takes a microsecond on the line.
constexpr double kRate = 8e6;
constexpr std::int64_t kUs = 1000;

TEST(LinkModel, PacketsArriveAfterTheLineAndTheDelay) {
  LinkModel link({kRate, 500 * kUs, 0, 0, 0});
  // Back to back: each waits for the one before it on the line.
  EXPECT_EQ(link.offer(0, 1000, 0.5), 1500 * kUs);
  EXPECT_EQ(link.offer(0, 1000, 0.5), 2500 * kUs);
  EXPECT_EQ(link.waiting_bytes(0), 2000);
  // Once the line is idle again a packet goes out at once.
  EXPECT_EQ(link.offer(10000 * kUs, 100, 0.5), 10600 * kUs);
  EXPECT_EQ(link.waiting_bytes(10000 * kUs), 100);
  EXPECT_EQ(link.waiting_bytes(10100 * kUs), 0);
}

struct QueueCase {
  const char* name;
  std::int64_t queue_bytes;
  std::int64_t queue_packets;
  std::vector<std::size_t> offered;  // all at time 0
  std::vector<bool> taken;
};

class LinkQueue : public testing::TestWithParam<QueueCase> {};

TEST_P(LinkQueue, TailDropsWhatDoesNotFit) {
  const QueueCase& c = GetParam();
  LinkModel link({kRate, 0, c.queue_bytes, c.queue_packets, 0});
  std::vector<bool> taken;
  for (std::size_t bytes : c.offered) taken.push_back(link.offer(0, bytes, 0.5).has_value());
  EXPECT_EQ(taken, c.taken) << c.name;
  std::uint64_t dropped = 0;
  for (bool t : c.taken) dropped += t ? 0 : 1;
  EXPECT_EQ(link.dropped(), dropped) << c.name;
  EXPECT_EQ(link.lost(), 0u) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, LinkQueue,
    testing::Values(QueueCase{"no limit", 0, 0, {1500, 1500, 1500}, {true, true, true}},
                    // A small packet still fits after a big one was refused.
                    QueueCase{"bytes", 3000, 0, {1500, 1400, 200, 100}, {true, true, false, true}},
                    QueueCase{"packets", 0, 2, {1500, 40, 40}, {true, true, false}},
                    QueueCase{"both, bytes first", 2000, 5, {1500, 1500}, {true, false}}));

TEST(LinkModel, SentPacketsLeaveTheQueue) {
  LinkModel link({kRate, 0, 2000, 0, 0});
  EXPECT_TRUE(link.offer(0, 1500, 0.5));
  EXPECT_FALSE(link.offer(0, 1500, 0.5));
  // After 1500 us the first has left the line and the second fits.
  EXPECT_EQ(link.waiting_packets(1499 * kUs), 1u);
  EXPECT_EQ(link.offer(1500 * kUs, 1500, 0.5), 3000 * kUs);
}

TEST(LinkModel, DrawsBelowTheLossAreLost) {
  LinkModel link({kRate, 0, 0, 0, 0.001});
  EXPECT_FALSE(link.offer(0, 1000, 0.0));
  EXPECT_FALSE(link.offer(0, 1000, 0.000999));
  EXPECT_EQ(link.offer(0, 1000, 0.001), 1000 * kUs);
  EXPECT_EQ(link.lost(), 2u);
  // A lost packet took no time on the line.
  EXPECT_EQ(link.waiting_bytes(0), 1000);
}

TEST(LinkModel, SerialisationFollowsTheRate) {
  EXPECT_EQ(LinkModel({1e9, 0, 0, 0, 0}).serialisation_ns(1500), 12000);
  EXPECT_EQ(LinkModel({1e8, 0, 0, 0, 0}).serialisation_ns(1500), 120000);
  EXPECT_EQ(LinkModel({1e7, 0, 0, 0, 0}).serialisation_ns(1), 800);
}

}  // namespace
