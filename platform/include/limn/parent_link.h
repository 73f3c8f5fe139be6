// The agent's side of the link to the module that started it: the
// stand-in for GetEnvironmentVariableA of the parent-process variable,
// OpenProcess on the parent and GetExitCodeProcess on it.
//
// The agent reads its requests from standard input with read_line
// (limn/line_io.h) and answers on standard output with write_line.
#ifndef LIMN_PLATFORM_PARENT_LINK_H
#define LIMN_PLATFORM_PARENT_LINK_H

#include "limn/process_id.h"

#include <chrono>

namespace limn {

// What the parent-process variable gave.
enum class ParentLookup {
  kFound,       // `parent` holds the id
  kNoVariable,  // not set, or empty
  kNoPid,       // no decimal number at its start (or one beyond an int)
  kNotRunning,  // a number, but no live parent process of that id
};

// Reads the module's process id from `variable` ("parent", "limn_pid"):
// leading blanks, an optional sign and decimal digits, as "%d" reads it.
// kNotRunning when that process is not this process's live parent.
ParentLookup parent_from_environment(const char* variable, ProcessId& parent);

// The system's text for a failed lookup: "GetEnvironmentVariable() failed.",
// "GetEnvironmentVariable() returned no PID.", "OpenProcess() failed.";
// empty for kFound.
const char* parent_lookup_text(ParentLookup lookup);

// Whether `parent` still runs as this process's parent. A process that
// exists (kill(pid, 0) succeeds or is refused with EPERM) is not enough:
// the id of a parent that ended may be a zombie or be taken by another
// process, but an orphan is re-parented, so getppid() then differs.
bool parent_alive(ProcessId parent);

// Whether `parent` is gone, or goes within `bound`. A parent that is killed
// closes its descriptors (the agent reads end of file) a moment before it
// is gone as a parent; one that only closed the link stays, and the wait
// lasts the whole bound.
bool parent_gone_within(ProcessId parent, std::chrono::milliseconds bound);

}  // namespace limn

#endif
