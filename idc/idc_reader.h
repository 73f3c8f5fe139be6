// The IDC reader without the host: reads the file named by `path` into
// memory, decodes it into the caller's zeroed records and the sink, and
// leaves its message in err_msg. 0 on success, -1 on failure.
#ifndef LIMNOTRACE_IDC_READER_H
#define LIMNOTRACE_IDC_READER_H

#include "idc_blocks.h"

namespace limn::decode {

inline constexpr char msg_bad_path[] = "ERROR: Filename not valid !";
inline constexpr char msg_too_large[] = "File %s is too large.";
inline constexpr char msg_no_memory[] = "Not enough memory to read %s.";

int read_path(const char *path, Sink &sink, idc_device &device, idc_summary &summary);

}  // namespace limn::decode

#endif
