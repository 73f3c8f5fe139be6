/*
 * Implements the shared request table's accessors, lookups and the exported C functions. Status,
 * progress, thread_exit and message bytes are read and written one aligned field at a time through
 * std::atomic_ref. Status and thread_exit use release on store and acquire on load, so text
 * written before a status is seen by whoever reads that status. request_status and
 * overall_progress work on any table. The exported functions apply them to shared_requests and
 * return neutral values while it is null.
 */
#include "transfer_vocab.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

extern "C" {
// Stays null until this process maps the shared block; get_status and get_progress test it on
// every call.
limn::link::request_table* shared_requests = nullptr;
}

namespace limn::link {

namespace {

// atomic_ref takes no const object; the fields are only read through it.
template <class T>
std::atomic_ref<T> shared(const T& field) {
  // Stores also pass through here, but store_* hand in fields of a non-const record, so the cast
  // never writes into a const object.
  return std::atomic_ref<T>(const_cast<T&>(field));
}

// Only ASCII letters change; every other byte, including high ones, is compared as it is.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

template <std::size_t N>
int lookup(const char (&table)[N][kWordBytes], const char* word) {
  if (!word) return -1;
  // The table entry is read up to its terminator, and the first matching index wins; for example,
  // "Upload" gives 1.
  for (std::size_t i = 0; i < N; ++i)
    if (same_word(table[i], word)) return static_cast<int>(i);
  return -1;
}

}  // namespace

// Acquire pairs with the release in store_status, so a message written before the status is
// visible after it is loaded.
int load_status(const transfer_request& r) { return shared(r.status).load(std::memory_order_acquire); }
void store_status(transfer_request& r, int status) {
  shared(r.status).store(static_cast<std::int32_t>(status), std::memory_order_release);
}
// Relaxed, because no other data is published with the progress; readers pass it through
// clamp_progress.
int load_progress(const transfer_request& r) { return shared(r.progress).load(std::memory_order_relaxed); }
void store_progress(transfer_request& r, int progress) {
  shared(r.progress).store(static_cast<std::int16_t>(progress), std::memory_order_relaxed);
}
int load_thread_exit(const transfer_request& r) {
  return shared(r.thread_exit).load(std::memory_order_acquire);
}
void store_thread_exit(transfer_request& r, int code) {
  shared(r.thread_exit).store(static_cast<std::int32_t>(code), std::memory_order_release);
}

void read_message(const transfer_request& r, char* out, std::size_t size) {
  if (!out || size == 0) return;
  // For example, size 256 gives most = 255; a larger size is still capped at 259 by the field.
  const std::size_t most = std::min(size - 1, kMessageBytes - 1);
  std::size_t n = 0;
  for (; n < most; ++n) {
    char c = shared(r.message[n]).load(std::memory_order_relaxed);
    if (!c) break;
    out[n] = c;
  }
  // n is at most most, which is below size, so the terminator always fits in out.
  out[n] = 0;
}

void write_message(transfer_request& r, std::string_view text) {
  // At most 255 characters, so the terminator at index n stays inside the 260-byte field.
  const std::size_t n = std::min(text.size(), kMessageChars);
  for (std::size_t i = 0; i < n; ++i) shared(r.message[i]).store(text[i], std::memory_order_relaxed);
  shared(r.message[n]).store(0, std::memory_order_relaxed);
}

void wipe_secrets(transfer_request& r) {
  for (char* field : {r.host_pass, r.proxy_pass}) {
    // Volatile stores cannot be removed even when the record is about to be freed.
    volatile char* p = field;
    for (std::size_t i = 0; i < kTextBytes; ++i) p[i] = 0;
  }
}

bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool has_name(const transfer_request& r, std::string_view name) {
  if (name.empty()) return false;
  // An unterminated field is compared over all 1021 bytes and never beyond them.
  const void* end = std::memchr(r.file, 0, sizeof r.file);
  const std::size_t len =
      end ? static_cast<std::size_t>(static_cast<const char*>(end) - r.file) : sizeof r.file;
  return same_word(std::string_view(r.file, len), name);
}

OptionKind option_kind(int option) {
  switch (option) {
    case kOptHostPort:
    case kOptProxyPort:
    case kOptMaxSpeed: return OptionKind::kNumber;
    case kOptCheckHost:
    case kOptCheckCert: return OptionKind::kLogical;
    default: return OptionKind::kString;
  }
}

const char* status_text(int status) {
  switch (status) {
    case kStarting: return "starting";
    case kInvalid: return "invalid";
    case kFailed: return "failed";
    case kFinished: return "finished";
    case kRunning: return "up/downloading";
    default: return "unknown";
  }
}

int clamp_progress(int progress) { return std::clamp(progress, 0, 100); }

int find_request(const request_table& table, std::string_view name) {
  for (int i = 0; i < kSlots; ++i)
    if (has_name(table.slot[i], name)) return i;
  return -1;
}

int request_status(const request_table& table, const char* name, char* message, std::size_t size,
                   int* progress) {
  if (message && size > 0) message[0] = 0;
  if (progress) *progress = 0;
  // A null name is treated like an unknown one.
  const int i = name ? find_request(table, name) : -1;
  if (i < 0) return kInvalid;
  const transfer_request& r = table.slot[i];
  // Never more than 256 bytes, whatever size the caller gives.
  read_message(r, message, std::min<std::size_t>(size, 256));
  // A thread that ended with an error counts as failed before it could
  // record so itself.
  if (r.thread != 0) {
    const int code = load_thread_exit(r);
    // An exit code of 0 or kStillActive falls through to the stored status.
    if (code != 0 && code != kStillActive) return kFailed;
  }
  if (progress) *progress = clamp_progress(load_progress(r));
  return load_status(r);
}

int overall_progress(const request_table& table) {
  int sum = 0;
  int named = 0;
  for (const transfer_request& r : table.slot) {
    if (!r.file[0]) continue;
    sum += clamp_progress(load_progress(r));
    ++named;
  }
  // Rounds half up: slots at 50 and 51 give sum 101 and named 2, so (202 + 2) / 4 = 51.
  return named ? (2 * sum + named) / (2 * named) : 0;
}

}  // namespace limn::link

extern "C" {

int get_opcode(const char* word) { return limn::link::lookup(limn::link::kOpcodeWords, word); }
int get_option(const char* word) { return limn::link::lookup(limn::link::kOptionWords, word); }
int get_proto(const char* word) { return limn::link::lookup(limn::link::kProtoWords, word); }

int get_status(const char* name, char* message, std::size_t size, int* progress) {
  // With no table mapped, the result matches an unknown name: status 1, empty message, progress 0.
  if (!shared_requests) {
    if (message && size > 0) message[0] = 0;
    if (progress) *progress = 0;
    return limn::link::kInvalid;
  }
  return limn::link::request_status(*shared_requests, name, message, size, progress);
}

int get_progress(void) { return shared_requests ? limn::link::overall_progress(*shared_requests) : 0; }

}  // extern "C"
