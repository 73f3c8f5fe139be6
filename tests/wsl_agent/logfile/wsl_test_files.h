// Shared helpers of the WSL decoder tests: a private temporary folder and
// typical section contents.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "temp_folder.h"
#include "wsl_writer.h"

namespace limn::test {

inline Bytes Sequence(std::size_t n, std::uint8_t first = 1) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(first + i);
  return b;
}

}  // namespace limn::test
