// Seed corpora of the fuzz targets, made from explicit values by the test
// writers. Target T of folder F keeps its seeds in F/corpus/T/ (F is
// fuzz/<area> or links/<link>/fuzz), one file per seed; fuzz_seeds writes
// them all, and a test checks that the committed files are exactly what it
// writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace limn::test {

using Bytes = std::vector<std::uint8_t>;

struct Seed {
  std::string name;
  Bytes bytes;
};

struct Corpus {
  std::string area;    // folder of the target, from the source root
  std::string target;  // the fuzz source's name without "_fuzz.cpp"
  std::vector<Seed> seeds;
};

inline Bytes TextBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::vector<Corpus> IdcCorpora();
std::vector<Corpus> LineCorpora();  // record reader, request-line scanning
std::vector<Corpus> ProxyCorpora();
std::vector<Corpus> TransferCorpora();
std::vector<Corpus> WslCorpora();
std::vector<Corpus> WslTextCorpora();
std::vector<Corpus> WslImportCorpora();

}  // namespace limn::test
