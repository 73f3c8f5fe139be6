// The transfer agent's command handling: request lines in, one reply line
// out, the pending request that OPTION lines fill, and the bookkeeping of
// the slots of the shared request table. The program's loop reads a line,
// hands it to serve_line and goes on, whatever the line held.
//
// Request lines (a word in any letter case, then its operands; names
// between backslashes):
//   OPTION name value        -> "REPLY 0 <overall progress> <err_msg>"
//   UPLOAD \remote\ [\local\], DOWNLOAD ..., CLEAR ...
//                            -> "REPLY <status> <progress> <message>"
//   FINISHED, any other word -> an empty line
// A malformed line gets "REPLY 1 0 <why, quoting the line>".
#ifndef LIMN_SHUTTLE_AGENT_COMMAND_HANDLER_H
#define LIMN_SHUTTLE_AGENT_COMMAND_HANDLER_H

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "transfer_starter.h"
#include "transfer_vocab.h"

namespace limn::agent {

// Widths of the request-line grammar.
inline constexpr int kWordChars = 20;        // the first word
inline constexpr int kOptionWordChars = 12;  // an OPTION's option word
inline constexpr int kNameChars = 255;       // a name between backslashes
inline constexpr int kProtoChars = 15;       // the value of "proto"

// The reply to CLEAR of a transfer that was still running and stopped.
inline constexpr char kStoppedByClear[] = "Transfer stopped by clear before it completed.";
// How long CLEAR waits for a stopped transfer's thread to end (a woken one
// ends within milliseconds; one stuck in a system call is left to end
// later, its slot kept from new requests until then).
inline constexpr std::chrono::milliseconds kClearGrace{2000};

class CommandHandler {
 public:
  // `table` is the mapped shared block, `starter` runs the transfers,
  // `process_id` appears in the log, `log_path` is init_log's result (empty:
  // no log). The pending request starts at its defaults.
  CommandHandler(link::request_table& table, TransferStarter& starter, std::uint32_t process_id,
                 std::string log_path);

  // Wipes the pending request's passwords.
  ~CommandHandler();

  CommandHandler(const CommandHandler&) = delete;
  CommandHandler& operator=(const CommandHandler&) = delete;

  // One line as read from the input: cut at its first line feed and its
  // first carriage return, logged ("Child read: %s \n", secrets masked by
  // the log), then handle_command.
  int serve_line(const char* line, FILE* out);

  // Handles one request line (cut at a line end inside it) and writes
  // exactly one line to `out`, then flushes. Returns the status of the
  // step that ran (0 when none did). Clears err_msg when the reply was
  // written, else leaves "fPrintF() failed." there.
  int handle_command(const char* line, FILE* out);

  // Finds the pending request's name in the table and reports it, or takes
  // a free slot and starts the transfer. -1, 0, or the exit code of the
  // found transfer's thread; the pending status, progress and message hold
  // the reply.
  int dispatch_request();
  // Reports the named transfer, releases its slot and erases its name: the
  // slot's status, or 1 when no slot has the name (pending untouched). A
  // transfer still running is stopped first and reported as failed
  // (kStoppedByClear), unless it completed meanwhile.
  int clear_request();
  // Releases every transfer still running; -1 with err_msg set.
  int finish_requests();
  // Erases every name when no slot is in use.
  void sweep_names();
  // Lets go of a slot: a transfer thread still running is orphaned, the
  // transfer of an ended one freed. 0.
  int release_slot(int index);
  // Releases every slot in use or held; the program then closes its link.
  void agent_shutdown();

  const link::transfer_request& pending() const { return *pending_; }
  bool options_fresh() const { return options_fresh_; }

 private:
  // Each returns the step's status and leaves its reply in reply_.
  int on_request(const char* line, const char* operands, int opcode);
  int on_option(const char* line, const char* operands);
  int read_names(const char* line, const char* operands);
  int error_reply(int status);
  void request_reply();

  void reset_pending();
  // A slot no request holds, not in use, whose last thread has ended; -1.
  int free_slot();
  // The exit code of the slot's thread (0 without one); a thread that ended
  // with a non-zero code marks its slot failed.
  int check_thread(int index);
  void log(const char* format, ...) __attribute__((format(printf, 2, 3)));

  link::request_table& table_;
  TransferStarter& starter_;
  std::uint32_t process_id_;
  std::string log_path_;
  std::unique_ptr<link::transfer_request> pending_;
  bool options_fresh_ = true;
  // Slots filled by dispatch_request and not released or erased since: a
  // slot whose preparation failed keeps its name and is not reused.
  std::array<bool, link::kSlots> held_{};
  std::string reply_;
};

}  // namespace limn::agent

#endif
