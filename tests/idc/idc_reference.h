// Test-only reference reader: the IDC reading rules applied literally, one
// byte at a time with a bit-by-bit check sum. The decoder's results are held
// to it byte for byte. Not for production: it loops per byte.
#ifndef LIMNOTRACE_TEST_IDC_REFERENCE_H
#define LIMNOTRACE_TEST_IDC_REFERENCE_H

#include "idc_records.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace limn::test {

struct ReferenceResult {
  // The read went where the reference refuses to follow (a count or length
  // that would loop past the cap, a negative record count).
  bool beyond_cap = false;
  // Records ran past the end of the file (the decoder never reads those).
  bool records_past_end = false;
  int result = 0;
  std::optional<std::string> message;
  idc_device device{};
  idc_summary summary{};
  bool has_matrix = false;
  uint32_t rows = 0;
  std::vector<double> matrix;  // column-major rows-by-4
  bool has_channels = false;
  std::vector<idc_channel> channels;
};

ReferenceResult reference_read(std::span<const uint8_t> file, uint64_t cap = uint64_t(1) << 22);

}  // namespace limn::test

#endif
