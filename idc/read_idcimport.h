/* The exported IDC reader. Include after mex.h (it names mxArray). */
#ifndef LIMNOTRACE_READ_IDCIMPORT_H
#define LIMNOTRACE_READ_IDCIMPORT_H

#include "idc_records.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the IDC file `path`. The data matrix (N-by-4 doubles: serial date,
 * channel, value, record word) goes into outputs[0] when the file has a data
 * block; the channel descriptors, allocated with mxCalloc, into *channels
 * (the caller frees them with mxFree; null when the file has none). device
 * and summary must be zeroed by the caller. 0 on success, -1 on failure with
 * the reason in err_msg; a success may leave a warning there. */
__attribute__((visibility("default"))) int32_t read_idcimport(const char *path, mxArray **outputs,
                                                              idc_device *device, idc_summary *summary,
                                                              idc_channel **channels);

#ifdef __cplusplus
}
#endif

#endif
