// The module's side of the link to its transfer agent: one agent (shuttle64
// beside the module) serves every request until the module is unloaded, the
// caller ends it, or it dies; the request table is the shared block
// "LIMN_MEMORY_%08X" of this process's id, created before the agent starts.
//
// Runs only on the host's calling thread, so the link state needs no lock.
// Every failure leaves its text in err_msg.
#ifndef LIMN_SHUTTLE_AGENT_LINK_H
#define LIMN_SHUTTLE_AGENT_LINK_H

#include <chrono>
#include <cstddef>
#include <string>

#include "trk.h"

namespace limn::module {

inline constexpr std::size_t kTableBytes = 2579200;

// The poll's answer for a transfer whose agent is gone (status 2).
inline constexpr char kAgentEnded[] = "Transfer agent ended before the transfer completed.";

// How long "finished" waits for the agent to leave, so that it is reaped
// at once (it stops its transfers within milliseconds); one that takes
// longer is reaped by a later call.
inline constexpr std::chrono::milliseconds kFinishedGrace{1000};

// Creates both pipes and the module's two streams: 0, or -1 with the failing
// call named in err_msg.
int open_agent_pipes();

// Finds the agent beside the loaded module, creates the request table and
// starts the agent on the pipes, pinned to the last processor: 0 or -1.
int start_agent();

// Creates and maps the block "LIMN_MEMORY_%08X" of `id`, which then serves
// get_status: 0 or -1.
int create_request_table(unsigned id);

// Sends `line`; unless it is the end command, reads the reply line into
// `reply` (lines without "REPLY" skipped). 0, or 1 when the link broke (then
// closed).
int send_agent_line(int opcode, const std::string& line, std::string& reply);

// Releases what the link holds: the agent (told to leave by the end of its
// input, given `grace` to do so before it is left to be reaped later), the
// streams, the block. Safe when nothing is held.
void close_agent_link(std::chrono::milliseconds grace = std::chrono::milliseconds{0});

// What the module does when the host unloads it: closes the link, giving
// the agent time to leave, and logs it.
void unload_agent_link();

// The process id of the agent, 0 while none is recorded (for the host's
// tests and the log).
int agent_pid();

// Whether the recorded agent has ended (reaped by the check). No agent
// recorded: false.
bool agent_ended();

}  // namespace limn::module

extern "C" {

// Sends one request line over the link, starting the agent when none runs,
// and parses the reply: its status, the progress into `progress` and the
// message into `message` (MAX_STRLEN + 1 bytes). 5 when the link was lost
// before the line went out (the caller sends it once more), 1 when it broke
// while awaiting the reply or the reply was malformed.
TRK_API int curl_request(int opcode, const char* line, char* message, int* progress);

// A transfer's state straight from the request table, without the agent:
// get_status with room for 400 bytes; 1 (empty message, progress 0) while no
// table is mapped. A transfer still starting or running whose agent has
// ended is failed: 2, progress 0, kAgentEnded.
TRK_API int curl_status(const char* name, char* message, int* progress);

}  // extern "C"

#endif
