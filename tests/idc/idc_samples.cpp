// Test-only: writes the example file from the writer. The fuzz seeds are
// written by fuzz_seeds (tests/seeds/). Usage: idc_samples EXAMPLE_FILE
#include "idc_writer.h"

#include <cstdio>

using namespace limn::test;

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s EXAMPLE_FILE\n", argv[0]);
    return 2;
  }
  return write_bytes(argv[1], sample_file(2 * 96 * 3)) ? 0 : 1;  // three days, two channels, 15 minutes
}
