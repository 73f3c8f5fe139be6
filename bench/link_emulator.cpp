// A shaped link between two network namespaces, for machines whose kernel
// has no netem: one TUN device in each namespace, packets carried both ways
// at a rate, with a one-way delay, a tail-drop queue and random loss.
//   link_emulator --ns-a NAME --ns-b NAME --dev NAME --rate BITS/S
//                 [--delay-us N] [--loss P] [--queue-bytes N]
//                 [--queue-packets N] [--seed N]
// The namespaces are those of `ip netns` (/run/netns/NAME); the devices are
// made by this program and go with it. It prints "ready" once both exist,
// runs until SIGINT or SIGTERM, then prints what each direction carried.
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "limn/fileio.h"
#include "link_model.h"

namespace {

using limn::FileHandle;
using limn::test::LinkConfig;
using limn::test::LinkModel;

std::atomic<bool> stopping{false};

void on_signal(int) { stopping.store(true); }

std::int64_t now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A TUN device named `dev` in the namespace `ns`, made from inside it; the
// calling thread returns to its own namespace afterwards.
FileHandle open_tun(const std::string& ns, const std::string& dev) {
  FileHandle own(open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC));
  if (!own) fail("/proc/self/ns/net");
  FileHandle target(open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC));
  if (!target) fail("/run/netns/" + ns);
  if (setns(target.get(), CLONE_NEWNET) != 0) fail("setns " + ns);
  FileHandle tun(open("/dev/net/tun", O_RDWR | O_CLOEXEC | O_NONBLOCK));
  const int open_errno = errno;
  ifreq request{};
  request.ifr_flags = IFF_TUN | IFF_NO_PI;
  std::snprintf(request.ifr_name, IFNAMSIZ, "%s", dev.c_str());
  const bool made = tun && ioctl(tun.get(), TUNSETIFF, &request) == 0;
  const int made_errno = errno;
  if (setns(own.get(), CLONE_NEWNET) != 0) fail("setns back");
  errno = tun ? made_errno : open_errno;
  if (!made) fail("TUN device " + dev + " in " + ns);
  return tun;
}

constexpr std::size_t kPacketBytes = 65536;

struct Packet {
  std::int64_t due_ns;
  std::size_t bytes;
  std::unique_ptr<unsigned char[]> data;
};

// Packets read from `in` are written to `out` when the model says they
// arrive. Arrival times never decrease, so a FIFO holds them in order.
class Direction {
 public:
  Direction(int in, int out, const LinkConfig& config, unsigned seed)
      : in_(in), out_(out), model_(config), random_(seed) {}

  void run() {
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    while (!stopping.load(std::memory_order_relaxed)) {
      deliver_due(now_ns());
      std::int64_t wait_ns = 50000000;
      if (!in_flight_.empty()) wait_ns = std::max<std::int64_t>(0, in_flight_.front().due_ns - now_ns());
      pollfd p{in_, POLLIN, 0};
      const timespec timeout{static_cast<time_t>(wait_ns / 1000000000),
                             static_cast<long>(wait_ns % 1000000000)};
      if (ppoll(&p, 1, &timeout, nullptr) <= 0 || (p.revents & POLLIN) == 0) continue;
      // A burst is taken whole, so that the queue sees it as it came.
      for (int i = 0; i < 256; ++i) {
        if (!spare_) spare_ = std::make_unique_for_overwrite<unsigned char[]>(kPacketBytes);
        const ssize_t n = read(in_, spare_.get(), kPacketBytes);
        if (n <= 0) break;
        ++read_;
        const auto due = model_.offer(now_ns(), static_cast<std::size_t>(n), uniform(random_));
        if (due) in_flight_.push_back({*due, static_cast<std::size_t>(n), take_buffer()});
      }
    }
  }

  void report(const char* name) const {
    std::fprintf(stderr, "%s: %llu packets read, %llu delivered, %llu dropped by the queue, %llu lost\n",
                 name, static_cast<unsigned long long>(read_), static_cast<unsigned long long>(delivered_),
                 static_cast<unsigned long long>(model_.dropped()),
                 static_cast<unsigned long long>(model_.lost()));
  }

 private:
  void deliver_due(std::int64_t now) {
    while (!in_flight_.empty() && in_flight_.front().due_ns <= now) {
      Packet& p = in_flight_.front();
      // A write the device refuses is a packet lost on the wire.
      if (write(out_, p.data.get(), p.bytes) == static_cast<ssize_t>(p.bytes)) ++delivered_;
      free_.push_back(std::move(p.data));
      in_flight_.pop_front();
    }
  }

  // The buffer just read into, replaced by a used one when there is one.
  std::unique_ptr<unsigned char[]> take_buffer() {
    auto taken = std::move(spare_);
    if (!free_.empty()) {
      spare_ = std::move(free_.back());
      free_.pop_back();
    }
    return taken;
  }

  int in_;
  int out_;
  LinkModel model_;
  std::mt19937_64 random_;
  std::deque<Packet> in_flight_;
  std::vector<std::unique_ptr<unsigned char[]>> free_;
  std::unique_ptr<unsigned char[]> spare_;
  std::uint64_t read_ = 0;
  std::uint64_t delivered_ = 0;
};

struct Arguments {
  std::string ns_a, ns_b, dev;
  LinkConfig link;
  unsigned seed = 1;
};

Arguments parse(int argc, char** argv) {
  Arguments a;
  bool rate = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const char* value = argv[i + 1];
    if (key == "--ns-a") {
      a.ns_a = value;
    } else if (key == "--ns-b") {
      a.ns_b = value;
    } else if (key == "--dev") {
      a.dev = value;
    } else if (key == "--rate") {
      a.link.bits_per_second = std::strtod(value, nullptr);
      rate = a.link.bits_per_second > 0;
    } else if (key == "--delay-us") {
      a.link.delay_ns = std::strtoll(value, nullptr, 10) * 1000;
    } else if (key == "--loss") {
      a.link.loss = std::strtod(value, nullptr);
    } else if (key == "--queue-bytes") {
      a.link.queue_bytes = std::strtoll(value, nullptr, 10);
    } else if (key == "--queue-packets") {
      a.link.queue_packets = std::strtoll(value, nullptr, 10);
    } else if (key == "--seed") {
      a.seed = static_cast<unsigned>(std::strtoul(value, nullptr, 10));
    } else {
      throw std::invalid_argument("unknown option " + key);
    }
  }
  if (argc % 2 == 0 || a.ns_a.empty() || a.ns_b.empty() || a.dev.empty() || !rate)
    throw std::invalid_argument("--ns-a, --ns-b, --dev and a positive --rate are needed");
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Arguments a = parse(argc, argv);
    // Timers fire when asked: the default slack of 50 us is a twentieth
    // of the shortest round trip emulated.
    prctl(PR_SET_TIMERSLACK, 1UL);
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    const FileHandle tun_a = open_tun(a.ns_a, a.dev);
    const FileHandle tun_b = open_tun(a.ns_b, a.dev);
    Direction a_to_b(tun_a.get(), tun_b.get(), a.link, a.seed);
    Direction b_to_a(tun_b.get(), tun_a.get(), a.link, a.seed + 1);
    std::printf("ready\n");
    std::fflush(stdout);
    std::thread forward([&] { a_to_b.run(); });
    b_to_a.run();
    forward.join();
    a_to_b.report((a.ns_a + " to " + a.ns_b).c_str());
    b_to_a.report((a.ns_b + " to " + a.ns_a).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "link_emulator: %s\n", e.what());
    return 1;
  }
  return 0;
}
