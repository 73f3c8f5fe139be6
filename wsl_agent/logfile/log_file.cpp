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

CISLogFileCfg::~CISLogFileCfg() { check_word_ = 0; }

void CISLogFileCfg::CopyConfiguration(const CISLogFileCfg &other) {
  if (&other == this) return;
  std::scoped_lock both(lock_, other.lock_);
  config_ = other.config_;
}

void CISLogFileCfg::Clear() {
  Guard guard(lock_);
  ClearConfiguration();
}

void CISLogFileCfg::ClearConfiguration() { config_ = wsl::LogConfiguration{}; }

bool CISLogFileCfg::IsValid() const {
  Guard guard(lock_);
  return check_word_ == kLogCheckWord;
}

wsl::LogStatus CISLogFileCfg::DecodeConfiguration(std::span<const std::uint8_t> bytes) {
  Guard guard(lock_);
  ClearConfiguration();
  const wsl::LogStatus status = wsl::DecodeConfiguration(bytes, config_);
  if (wsl::Failed(status)) ClearConfiguration();
  return status;
}

wsl::LogConfiguration CISLogFileCfg::Configuration() const {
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

wsl::LogTime CISLogFileCfg::StartTime() const {
  Guard guard(lock_);
  return config_.start_time;
}

std::uint32_t CISLogFileCfg::Duration() const {
  Guard guard(lock_);
  return wsl::LogDuration(config_);
}

wsl::LogStatus CISLogFileCfg::FindTag(std::u16string_view name, wsl::MetaTag &out) const {
  Guard guard(lock_);
  return wsl::FindTag(config_.tags, name, out);
}

wsl::LogStatus CISLogFileCfg::FindTagById(int key_id, wsl::MetaTag &out) const {
  Guard guard(lock_);
  return wsl::FindTagById(config_.tags, key_id, out);
}

void CISLogFileCfg::SetTag(const wsl::MetaTag &tag) {
  Guard guard(lock_);
  wsl::SetTag(config_.tags, tag);
}

void CISLogFileCfg::RemoveTag(std::u16string_view name) {
  Guard guard(lock_);
  wsl::RemoveTag(config_.tags, name);
}

std::vector<wsl::MetaTag> CISLogFileCfg::Tags() const {
  Guard guard(lock_);
  return config_.tags;
}

std::int32_t CISLogFileCfg::MetaVersion() const {
  Guard guard(lock_);
  return wsl::MetaVersion(config_.tags);
}

wsl::LogTime CISLogFileCfg::CreateDateTime() const {
  Guard guard(lock_);
  return wsl::CreateDateTime(config_.tags);
}

void CISLogFileCfg::UpgradeMetaVersion(const wsl::UpgradeInputs &inputs) {
  Guard guard(lock_);
  wsl::UpgradeMetaVersion(config_.tags, inputs);
}

// ---- CISLogFileDataAndCfg -----------------------------------------------------

CISLogFileDataAndCfg::~CISLogFileDataAndCfg() = default;

void CISLogFileDataAndCfg::ClearData() {
  data_.Clear();
  source_lock_.reset();
}

void CISLogFileDataAndCfg::Clear() {
  Guard guard(lock());
  ClearData();
  CISLogFileCfg::Clear();
}

void CISLogFileDataAndCfg::CopyLog(const CISLogFileDataAndCfg &other) {
  if (&other == this) return;
  std::scoped_lock both(lock(), other.lock());
  CopyConfiguration(other);
  data_ = other.data_;
  source_lock_ = other.source_lock_;
}

wsl::LogStatus CISLogFileDataAndCfg::LoadDataInMemory(wsl::LogFileSource &source) {
  Guard guard(lock());
  ClearData();
  const wsl::LogStatus status = wsl::LoadDataInMemory(source, data_);
  // A data section that fails to decode leaves no half-filled data part.
  if (wsl::Failed(status)) ClearData();
  return status;
}

wsl::LogStatus CISLogFileDataAndCfg::LoadDataOnDemand(std::shared_ptr<wsl::LogFileSource> source) {
  Guard guard(lock());
  ClearData();
  const wsl::LogStatus status = wsl::LoadDataOnDemand(std::move(source), data_);
  if (wsl::Failed(status))
    ClearData();
  else if (data_.source)
    source_lock_ = std::make_shared<std::mutex>();
  return status;
}

wsl::LogStatus CISLogFileDataAndCfg::ReadRecord(std::uint32_t index, wsl::LogRecord &out) {
  Guard guard(lock());
  if (!source_lock_) return wsl::ReadRecord(data_, index, out);
  std::lock_guard<std::mutex> source_guard(*source_lock_);
  return wsl::ReadRecord(data_, index, out);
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

wsl::DeviceHeader CISLogFileDataAndCfg::Device() const {
  Guard guard(lock());
  return data_.device;
}

std::vector<wsl::ChannelHeader> CISLogFileDataAndCfg::Channels() const {
  Guard guard(lock());
  return data_.channels;
}

// ---- CISLogFile -----------------------------------------------------------------

CISLogFile::CISLogFile() : file_time_(wsl::SystemTime1970()) {}

CISLogFile::~CISLogFile() = default;

void CISLogFile::Clear() {
  Guard guard(lock());
  notes_.clear();
  load_mode_ = 0;
  loaded_ = has_notes_ = has_channels_ = false;
  path_.clear();
  header_text1_.clear();
  header_text2_.clear();
  file_time_ = wsl::SystemTime1970();
  CISLogFileDataAndCfg::Clear();
}

wsl::LogStatus CISLogFile::Load(const std::u16string &path, int mode) {
  Guard guard(lock());
  try {
    return LoadLocked(path, mode);
  } catch (const std::exception &) {
    Clear();
    return wsl::kStatusUnexpected;
  }
}

wsl::LogStatus CISLogFile::LoadLocked(const std::u16string &path, int mode) {
  Clear();
  if (mode < kLoadConfiguration || mode > kLoadOnDemand) return wsl::kStatusFail;
  const std::string native = limn::utf16_to_utf8(path);
  if (!wsl::LogFileExists(native.c_str())) return wsl::kStatusFileNotFound;

  auto source = std::make_shared<wsl::LogFileSource>();
  wsl::LogStatus status = source->Open(native.c_str());
  if (wsl::Failed(status)) return status;

  std::vector<std::uint8_t> bytes;
  status = source->ReadConfiguration(bytes);
  if (wsl::Failed(status)) return status;

  load_mode_ = mode;
  path_ = path;
  status = DecodeConfiguration(bytes);
  if (wsl::Failed(status)) {
    Clear();
    return status;
  }
  loaded_ = true;
  header_text1_ = source->header_text1();
  header_text2_ = source->header_text2();
  file_time_ = wsl::FileTimeToSystemTime(source->file_time());
  if (mode == kLoadConfiguration) return status;

  const wsl::LogStatus notes_status = wsl::LoadNotes(*source, notes_);
  if (wsl::Failed(notes_status)) notes_.clear();
  has_notes_ = !notes_.empty();
  if (mode == kLoadNotes) return notes_status;

  // Both data modes read from the source already open, so configuration,
  // notes and data come from one and the same file.
  if (mode == kLoadInMemory)
    status = LoadDataInMemory(*source);
  else
    status = LoadDataOnDemand(source);
  if (wsl::Failed(status)) return status;

  has_channels_ = data_.channel_count > 0;
  UpgradeFromLog();
  return status;
}

void CISLogFile::UpgradeFromLog() {
  wsl::UpgradeInputs inputs;
  inputs.notes = &notes_;
  inputs.render_note = [](const wsl::NoteRecord &note) { return wsl::RenderNote(note); };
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

wsl::SystemTime CISLogFile::FileTime() const {
  Guard guard(lock());
  return file_time_;
}

std::vector<wsl::NoteRecord> CISLogFile::Notes() const {
  Guard guard(lock());
  return notes_;
}

wsl::LogStatus CISLogFile::GetLogName(std::u16string &name) const {
  Guard guard(lock());
  name = config_.name;
  return wsl::kStatusOk;
}

int CISLogFile::HasStopTime() const {
  Guard guard(lock());
  return wsl::LogDuration(config_) != 0 ? 1 : 0;
}

wsl::LogStatus CISLogFile::GetStartTime(wsl::SystemTime &time) const {
  Guard guard(lock());
  time = wsl::LogTimeToSystemTime(config_.start_time);
  return wsl::kStatusOk;
}

wsl::LogStatus CISLogFile::GetStopTime(wsl::SystemTime &time) const {
  Guard guard(lock());
  const std::int64_t milliseconds = std::int64_t{wsl::LogDuration(config_)} * 1000;
  time = wsl::LogTimeToSystemTime(wsl::AddMilliseconds(config_.start_time, milliseconds));
  return wsl::kStatusOk;
}

wsl::LogStatus CISLogFile::GetLinearSettings(wsl::LinearSettings &settings) const {
  Guard guard(lock());
  settings = {};
  if (config_.log_type != wsl::kLogTypeLinear && config_.log_type != wsl::kLogTypeFastLinear)
    return wsl::kStatusBadLogType;
  settings.interval = config_.linear.interval;
  settings.duration = config_.linear.duration;
  return wsl::kStatusOk;
}

wsl::LogStatus CISLogFile::GetLinearAverageSettings(wsl::LinearAverageSettings &settings) const {
  Guard guard(lock());
  settings = {};
  if (config_.log_type != wsl::kLogTypeLinearAverage) return wsl::kStatusBadLogType;
  settings.setting_a = config_.linear_average.a;
  settings.setting_b = config_.linear_average.b;
  settings.setting_c = config_.linear_average.c;
  settings.duration = config_.linear_average.duration;
  return wsl::kStatusOk;
}

wsl::LogStatus CISLogFile::GetLogarithmicSettings(wsl::LogarithmicSettings &settings) const {
  Guard guard(lock());
  settings = {};
  if (config_.log_type != wsl::kLogTypeTrueLogarithmic) return wsl::kStatusBadLogType;
  settings.setting_a = config_.logarithmic.a;
  settings.duration = config_.logarithmic.duration;
  // Callers test for negative; this query has always answered 1.
  return 1;
}

wsl::LogStatus CISLogFile::GetEventSettings(wsl::EventSettings &settings) const {
  Guard guard(lock());
  settings = {};
  if (config_.log_type != wsl::kLogTypeEvent) return wsl::kStatusBadLogType;
  const wsl::EventSchedule &event = config_.event;
  settings.setting_a = event.a;
  settings.setting_b = event.b;
  settings.setting_c = event.c;
  settings.setting_d = event.d;
  settings.duration = event.duration;
  settings.flag0 = event.flag_word & 1u;
  settings.flag1 = (event.flag_word >> 1) & 1u;
  settings.flag2 = (event.flag_word >> 2) & 1u;
  settings.x = event.x;
  settings.y = event.y;
  settings.z = event.z;
  return wsl::kStatusOk;
}

wsl::LogStatus CISLogFile::GetNoteCount(std::uint32_t &count) const {
  Guard guard(lock());
  if (!has_notes_) return wsl::kStatusNoNotes;
  count = static_cast<std::uint32_t>(notes_.size());
  return wsl::kStatusOk;
}

wsl::LogStatus CISLogFile::GetNote(std::uint32_t index, wsl::LogNote &note) const {
  Guard guard(lock());
  if (!has_notes_) return wsl::kStatusNoNotes;
  if (index >= notes_.size()) return wsl::kStatusOutOfRange;
  const wsl::NoteRecord &record = notes_[index];
  note.kind = record.kind;
  note.time = wsl::LogTimeToSystemTime(record.time);
  note.text = wsl::RenderNote(record);
  return wsl::kStatusOk;
}

wsl::LogStatus CISLogFile::GetDeviceInfo(wsl::DeviceInfo &info) const {
  Guard guard(lock());
  info = data_.device;
  return wsl::kStatusOk;
}

wsl::LogStatus CISLogFile::GetChannelHeader(std::uint16_t index, wsl::ChannelHeader &header) const {
  Guard guard(lock());
  if (index >= data_.channel_count || index >= data_.channels.size()) return wsl::kStatusOutOfRange;
  header = data_.channels[index];
  return wsl::kStatusOk;
}

namespace {

// Reads one record from an on-demand source when the records are not in
// memory (load mode 4).
bool FetchRecord(const wsl::DataPart &data, const std::shared_ptr<std::mutex> &source_lock,
                 std::uint32_t record, wsl::LogRecord &out) {
  if (!source_lock) return false;
  std::lock_guard<std::mutex> guard(*source_lock);
  return wsl::Succeeded(wsl::ReadRecord(data, record, out));
}

}  // namespace

wsl::LogStatus CISLogFile::GetRecordTime(std::uint32_t record, wsl::SystemTime &time) const {
  Guard guard(lock());
  if (record >= data_.record_count) return wsl::kStatusOutOfRange;
  wsl::LogTime stamp;
  if (record < data_.records.record_count()) {
    stamp = data_.records.time(record);
  } else {
    wsl::LogRecord fetched;
    if (FetchRecord(data_, source_lock_, record, fetched)) stamp = fetched.time;
  }
  time = wsl::LogTimeToSystemTime(stamp);
  return wsl::kStatusOk;
}

wsl::LogStatus CISLogFile::GetRecordValue(std::uint32_t record, std::uint16_t channel,
                                          wsl::RecordValue &value) const {
  Guard guard(lock());
  if (record >= data_.record_count || channel >= data_.channel_count) return wsl::kStatusOutOfRange;
  value = {};
  const wsl::RecordTable &table = data_.records;
  if (record < table.record_count()) {
    if (channel < table.channel_count()) {
      value.value = table.value(record, channel).value;
      value.status = table.value(record, channel).status;
    }
    return wsl::kStatusOk;
  }
  wsl::LogRecord fetched;
  if (FetchRecord(data_, source_lock_, record, fetched) && channel < fetched.values.size()) {
    value.value = fetched.values[channel].value;
    value.status = fetched.values[channel].status;
  }
  return wsl::kStatusOk;
}

wsl::LogStatus CISLogFile::GetRecordSeconds(std::uint32_t first, std::span<std::int64_t> seconds) const {
  Guard guard(lock());
  if (first > data_.record_count || seconds.size() > data_.record_count - first)
    return wsl::kStatusOutOfRange;
  const wsl::RecordTable &table = data_.records;
  std::size_t i = 0;
  if (first < table.record_count()) {
    const std::size_t in_table = std::min(seconds.size(), table.record_count() - first);
    for (; i < in_table; ++i) seconds[i] = wsl::LogTimeToUnixSeconds(table.time(first + i));
  }
  // Beyond the table: read from the file (load mode 4).
  for (; i < seconds.size(); ++i) {
    wsl::LogTime stamp;
    wsl::LogRecord fetched;
    if (FetchRecord(data_, source_lock_, first + static_cast<std::uint32_t>(i), fetched))
      stamp = fetched.time;
    seconds[i] = wsl::LogTimeToUnixSeconds(stamp);
  }
  return wsl::kStatusOk;
}

wsl::LogStatus CISLogFile::GetChannelValues(std::uint16_t channel, std::uint32_t first,
                                            std::span<double> values) const {
  Guard guard(lock());
  if (channel >= data_.channel_count || first > data_.record_count ||
      values.size() > data_.record_count - first)
    return wsl::kStatusOutOfRange;
  const wsl::RecordTable &table = data_.records;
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
  for (; i < values.size(); ++i) {
    double value = 0.0;
    wsl::LogRecord fetched;
    if (FetchRecord(data_, source_lock_, first + static_cast<std::uint32_t>(i), fetched) &&
        channel < fetched.values.size())
      value = fetched.values[channel].value;
    values[i] = value;
  }
  return wsl::kStatusOk;
}

}  // namespace ISSystem
