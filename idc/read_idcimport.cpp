// The exported reader: the decoder with the host's allocators as its sink.
#include <mex.h>
#define TRK_HAVE_MXARRAY 1
#include "trk.h"

#include "read_idcimport.h"

#include "idc_reader.h"
#include "mx_owner.h"

#include <memory>
#include <new>

namespace {

struct HostFree {
  void operator()(void *p) const { mxFree(p); }
};

// Owns the matrix and channel array until read_idcimport releases them, so a failed read frees
// both when the sink is destroyed.
class HostSink final : public limn::decode::Sink {
 public:
  bool data_matrix(uint32_t rows, double *&values) override {
    // The decoder writes every element, so the matrix need not be zeroed first.
    matrix_.reset(mxCreateUninitNumericMatrix(rows, IDC_MATRIX_COLUMNS, mxDOUBLE_CLASS, mxREAL));
    if (!matrix_) return false;
    values = mxGetPr(matrix_.get());
    return true;
  }
  idc_channel *channel_array(uint16_t count) override {
    // mxCalloc zeroes the descriptors, so fields the decoder leaves unset read as zero.
    channels_.reset(static_cast<idc_channel *>(mxCalloc(count, sizeof(idc_channel))));
    return channels_.get();
  }
  void clear_channels() override { channels_.reset(); }

  mxArray *release_matrix() { return matrix_.release(); }
  idc_channel *release_channels() { return channels_.release(); }

 private:
  limn::MxOwner matrix_;
  std::unique_ptr<idc_channel, HostFree> channels_;
};

}  // namespace

extern "C" int32_t read_idcimport(const char *path, mxArray **outputs, idc_device *device,
                                  idc_summary *summary, idc_channel **channels) {
  // Checked before any decoding, so nothing is written through a null pointer.
  if (!outputs || !device || !summary || !channels) {
    str_cpy(err_msg, "Null pointer argument", MAX_STRLEN);
    return -1;
  }
  try {
    HostSink sink;
    const int result = limn::decode::read_path(path, sink, *device, *summary);
    // The sink is destroyed here with its allocations, so a failure hands the caller no partial
    // matrix or channels.
    if (result != 0) return -1;
    // Without a data block no matrix exists, and outputs[0] keeps whatever the caller put there.
    if (mxArray *m = sink.release_matrix()) outputs[0] = m;
    *channels = sink.release_channels();
    return 0;
  } catch (const std::bad_alloc &) {
    str_print(err_msg, MAX_STRLEN, limn::decode::msg_no_memory, path);
    return -1;
  }
}
