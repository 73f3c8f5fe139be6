// Turns a loaded WSL log into what the agent sends: the device record, the
// unit array and the data matrix of the shared block. One RecordExport per
// import: it owns the log reader and the zone the import's times are
// converted in, both taken by load_log_file.
//
// Functions return 0 or -1 and leave the reason of a failure in err_msg.
#ifndef LIMN_WSL_AGENT_RECORD_EXPORT_H
#define LIMN_WSL_AGENT_RECORD_EXPORT_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "log_reader.h"
#include "wsl_records.h"

namespace limn::agent {

class RecordExport {
 public:
  // Takes the zone as it is now, creates the reader and loads the file. A
  // zone changed later applies from the next load on.
  int load_log_file(const char* path);

  // Bytes of the data matrix: (channels + 1) x records x 8. Computed in 64
  // bits, so the caller can refuse a log too large to send. 0 before a load.
  std::uint64_t data_block_size() const;

  // Where the matrix goes: `values` at byte `offset`; 0, or -1 with
  // err_msg set.
  using MatrixWriter = std::function<int(std::size_t offset, std::span<const double> values)>;

  // Writes the N-by-(C + 1) matrix of doubles, column-major: the time
  // stamps as MATLAB serial dates in the zone's standard time, then each
  // channel's values; in pieces of a run of records of one column each.
  // `size` must be data_block_size().
  int fill_data_block(const MatrixWriter& write, std::size_t size) const;
  // The same into memory of `size` bytes.
  int fill_data_block(void* view, std::size_t size) const;

  // Fills the device record and makes the unit array (C + 1 units).
  int fill_info(wsl_device& device, std::vector<wsl_unit>& units) const;

  // The parts of fill_info.
  int fill_device_info(wsl_device& device) const;
  int fill_log_settings(wsl_device& device, int log_type) const;
  int fill_units(std::vector<wsl_unit>& units) const;

 private:
  double matlab_date(const decode::SystemTime& utc) const;
  int fill_comment(wsl_device& device) const;

  std::unique_ptr<decode::LogReader> reader_;
  long standard_bias_ = 0;  // seconds west of UTC, resolved by load_log_file
};

// ---- helpers shared with the reply writer and the tests -------------------

// Copies `text` into a buffer of `capacity` characters (capacity + 1 bytes),
// cut at a character boundary so that no partial UTF-8 sequence is left.
void copy_text(char* dst, std::size_t capacity, std::string_view text);

// The comment line of one note: "<date> <time>  <text>\n", date and time in
// local time of the zone (daylight saving applied), in the LC_TIME locale's
// short date and its time without seconds. -1 (err_msg set) when the time
// cannot be converted.
int note_line(const decode::SystemTime& utc, std::string_view text, std::string& line);

// The locale's time format with its seconds field removed ("%H:%M:%S" ->
// "%H:%M", "%I:%M:%S %p" -> "%I:%M %p").
std::string time_format_without_seconds(std::string_view format);

}  // namespace limn::agent

#endif
