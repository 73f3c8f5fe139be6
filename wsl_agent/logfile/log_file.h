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
  limn::decode::LogStatus DecodeConfiguration(std::span<const std::uint8_t> bytes);

  limn::decode::LogConfiguration Configuration() const;  // a copy
  std::uint32_t LogType() const;
  std::u16string LogName() const;
  limn::decode::LogTime StartTime() const;
  // Seconds; 0 = no scheduled stop.
  std::uint32_t Duration() const;

  // The meta-tag store; names compare without regard to case.
  limn::decode::LogStatus FindTag(std::u16string_view name, limn::decode::MetaTag &out) const;
  limn::decode::LogStatus FindTagById(int key_id, limn::decode::MetaTag &out) const;
  void SetTag(const limn::decode::MetaTag &tag);
  void RemoveTag(std::u16string_view name);
  std::vector<limn::decode::MetaTag> Tags() const;
  std::int32_t MetaVersion() const;
  limn::decode::LogTime CreateDateTime() const;

 protected:
  std::recursive_mutex &lock() const { return lock_; }
  // Upgrade of the tags with what the rest of the log provides.
  void UpgradeMetaVersion(const limn::decode::UpgradeInputs &inputs);

  limn::decode::LogConfiguration config_;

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
  limn::decode::LogStatus LoadDataInMemory(limn::decode::LogFileSource &source);
  limn::decode::LogStatus LoadDataOnDemand(std::shared_ptr<limn::decode::LogFileSource> source);
  // One record from the kept source (mode 4).
  limn::decode::LogStatus ReadRecord(std::uint32_t index, limn::decode::LogRecord &out);

  std::uint16_t ChannelCount() const;
  std::uint32_t RecordCount() const;
  bool HoldsSource() const;
  limn::decode::DeviceHeader Device() const;
  std::vector<limn::decode::ChannelHeader> Channels() const;

 protected:
  void ClearData();

  limn::decode::DataPart data_;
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
  limn::decode::LogStatus Load(const std::u16string &path, int mode);

  int LoadMode() const;
  bool Loaded() const;
  bool HasNotes() const;
  bool HasChannels() const;
  std::u16string Path() const;
  std::u16string HeaderText1() const;
  std::u16string HeaderText2() const;
  limn::decode::SystemTime FileTime() const;
  std::vector<limn::decode::NoteRecord> Notes() const;

  // The queries of the facade (LogReader), each under the lock.
  limn::decode::LogStatus GetLogName(std::u16string &name) const;
  int HasStopTime() const;
  limn::decode::LogStatus GetStartTime(limn::decode::SystemTime &time) const;
  limn::decode::LogStatus GetStopTime(limn::decode::SystemTime &time) const;
  limn::decode::LogStatus GetLinearSettings(limn::decode::LinearSettings &settings) const;
  limn::decode::LogStatus GetLinearAverageSettings(limn::decode::LinearAverageSettings &settings) const;
  limn::decode::LogStatus GetLogarithmicSettings(limn::decode::LogarithmicSettings &settings) const;
  limn::decode::LogStatus GetEventSettings(limn::decode::EventSettings &settings) const;
  limn::decode::LogStatus GetNoteCount(std::uint32_t &count) const;
  limn::decode::LogStatus GetNote(std::uint32_t index, limn::decode::LogNote &note) const;
  limn::decode::LogStatus GetDeviceInfo(limn::decode::DeviceInfo &info) const;
  limn::decode::LogStatus GetChannelHeader(std::uint16_t index, limn::decode::ChannelHeader &header) const;
  limn::decode::LogStatus GetRecordTime(std::uint32_t record, limn::decode::SystemTime &time) const;
  limn::decode::LogStatus GetRecordValue(std::uint32_t record, std::uint16_t channel,
                                         limn::decode::RecordValue &value) const;
  // Bulk forms of the two above, one lock for a run of records starting at
  // `first`: see LogReader.
  limn::decode::LogStatus GetRecordSeconds(std::uint32_t first, std::span<std::int64_t> seconds) const;
  limn::decode::LogStatus GetChannelValues(std::uint16_t channel, std::uint32_t first,
                                           std::span<double> values) const;

 private:
  limn::decode::LogStatus LoadLocked(const std::u16string &path, int mode);
  void UpgradeFromLog();

  std::vector<limn::decode::NoteRecord> notes_;
  int load_mode_ = 0;
  bool loaded_ = false;
  bool has_notes_ = false;
  bool has_channels_ = false;
  std::u16string path_;
  std::u16string header_text1_;
  std::u16string header_text2_;
  limn::decode::SystemTime file_time_{};
};

}  // namespace ISSystem
