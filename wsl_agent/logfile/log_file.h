// The log object: configuration (CISLogFileCfg), data part
// (CISLogFileDataAndCfg) and notes with the load operation (CISLogFile).
// Each object guards its state with one recursive lock, held for the whole
// of every operation of every level, so nested calls on one thread re-enter
// it and a load never interleaves with a query from another thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "configuration.h"
#include "data_records.h"
#include "log_reader.h"
#include "log_status.h"
#include "log_time.h"
#include "note_record.h"

namespace ISSystem {

inline constexpr std::uint32_t kLogCheckWord = 0x4C464944;  // 'LFID'

// Load modes of CISLogFile::Load.
enum LoadMode : int {
  kLoadConfiguration = 1,  // configuration only
  kLoadNotes = 2,          // configuration and notes
  kLoadInMemory = 3,       // ... and all records in memory
  kLoadOnDemand = 4,       // ... device and channel headers; records read on demand
};

class CISLogFileCfg {
 public:
  CISLogFileCfg();
  virtual ~CISLogFileCfg();
  CISLogFileCfg(const CISLogFileCfg &) = delete;
  CISLogFileCfg &operator=(const CISLogFileCfg &) = delete;

  // Copies the configuration of another log (nothing when it is this one).
  virtual void CopyConfiguration(const CISLogFileCfg &other);
  // Back to the empty state.
  virtual void Clear();
  // True while the check word holds 'LFID'.
  virtual bool IsValid() const;

  // Replaces the configuration with the decoded section; on failure the
  // configuration is cleared.
  wsl::LogStatus DecodeConfiguration(std::span<const std::uint8_t> bytes);

  wsl::LogConfiguration Configuration() const;  // a copy
  std::uint32_t LogType() const;
  std::u16string LogName() const;
  wsl::LogTime StartTime() const;
  // Seconds; 0 = no scheduled stop.
  std::uint32_t Duration() const;

  // The meta-tag store; names compare without regard to case.
  wsl::LogStatus FindTag(std::u16string_view name, wsl::MetaTag &out) const;
  wsl::LogStatus FindTagById(int key_id, wsl::MetaTag &out) const;
  void SetTag(const wsl::MetaTag &tag);
  void RemoveTag(std::u16string_view name);
  std::vector<wsl::MetaTag> Tags() const;
  std::int32_t MetaVersion() const;
  wsl::LogTime CreateDateTime() const;

 protected:
  std::recursive_mutex &lock() const { return lock_; }
  // Upgrade of the tags with what the rest of the log provides.
  void UpgradeMetaVersion(const wsl::UpgradeInputs &inputs);

  wsl::LogConfiguration config_;

 private:
  void ClearConfiguration();

  mutable std::recursive_mutex lock_;
  std::uint32_t check_word_ = kLogCheckWord;
};

class CISLogFileDataAndCfg : public CISLogFileCfg {
 public:
  CISLogFileDataAndCfg() = default;
  ~CISLogFileDataAndCfg() override;

  void Clear() override;
  // Copies configuration and data part from another log; an on-demand
  // source is shared and closed when its last holder lets go.
  virtual void CopyLog(const CISLogFileDataAndCfg &other);

  // Mode 3 / mode 4 data loading from an open source; the source is kept
  // (shared) in mode 4.
  wsl::LogStatus LoadDataInMemory(wsl::LogFileSource &source);
  wsl::LogStatus LoadDataOnDemand(std::shared_ptr<wsl::LogFileSource> source);
  // One record from the kept source (mode 4).
  wsl::LogStatus ReadRecord(std::uint32_t index, wsl::LogRecord &out);

  std::uint16_t ChannelCount() const;
  std::uint32_t RecordCount() const;
  bool HoldsSource() const;
  wsl::DeviceHeader Device() const;
  std::vector<wsl::ChannelHeader> Channels() const;

 protected:
  void ClearData();

  wsl::DataPart data_;
  // Serialises reads through a source shared by several logs (each log's
  // own lock does not cover the others).
  std::shared_ptr<std::mutex> source_lock_;
};

class CISLogFile : public CISLogFileDataAndCfg {
 public:
  CISLogFile();
  ~CISLogFile() override;

  void Clear() override;

  // Loads a file in one of the four modes. Statuses: kStatusFileNotFound,
  // the source's and decoders' statuses, kStatusNoDataSection (positive)
  // for a file without data section, kStatusUnexpected when an exception
  // (such as an exhausted allocation) ends the load, kStatusFail for a mode
  // outside 1..4.
  wsl::LogStatus Load(const std::u16string &path, int mode);

  int LoadMode() const;
  bool Loaded() const;
  bool HasNotes() const;
  bool HasChannels() const;
  std::u16string Path() const;
  std::u16string HeaderText1() const;
  std::u16string HeaderText2() const;
  wsl::SystemTime FileTime() const;
  std::vector<wsl::NoteRecord> Notes() const;

  // The queries of the facade (LogReader), each under the lock.
  wsl::LogStatus GetLogName(std::u16string &name) const;
  int HasStopTime() const;
  wsl::LogStatus GetStartTime(wsl::SystemTime &time) const;
  wsl::LogStatus GetStopTime(wsl::SystemTime &time) const;
  wsl::LogStatus GetLinearSettings(wsl::LinearSettings &settings) const;
  wsl::LogStatus GetLinearAverageSettings(wsl::LinearAverageSettings &settings) const;
  wsl::LogStatus GetLogarithmicSettings(wsl::LogarithmicSettings &settings) const;
  wsl::LogStatus GetEventSettings(wsl::EventSettings &settings) const;
  wsl::LogStatus GetNoteCount(std::uint32_t &count) const;
  wsl::LogStatus GetNote(std::uint32_t index, wsl::LogNote &note) const;
  wsl::LogStatus GetDeviceInfo(wsl::DeviceInfo &info) const;
  wsl::LogStatus GetChannelHeader(std::uint16_t index, wsl::ChannelHeader &header) const;
  wsl::LogStatus GetRecordTime(std::uint32_t record, wsl::SystemTime &time) const;
  wsl::LogStatus GetRecordValue(std::uint32_t record, std::uint16_t channel, wsl::RecordValue &value) const;
  // Bulk forms of the two above, one lock for a run of records starting at
  // `first`: see LogReader.
  wsl::LogStatus GetRecordSeconds(std::uint32_t first, std::span<std::int64_t> seconds) const;
  wsl::LogStatus GetChannelValues(std::uint16_t channel, std::uint32_t first, std::span<double> values) const;

 private:
  wsl::LogStatus LoadLocked(const std::u16string &path, int mode);
  void UpgradeFromLog();

  std::vector<wsl::NoteRecord> notes_;
  int load_mode_ = 0;
  bool loaded_ = false;
  bool has_notes_ = false;
  bool has_channels_ = false;
  std::u16string path_;
  std::u16string header_text1_;
  std::u16string header_text2_;
  wsl::SystemTime file_time_{};
};

}  // namespace ISSystem
