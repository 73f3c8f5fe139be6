/*
 * Builds the agent's export from one log reader: load_log_file creates the reader and fixes the
 * zone bias, and every fill_ method then reads from that reader, so all of them need a load first.
 * fill_info writes the device record, its settings, a comment built from the notes, and a unit per
 * column. fill_data_block streams the matrix, run by run, through a writer callback or into a raw
 * buffer. Text that goes into fixed-size fields is cut at UTF-8 character boundaries. Every
 * failure leaves its reason in err_msg and returns -1.
 */
#include "record_export.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "export_tables.h"
#include "limn/calendar_time.h"
#include "limn/locale_time.h"
#include "limn/timezone.h"
#include "limn/utf_text.h"
#include "trk.h"
#include "trk_time.h"

namespace limn::agent {

namespace {

// Most bytes of a note's text that one comment line keeps, cut by boundary_prefix.
constexpr std::size_t kNoteTextLen = 511;

// Puts `format`, with the status as an int, into err_msg and returns -1, so callers can `return
// fail_status(...)` in one step.
int fail_status(const char* format, decode::LogStatus status) {
  str_print(err_msg, MAX_STRLEN, format, static_cast<int>(status));
  return -1;
}

// Length of the longest prefix of `text` of at most `max` bytes that ends on
// a character boundary.
std::size_t boundary_prefix(std::string_view text, std::size_t max) {
  // When the text is longer, the loop steps back from text[max], the first byte past the cut, over
  // 10xxxxxx continuation bytes. For "aé" (61 C3 A9) with max 2, text[2] is A9, so n becomes 1 and
  // the result is "a".
  if (text.size() <= max) return text.size();
  std::size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

// Converts to UTF-8 and cuts to at most `capacity` bytes. That makes copy_text's own cut a no-op
// for these fields.
std::string text_of(const std::u16string& wide, std::size_t capacity) {
  std::string utf8 = limn::utf16_to_utf8(wide);
  utf8.resize(boundary_prefix(utf8, capacity));
  return utf8;
}

}  // namespace

// ---- texts -----------------------------------------------------------------

void copy_text(char* dst, std::size_t capacity, std::string_view text) {
  // `dst` must hold capacity + 1 bytes, because the terminator goes at dst[n], and n can equal
  // capacity.
  const std::size_t n = boundary_prefix(text, capacity);
  std::memcpy(dst, text.data(), n);
  dst[n] = '\0';
}

// Works on strftime patterns. "%H:%M:%S" keeps "%H:%M:" up to %S, then drops the ':' to give
// "%H:%M". "%%" is copied whole, so its second '%' never starts a conversion.
std::string time_format_without_seconds(std::string_view format) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // A lone '%' at the very end is copied as it is.
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    // Skip flags and modifiers between '%' and the conversion letter.
    std::size_t j = i + 1;
    while (j < format.size() && format[j] != '\0' && std::strchr("_-0^#EO", format[j]) != nullptr) ++j;
    // Flags that run to the end of the string are kept as written.
    if (j >= format.size()) {
      out.append(format.substr(i));
      break;
    }
    const char conv = format[j];
    if (conv == 'S') {
      // Drop the separator that joined the seconds to what came before.
      while (!out.empty() && out.back() != '\0' && std::strchr(":.,", out.back()) != nullptr) out.pop_back();
    } else if (conv == 'T') {
      // %T and %r are spelled out without their seconds. Any flags written before them are
      // dropped.
      out += "%H:%M";
    } else if (conv == 'r') {
      out += "%I:%M %p";
    } else {
      // Every other conversion is copied with its flags, for example "%-d" stays "%-d".
      out.append(format.substr(i, j - i + 1));
    }
    i = j;
  }
  return out;
}

// `line` is rebuilt on each call. When strftime gives no date, because "%x" expands to nothing or
// does not fit, the time is left out too and the line is just the text.
int note_line(const decode::SystemTime& utc, std::string_view text, std::string& line) {
  // The zone's broken-down time, not a record: it keeps the daylight flag
  // and zone name a "%Z" in the locale's format shows.
  std::tm local{};
  if (!limn::valid_calendar_time(utc) || !limn::local_time(limn::seconds_of(utc), local)) {
    return report_err(0, "SystemTimeToTzSpecificLocalTime");
  }
  line.clear();
  char date[128];
  // strftime returns 0 both for an empty result and for one that does not fit in 128 bytes.
  if (std::strftime(date, sizeof date, "%x", &local) > 0) {
    line += date;
    line += ' ';
    const std::string time_format = time_format_without_seconds(limn::time_pattern());
    char time[128];
    if (!time_format.empty() && std::strftime(time, sizeof time, time_format.c_str(), &local) > 0) {
      line += time;
      line += "  ";
    }
  }
  // At most kNoteTextLen bytes of the text, ending on a whole character.
  line.append(text.substr(0, boundary_prefix(text, kNoteTextLen)));
  line += '\n';
  return 0;
}

// ---- the reader ------------------------------------------------------------

int RecordExport::load_log_file(const char* path) {
  // One zone lookup for the whole import: per time it would cost a stat()
  // of the zone file when TZ is unset. This also reads the zone's rules
  // (TZ) that the notes are shown in.
  standard_bias_ = limn::standard_bias();
  // The old reader is freed before the new one is allocated, so a failed allocation leaves reader_
  // empty rather than holding the previous log.
  reader_.reset();
  try {
    reader_ = std::make_unique<decode::LogReader>();
  } catch (const std::bad_alloc&) {
    str_cpy(err_msg, "Malloc() failed", MAX_STRLEN);
    return -1;
  }
  const decode::LogStatus status = reader_->LoadFile(limn::utf8_to_utf16(path));
  if (decode::Failed(status)) return fail_status("Error %d: unable to load log file.", status);
  return 0;
}

double RecordExport::matlab_date(const decode::SystemTime& utc) const {
  // Uses the standard-time bias saved at load, so daylight saving never shifts the stored dates.
  return limn::systemtime2matlab(&utc, standard_bias_);
}

std::uint64_t RecordExport::data_block_size() const {
  if (!reader_) return 0;
  // The +1 is the time column. The product is taken in 64 bits: 3 channels and 1000 records give 4
  // × 1000 × 8 = 32000 bytes.
  const std::uint64_t columns = std::uint64_t{reader_->GetChannelCount()} + 1;
  return columns * reader_->GetRecordCount() * sizeof(double);
}

int RecordExport::fill_data_block(const MatrixWriter& write, std::size_t size) const {
  // Matching `size` to data_block_size() is what keeps every offset passed to `write` inside the
  // block.
  if (!reader_ || !write || size != data_block_size()) {
    str_cpy(err_msg, "Data block does not match the log.", MAX_STRLEN);
    return -1;
  }
  const std::uint32_t records = reader_->GetRecordCount();
  const std::uint16_t channels = reader_->GetChannelCount();
  // Runs of records: the reader is asked once per run and column rather
  // than once per value, and the run's buffers, reused, stay in the cache.
  constexpr std::uint32_t kRun = 16384;
  std::vector<std::int64_t> seconds;
  std::vector<double> piece;
  try {
    // The buffers are sized for one run or for the whole log, whichever is smaller. With zero
    // records the loop never runs and the call returns 0.
    seconds.resize(std::min(kRun, records));
    piece.resize(seconds.size());
  } catch (const std::bad_alloc&) {
    str_cpy(err_msg, "Malloc() failed", MAX_STRLEN);
    return -1;
  }
  for (std::uint32_t first = 0; first < records; first += kRun) {
    // With 40000 records the runs start at 0, 16384 and 32768, and hold 16384, 16384 and 7232
    // records.
    const std::uint32_t count = std::min(kRun, records - first);
    const std::span<double> run(piece.data(), count);
    const decode::LogStatus status = reader_->GetRecordSeconds(first, std::span(seconds.data(), count));
    if (decode::Failed(status)) return fail_status("Error %d: failed to get time stamp.", status);
    // `run` holds the times first, then each channel's values in turn. Each is written before the
    // buffer is refilled.
    for (std::uint32_t i = 0; i < count; ++i) run[i] = limn::seconds2matlab(seconds[i], standard_bias_);
    if (write(std::size_t{first} * sizeof(double), run) != 0) return -1;
    for (std::uint16_t c = 0; c < channels; ++c) {
      const decode::LogStatus vstatus = reader_->GetChannelValues(c, first, run);
      if (decode::Failed(vstatus)) return fail_status("Error %d: failed to get measured value.", vstatus);
      // Column-major order: channel c is column c + 1, which starts at (c + 1) × records doubles.
      // Channel 0's second run, with 40000 records, goes to byte (40000 + 16384) × 8.
      if (write(((std::size_t{c} + 1) * records + first) * sizeof(double), run) != 0) return -1;
    }
  }
  return 0;
}

// `view` must have `size` writable bytes. The bounds check happens in the writer overload.
int RecordExport::fill_data_block(void* view, std::size_t size) const {
  if (view == nullptr) {
    str_cpy(err_msg, "Data block does not match the log.", MAX_STRLEN);
    return -1;
  }
  auto* bytes = static_cast<unsigned char*>(view);
  return fill_data_block(
      [bytes](std::size_t offset, std::span<const double> values) {
        // The writer always reports success, so only reader errors can stop the fill.
        std::memcpy(bytes + offset, values.data(), values.size_bytes());
        return 0;
      },
      size);
}

// ---- device record and units -------------------------------------------------

int RecordExport::fill_log_settings(wsl_device& device, int log_type) const {
  // Log types 1 and 3 share the linear settings. Types 4 and 7 leave the device fields as they
  // are. An unknown type is reported with its number.
  if (!reader_) return fail_status("Error %d: failed to get log settings.", decode::kStatusNoLogObject);
  decode::LogStatus status = 0;
  switch (log_type) {
    case 1:
    case 3: {
      decode::LinearSettings s;
      status = reader_->GetLinearSettings(s);
      device.interval = s.interval;
      device.duration = s.duration;
      break;
    }
    case 2: {
      decode::LinearAverageSettings s;
      status = reader_->GetLinearAverageSettings(s);
      device.interval = s.setting_c;
      device.duration = s.duration;
      device.avg_count = s.setting_a;
      device.sample_interval = s.setting_b;
      break;
    }
    case 5: {
      decode::LogarithmicSettings s;
      status = reader_->GetLogarithmicSettings(s);
      device.interval = s.setting_a;
      device.duration = s.duration;
      break;
    }
    case 6: {
      decode::EventSettings s;
      status = reader_->GetEventSettings(s);
      device.interval = s.setting_d;
      device.duration = s.duration;
      break;
    }
    case 4:
    case 7:
      // Step-linear and count logs have no settings of this kind.
      return 0;
    default: str_print(err_msg, MAX_STRLEN, "Error %d: invalid log type.", log_type); return -1;
  }
  if (decode::Failed(status)) return fail_status("Error %d: failed to get log settings.", status);
  return 0;
}

// Reads reader_ without a null check, which holds only because fill_device_info checks it before
// calling here.
int RecordExport::fill_comment(wsl_device& device) const {
  std::uint32_t count = 0;
  const decode::LogStatus status = reader_->GetNoteCount(count);
  // A log without notes is a log with an empty comment.
  if (status == decode::kStatusNoNotes)
    count = 0;
  else if (decode::Failed(status))
    return fail_status("Error %d: failed to get log note count.", status);

  std::string comment;
  std::string line;
  // Stops fetching notes once kCommentLen bytes are collected. The last line is then cut to fit.
  for (std::uint32_t i = 0; i < count && comment.size() < static_cast<std::size_t>(kCommentLen); ++i) {
    decode::LogNote note;
    const decode::LogStatus nstatus = reader_->GetNote(i, note);
    if (decode::Failed(nstatus)) return fail_status("Error %d: failed to get log note.", nstatus);
    if (note_line(note.time, limn::utf16_to_utf8(note.text), line) != 0) return -1;
    comment += line;
  }
  // Cut like a bounded append would; a last piece without its line feed is
  // never sent.
  comment.resize(std::min(comment.size(), static_cast<std::size_t>(kCommentLen)));
  // device.comment needs kCommentLen + 1 bytes for the terminator.
  std::memcpy(device.comment, comment.data(), comment.size());
  device.comment[comment.size()] = '\0';
  return 0;
}

// Fills the fields in a fixed order and stops at the first failure. Fields written before that
// failure stay filled.
int RecordExport::fill_device_info(wsl_device& device) const {
  if (!reader_) return fail_status("Error %d: failed to get log name.", decode::kStatusNoLogObject);

  std::u16string name;
  decode::LogStatus status = reader_->GetLogName(name);
  if (decode::Failed(status)) return fail_status("Error %d: failed to get log name.", status);
  copy_text(device.logname, kLogNameLen, text_of(name, kLogNameLen));

  const int log_type = reader_->GetLogType();
  copy_text(device.logtype, kLogTypeLen, log_type_word(log_type));
  if (fill_log_settings(device, log_type) != 0) return -1;

  decode::SystemTime time{};
  status = reader_->GetStartTime(time);
  if (decode::Failed(status)) return fail_status("Error %d: failed to get start time.", status);
  device.start_time = matlab_date(time);

  // 0 stands for a log without a stop time.
  device.stop_time = 0;
  if (reader_->HasStopTime()) {
    status = reader_->GetStopTime(time);
    if (decode::Failed(status)) return fail_status("Error %d: failed to get stop time.", status);
    device.stop_time = matlab_date(time);
  }

  decode::DeviceInfo info;
  status = reader_->GetDeviceInfo(info);
  if (decode::Failed(status)) return fail_status("Error %d: failed to get device info.", status);
  device.latitude = info.latitude;
  device.longitude = info.longitude;
  device.elevation = info.elevation;
  device.serial_no = info.serial_number;
  device.firmware_version = info.firmware_revision;
  copy_text(device.device_name, kDeviceNameLen, text_of(info.device_name, kDeviceNameLen));
  copy_text(device.site_name, kSiteNameLen, text_of(info.site_name, kSiteNameLen));
  copy_text(device.device_id, kDeviceIdLen, model_name(info.type_id));

  return fill_comment(device);
}

int RecordExport::fill_units(std::vector<wsl_unit>& units) const {
  const std::uint16_t channels = reader_ ? reader_->GetChannelCount() : 0;
  // Needs one unit per channel plus units[0] for the time column.
  if (units.size() < std::size_t{channels} + 1) {
    str_cpy(err_msg, "Unit array too small for the log.", MAX_STRLEN);
    return -1;
  }
  wsl_unit& time = units[0];
  time.channel = 1;
  copy_text(time.parameter, kParameterLen, "Days since Jan 1, 0 A.D.");
  copy_text(time.text, kUnitTextLen, "date");
  copy_text(time.description, kUnitDescriptionLen, "Matlab serial date");
  copy_text(time.sensor, kSensorLen, "Date and Time");
  time.serial_no = 0;

  for (unsigned c = 1; c <= channels; ++c) {
    decode::ChannelHeader header;
    const decode::LogStatus status = reader_->GetChannelHeader(static_cast<std::uint16_t>(c - 1), header);
    if (decode::Failed(status)) return fail_status("Error %d: failed to get channel header.", status);
    wsl_unit& unit = units[c];
    // Channel numbers are 1-based, with time as channel 1, so header 0 goes to units[1] as channel
    // 2.
    unit.channel = static_cast<std::uint8_t>(c + 1);
    unit.serial_no = header.sensor_serial;
    copy_text(unit.parameter, kParameterLen, parameter_name(header.parameter_id));
    copy_text(unit.text, kUnitTextLen, units_text(header.units_id));
    copy_text(unit.description, kUnitDescriptionLen, units_description(header.units_id));
    copy_text(unit.sensor, kSensorLen, sensor_name(header.sensor_id));
  }
  return 0;
}

int RecordExport::fill_info(wsl_device& device, std::vector<wsl_unit>& units) const {
  const std::uint16_t channels = reader_ ? reader_->GetChannelCount() : 0;
  // The column count travels as a u16.
  if (channels == UINT16_MAX) {
    str_print(err_msg, MAX_STRLEN, "Too many channels: %d.", static_cast<int>(channels));
    return -1;
  }
  if (fill_device_info(device) != 0) return -1;
  device.recorded_channels = static_cast<std::uint16_t>(channels + 1);
  try {
    // Value-initialised units, so any field fill_units does not set reads as zero.
    units.assign(std::size_t{channels} + 1, wsl_unit{});
  } catch (const std::bad_alloc&) {
    str_cpy(err_msg, "Calloc() failed", MAX_STRLEN);
    return -1;
  }
  return fill_units(units);
}

}  // namespace limn::agent
