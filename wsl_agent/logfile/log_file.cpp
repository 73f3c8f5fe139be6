/*
 * Holds one decoded log file in three layers. CISLogFileCfg keeps the configuration and meta tags,
 * CISLogFileDataAndCfg adds device, channel and record data, and CISLogFile adds notes, file facts
 * and the load sequence. Load takes the base class's recursive lock and runs LoadLocked, which
 * opens one LogFileSource and reads configuration, notes and data from it in that order, stopping
 * where the mode says. Every query takes the same lock. Record queries read the in-memory table
 * first and, past its end, fetch single records from a kept on-demand source under a second mutex
 * shared with any log copied from this one.
 */
#include "log_file.h"

#include <algorithm>
#include <exception>

#include "limn/utf_text.h"

#include "data_section.h"
#include "log_file_source.h"
#include "note_text.h"
#include "notes.h"

namespace ISSystem {

using Guard = std::lock_guard<std::recursive_mutex>;

// ---- CISLogFileCfg ----------------------------------------------------------

CISLogFileCfg::CISLogFileCfg() { config_.word1 = 4096; }

// The check word is zeroed as the object goes away, so it no longer holds the value IsValid
// compares against.
CISLogFileCfg::~CISLogFileCfg() { check_word_ = 0; }

void CISLogFileCfg::CopyConfiguration(const CISLogFileCfg &other) {
  // Returning on self-copy keeps scoped_lock from being given the same mutex twice; scoped_lock
  // takes both mutexes together without a fixed order, so two logs copying from each other at once
  // do not deadlock.
  if (&other == this) return;
  std::scoped_lock both(lock_, other.lock_);
  config_ = other.config_;
}

void CISLogFileCfg::Clear() {
  Guard guard(lock_);
  ClearConfiguration();
}

void CISLogFileCfg::ClearConfiguration() { config_ = limn::decode::LogConfiguration{}; }

bool CISLogFileCfg::IsValid() const {
  Guard guard(lock_);
  return check_word_ == kLogCheckWord;
}

limn::decode::LogStatus CISLogFileCfg::DecodeConfiguration(std::span<const std::uint8_t> bytes) {
  Guard guard(lock_);
  // Clearing before decoding and again on failure means the configuration is never left half
  // decoded.
  ClearConfiguration();
  const limn::decode::LogStatus status = limn::decode::DecodeConfiguration(bytes, config_);
  if (limn::decode::Failed(status)) ClearConfiguration();
  return status;
}

limn::decode::LogConfiguration CISLogFileCfg::Configuration() const {
  Guard guard(lock_);
  return config_;
}

std::uint32_t CISLogFileCfg::LogType() const {
  Guard guard(lock_);
  return config_.log_type;
}

std::u16string CISLogFileCfg::LogName() const {
  Guard guard(lock_);
  return config_.name;
}

limn::decode::LogTime CISLogFileCfg::StartTime() const {
  Guard guard(lock_);
  return config_.start_time;
}

std::uint32_t CISLogFileCfg::Duration() const {
  Guard guard(lock_);
  return limn::decode::LogDuration(config_);
}

limn::decode::LogStatus CISLogFileCfg::FindTag(std::u16string_view name, limn::decode::MetaTag &out) const {
  Guard guard(lock_);
  return limn::decode::FindTag(config_.tags, name, out);
}

limn::decode::LogStatus CISLogFileCfg::FindTagById(int key_id, limn::decode::MetaTag &out) const {
  Guard guard(lock_);
  return limn::decode::FindTagById(config_.tags, key_id, out);
}

void CISLogFileCfg::SetTag(const limn::decode::MetaTag &tag) {
  Guard guard(lock_);
  limn::decode::SetTag(config_.tags, tag);
}

void CISLogFileCfg::RemoveTag(std::u16string_view name) {
  Guard guard(lock_);
  limn::decode::RemoveTag(config_.tags, name);
}

std::vector<limn::decode::MetaTag> CISLogFileCfg::Tags() const {
  Guard guard(lock_);
  return config_.tags;
}

std::int32_t CISLogFileCfg::MetaVersion() const {
  Guard guard(lock_);
  return limn::decode::MetaVersion(config_.tags);
}

limn::decode::LogTime CISLogFileCfg::CreateDateTime() const {
  Guard guard(lock_);
  return limn::decode::CreateDateTime(config_.tags);
}

void CISLogFileCfg::UpgradeMetaVersion(const limn::decode::UpgradeInputs &inputs) {
  Guard guard(lock_);
  limn::decode::UpgradeMetaVersion(config_.tags, inputs);
}

// ---- CISLogFileDataAndCfg -----------------------------------------------------

CISLogFileDataAndCfg::~CISLogFileDataAndCfg() = default;

void CISLogFileDataAndCfg::ClearData() {
  // Takes no lock itself; its callers hold the log's lock. Dropping source_lock_ lets later
  // ReadRecord calls read without a source mutex.
  data_.Clear();
  source_lock_.reset();
}

void CISLogFileDataAndCfg::Clear() {
  // One lock spans both steps, so no other thread sees the data cleared while the configuration is
  // still there.
  Guard guard(lock());
  ClearData();
  CISLogFileCfg::Clear();
}

void CISLogFileDataAndCfg::CopyLog(const CISLogFileDataAndCfg &other) {
  if (&other == this) return;
  std::scoped_lock both(lock(), other.lock());
  // Both recursive locks are already held, so CopyConfiguration's own scoped_lock re-enters them
  // on this thread. Sharing source_lock_ along with the data part makes both logs read the shared
  // source under one mutex.
  CopyConfiguration(other);
  data_ = other.data_;
  source_lock_ = other.source_lock_;
}

limn::decode::LogStatus CISLogFileDataAndCfg::LoadDataInMemory(limn::decode::LogFileSource &source) {
  Guard guard(lock());
  ClearData();
  const limn::decode::LogStatus status = limn::decode::LoadDataInMemory(source, data_);
  // A data section that fails to decode leaves no half-filled data part.
  if (limn::decode::Failed(status)) ClearData();
  return status;
}

limn::decode::LogStatus CISLogFileDataAndCfg::LoadDataOnDemand(
    std::shared_ptr<limn::decode::LogFileSource> source) {
  Guard guard(lock());
  ClearData();
  const limn::decode::LogStatus status = limn::decode::LoadDataOnDemand(std::move(source), data_);
  if (limn::decode::Failed(status))
    ClearData();
  else if (data_.source)
    source_lock_ = std::make_shared<std::mutex>();
  return status;
}

limn::decode::LogStatus CISLogFileDataAndCfg::ReadRecord(std::uint32_t index, limn::decode::LogRecord &out) {
  Guard guard(lock());
  // Without a source mutex the read goes straight to the data part; with one, the log's lock is
  // taken first and the source mutex second.
  if (!source_lock_) return limn::decode::ReadRecord(data_, index, out);
  std::lock_guard<std::mutex> source_guard(*source_lock_);
  return limn::decode::ReadRecord(data_, index, out);
}

std::uint16_t CISLogFileDataAndCfg::ChannelCount() const {
  Guard guard(lock());
  return data_.channel_count;
}

std::uint32_t CISLogFileDataAndCfg::RecordCount() const {
  Guard guard(lock());
  return data_.record_count;
}

bool CISLogFileDataAndCfg::HoldsSource() const {
  Guard guard(lock());
  return data_.source != nullptr;
}

limn::decode::DeviceHeader CISLogFileDataAndCfg::Device() const {
  Guard guard(lock());
  return data_.device;
}

std::vector<limn::decode::ChannelHeader> CISLogFileDataAndCfg::Channels() const {
  Guard guard(lock());
  return data_.channels;
}

// ---- CISLogFile -----------------------------------------------------------------

CISLogFile::CISLogFile() : file_time_(limn::decode::SystemTime1970()) {}

CISLogFile::~CISLogFile() = default;

void CISLogFile::Clear() {
  Guard guard(lock());
  notes_.clear();
  load_mode_ = 0;
  loaded_ = has_notes_ = has_channels_ = false;
  path_.clear();
  header_text1_.clear();
  header_text2_.clear();
  // Back to the 1970 time the constructor sets.
  file_time_ = limn::decode::SystemTime1970();
  // The base Clear runs last, clearing data and configuration under the same lock.
  CISLogFileDataAndCfg::Clear();
}

limn::decode::LogStatus CISLogFile::Load(const std::u16string &path, int mode) {
  Guard guard(lock());
  // The lock is held through the catch as well, so the Clear after an exception finishes before
  // another thread can query the partly loaded log.
  try {
    return LoadLocked(path, mode);
  } catch (const std::exception &) {
    Clear();
    return limn::decode::kStatusUnexpected;
  }
}

limn::decode::LogStatus CISLogFile::LoadLocked(const std::u16string &path, int mode) {
  // Clearing first means any early return leaves an empty log, even for a bad mode, and the
  // previous file's state is gone before the new file is read.
  Clear();
  if (mode < kLoadConfiguration || mode > kLoadOnDemand) return limn::decode::kStatusFail;
  const std::string native = limn::utf16_to_utf8(path);
  if (!limn::decode::LogFileExists(native.c_str())) return limn::decode::kStatusFileNotFound;

  auto source = std::make_shared<limn::decode::LogFileSource>();
  limn::decode::LogStatus status = source->Open(native.c_str());
  if (limn::decode::Failed(status)) return status;

  std::vector<std::uint8_t> bytes;
  status = source->ReadConfiguration(bytes);
  if (limn::decode::Failed(status)) return status;

  // Mode and path are set before decoding, so a decode failure must Clear again to remove them.
  load_mode_ = mode;
  path_ = path;
  status = DecodeConfiguration(bytes);
  if (limn::decode::Failed(status)) {
    Clear();
    return status;
  }
  // loaded_ stays true from here on even if notes or data fail later; those failures keep the
  // configuration.
  loaded_ = true;
  header_text1_ = source->header_text1();
  header_text2_ = source->header_text2();
  file_time_ = limn::decode::FileTimeToSystemTime(source->file_time());
  if (mode == kLoadConfiguration) return status;

  const limn::decode::LogStatus notes_status = limn::decode::LoadNotes(*source, notes_);
  // A failed notes load leaves no notes but does not stop the load in modes 3 and 4, where the
  // notes status is dropped; only mode 2 returns it.
  if (limn::decode::Failed(notes_status)) notes_.clear();
  has_notes_ = !notes_.empty();
  if (mode == kLoadNotes) return notes_status;

  // Both data modes read from the source already open, so configuration,
  // notes and data come from one and the same file.
  if (mode == kLoadInMemory)
    status = LoadDataInMemory(*source);
  else
    status = LoadDataOnDemand(source);
  // A failed data load returns with configuration and notes kept, while the data loader clears its
  // own part and has_channels_ stays false.
  if (limn::decode::Failed(status)) return status;

  has_channels_ = data_.channel_count > 0;
  // The meta-tag upgrade runs only once data is loaded, since it takes device and channel facts
  // from data_.
  UpgradeFromLog();
  return status;
}

void CISLogFile::UpgradeFromLog() {
  limn::decode::UpgradeInputs inputs;
  // notes_ is passed by address, not copied; the upgrade below runs under this log's lock, which
  // UpgradeMetaVersion re-enters.
  inputs.notes = &notes_;
  inputs.render_note = [](const limn::decode::NoteRecord &note) { return limn::decode::RenderNote(note); };
  inputs.device_name = data_.device.device_name;
  inputs.site_name = data_.device.site_name;
  inputs.device_serial = data_.device.serial_number;
  inputs.device_type_id = data_.device.type_id;
  inputs.firmware_revision = data_.device.firmware_revision;
  inputs.channel_count = data_.channel_count;
  inputs.channels = data_.channels;
  UpgradeMetaVersion(inputs);
}

int CISLogFile::LoadMode() const {
  Guard guard(lock());
  return load_mode_;
}

bool CISLogFile::Loaded() const {
  Guard guard(lock());
  return loaded_;
}

bool CISLogFile::HasNotes() const {
  Guard guard(lock());
  return has_notes_;
}

bool CISLogFile::HasChannels() const {
  Guard guard(lock());
  return has_channels_;
}

std::u16string CISLogFile::Path() const {
  Guard guard(lock());
  return path_;
}

std::u16string CISLogFile::HeaderText1() const {
  Guard guard(lock());
  return header_text1_;
}

std::u16string CISLogFile::HeaderText2() const {
  Guard guard(lock());
  return header_text2_;
}

limn::decode::SystemTime CISLogFile::FileTime() const {
  Guard guard(lock());
  return file_time_;
}

std::vector<limn::decode::NoteRecord> CISLogFile::Notes() const {
  Guard guard(lock());
  return notes_;
}

limn::decode::LogStatus CISLogFile::GetLogName(std::u16string &name) const {
  Guard guard(lock());
  name = config_.name;
  return limn::decode::kStatusOk;
}

int CISLogFile::HasStopTime() const {
  Guard guard(lock());
  // Any nonzero duration counts as a stop time; the answer is 1 or 0, not a status.
  return limn::decode::LogDuration(config_) != 0 ? 1 : 0;
}

limn::decode::LogStatus CISLogFile::GetStartTime(limn::decode::SystemTime &time) const {
  Guard guard(lock());
  time = limn::decode::LogTimeToSystemTime(config_.start_time);
  return limn::decode::kStatusOk;
}

limn::decode::LogStatus CISLogFile::GetStopTime(limn::decode::SystemTime &time) const {
  Guard guard(lock());
  // Widening to 64 bits before multiplying keeps large durations from wrapping: 4294967295 seconds
  // times 1000 is beyond 32 bits. A zero duration gives the start time itself.
  const std::int64_t milliseconds = std::int64_t{limn::decode::LogDuration(config_)} * 1000;
  time = limn::decode::LogTimeToSystemTime(limn::decode::AddMilliseconds(config_.start_time, milliseconds));
  return limn::decode::kStatusOk;
}

limn::decode::LogStatus CISLogFile::GetLinearSettings(limn::decode::LinearSettings &settings) const {
  Guard guard(lock());
  // The output is zeroed before the type check, so a caller given kStatusBadLogType holds zeros,
  // not stale values.
  settings = {};
  if (config_.log_type != limn::decode::kLogTypeLinear &&
      config_.log_type != limn::decode::kLogTypeFastLinear)
    return limn::decode::kStatusBadLogType;
  settings.interval = config_.linear.interval;
  settings.duration = config_.linear.duration;
  return limn::decode::kStatusOk;
}

limn::decode::LogStatus CISLogFile::GetLinearAverageSettings(
    limn::decode::LinearAverageSettings &settings) const {
  Guard guard(lock());
  settings = {};
  if (config_.log_type != limn::decode::kLogTypeLinearAverage) return limn::decode::kStatusBadLogType;
  settings.setting_a = config_.linear_average.a;
  settings.setting_b = config_.linear_average.b;
  settings.setting_c = config_.linear_average.c;
  settings.duration = config_.linear_average.duration;
  return limn::decode::kStatusOk;
}

limn::decode::LogStatus CISLogFile::GetLogarithmicSettings(
    limn::decode::LogarithmicSettings &settings) const {
  Guard guard(lock());
  settings = {};
  if (config_.log_type != limn::decode::kLogTypeTrueLogarithmic) return limn::decode::kStatusBadLogType;
  settings.setting_a = config_.logarithmic.a;
  settings.duration = config_.logarithmic.duration;
  // Callers test for negative; this query has always answered 1.
  return 1;
}

limn::decode::LogStatus CISLogFile::GetEventSettings(limn::decode::EventSettings &settings) const {
  Guard guard(lock());
  settings = {};
  if (config_.log_type != limn::decode::kLogTypeEvent) return limn::decode::kStatusBadLogType;
  const limn::decode::EventSchedule &event = config_.event;
  settings.setting_a = event.a;
  settings.setting_b = event.b;
  settings.setting_c = event.c;
  settings.setting_d = event.d;
  settings.duration = event.duration;
  // Bits 0, 1 and 2 of the flag word become the three flags; a flag word of 5 gives flag0 1, flag1
  // 0, flag2 1.
  settings.flag0 = event.flag_word & 1u;
  settings.flag1 = (event.flag_word >> 1) & 1u;
  settings.flag2 = (event.flag_word >> 2) & 1u;
  settings.x = event.x;
  settings.y = event.y;
  settings.z = event.z;
  return limn::decode::kStatusOk;
}

limn::decode::LogStatus CISLogFile::GetNoteCount(std::uint32_t &count) const {
  Guard guard(lock());
  // count is left untouched when there are no notes.
  if (!has_notes_) return limn::decode::kStatusNoNotes;
  count = static_cast<std::uint32_t>(notes_.size());
  return limn::decode::kStatusOk;
}

limn::decode::LogStatus CISLogFile::GetNote(std::uint32_t index, limn::decode::LogNote &note) const {
  Guard guard(lock());
  if (!has_notes_) return limn::decode::kStatusNoNotes;
  if (index >= notes_.size()) return limn::decode::kStatusOutOfRange;
  const limn::decode::NoteRecord &record = notes_[index];
  note.kind = record.kind;
  note.time = limn::decode::LogTimeToSystemTime(record.time);
  // The text is rendered anew on each call; notes_ keeps only the records.
  note.text = limn::decode::RenderNote(record);
  return limn::decode::kStatusOk;
}

limn::decode::LogStatus CISLogFile::GetDeviceInfo(limn::decode::DeviceInfo &info) const {
  Guard guard(lock());
  // Answers kStatusOk even in modes 1 and 2, where no data was loaded and the device header is the
  // cleared one.
  info = data_.device;
  return limn::decode::kStatusOk;
}

limn::decode::LogStatus CISLogFile::GetChannelHeader(std::uint16_t index,
                                                     limn::decode::ChannelHeader &header) const {
  Guard guard(lock());
  // Checking the vector's size as well keeps a channel count larger than the vector from indexing
  // past its end.
  if (index >= data_.channel_count || index >= data_.channels.size()) return limn::decode::kStatusOutOfRange;
  header = data_.channels[index];
  return limn::decode::kStatusOk;
}

namespace {

// Reads one record from an on-demand source when the records are not in
// memory (load mode 4).
bool FetchRecord(const limn::decode::DataPart &data, const std::shared_ptr<std::mutex> &source_lock,
                 std::uint32_t record, limn::decode::LogRecord &out) {
  // No source mutex means no on-demand source was kept, so nothing past the in-memory table can be
  // read. The caller already holds the log's lock, taken before this source mutex.
  if (!source_lock) return false;
  std::lock_guard<std::mutex> guard(*source_lock);
  return limn::decode::Succeeded(limn::decode::ReadRecord(data, record, out));
}

}  // namespace

limn::decode::LogStatus CISLogFile::GetRecordTime(std::uint32_t record,
                                                  limn::decode::SystemTime &time) const {
  Guard guard(lock());
  if (record >= data_.record_count) return limn::decode::kStatusOutOfRange;
  limn::decode::LogTime stamp;
  // The table holds the first table.record_count() records; later ones are read from the file one
  // at a time.
  if (record < data_.records.record_count()) {
    stamp = data_.records.time(record);
  } else {
    limn::decode::LogRecord fetched;
    // A failed fetch leaves the default LogTime and still answers kStatusOk.
    if (FetchRecord(data_, source_lock_, record, fetched)) stamp = fetched.time;
  }
  time = limn::decode::LogTimeToSystemTime(stamp);
  return limn::decode::kStatusOk;
}

limn::decode::LogStatus CISLogFile::GetRecordValue(std::uint32_t record, std::uint16_t channel,
                                                   limn::decode::RecordValue &value) const {
  Guard guard(lock());
  if (record >= data_.record_count || channel >= data_.channel_count) return limn::decode::kStatusOutOfRange;
  // Zeroed first, so a channel missing from the table or from a fetched record answers zeros with
  // kStatusOk.
  value = {};
  const limn::decode::RecordTable &table = data_.records;
  if (record < table.record_count()) {
    if (channel < table.channel_count()) {
      value.value = table.value(record, channel).value;
      value.status = table.value(record, channel).status;
    }
    return limn::decode::kStatusOk;
  }
  limn::decode::LogRecord fetched;
  if (FetchRecord(data_, source_lock_, record, fetched) && channel < fetched.values.size()) {
    value.value = fetched.values[channel].value;
    value.status = fetched.values[channel].status;
  }
  return limn::decode::kStatusOk;
}

limn::decode::LogStatus CISLogFile::GetRecordSeconds(std::uint32_t first,
                                                     std::span<std::int64_t> seconds) const {
  Guard guard(lock());
  // Testing first against the count before subtracting keeps record_count - first from wrapping.
  // With 10 records, first 8 allows at most 2 entries, so a span of 3 is out of range, while an
  // empty span at first 10 is accepted.
  if (first > data_.record_count || seconds.size() > data_.record_count - first)
    return limn::decode::kStatusOutOfRange;
  const limn::decode::RecordTable &table = data_.records;
  std::size_t i = 0;
  if (first < table.record_count()) {
    // With 6 records in the table, first 4 and a span of 5, two entries come from the table and
    // the loop below fetches the other three.
    const std::size_t in_table = std::min(seconds.size(), table.record_count() - first);
    for (; i < in_table; ++i) seconds[i] = limn::decode::LogTimeToUnixSeconds(table.time(first + i));
  }
  // Beyond the table: read from the file (load mode 4).
  for (; i < seconds.size(); ++i) {
    limn::decode::LogTime stamp;
    limn::decode::LogRecord fetched;
    if (FetchRecord(data_, source_lock_, first + static_cast<std::uint32_t>(i), fetched))
      stamp = fetched.time;
    // A failed fetch still writes the seconds of the default LogTime.
    seconds[i] = limn::decode::LogTimeToUnixSeconds(stamp);
  }
  return limn::decode::kStatusOk;
}

limn::decode::LogStatus CISLogFile::GetChannelValues(std::uint16_t channel, std::uint32_t first,
                                                     std::span<double> values) const {
  Guard guard(lock());
  if (channel >= data_.channel_count || first > data_.record_count ||
      values.size() > data_.record_count - first)
    return limn::decode::kStatusOutOfRange;
  const limn::decode::RecordTable &table = data_.records;
  // A channel the table does not hold, which the range check allows when data_.channel_count is
  // larger, reads as zeros for the table's records.
  const bool in_table = channel < table.channel_count();
  std::size_t i = 0;
  if (first < table.record_count()) {
    const std::size_t held = std::min(values.size(), table.record_count() - first);
    if (in_table)
      table.values_of(channel, first, values.first(held));
    else
      std::fill_n(values.begin(), held, 0.0);
    i = held;
  }
  // Records beyond the table are fetched one by one, each taking the source mutex separately; a
  // failed fetch or a channel missing from the record writes 0.0.
  for (; i < values.size(); ++i) {
    double value = 0.0;
    limn::decode::LogRecord fetched;
    if (FetchRecord(data_, source_lock_, first + static_cast<std::uint32_t>(i), fetched) &&
        channel < fetched.values.size())
      value = fetched.values[channel].value;
    values[i] = value;
  }
  return limn::decode::kStatusOk;
}

}  // namespace ISSystem
