/*
 * Serves the agent's end of the link: each request line is split into a command word and operands,
 * applied to one pending request kept apart from the shared table, and answered with one reply
 * line. Options fill the pending request; upload and download either answer an existing transfer's
 * state or copy the request into a free slot and start its thread through the starter; clear stops
 * and releases a slot. held_ keeps slots taken here out of free_slot until release_slot runs.
 */
#include "command_handler.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstring>
#include <string_view>

#include "transfer_link.h"
#include "trk.h"
#include "trk_log.h"

namespace limn::agent {

namespace {

// The module reads a reply line of at most 1019 characters; a longer one
// would arrive in two pieces.
constexpr std::size_t kReplyChars = MAX_STRLEN - 1;

const char* skip_blanks(const char* p) {
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// kNone: nothing could be scanned; kTooLong: the scan's width ran out before a backslash or the
// line's end.
enum class NameRead { kName, kNone, kTooLong };

// A name between backslashes at `p`, blanks before it skipped; *next then
// points after it and the blanks that follow. A missing closing backslash
// at the end of the line is tolerated, as the original reader did; a name
// running past kNameChars is refused rather than cut, since the cut name
// would denote another file.
NameRead read_name(const char* p, char (&name)[kNameChars + 1], const char** next) {
  int end = -1;
  // The format's blank skips any whitespace, then needs an opening backslash and at least one
  // other character, so two adjacent backslashes read as no name.
  if (str_scan(p, nullptr, " \\%255[^\\]%n", name, static_cast<unsigned>(sizeof name), &end) != 1 ||
      end < 0) {
    name[0] = 0;
    return NameRead::kNone;
  }
  const char* q = p + end;
  // Any character other than a backslash or the terminator here means the name goes on past the
  // width.
  if (*q == '\\') {
    ++q;
  } else if (*q) {
    name[0] = 0;
    return NameRead::kTooLong;
  }
  *next = skip_blanks(q);
  return NameRead::kName;
}

// A decimal number within [low, high] at the start of `value`.
bool read_number(const char* value, long long low, long long high, long long& out) {
  long long n = 0;
  // The range is checked on the 64-bit value before the caller narrows it, so 70000 for a port is
  // refused instead of wrapping to 4464.
  if (str_scan(value, nullptr, "%lld", &n) != 1 || n < low || n > high) return false;
  out = n;
  return true;
}

// One word of at most `chars` characters into `field` (unchanged otherwise).
template <std::size_t N>
bool read_word(const char* value, char (&field)[N], std::size_t chars) {
  char word[link::kTextBytes];
  // A value holding no word, empty or blanks only, fails the scan and leaves the field unchanged.
  if (str_scan(value, nullptr, "%s", word, static_cast<unsigned>(std::min(chars + 1, sizeof word))) != 1)
    return false;
  str_cpy(field, word, N - 1);
  return true;
}

// The rest of the line, blanks included, into `field` when it fits whole.
template <std::size_t N>
bool store_rest(const char* value, char (&field)[N]) {
  // A value too long is refused whole rather than stored cut: with N = 256 at most 255 characters
  // fit.
  if (std::strlen(value) > N - 1) return false;
  str_cpy(field, value, N - 1);
  return true;
}

void copy_state(const link::transfer_request& from, link::transfer_request& to) {
  // Read through the load functions and read_message, as the slot's transfer thread may still be
  // writing it; the pending request then carries that state into the reply.
  to.status = link::load_status(from);
  to.progress = static_cast<std::int16_t>(link::load_progress(from));
  link::read_message(from, to.message, sizeof to.message);
}

}  // namespace

CommandHandler::CommandHandler(link::request_table& table, TransferStarter& starter, std::uint32_t process_id,
                               std::string log_path)
    : table_(table),
      starter_(starter),
      process_id_(process_id),
      log_path_(std::move(log_path)),
      pending_(std::make_unique<link::transfer_request>()) {
  reset_pending();
}

CommandHandler::~CommandHandler() { link::wipe_secrets(*pending_); }

void CommandHandler::reset_pending() {
  // The file buffer is never written, so only the request's fields go back.
  static const link::transfer_request empty{};
  link::transfer::copy_request(empty, *pending_);
  // The value-initialised template holds zeros, so the two checks are switched on afterwards.
  pending_->check_host = 1;
  pending_->check_cert = 1;
}

void CommandHandler::log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  limn::vlog_line(log_path_.c_str(), format, args);
  va_end(args);
}

int CommandHandler::serve_line(const char* line, FILE* out) {
  // Only the part before the first CR or LF is logged and served.
  const std::string text = line ? std::string(line, std::strcspn(line, "\n\r")) : std::string();
  log("Child read: %s \n", text.c_str());
  return handle_command(text.c_str(), out);
}

int CommandHandler::handle_command(const char* line, FILE* out) {
  const std::string text = line ? std::string(line, std::strcspn(line, "\n\r")) : std::string();
  reply_.clear();
  int status = 0;
  char word[kWordChars + 1];
  const char* operands = nullptr;
  // %20s takes the command word; an empty or blank line fails and is answered with status 1 and
  // the line quoted.
  if (str_scan(text.c_str(), &operands, "%20s", word, static_cast<unsigned>(sizeof word)) != 1) {
    str_print(err_msg, MAX_STRLEN, "Missing input: '%s'", text.c_str());
    status = error_reply(1);
  } else if (link::same_word(word, "UPLOAD")) {
    status = on_request(text.c_str(), operands, link::kOpUpload);
  } else if (link::same_word(word, "DOWNLOAD")) {
    status = on_request(text.c_str(), operands, link::kOpDownload);
  } else if (link::same_word(word, "OPTION")) {
    status = on_option(text.c_str(), operands);
  } else if (link::same_word(word, "CLEAR")) {
    status = on_request(text.c_str(), operands, link::kOpClear);
  } else if (link::same_word(word, "FINISHED")) {
    status = finish_requests();
  }
  // Whatever a message holds, the reply stays one line.
  std::erase_if(reply_, [](char c) { return c == '\n' || c == '\r'; });
  // The reply goes out whatever the command: a word matching none above leaves status 0 and an
  // empty line. After a successful write err_msg is emptied, so no old text reaches a later reply.
  const int written = out ? std::fprintf(out, "%s\n", reply_.c_str()) : -1;
  if (written > 0)
    err_msg[0] = 0;
  else
    str_cpy(err_msg, "fPrintF() failed.", MAX_STRLEN);
  // Flushed so the module, which waits for this line, reads it at once.
  if (out) std::fflush(out);
  return status;
}

int CommandHandler::error_reply(int status) {
  reply_ = link::transfer::reply_line(status, 0, err_msg, kReplyChars);
  return status;
}

void CommandHandler::request_reply() {
  strdelstr(pending_->message, "\n\r");
  reply_ = link::transfer::reply_line(pending_->status, pending_->progress, pending_->message, kReplyChars);
}

int CommandHandler::on_request(const char* line, const char* operands, int opcode) {
  if (opcode == link::kOpUpload) pending_->upload = 1;
  if (opcode == link::kOpDownload) pending_->upload = 0;
  if (read_names(line, operands) != 0) return error_reply(1);
  const int result = opcode == link::kOpClear ? clear_request() : dispatch_request();
  request_reply();
  return result;
}

int CommandHandler::read_names(const char* line, const char* operands) {
  options_fresh_ = false;
  char name[kNameChars + 1];
  const char* rest = operands;
  switch (read_name(operands, name, &rest)) {
    case NameRead::kNone: str_print(err_msg, MAX_STRLEN, "Invalid option: '%s'", line); return -1;
    case NameRead::kTooLong: str_print(err_msg, MAX_STRLEN, "Invalid remote filename: '%s'", line); return -1;
    case NameRead::kName: break;
  }
  str_cpy(pending_->file, name, link::kTextBytes - 1);
  // A name of one character, as in \a\, is refused.
  if (std::strlen(name) < 2) {
    str_print(err_msg, MAX_STRLEN, "Invalid remote filename: '%s'", line);
    return -1;
  }
  // Nothing after the first name: the local name stays as an option set it.
  if (!*rest) return 0;
  switch (read_name(rest, name, &rest)) {
    case NameRead::kNone:
      // No second name (an empty one included): the local name stays.
      return 0;
    case NameRead::kTooLong: str_print(err_msg, MAX_STRLEN, "Invalid local filename: '%s'", line); return -1;
    case NameRead::kName: break;
  }
  str_cpy(pending_->local_file, name, link::kTextBytes - 1);
  if (std::strlen(name) < 2) {
    str_print(err_msg, MAX_STRLEN, "Invalid local filename: '%s'", line);
    return -1;
  }
  return 0;
}

int CommandHandler::on_option(const char* line, const char* operands) {
  // The first option after a request line starts afresh: fields go back to their defaults, and
  // stale names are swept when no slot holds a URL.
  if (!options_fresh_) {
    reset_pending();
    sweep_names();
    options_fresh_ = true;
  }
  char word[kOptionWordChars + 1];
  const char* value = operands;
  // %12s takes the option word; blanks before the value are then skipped, so a stored rest keeps
  // blanks only inside and at its end.
  if (str_scan(operands, &value, "%12s", word, static_cast<unsigned>(sizeof word)) != 1) {
    str_print(err_msg, MAX_STRLEN, "Invalid option: '%s'", line);
    return error_reply(1);
  }
  value = skip_blanks(value);
  link::transfer_request& p = *pending_;
  long long n = 0;
  bool accepted = false;
  switch (get_option(word)) {
    // The local file, local folder and host folder may be set empty; the passwords and keys below
    // need some text.
    case link::kOptLocalFile: accepted = store_rest(value, p.local_file); break;
    case link::kOptLocalDir: accepted = store_rest(value, p.local_dir); break;
    case link::kOptHostDir: accepted = store_rest(value, p.host_dir); break;
    case link::kOptHostPass: accepted = *value && store_rest(value, p.host_pass); break;
    case link::kOptProxyPass: accepted = *value && store_rest(value, p.proxy_pass); break;
    case link::kOptPubKey: accepted = *value && store_rest(value, p.pub_key); break;
    case link::kOptPrivKey: accepted = *value && store_rest(value, p.priv_key); break;
    case link::kOptKnownHosts: accepted = *value && store_rest(value, p.known_hosts); break;
    case link::kOptHostName: accepted = read_word(value, p.host_name, link::kTextBytes - 1); break;
    case link::kOptHostUser: accepted = read_word(value, p.host_user, link::kTextBytes - 1); break;
    case link::kOptProxyName: accepted = read_word(value, p.proxy_name, link::kTextBytes - 1); break;
    case link::kOptProxyUser: accepted = read_word(value, p.proxy_user, link::kTextBytes - 1); break;
    case link::kOptProto: accepted = read_word(value, p.proto, kProtoChars); break;
    case link::kOptHostPort:
      if ((accepted = read_number(value, 0, UINT16_MAX, n))) p.host_port = static_cast<std::uint16_t>(n);
      break;
    case link::kOptProxyPort:
      if ((accepted = read_number(value, 0, UINT16_MAX, n))) p.proxy_port = static_cast<std::uint16_t>(n);
      break;
    case link::kOptMaxSpeed:
      if ((accepted = read_number(value, 0, UINT32_MAX, n))) p.max_speed = static_cast<std::uint32_t>(n);
      break;
    case link::kOptCheckHost:
      if ((accepted = read_number(value, INT32_MIN, INT32_MAX, n)))
        p.check_host = static_cast<std::int32_t>(n);
      break;
    case link::kOptCheckCert:
      if ((accepted = read_number(value, INT32_MIN, INT32_MAX, n)))
        p.check_cert = static_cast<std::int32_t>(n);
      break;
    default:  // "file" and words not in the table
      break;
  }
  // Unknown words and "file" come here too, answered as an illegal value with the whole line
  // quoted.
  if (!accepted) {
    str_print(err_msg, MAX_STRLEN, "illegal value: '%s'", line);
    return error_reply(1);
  }
  // err_msg was emptied after the previous reply went out, so a success reply normally carries no
  // message, only status 0 and the table's overall progress.
  reply_ = link::transfer::reply_line(0, link::overall_progress(table_), err_msg, kReplyChars);
  return 0;
}

// 0 when no thread is recorded; else the starter's exit code, kStillActive while running, and a
// thread that ended with a nonzero code marks its slot failed.
int CommandHandler::check_thread(int index) {
  link::transfer_request& slot = table_.slot[index];
  if (slot.thread == 0) return 0;
  const int code = starter_.thread_exit_code(index);
  if (code != 0 && code != link::kStillActive) link::store_status(slot, link::kFailed);
  return code;
}

// A slot is free when it holds no URL, is not held and has no running thread; -1 when all kSlots
// are taken.
int CommandHandler::free_slot() {
  for (int i = 0; i < link::kSlots; ++i) {
    // A released slot whose thread still runs would be written by two
    // transfers at once.
    if (!table_.slot[i].url[0] && !held_[i] && starter_.thread_exit_code(i) != link::kStillActive) return i;
  }
  return -1;
}

int CommandHandler::dispatch_request() {
  link::transfer_request& p = *pending_;
  // Failed unless a branch below sets otherwise; the found branch takes the slot's own state.
  p.status = link::kFailed;
  const int found = link::find_request(table_, p.file);
  if (found >= 0) {
    link::transfer_request& slot = table_.slot[found];
    const int code = check_thread(found);
    const int status = link::load_status(slot);
    log("Shuttle child found request %d in state %d (%s) \n", found, status, link::status_text(status));
    copy_state(slot, p);
    // Still running: status 0, the reply showing the live progress.
    if (slot.thread != 0 && code == link::kStillActive) return 0;
    if (status == link::kFinished && slot.upload)
      log("Child finished request %d with status %d. Uploaded '%s' \n", found, code, slot.file);
    else if (status == link::kFinished)
      log("Child finished request %d with status %d. Downloaded '%s' \n", found, code, slot.file);
    else
      log("Child: request %d for '%s' failed (%d): %s\n", found, slot.file, status, p.message);
    // Ended: the thread's exit code, or -1 when no thread was recorded.
    return slot.thread != 0 ? code : -1;
  }
  const int index = free_slot();
  if (index < 0) {
    str_print(p.message, link::kMessageChars, "Cannot create more than %d requests.", link::kSlots);
    p.status = link::kInvalid;
    return -1;
  }
  link::transfer_request& slot = table_.slot[index];
  // The slot takes the pending request and stays held until release_slot, even if preparation
  // fails.
  link::transfer::copy_request(p, slot);
  held_[index] = true;
  slot.message[0] = 0;
  // A new transfer starts from nothing, whatever an earlier status query
  // left in the pending request.
  slot.progress = 0;
  int result = starter_.prepare_transfer(index, slot);
  if (result == 0) {
    log("Child %d starting new thread for request %d\n", static_cast<int>(process_id_), index);
    // The reply tells what was started: read before the thread can change
    // the slot, so a quick transfer does not answer with its progress.
    link::read_message(slot, p.message, sizeof p.message);
    result = starter_.start_transfer_thread(index, slot);
  }
  if (result == 0) {
    p.status = link::kRunning;
    p.progress = 0;
    return 0;
  }
  // Preparation or thread start failed: the slot's message explains it, and the slot stays held
  // until a sweep or shutdown releases it.
  link::read_message(slot, p.message, sizeof p.message);
  log("Child request %d for '%s' failed: %s\n", index, slot.file, p.message);
  p.status = link::kInvalid;
  return result;
}

int CommandHandler::clear_request() {
  link::transfer_request& p = *pending_;
  const int found = link::find_request(table_, p.file);
  if (found < 0) return link::kInvalid;
  link::transfer_request& slot = table_.slot[found];
  const bool running = slot.thread != 0 && check_thread(found) == link::kStillActive;
  int status = link::load_status(slot);
  log("Shuttle child found request %d in state %d (%s) \n", found, status, link::status_text(status));
  // Released, a running transfer would go on writing and keep its slot
  // from new requests; nor may its file appear after the caller was told
  // it stopped.
  const bool stopped = running && starter_.stop_transfer(found, kClearGrace);
  if (running) {
    // Checked again after the stop, since an ended thread's code may have marked the slot failed.
    check_thread(found);
    status = link::load_status(slot);
  }
  copy_state(slot, p);
  if (stopped) {
    status = link::kFailed;
    p.status = link::kFailed;
    p.progress = 0;
    str_cpy(p.message, kStoppedByClear, link::kMessageChars);
    log("Child: request %d for '%s' failed (%d): %s\n", found, slot.file, status, p.message);
  }
  release_slot(found);
  // The name is emptied after release, so the slot no longer answers to it.
  slot.file[0] = 0;
  return status;
}

int CommandHandler::finish_requests() {
  // Only slots whose status is running are released; no reply is formed, and the module reads none
  // for this command.
  for (int i = 0; i < link::kSlots; ++i)
    if (link::load_status(table_.slot[i]) == link::kRunning) release_slot(i);
  str_cpy(err_msg, "Child terminating upon caller request", MAX_STRLEN);
  return -1;
}

void CommandHandler::sweep_names() {
  for (const link::transfer_request& slot : table_.slot)
    if (slot.url[0]) return;
  for (int i = 0; i < link::kSlots; ++i) {
    // A slot whose preparation failed holds its transfer until now.
    if (held_[i]) release_slot(i);
    table_.slot[i].file[0] = 0;
  }
}

int CommandHandler::release_slot(int index) {
  link::transfer_request& slot = table_.slot[index];
  // A thread still running is orphaned rather than released; the slot is cleared anyway and
  // free_slot skips it until the thread ends.
  if (starter_.thread_exit_code(index) == link::kStillActive) {
    if (slot.thread != 0) log("Orphaning unfinished transfer of %s\n", slot.url);
  } else {
    starter_.release_transfer(index, slot);
  }
  slot.thread = 0;
  slot.url[0] = 0;
  held_[index] = false;
  return 0;
}

void CommandHandler::agent_shutdown() {
  // Every slot with a URL or held is released, running threads orphaned as in release_slot.
  for (int i = 0; i < link::kSlots; ++i)
    if (table_.slot[i].url[0] || held_[i]) release_slot(i);
}

}  // namespace limn::agent
