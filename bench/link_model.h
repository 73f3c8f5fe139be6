// One direction of an emulated link, without clocks or sockets: a packet
// offered at a time either is dropped (lost at random, or the queue before
// the line is full) or reaches the far end when the line has sent it and the
// one-way delay has passed. Packets leave in the order they came.
#ifndef LIMN_BENCH_LINK_MODEL_H
#define LIMN_BENCH_LINK_MODEL_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace limn::test {

struct LinkConfig {
  double bits_per_second = 1e9;
  std::int64_t delay_ns = 0;       // one way, after the last bit is sent
  std::int64_t queue_bytes = 0;    // waiting to be sent, 0: no limit
  std::int64_t queue_packets = 0;  // waiting to be sent, 0: no limit
  double loss = 0;                 // probability that a packet is lost
};

class LinkModel {
 public:
  explicit LinkModel(const LinkConfig& config) : config_(config) {}

  // The time the packet arrives, or nothing when it is dropped. `draw` is a
  // uniform random number in [0, 1) that decides the random loss.
  std::optional<std::int64_t> offer(std::int64_t now_ns, std::size_t bytes, double draw) {
    if (draw < config_.loss) {
      ++lost_;
      return std::nullopt;
    }
    forget_sent(now_ns);
    const bool bytes_full =
        config_.queue_bytes > 0 && waiting_bytes_ + static_cast<std::int64_t>(bytes) > config_.queue_bytes;
    const bool packets_full =
        config_.queue_packets > 0 && static_cast<std::int64_t>(waiting_.size()) >= config_.queue_packets;
    if (bytes_full || packets_full) {
      ++dropped_;
      return std::nullopt;
    }
    const std::int64_t start = line_free_ns_ > now_ns ? line_free_ns_ : now_ns;
    line_free_ns_ = start + serialisation_ns(bytes);
    waiting_.push_back({line_free_ns_, bytes});
    waiting_bytes_ += static_cast<std::int64_t>(bytes);
    return line_free_ns_ + config_.delay_ns;
  }

  // Nanoseconds the line needs for `bytes`.
  std::int64_t serialisation_ns(std::size_t bytes) const {
    return static_cast<std::int64_t>(static_cast<double>(bytes) * 8e9 / config_.bits_per_second);
  }

  // Bytes and packets offered before `now_ns` that the line has not sent yet.
  std::int64_t waiting_bytes(std::int64_t now_ns) {
    forget_sent(now_ns);
    return waiting_bytes_;
  }
  std::size_t waiting_packets(std::int64_t now_ns) {
    forget_sent(now_ns);
    return waiting_.size();
  }
  std::uint64_t lost() const { return lost_; }
  std::uint64_t dropped() const { return dropped_; }

 private:
  struct Waiting {
    std::int64_t sent_ns;
    std::size_t bytes;
  };

  void forget_sent(std::int64_t now_ns) {
    while (!waiting_.empty() && waiting_.front().sent_ns <= now_ns) {
      waiting_bytes_ -= static_cast<std::int64_t>(waiting_.front().bytes);
      waiting_.pop_front();
    }
  }

  LinkConfig config_;
  std::int64_t line_free_ns_ = 0;
  std::deque<Waiting> waiting_;
  std::int64_t waiting_bytes_ = 0;
  std::uint64_t lost_ = 0;
  std::uint64_t dropped_ = 0;
};

}  // namespace limn::test

#endif
