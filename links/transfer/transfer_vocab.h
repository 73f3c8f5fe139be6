// The words and the shared request table of the transfer pair. The module
// `shuttle` and the agent `shuttle64` compile this same code and map the
// same table as the block "LIMN_MEMORY_%08X" of the module's process id, so
// the record's layout is fixed to the byte and checked when compiling.
//
// Who writes what, without a lock: the agent's main thread fills a free slot
// and later releases it (url[0] = 0) or erases its name (file[0] = 0); a
// transfer thread writes only its own slot's status, progress, message,
// thread_exit, bytes_done, upload_size and file buffer; the module reads
// name, message, status, progress and the thread fields, and writes only
// thread_dup. Status, progress and thread_exit are therefore read and
// written only through the functions below, each one aligned access that a
// reader in either process sees whole.
#ifndef LIMN_SHUTTLE_TRANSFER_VOCAB_H
#define LIMN_SHUTTLE_TRANSFER_VOCAB_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#define LIMN_TRANSFER_API __attribute__((visibility("default")))

namespace limn::link {

inline constexpr int kSlots = 32;
inline constexpr std::size_t kTextBytes = 1021;    // string fields: 1020 characters and the terminator
inline constexpr std::size_t kProtoBytes = 17;     // 16 characters
inline constexpr std::size_t kMessageBytes = 260;  // 255 characters; libcurl's error buffer (256) fits
inline constexpr std::size_t kMessageChars = 255;
inline constexpr std::size_t kFileBufferBytes = 65952;
inline constexpr std::size_t kWordBytes = 12;  // table entries: 11 characters and the terminator

// Exit code of a thread that has not ended (Windows' STILL_ACTIVE); the
// same number in both processes and in the log.
inline constexpr std::int32_t kStillActive = 259;

// Operations, options and protocols: the index is the position in the
// tables below and travels between the two processes, so it never changes.
enum Opcode : int { kOpOption, kOpUpload, kOpDownload, kOpFinished, kOpClear, kOpProgress, kOpcodeCount };

enum OptionIndex : int {
  kOptFile,  // accepted by the module as a string, refused by the agent
  kOptLocalFile,
  kOptLocalDir,
  kOptHostDir,
  kOptHostName,
  kOptHostPort,
  kOptHostUser,
  kOptHostPass,
  kOptProxyName,
  kOptProxyPort,
  kOptProxyUser,
  kOptProxyPass,
  kOptProto,
  kOptMaxSpeed,
  kOptCheckHost,
  kOptCheckCert,
  kOptPubKey,
  kOptPrivKey,
  kOptKnownHosts,
  kOptionCount
};

// 3 and 5 are tunnelled through an HTTP proxy; 2, 3, 5 and 6 get the
// certificate, host and SSH key settings.
enum Proto : int { kFtp, kHttp, kHttps, kSftp, kFile, kScp, kFtps, kTftp, kProtoCount };

// Request states (a slot's status).
enum Status : int {
  kStarting = 0,  // slot filled, not yet running
  kInvalid = 1,   // could not be set up (the message says why); also "no such name"
  kFailed = 2,    // ran and failed, or its thread ended with a non-zero code
  kFinished = 3,  // completed, the file is in place
  kRunning = 4,   // the transfer thread is running
};

// The kind of value an option takes; the module reads the value by it.
enum class OptionKind { kString, kNumber, kLogical };

inline constexpr char kOpcodeWords[kOpcodeCount][kWordBytes] = {"option",   "upload", "download",
                                                                "finished", "clear",  "progress"};
inline constexpr char kOptionWords[kOptionCount][kWordBytes] = {
    "file",      "localfile", "localdir",  "hostdir",   "hostname",  "hostport", "hostuser",
    "hostpass",  "proxyname", "proxyport", "proxyuser", "proxypass", "proto",    "maxspeed",
    "checkhost", "checkcert", "pubkey",    "privkey",   "knownhosts"};
inline constexpr char kProtoWords[kProtoCount][kWordBytes] = {"ftp",  "http", "https", "sftp",
                                                              "file", "scp",  "ftps",  "tftp"};

// One transfer: the agent's pending request and each slot of the table.
//
// The layout is the one both widths of the original build share, where
// handles and pointers take 8 bytes (a 32-bit build used the first 4). Here
// those slots are fixed-width integers, not pointer types: a value is only
// meaningful in the process that stored it, and the other process must not
// dereference it, so no pointer type may suggest otherwise. Every field lies
// on its natural alignment; the reserved fields fill the gaps, so the
// compiler adds no padding (checked below).
struct transfer_request {
  char url[kTextBytes];         // escaped URL; non-empty while the slot is in use
  char local_file[kTextBytes];  // shorter than 2 characters: the remote name is used
  char file[kTextBytes];        // remote name, the key (letter case ignored); empty = no entry
  char local_dir[kTextBytes];
  char host_dir[kTextBytes];
  char host_name[kTextBytes];
  std::uint16_t host_port;      // 0: the protocol's default
  char proxy_name[kTextBytes];  // 2 characters or fewer: no proxy
  std::uint8_t reserved_7149;
  std::uint16_t proxy_port;  // 0: not set
  char proxy_user[kTextBytes];
  char proxy_pass[kTextBytes];
  char host_user[kTextBytes];
  char host_pass[kTextBytes];
  char proto[kProtoBytes];
  char known_hosts[kTextBytes];
  char pub_key[kTextBytes];
  char priv_key[kTextBytes];
  std::int32_t upload;  // 1 upload, 0 download
  std::int32_t check_host;
  std::int32_t check_cert;
  char message[kMessageBytes];  // the last error or status text
  std::int32_t status;          // Status; load_status / store_status
  std::int16_t progress;        // percent; load_progress / store_progress
  std::uint8_t reserved_14594[2];
  // The transfer thread's exit code, kStillActive while it runs; published
  // by the thread itself so that the module can judge a thread it cannot
  // query (the POSIX stand-in for GetExitCodeThread on thread_dup). Lies in
  // bytes the original left reserved.
  std::int32_t thread_exit;
  std::uint64_t thread;      // agent: non-zero while a transfer thread belongs to the slot
  std::uint64_t thread_dup;  // module: the thread's handle in the module's process
  std::uint64_t curl;        // agent only: the transfer library's easy handle
  std::uint32_t max_speed;   // bytes per second; up to 10: no limit
  std::int32_t bytes_done;
  // Agent only: room for the transfer's buffered file. The place and size
  // are part of the layout; the library's RecordBuffer does not fit here
  // (66,584 bytes with MAX_STRLEN 1020), so the worker keeps it elsewhere.
  unsigned char file_buffer[kFileBufferBytes];
  std::int32_t upload_size;
  std::uint8_t reserved_80588[12];
};

// The 32 slots filling the shared block.
struct request_table {
  transfer_request slot[kSlots];
};

static_assert(std::is_standard_layout_v<transfer_request> && std::is_trivially_copyable_v<transfer_request>);
static_assert(offsetof(transfer_request, url) == 0);
static_assert(offsetof(transfer_request, local_file) == 1021);
static_assert(offsetof(transfer_request, file) == 2042);
static_assert(offsetof(transfer_request, local_dir) == 3063);
static_assert(offsetof(transfer_request, host_dir) == 4084);
static_assert(offsetof(transfer_request, host_name) == 5105);
static_assert(offsetof(transfer_request, host_port) == 6126);
static_assert(offsetof(transfer_request, proxy_name) == 6128);
static_assert(offsetof(transfer_request, reserved_7149) == 7149);
static_assert(offsetof(transfer_request, proxy_port) == 7150);
static_assert(offsetof(transfer_request, proxy_user) == 7152);
static_assert(offsetof(transfer_request, proxy_pass) == 8173);
static_assert(offsetof(transfer_request, host_user) == 9194);
static_assert(offsetof(transfer_request, host_pass) == 10215);
static_assert(offsetof(transfer_request, proto) == 11236);
static_assert(offsetof(transfer_request, known_hosts) == 11253);
static_assert(offsetof(transfer_request, pub_key) == 12274);
static_assert(offsetof(transfer_request, priv_key) == 13295);
static_assert(offsetof(transfer_request, upload) == 14316);
static_assert(offsetof(transfer_request, check_host) == 14320);
static_assert(offsetof(transfer_request, check_cert) == 14324);
static_assert(offsetof(transfer_request, message) == 14328);
static_assert(offsetof(transfer_request, status) == 14588);
static_assert(offsetof(transfer_request, progress) == 14592);
static_assert(offsetof(transfer_request, reserved_14594) == 14594);
static_assert(offsetof(transfer_request, thread_exit) == 14596);
static_assert(offsetof(transfer_request, thread) == 14600);
static_assert(offsetof(transfer_request, thread_dup) == 14608);
static_assert(offsetof(transfer_request, curl) == 14616);
static_assert(offsetof(transfer_request, max_speed) == 14624);
static_assert(offsetof(transfer_request, bytes_done) == 14628);
static_assert(offsetof(transfer_request, file_buffer) == 14632);
static_assert(offsetof(transfer_request, upload_size) == 80584);
static_assert(offsetof(transfer_request, reserved_80588) == 80588);
static_assert(sizeof(transfer_request) == 80600);
static_assert(sizeof(request_table) == 2579200);

// The shared fields are touched through std::atomic_ref, which must be
// lock-free to work between processes, and needs its type's alignment.
static_assert(std::atomic_ref<std::int32_t>::is_always_lock_free &&
              std::atomic_ref<std::int16_t>::is_always_lock_free &&
              std::atomic_ref<char>::is_always_lock_free);
static_assert(offsetof(transfer_request, status) % std::atomic_ref<std::int32_t>::required_alignment == 0);
static_assert(offsetof(transfer_request, thread_exit) % std::atomic_ref<std::int32_t>::required_alignment ==
              0);
static_assert(offsetof(transfer_request, progress) % std::atomic_ref<std::int16_t>::required_alignment == 0);
static_assert(sizeof(transfer_request) % alignof(transfer_request) == 0);

// ---- single stores and loads of the shared fields -------------------------
// A status is stored after the message it goes with (release), and read
// before it (acquire), so a reader that sees "failed" sees its message too.
int load_status(const transfer_request& r);
void store_status(transfer_request& r, int status);
int load_progress(const transfer_request& r);
void store_progress(transfer_request& r, int progress);
int load_thread_exit(const transfer_request& r);
void store_thread_exit(transfer_request& r, int code);

// Copies the message out, at most size - 1 characters and never more than
// the field holds, always terminated; byte by byte with single loads, since
// the transfer thread may rewrite it meanwhile (the text may then be mixed).
void read_message(const transfer_request& r, char* out, std::size_t size);
// Replaces the message (cut to 255 characters) with single byte stores.
void write_message(transfer_request& r, std::string_view text);
// Overwrites the passwords (host_pass, proxy_pass) with zeros, in stores
// the compiler cannot drop even when the record is about to go.
void wipe_secrets(transfer_request& r);

// ---- lookups ----------------------------------------------------------------
// Letter case is ignored (ASCII).
bool same_word(std::string_view a, std::string_view b);
// The slot's name equals `name`, letter case ignored; an empty name never
// matches, and the slot's field is read no further than its size.
bool has_name(const transfer_request& r, std::string_view name);

OptionKind option_kind(int option);  // kString for an index outside the table
// "starting", "invalid", "failed", "finished", "up/downloading", else "unknown".
const char* status_text(int status);
int clamp_progress(int progress);  // to 0..100

// The first slot named `name`, or -1.
int find_request(const request_table& table, std::string_view name);
// get_status and get_progress over a given table.
int request_status(const request_table& table, const char* name, char* message, std::size_t size,
                   int* progress);
int overall_progress(const request_table& table);

}  // namespace limn::link

// ---- the exported functions of both programs -------------------------------
extern "C" {

// The table the exported functions read: the view of the shared block this
// process has mapped, null while none is.
LIMN_TRANSFER_API extern limn::link::request_table* shared_requests;

// 0..5, 0..18, 0..7, or -1: the index of the first table word equal to
// `word` with letter case ignored.
LIMN_TRANSFER_API int get_opcode(const char* word);
LIMN_TRANSFER_API int get_option(const char* word);
LIMN_TRANSFER_API int get_proto(const char* word);

// The status of the transfer `name`: its message into `message` (at most
// the smaller of `size` and 256 bytes, terminator included) and its progress
// clamped to 0..100. 1 (message empty, progress 0) when no slot has the
// name or no table is mapped; 2 when the slot's thread ended with a code
// other than 0, whatever the stored status says.
LIMN_TRANSFER_API int get_status(const char* name, char* message, std::size_t size, int* progress);

// The mean of the clamped progress of every named slot, rounded half up;
// 0 when no slot has a name.
LIMN_TRANSFER_API int get_progress(void);

}  // extern "C"

#endif
