// The agent's record export of a WSL file of 2,000,000 records with TZ unset
// and with TZ set to the same zone (":/etc/localtime"), in one run. With TZ
// unset every zone lookup costs a stat() of the zone file; the export looks
// the zone up once per import, so both should take about as long. For scale
// it also times the time column converted with a lookup per record
// (systemtime2matlab), as the export did before.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "record_export.h"
#include "temp_folder.h"
#include "trk.h"
#include "wsl_records.h"
#include "wsl_writer.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace wt = limn::test;

constexpr std::uint32_t kRecords = 2000000;
constexpr std::uint16_t kChannels = 2;
constexpr int kRounds = 3;
constexpr const char* kSameZone = ":/etc/localtime";

wt::Bytes MakeFile() {
  wt::DataFields data;
  data.type_id = 2;
  data.serial = 4242;
  data.device_name = u"Bench Troll";
  data.site_name = u"Bench Site";
  for (std::uint16_t c = 0; c < kChannels; ++c) {
    data.channels.push_back({static_cast<std::uint16_t>(c + 1), 1000u + c, static_cast<std::uint16_t>(c + 1),
                             static_cast<std::uint16_t>(c + 17)});
  }
  data.records.resize(kRecords);
  for (std::uint32_t r = 0; r < kRecords; ++r) {
    data.records[r].time = limn::decode::LogTime{1356998400 + r * 60, 0};
    for (std::uint16_t c = 0; c < kChannels; ++c) {
      data.records[r].values.push_back({static_cast<float>(r % 1000) * 0.01f + c, 0});
    }
  }
  wt::ConfigurationFields config;
  config.name = u"Bench";
  config.start = limn::decode::LogTime{1356998400, 0};
  config.schedule = wt::LinearScheduleBytes(0, 60);
  wt::BinaryFields file;
  file.configuration = wt::ConfigurationSection(config);
  file.notes = wt::NoteBytes(limn::decode::LogTime{1356998400, 0}, 3, {});
  file.data = wt::DataSection(data);
  return wt::BinaryFile(file);
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s failed: %s\n", what, err_msg);
  std::exit(1);
}

void SetZone(const char* tz) {
  if (tz == nullptr) {
    unsetenv("TZ");
  } else {
    setenv("TZ", tz, 1);
  }
  tzset();
}

// One import's export: load, then the matrix and the device description.
// Returns the seconds of the export after the load.
double Export(const std::string& path, std::vector<double>& matrix) {
  limn::agent::RecordExport log;
  if (log.load_log_file(path.c_str()) != 0) Fail("load");
  matrix.assign(log.data_block_size() / sizeof(double), 0.0);
  wsl_device device{};
  std::vector<wsl_unit> units;
  const auto start = Clock::now();
  if (log.fill_data_block(matrix.data(), matrix.size() * sizeof(double)) != 0) Fail("fill_data_block");
  if (log.fill_info(device, units) != 0) Fail("fill_info");
  return Seconds(Clock::now() - start);
}

// The time column with a zone lookup per record.
double PerRecordLookup(const std::vector<double>& expected) {
  const auto start = Clock::now();
  for (std::uint32_t r = 0; r < kRecords; ++r) {
    const trk_systemtime utc =
        limn::decode::LogTimeToSystemTime(limn::decode::LogTime{1356998400 + r * 60, 0});
    if (systemtime2matlab(&utc) != expected[r]) Fail("per-record conversion");
  }
  return Seconds(Clock::now() - start);
}

}  // namespace

int main() {
  const limn::test::TempFolder folder("wsl_export_bench");
  const std::string path = (folder.path() / "export.wsl").string();
  wt::WriteFile(path, MakeFile());

  std::vector<double> unset_matrix, set_matrix;
  double unset = 1e9, set = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    SetZone(nullptr);
    unset = std::min(unset, Export(path, unset_matrix));
    SetZone(kSameZone);
    set = std::min(set, Export(path, set_matrix));
  }
  if (unset_matrix != set_matrix) Fail("comparing the two exports");
  // Once: it is the slow one.
  SetZone(nullptr);
  const double per_record = PerRecordLookup(unset_matrix);

  std::printf("WSL export: %u records, %u channels (best of %d)\n", kRecords, kChannels, kRounds);
  std::printf("TZ unset                         : %8.3f s\n", unset);
  std::printf("TZ=%-30s: %8.3f s\n", kSameZone, set);
  std::printf("ratio unset / set                : %8.2f  (target <= 1.2)\n", unset / set);
  std::printf("time column, lookup per record   : %8.3f s  (TZ unset, once; %.1f x the export)\n", per_record,
              per_record / unset);
  return 0;
}
