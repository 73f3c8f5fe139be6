/*
 * Carries out one import and its reply. import_log_file allocates a zeroed device record and a
 * RecordExport, loads the file, checks that the data size fits a 32-bit signed number, and creates
 * a shared block named from this thread's id. The export then fills the block through a callback
 * that writes via the block's descriptor, and afterwards fills the device record and unit list.
 * write_reply turns that ImportResult into DEVICE, UNIT, DATA and END lines, formatting each
 * grammar field through value_text. It dereferences result.device, so it must follow a successful
 * import_log_file. Every failure leaves its reason in err_msg.
 */
#include "agent_import.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <new>
#include <span>

#include "limn/thread_id.h"
#include "record_export.h"
#include "trk_log.h"
#include "wsl_grammar.h"

namespace limn::agent {

char agent_log_path[MAX_STRLEN + 1];

namespace {

// Narrowed to int so it can be logged with %d and passed to data_block_name.
int thread_id() { return static_cast<int>(limn::current_thread_id()); }

}  // namespace

void agent_log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The va_list is handed on whole, so the caller's format and arguments reach the log in one
  // call.
  limn::vlog_line(agent_log_path, format, args);
  va_end(args);
}

// Example: 1.0 has the bits 0x3FF0000000000000, so the bytes go out as 00 00 00 00 00 00 F0 3F,
// giving "000000000000F03F".
std::string double_hex(double value) {
  std::uint64_t bits;
  static_assert(sizeof bits == sizeof value);
  std::memcpy(&bits, &value, sizeof bits);
  unsigned char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
  char hex[2 * sizeof bytes + 1];
  bin2hex(hex, bytes, static_cast<int>(sizeof bytes));
  return hex;
}

std::string one_line(const char* text) {
  std::string out(text);
  for (char& c : out) {
    // Only LF and CR are replaced, one for one, so the text keeps its length and every other byte.
    if (c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

LineRead read_request_line(FILE* input, std::string& line, std::size_t capacity) {
  const LineRead verdict = limn::read_line(input, line, capacity);
  // A refused line is emptied so none of its cut text can be taken for a request.
  if (verdict == LineRead::kTooLong) line.clear();
  return verdict;
}

void* create_data_block(std::string& name, std::uint32_t size, limn::SharedBlock& block) {
  // Names come from the thread id, so two threads of one agent never ask for the same block name.
  name = limn::link::wsl::data_block_name(static_cast<std::uint32_t>(thread_id()));
  const int error = limn::SharedBlock::create(name, size, block);
  if (error != 0) {
    str_print(err_msg, MAX_STRLEN, "%sCreateFileMapping(%s) failed",
              limn::shared_block_refusal(error, name).c_str(), name.c_str());
    // The error is also stored in errno, where it stays visible to the caller after report_err.
    errno = error;
    report_err(errno, "shared_memory");
    return nullptr;
  }
  agent_log("Thread %0d created file map %s of %d B.\n", thread_id(), name.c_str(), static_cast<int>(size));
  return block.data();
}

int import_log_file(const char* path, ImportResult& result) {
  agent_log("Thread %0d started importing file '%s'.\n", thread_id(), path);
  try {
    result.device = std::make_unique<wsl_device>();
    result.log = std::make_unique<RecordExport>();
  } catch (const std::bad_alloc&) {
    str_cpy(err_msg, "Malloc() failed", MAX_STRLEN);
    return -1;
  }
  // Zeroing means any field that fill_info leaves unset goes out as 0 or as an empty text.
  std::memset(result.device.get(), 0, sizeof(wsl_device));

  int status = 0;
  void* view = nullptr;
  RecordExport& log = *result.log;
  if (!check_file(path)) {
    str_print(err_msg, MAX_STRLEN, "File '%s' not found.", path);
    status = -1;
  } else if (log.load_log_file(path) != 0) {
    status = -1;
  } else {
    const std::uint64_t bytes = log.data_block_size();
    // Sizes and row counts travel as 32-bit signed numbers.
    if (bytes > static_cast<std::uint64_t>(INT_MAX)) {
      str_print(err_msg, MAX_STRLEN, "Log too large: %llu bytes of data.",
                static_cast<unsigned long long>(bytes));
      status = -1;
    } else {
      // The check above guarantees that the narrowing keeps the whole value.
      result.size = static_cast<std::uint32_t>(bytes);
      view = create_data_block(result.block_name, result.size, result.block);
      if (view == nullptr) {
        agent_log("Child Error: %s.\n", err_msg);
        // This path returns before the shared failure log line below; the error was already logged
        // on the line above, and no view exists to unmap.
        return -1;
      }
      // Written through the block's descriptor: the agent never touches the
      // view's pages itself (see SharedBlock::write_at).
      const limn::SharedBlock& block = result.block;
      // Each call of the callback writes one run of doubles at its byte offset; a nonzero return
      // from it is taken as the status of fill_data_block.
      status = log.fill_data_block(
          [&block](std::size_t offset, std::span<const double> values) {
            const int error = block.write_at(offset, values.data(), values.size_bytes());
            if (error == 0) return 0;
            str_print(err_msg, MAX_STRLEN, "Writing file map %s failed", block.name().c_str());
            errno = error;
            return report_err(errno, "shared_memory");
          },
          result.size);
      // Device and unit records are filled only after the block holds all of its data.
      if (status == 0) status = log.fill_info(*result.device, result.units);
      if (status == 0)
        agent_log("Thread %d read %d bytes from '%s'. \n", thread_id(), static_cast<int>(result.size), path);
    }
  }
  if (status != 0) agent_log("Thread %d failed to import '%s': %s \n", thread_id(), path, err_msg);
  // The block stays named for the reader; only the view goes.
  if (view != nullptr) result.block.unmap();
  return status;
}

namespace {

namespace grammar = limn::link::wsl;

// A field's value as the line carries it; notes go line by line instead.
template <typename Record>
std::string value_text(const Record& record, const grammar::Field& f) {
  switch (f.kind) {
    case grammar::Kind::kNumber:
    case grammar::Kind::kCount: {
      // Unsigned: a value of 2^31 or more keeps its digits instead of
      // turning negative.
      char digits[16];
      // The field's width gives the zero padding; the 16-byte buffer holds any unsigned value in
      // decimal.
      std::snprintf(digits, sizeof digits, "%0*u", f.width, grammar::number_of(record, f));
      return digits;
    }
    case grammar::Kind::kDouble: return double_hex(grammar::double_of(record, f));
    case grammar::Kind::kText:
    case grammar::Kind::kNote: break;
  }
  return one_line(grammar::text_of(record, f));
}

}  // namespace

int write_reply(FILE* output, const ImportResult& result) {
  const wsl_device& d = *result.device;
  const auto device_line = [output](const grammar::Field& f, const std::string& value) {
    std::fprintf(output, "%s %0*d %s\n", grammar::kDeviceWord, grammar::kDeviceNumberDigits, f.number,
                 value.c_str());
  };
  // Fields go out in table order; only note fields can take more than one line.
  for (const grammar::Field& f : grammar::kDeviceFields) {
    if (f.kind != grammar::Kind::kNote) {
      device_line(f, value_text(d, f));
      continue;
    }
    // One line per note line; a last piece without its line feed is cut
    // off and not sent.
    char comment[kCommentLen + 1];
    // The working copy stops at kCommentLen characters, so it always fits comment and line.
    str_cpy(comment, grammar::text_of(d, f), kCommentLen);
    char line[kCommentLen + 1];
    for (char* rest = comment; (rest = get_line(rest, line)) != nullptr;) device_line(f, one_line(line));
  }

  // Unit numbers are the positions in result.units, starting at 0, and every unit carries every
  // unit field.
  for (std::size_t u = 0; u < result.units.size(); ++u) {
    for (const grammar::Field& f : grammar::kUnitFields) {
      std::fprintf(output, "%s %0*d %0*d %s\n", grammar::kUnitWord, grammar::kUnitNumberDigits,
                   static_cast<int>(u), grammar::kUnitNumberDigits, f.number,
                   value_text(result.units[u], f).c_str());
    }
  }

  const unsigned columns = d.recorded_channels;
  // Every value is an 8-byte double, so rows = bytes / columns / 8; for example 4800 bytes over 3
  // channels give 200 rows. With zero channels the row count is 0 instead of a division by zero.
  const std::uint32_t rows = columns == 0 ? 0 : result.size / columns / 8;
  std::fprintf(output, "%s %0*d %s\n", grammar::kDataWord, grammar::kRowDigits, static_cast<int>(rows),
               result.block_name.c_str());
  std::fprintf(output, "%s \n", grammar::kEndWord);
  // A failed flush or any earlier write error on the stream makes the reply count as failed.
  return std::fflush(output) == 0 && !std::ferror(output) ? 0 : -1;
}

}  // namespace limn::agent
