// Test-only module: calls the exported reader of a loaded idcimport module
// directly, to show the reader's own failures that the front end's checks
// keep it from meeting.
//   [result, data, msg, serial_no, channel_count] = idcreadprobe(module_file, path)
// module_file must already be loaded (call idcimport once first).
#include <mex.h>

#include "idc_records.h"

#include <cstring>
#include <dlfcn.h>

namespace {

using reader_fn = int32_t (*)(const char *, mxArray **, idc_device *, idc_summary *, idc_channel **);

}  // namespace

extern "C" __attribute__((visibility("default"))) void mexFunction(int nlhs, mxArray *plhs[], int nrhs,
                                                                   const mxArray *prhs[]) {
  char module_file[4096] = "", path[1024] = "";
  bool usable = nrhs == 2 && mxGetString(prhs[0], module_file, sizeof module_file) == 0 &&
                (mxIsEmpty(prhs[1]) || mxGetString(prhs[1], path, sizeof path) == 0);
  void *module = usable ? dlopen(module_file, RTLD_LAZY | RTLD_NOLOAD) : nullptr;
  auto read = module ? reinterpret_cast<reader_fn>(dlsym(module, "read_idcimport")) : nullptr;
  auto err = module ? static_cast<char *>(dlsym(module, "err_msg")) : nullptr;
  if (!read || !err) {
    if (module) dlclose(module);
    mexErrMsgIdAndTxt("idcreadprobe:usage", "usage: idcreadprobe(loaded_module_file, path)");
    return;
  }
  idc_device device;
  idc_summary summary;
  std::memset(&device, 0, sizeof device);
  std::memset(&summary, 0, sizeof summary);
  idc_channel *channels = nullptr;
  mxArray *outputs[1] = {nullptr};
  err[0] = '\0';
  const int32_t result = read(path, outputs, &device, &summary, &channels);
  plhs[0] = mxCreateDoubleScalar(result);
  if (nlhs > 1)
    plhs[1] = outputs[0] ? outputs[0] : mxCreateDoubleMatrix(0, 0, mxREAL);
  else if (outputs[0])
    mxDestroyArray(outputs[0]);
  if (nlhs > 2) plhs[2] = mxCreateString(err);
  if (nlhs > 3) plhs[3] = mxCreateDoubleScalar(device.serial_no);
  if (nlhs > 4) plhs[4] = mxCreateDoubleScalar(channels ? device.channel_count : 0);
  mxFree(channels);
  dlclose(module);
}
