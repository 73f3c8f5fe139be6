// Writes the seed corpus of every fuzz target:
//   fuzz_seeds <folder>   makes <folder>/<area>/corpus/<target>/<seed>
// Each target folder is emptied first, so `fuzz_seeds .` from the source
// root regenerates the committed corpora in place.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

#include "seed_corpora.h"

namespace fs = std::filesystem;
using namespace limn::test;

namespace {

void Write(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteCorpus(const fs::path& root, const Corpus& corpus) {
  const fs::path dir = root / corpus.area / "corpus" / corpus.target;
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::set<std::string> names;
  for (const Seed& seed : corpus.seeds) {
    // Two seeds of one name would leave only the last: a generator fault.
    if (!names.insert(seed.name).second) throw std::runtime_error("two seeds named " + seed.name);
    Write(dir / seed.name, seed.bytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
    return 2;
  }
  try {
    for (auto corpora : {IdcCorpora, LineCorpora, ProxyCorpora, TransferCorpora, WslCorpora, WslTextCorpora,
                         WslImportCorpora}) {
      for (const Corpus& corpus : corpora()) WriteCorpus(argv[1], corpus);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fuzz_seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
