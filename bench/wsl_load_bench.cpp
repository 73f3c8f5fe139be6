// Loads a WSL file of 1,000,000 records and 4 channels through LogReader
// (all records in memory) and compares with reading the same file's bytes
// into memory, in one run. Prints both throughputs and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "limn/utf_text.h"
#include "log_reader.h"
#include "temp_folder.h"
#include "wsl_writer.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace wt = limn::test;

constexpr std::uint32_t kRecords = 1000000;
constexpr std::uint16_t kChannels = 4;
constexpr int kRounds = 3;

wt::Bytes MakeFile() {
  wt::ConfigurationFields config;
  config.name = u"Bench";
  wt::BinaryFields file;
  file.configuration = wt::ConfigurationSection(config);
  file.notes = wt::Bytes{};
  file.data = wt::DataSection(wt::LoggerData(kChannels, kRecords));
  return wt::BinaryFile(file);
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Times opening the file and one read of exactly `expected` bytes; the short-read check runs after
// the clock stops, so it costs nothing in the result, and a short read ends the program with
// status 1.
double PlainRead(const std::string &path, std::size_t expected) {
  const auto start = Clock::now();
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes(expected);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const double seconds = Seconds(Clock::now() - start);
  if (static_cast<std::size_t>(in.gcount()) != expected) {
    std::fprintf(stderr, "plain read came short\n");
    std::exit(1);
  }
  return seconds;
}

// The timed span covers building the reader, converting the path to UTF-16 and LoadFile; status
// and the record and channel counts are checked only afterwards, and any mismatch exits with
// status 1.
double Load(const std::string &path) {
  const auto start = Clock::now();
  limn::decode::LogReader reader;
  const limn::decode::LogStatus status = reader.LoadFile(limn::utf8_to_utf16(path));
  const double seconds = Seconds(Clock::now() - start);
  if (limn::decode::Failed(status) || reader.GetRecordCount() != kRecords ||
      reader.GetChannelCount() != kChannels) {
    std::fprintf(stderr, "load failed: status 0x%08X, %u records\n", static_cast<unsigned>(status),
                 reader.GetRecordCount());
    std::exit(1);
  }
  return seconds;
}

}  // namespace

int main() {
  const limn::test::TempFolder folder("wsl_bench");
  const std::string path = folder.File("bench.wsl");
  const wt::Bytes file = MakeFile();
  wt::WriteFile(path, file);

  // Both start far above any real time so the first round sets each minimum; the rounds alternate
  // plain read and load, and only the best of each is kept.
  double plain = 1e9, load = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    plain = std::min(plain, PlainRead(path, file.size()));
    load = std::min(load, Load(path));
  }

  // Size comes from the bytes built in memory, which WriteFile put on disk, so both throughputs
  // divide the same MiB.
  const double mib = static_cast<double>(file.size()) / (1024.0 * 1024.0);
  std::printf("WSL file: %u records, %u channels, %.1f MiB (best of %d)\n", kRecords, kChannels, mib,
              kRounds);
  std::printf("plain read into memory : %8.3f s  %9.1f MiB/s\n", plain, mib / plain);
  std::printf("LogReader::LoadFile     : %8.3f s  %9.1f MiB/s\n", load, mib / load);
  // Above 1 means LoadFile is slower than the raw read; the target is only printed, never enforced
  // by the exit status.
  std::printf("ratio load / plain read : %8.2f  (target <= 4)\n", load / plain);
  return 0;
}
