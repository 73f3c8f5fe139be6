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

namespace wslagent {

char agent_log_path[MAX_STRLEN + 1];

namespace {

int thread_id() { return static_cast<int>(limn::current_thread_id()); }

}  // namespace

void agent_log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  limn::vlog_line(agent_log_path, format, args);
  va_end(args);
}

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
    if (c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

LineRead read_request_line(FILE* input, std::string& line, std::size_t capacity) {
  const LineRead verdict = limn::read_line(input, line, capacity);
  if (verdict == LineRead::kTooLong) line.clear();
  return verdict;
}

void* create_data_block(std::string& name, std::uint32_t size, limn::SharedBlock& block) {
  name = limn::shared_block_name(static_cast<std::uint32_t>(thread_id()));
  const int error = limn::SharedBlock::create(name, size, block);
  if (error != 0) {
    str_print(err_msg, MAX_STRLEN, "%sCreateFileMapping(%s) failed",
              limn::shared_block_refusal(error, name).c_str(), name.c_str());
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
      result.size = static_cast<std::uint32_t>(bytes);
      view = create_data_block(result.block_name, result.size, result.block);
      if (view == nullptr) {
        agent_log("Child Error: %s.\n", err_msg);
        return -1;
      }
      // Written through the block's descriptor: the agent never touches the
      // view's pages itself (see SharedBlock::write_at).
      const limn::SharedBlock& block = result.block;
      status = log.fill_data_block(
          [&block](std::size_t offset, std::span<const double> values) {
            const int error = block.write_at(offset, values.data(), values.size_bytes());
            if (error == 0) return 0;
            str_print(err_msg, MAX_STRLEN, "Writing file map %s failed", block.name().c_str());
            errno = error;
            return report_err(errno, "shared_memory");
          },
          result.size);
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

int write_reply(FILE* output, const ImportResult& result) {
  const wsl_device& d = *result.device;
  const auto text_line = [output](int n, const char* text) {
    std::fprintf(output, "DEVICE_INFO %02d %s\n", n, one_line(text).c_str());
  };
  const auto hex_line = [output](int n, double value) {
    std::fprintf(output, "DEVICE_INFO %02d %s\n", n, double_hex(value).c_str());
  };
  // Unsigned fields are written unsigned: a value of 2^31 or more keeps its
  // digits instead of turning negative.
  text_line(0, d.device_id);
  std::fprintf(output, "DEVICE_INFO %02d %010u\n", 1, d.serial_no);
  std::fprintf(output, "DEVICE_INFO %02d %05d\n", 2, d.firmware_version);
  hex_line(3, d.latitude);
  hex_line(4, d.longitude);
  hex_line(5, d.elevation);
  text_line(6, d.device_name);
  text_line(7, d.site_name);
  text_line(8, d.logtype);
  text_line(9, d.logname);
  hex_line(10, d.start_time);
  hex_line(11, d.stop_time);
  std::fprintf(output, "DEVICE_INFO %02d %05d\n", 12, d.recorded_channels);
  std::fprintf(output, "DEVICE_INFO %02d %010u\n", 13, d.interval);
  std::fprintf(output, "DEVICE_INFO %02d %010u\n", 14, d.duration);
  std::fprintf(output, "DEVICE_INFO %02d %05d\n", 15, d.avg_count);
  std::fprintf(output, "DEVICE_INFO %02d %05d\n", 16, d.sample_interval);

  // One line per comment line; a last piece without its line feed is cut
  // off and not sent.
  char comment[kCommentLen + 1];
  str_cpy(comment, d.comment, kCommentLen);
  char line[kCommentLen + 1];
  for (char* rest = comment; (rest = get_line(rest, line)) != nullptr;) text_line(17, line);

  for (std::size_t u = 0; u < result.units.size(); ++u) {
    const wsl_unit& unit = result.units[u];
    const int n = static_cast<int>(u);
    std::fprintf(output, "UNIT_INFO %1d %1d %1d\n", n, 0, unit.channel);
    std::fprintf(output, "UNIT_INFO %1d %1d %s\n", n, 1, one_line(unit.parameter).c_str());
    std::fprintf(output, "UNIT_INFO %1d %1d %s\n", n, 2, one_line(unit.text).c_str());
    std::fprintf(output, "UNIT_INFO %1d %1d %s\n", n, 3, one_line(unit.description).c_str());
    std::fprintf(output, "UNIT_INFO %1d %1d %s\n", n, 4, one_line(unit.sensor).c_str());
    std::fprintf(output, "UNIT_INFO %1d %1d %010u\n", n, 5, unit.serial_no);
  }

  const unsigned columns = d.recorded_channels;
  const std::uint32_t rows = columns == 0 ? 0 : result.size / columns / 8;
  std::fprintf(output, "DATA %010d %s\n", static_cast<int>(rows), result.block_name.c_str());
  std::fprintf(output, "END \n");
  return std::fflush(output) == 0 && !std::ferror(output) ? 0 : -1;
}

}  // namespace wslagent
