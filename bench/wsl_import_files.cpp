// Writes the WSL files of the wslimport benchmark: FOLDER/big.wsl
// (500,000 records of 4 channels, one per minute) and FOLDER/tiny.wsl
// (3 records of 1 channel).
//   wsl_import_files FOLDER
#include <cstdio>
#include <exception>
#include <string>

#include "wsl_writer.h"

namespace {

namespace wt = limn::test;

void write(const std::string& path, std::size_t channels, std::size_t records) {
  wt::ConfigurationFields config;
  config.name = u"Bench";
  wt::BinaryFields file;
  file.configuration = wt::ConfigurationSection(config);
  file.notes = wt::Bytes{};
  file.data = wt::DataSection(wt::LoggerData(channels, records));
  wt::WriteFile(path, wt::BinaryFile(file));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  try {
    const std::string folder = argv[1];
    write(folder + "/big.wsl", 4, 500000);
    write(folder + "/tiny.wsl", 1, 3);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wsl_import_files: %s\n", e.what());
    return 1;
  }
  return 0;
}
