// Test sink: keeps the decoder's matrix and channels in vectors and can be
// told to refuse either allocation.
#ifndef LIMNOTRACE_TEST_IDC_SINK_H
#define LIMNOTRACE_TEST_IDC_SINK_H

#include "idc_blocks.h"

#include <cstring>
#include <vector>

namespace limn::test {

class VectorSink final : public decode::Sink {
 public:
  bool refuse_matrix = false;
  bool refuse_channels = false;

  bool has_matrix = false;
  uint32_t rows = 0;
  int matrix_requests = 0;
  std::vector<double> matrix;
  bool has_channels = false;
  std::vector<idc_channel> channels;

  bool data_matrix(uint32_t n, double *&values) override {
    ++matrix_requests;
    if (refuse_matrix) return false;
    has_matrix = true;
    rows = n;
    matrix.assign(size_t(n) * IDC_MATRIX_COLUMNS, 0.0);
    values = matrix.data();
    return true;
  }
  idc_channel *channel_array(uint16_t count) override {
    if (refuse_channels) return nullptr;
    has_channels = true;
    idc_channel zero;
    std::memset(&zero, 0, sizeof zero);  // compared bytewise: padding too
    channels.assign(count, zero);
    return channels.data();
  }
  void clear_channels() override {
    has_channels = false;
    channels.clear();
  }
  double at(uint32_t row, int column) const { return matrix[size_t(column) * rows + row]; }
};

}  // namespace limn::test

#endif
