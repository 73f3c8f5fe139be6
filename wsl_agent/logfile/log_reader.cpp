/*
 * Forwards each query to one owned ISSystem::CISLogFile and returns its answer unchanged. The log
 * object is made at construction or handed in. When there is none, status queries give
 * kStatusNoLogObject and value queries give 0, so nothing is dereferenced. The reader keeps no
 * other state, so whatever order the log object needs, such as LoadFile before queries, applies
 * unchanged.
 */
#include "log_reader.h"

#include <new>

#include "log_file.h"

namespace limn::decode {
namespace {

// A reader whose log object cannot be made answers kStatusNoLogObject.
std::unique_ptr<ISSystem::CISLogFile> CreateLog() {
  // Only allocation failure is caught; the null result makes LoadFile and every status query
  // answer kStatusNoLogObject.
  try {
    return std::make_unique<ISSystem::CISLogFile>();
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

}  // namespace

LogReader::LogReader() : log_(CreateLog()) {}

// A null argument is kept as it is, giving the same behaviour as a failed allocation.
LogReader::LogReader(std::unique_ptr<ISSystem::CISLogFile> log) : log_(std::move(log)) {}

LogReader::~LogReader() = default;

LogStatus LogReader::LoadFile(const std::u16string &path) {
  if (!log_) return kStatusNoLogObject;
  // kLoadInMemory asks the log object to read everything at once, so later queries are answered
  // from memory.
  return log_->Load(path, ISSystem::kLoadInMemory);
}

// The log type is cast to int, and 0 stands for no log object, the same value as nothing loaded.
int LogReader::GetLogType() const { return log_ ? static_cast<int>(log_->LogType()) : 0; }

LogStatus LogReader::GetLogName(std::u16string &name) const {
  return log_ ? log_->GetLogName(name) : kStatusNoLogObject;
}

int LogReader::HasStopTime() const { return log_ ? log_->HasStopTime() : 0; }

LogStatus LogReader::GetStartTime(SystemTime &time) const {
  return log_ ? log_->GetStartTime(time) : kStatusNoLogObject;
}

LogStatus LogReader::GetStopTime(SystemTime &time) const {
  return log_ ? log_->GetStopTime(time) : kStatusNoLogObject;
}

LogStatus LogReader::GetLinearSettings(LinearSettings &settings) const {
  return log_ ? log_->GetLinearSettings(settings) : kStatusNoLogObject;
}

LogStatus LogReader::GetLinearAverageSettings(LinearAverageSettings &settings) const {
  return log_ ? log_->GetLinearAverageSettings(settings) : kStatusNoLogObject;
}

LogStatus LogReader::GetLogarithmicSettings(LogarithmicSettings &settings) const {
  return log_ ? log_->GetLogarithmicSettings(settings) : kStatusNoLogObject;
}

LogStatus LogReader::GetEventSettings(EventSettings &settings) const {
  return log_ ? log_->GetEventSettings(settings) : kStatusNoLogObject;
}

LogStatus LogReader::GetNoteCount(std::uint32_t &count) const {
  return log_ ? log_->GetNoteCount(count) : kStatusNoLogObject;
}

LogStatus LogReader::GetNote(std::uint32_t index, LogNote &note) const {
  return log_ ? log_->GetNote(index, note) : kStatusNoLogObject;
}

LogStatus LogReader::GetDeviceInfo(DeviceInfo &info) const {
  return log_ ? log_->GetDeviceInfo(info) : kStatusNoLogObject;
}

// Both counts are 0 without a log object, so a loop over channels or records runs no times.
std::uint16_t LogReader::GetChannelCount() const { return log_ ? log_->ChannelCount() : 0; }

std::uint32_t LogReader::GetRecordCount() const { return log_ ? log_->RecordCount() : 0; }

LogStatus LogReader::GetChannelHeader(std::uint16_t index, ChannelHeader &header) const {
  return log_ ? log_->GetChannelHeader(index, header) : kStatusNoLogObject;
}

LogStatus LogReader::GetRecordTime(std::uint32_t record, SystemTime &time) const {
  return log_ ? log_->GetRecordTime(record, time) : kStatusNoLogObject;
}

LogStatus LogReader::GetRecordValue(std::uint32_t record, std::uint16_t channel, RecordValue &value) const {
  return log_ ? log_->GetRecordValue(record, channel, value) : kStatusNoLogObject;
}

// The caller's span is passed through unchanged; its size sets how many records from first are
// covered.
LogStatus LogReader::GetRecordSeconds(std::uint32_t first, std::span<std::int64_t> seconds) const {
  return log_ ? log_->GetRecordSeconds(first, seconds) : kStatusNoLogObject;
}

LogStatus LogReader::GetChannelValues(std::uint16_t channel, std::uint32_t first,
                                      std::span<double> values) const {
  return log_ ? log_->GetChannelValues(channel, first, values) : kStatusNoLogObject;
}

}  // namespace limn::decode
