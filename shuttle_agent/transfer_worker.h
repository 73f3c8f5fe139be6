// The transfer worker: one libcurl easy handle and one thread per slot of
// the request table. prepare_transfer builds the URL and sets the handle's
// options on the command loop's thread; the slot's thread then runs the
// transfer (do_request), moving data between the slot's file and libcurl
// and keeping the slot's progress current, and records status, progress
// and message at its end.
//
// A download lands in a private temporary file in the target's folder and
// takes the target's name (and the server's file time) only when the whole
// transfer succeeded; a failed download leaves the target as it was and
// no temporary file.
//
// Threads: a transfer thread writes only its own slot's status, progress,
// message, thread_exit, bytes_done and upload_size, each through the
// vocabulary's store and write functions where the module reads it; every
// other field it needs it copied before it started, since the command loop
// may release the slot (url, thread) or erase its name while it runs. It
// never touches err_msg, which belongs to the command loop.
#ifndef LIMN_SHUTTLE_AGENT_TRANSFER_WORKER_H
#define LIMN_SHUTTLE_AGENT_TRANSFER_WORKER_H

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "transfer_starter.h"
#include "transfer_vocab.h"

namespace limn::agent {

// Longest escaped URL a slot takes.
inline constexpr std::size_t kUrlChars = 260;
// Paths of the SSH search.
inline constexpr std::size_t kPathChars = 1020;

// The URL of a request from its protocol word, host name, port, remote
// folder and remote name: "<proto>://<host><:port>/<folder>/<name>", one
// slash between the parts whether or not the folder has a leading one.
// `host_dir` is taken as given (the preparation appends its slash).
std::string plain_url(const char* proto, const char* host_name, unsigned port, const char* host_dir,
                      const char* file);

// Escapes the characters a URL cannot carry as they stand (blanks, '%',
// '#', '?', controls, bytes above 127, and "\"<>\\^`{|}") as %XX into
// `out`. False when the result is longer than `max` characters.
bool escape_url(const std::string& url, std::string& out, std::size_t max = kUrlChars);

// The URL with any "user:password@" part of its authority left out: what
// the log shows of a transfer.
std::string url_without_credentials(const std::string& url);

// The default SSH files of the user, each into `path` (capacity
// kPathChars): 0, or -1 with the path emptied and the reason in err_msg.
int find_ssh_dir(char* path);
int find_known_hosts(char* path);
int find_private_key(char* path);
int find_public_key(char* path);

struct SlotTransfer;

class TransferWorker final : public TransferStarter {
 public:
  // `log_path` is init_log's result (empty: no log). libcurl must have
  // been initialised (curl_global_init) before.
  explicit TransferWorker(std::string log_path);
  // Stops the transfers still running (their progress callbacks end
  // them, downloads removing their temporary files) and waits for their
  // threads, so no thread outlives the table it writes. Without bound: a
  // caller that cannot wait for good ends with stop_transfers first.
  ~TransferWorker() override;

  // Stops every transfer and waits at most `grace` for their threads to
  // end. Returns how many still run then (a thread blocked in a system
  // call never sees its stop flag); their temporary files are removed.
  // The worker and everything those threads use (the table, libcurl) must
  // then stay as they are until the process ends.
  int stop_transfers(std::chrono::milliseconds grace);
  // For a process about to end at once (a kill): removes the temporary
  // files of the downloads still running, and any they make afterwards.
  // Safe from another thread while the command loop runs.
  void abandon_downloads();
  TransferWorker(const TransferWorker&) = delete;
  TransferWorker& operator=(const TransferWorker&) = delete;

  int prepare_transfer(int index, link::transfer_request& slot) override;
  int start_transfer_thread(int index, link::transfer_request& slot) override;
  int thread_exit_code(int index) override;
  void release_transfer(int index, link::transfer_request& slot) override;
  bool stop_transfer(int index, std::chrono::milliseconds grace) override;

 private:
  SlotTransfer& transfer(int index);

  std::string log_path_;
  std::uint64_t threads_started_ = 0;
  std::array<std::unique_ptr<SlotTransfer>, link::kSlots> slots_;
  // Guards the making of slots_' records against abandon_downloads.
  std::mutex slots_lock_;
};

}  // namespace limn::agent

// libcurl's callbacks and the thread procedure, under the agent's names.
// `transfer` is the worker's record of a slot's transfer (SlotTransfer).
extern "C" {
LIMN_TRANSFER_API int do_request(void* transfer);
LIMN_TRANSFER_API std::size_t load_data(char* buffer, std::size_t size, std::size_t count, void* transfer);
LIMN_TRANSFER_API std::size_t save_data(char* buffer, std::size_t size, std::size_t count, void* transfer);
LIMN_TRANSFER_API int update_progress(void* transfer, std::int64_t download_total, std::int64_t download_now,
                                      std::int64_t upload_total, std::int64_t upload_now);
}

#endif
