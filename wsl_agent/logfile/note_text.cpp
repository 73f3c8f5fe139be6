/*
 * Turns a decoded NoteRecord into display text. RenderNote dispatches on the note kind. Kind 0
 * goes to ClassText, which checks the payload length against kClassPayload before wrapping the
 * payload in a ByteStream, so each class reader consumes a fixed layout: a u32 serial, then
 * floats, u16s or a SYSTEMTIME, joined with labels from the string table. Clock-set notes decode a
 * LogTime, and kinds 6 to 8 read one u16. Dates are formatted under the caller's DisplaySettings;
 * the one-argument overload reads the settings on every call.
 */
#include "note_text.h"

#include <charconv>
#include <cstdio>
#include <span>

#include "byte_stream.h"
#include "date_time_text.h"
#include "string_table.h"
#include "units_catalogue.h"

namespace limn::decode {
namespace {

// Payload lengths a kind-0 class must have exactly; -1: any length (class
// 0), -2: at least 38 (class 1), 0: never rendered (class 3).
constexpr int kClassPayload[kNoteMaxClass + 1] = {-1, -2, 8, 0, 8, 8, 8, 8, 36, 6, 8, 8, 10, 10, 4, 30, 20};
// 2 bytes battery + 2 memory + 16 start + 16 stop + 2 name length = 38.
constexpr std::size_t kLogDownloadFixedPart = 38;

// Both bounds of the log-time range as the payloads write them, day of the
// week included: 1970-01-01 is a Thursday, 2020-01-01 a Wednesday.
constexpr SystemTime kTime1970{1970, 1, 4, 1, 0, 0, 0, 0};
// The payload times are compared with ==, so a match needs the day of the week as well as the date
// and time.
constexpr SystemTime kTime2020{2020, 1, 3, 1, 0, 0, 0, 0};

std::u16string Ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

std::u16string Unsigned(std::uint32_t v) { return Ascii(std::to_string(v)); }

// printf's %g of the value widened to double, in the C locale.
std::u16string G(float value) {
  char buf[64];
  // General format with precision 6 mirrors %g. For example, 1234567.0f prints as 1.23457e+06.
  auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::general, 6);
  // A conversion failure yields empty text rather than an error string.
  if (ec != std::errc()) return std::u16string();
  return Ascii(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

const std::u16string& S(std::uint32_t id) { return SystemString(id); }

// The payload's SYSTEMTIME: eight big-endian u16 fields in SYSTEMTIME order.
SystemTime ReadSystemTime(ByteStream& in) {
  SystemTime t;
  t.wYear = in.ReadU16();
  t.wMonth = in.ReadU16();
  t.wDayOfWeek = in.ReadU16();
  t.wDay = in.ReadU16();
  t.wHour = in.ReadU16();
  t.wMinute = in.ReadU16();
  t.wSecond = in.ReadU16();
  t.wMilliseconds = in.ReadU16();
  return t;
}

// "Sensor: <serial> <label>: "
std::u16string SensorLabel(std::uint32_t serial, std::uint32_t label) {
  return S(kStrSensor) + u": " + Unsigned(serial) + u" " + S(label) + u": ";
}

std::u16string LogDownloadText(ByteStream& in, const DisplaySettings& settings) {
  // The fields are read in file order. The caller has already ensured at least 38 bytes, so these
  // fixed reads stay inside the payload.
  const std::uint16_t battery = in.ReadU16();
  const std::uint16_t memory = in.ReadU16();
  const SystemTime start = ReadSystemTime(in);
  const SystemTime stop = ReadSystemTime(in);
  const std::uint16_t name_length = in.ReadU16();
  // A name longer than the payload is cut at the payload's end.
  const std::u16string name = in.ReadFixedText(std::min<std::size_t>(name_length, in.remaining() / 2));

  const std::u16string p1 = S(kStrUsedBattery) + u": " + Unsigned(battery) + u"% " + S(kStrUsedMemory) +
                            u": " + Unsigned(memory) + u"%";
  std::u16string p2;
  // A start time at the 1970 bound is left out, and a stop time at either bound is left out.
  if (!(start == kTime1970)) p2 = u" " + S(kStrStartTime) + u": " + DateTimeText(start, settings);
  std::u16string p3;
  if (!(stop == kTime1970) && !(stop == kTime2020)) {
    p3 = u" " + S(kStrStopTime) + u": " + DateTimeText(stop, settings);
  }
  std::u16string p4;
  // The interval part appears only when at least one time is shown. In the final text the name
  // comes before the interval.
  if (!p2.empty() || !p3.empty()) p4 = u" " + S(kStrInterval) + u" - " + p2 + p3;
  std::u16string p5;
  if (name_length > 0) p5 = u" " + S(kStrName) + u": " + name;
  return S(kStrLogDownload) + u" - " + p1 + p5 + p4;
}

std::u16string ClassText(const NoteRecord& note, const DisplaySettings& settings) {
  const std::u16string error = u"Note Error";
  // This guard keeps the table lookup below inside its 17 entries.
  if (note.note_class > kNoteMaxClass) return error;
  const int need = kClassPayload[note.note_class];
  const std::size_t size = note.payload.size();
  // A need of 0 (class 3) is always rejected, a positive need must match exactly, -2 requires at
  // least 38 bytes, and -1 accepts any length.
  if (need == 0 || (need > 0 && size != static_cast<std::size_t>(need)) ||
      (need == -2 && size < kLogDownloadFixedPart)) {
    return error;
  }
  ByteStream in(std::span<const std::uint8_t>(note.payload.data(), size));
  if (note.note_class == kClassUserNote) {
    // An odd trailing byte is ignored. Example: a 7-byte payload reads 3 units.
    return S(kStrUserNote) + u": \"" + in.ReadFixedText(size / 2) + u"\"";
  }
  if (note.note_class == kClassLogDownload) return LogDownloadText(in, settings);

  // Every remaining class starts with a u32 serial. Example: class 12 needs 4 serial + 4 float + 2
  // units = 10 bytes.
  const std::uint32_t serial = in.ReadU32();
  switch (note.note_class) {
    case kClassTdsFactor: return SensorLabel(serial, kStrTdsFactor) + G(in.ReadFloat());
    case kClassCellConstant: return SensorLabel(serial, kStrCellConstant) + G(in.ReadFloat());
    case kClassCellOffset: return SensorLabel(serial, kStrCellOffset) + G(in.ReadFloat());
    case kClassReferenceTemperature:
      return SensorLabel(serial, kStrReferenceTemperature) + G(in.ReadFloat()) + u"(C)";
    case kClassAlpha: return SensorLabel(serial, kStrAlpha) + G(in.ReadFloat());
    // 4 serial + 8 * 4 floats = 36 bytes.
    case kClassBeta: {
      std::u16string text = SensorLabel(serial, kStrBeta) + G(in.ReadFloat());
      for (int i = 1; i < 8; ++i) text += u" " + G(in.ReadFloat());
      return text;
    }
    case kClassCacheTimeout: return SensorLabel(serial, kStrCacheTimeout) + Unsigned(in.ReadU16());
    case kClassDynamicSgFactor: return SensorLabel(serial, kStrDynamicSgFactor) + G(in.ReadFloat());
    case kClassSpecificGravity: return SensorLabel(serial, kStrSpecificGravity) + G(in.ReadFloat());
    case kClassZeroPressureOffset:
    case kClassLevelRefHeadPressure: {
      const std::uint32_t label =
          note.note_class == kClassZeroPressureOffset ? kStrZeroPressureOffset : kStrLevelRefHeadPressure;
      const float value = in.ReadFloat();
      return SensorLabel(serial, label) + G(value) + u"(" + UnitsText(in.ReadU16()) + u")";
    }
    case kClassRestoreFactoryLevel:
      return S(kStrSensor) + u": " + Unsigned(serial) + u" " + S(kStrRestoreFactorySettings) + u" - " +
             S(kStrLevel);
    // 4 serial + five floats (20) + three u16 units (6) = 30 bytes.
    case kClassNewLevelReference: {
      const float a = in.ReadFloat();
      const float b = in.ReadFloat();
      const std::uint16_t units_a = in.ReadU16();
      const float c = in.ReadFloat();
      const float d = in.ReadFloat();
      const std::uint16_t units_b = in.ReadU16();
      const float e = in.ReadFloat();
      const std::uint16_t units_c = in.ReadU16();
      // d is shown with the units of c; e has units of its own.
      return SensorLabel(serial, kStrSetNewReference) + G(a) + u"\n" + S(kStrDepth) + u": " + G(b) + u"(" +
             UnitsText(units_a) + u")\n" + S(kStrLevelRefHeadPressure) + u": " + G(c) + u"(" +
             UnitsText(units_b) + u")\n" + S(kStrZeroPressureOffset) + u": " + G(d) + u"(" +
             UnitsText(units_b) + u")\n" + S(kStrTemperature) + u": " + G(e) + u"(" + UnitsText(units_c) +
             u")";
    }
    case kClassCalibrationExpired: {
      // 4 serial + 16 bytes of SYSTEMTIME = 20. This date goes through LocalDefaultDateTimeText
      // with only the ignore_dst flag, unlike the log-download dates.
      const SystemTime date = ReadSystemTime(in);
      return SensorLabel(serial, kStrCalibrationExpired) +
             LocalDefaultDateTimeText(date, settings.ignore_dst);
    }
    default: return error;
  }
}

// The u16 of kinds 6 to 8; 0 when the payload is shorter.
std::uint16_t PayloadNumber(const NoteRecord& note) {
  ByteStream in(std::span<const std::uint8_t>(note.payload.data(), note.payload.size()));
  return in.ReadU16();
}

std::u16string ClockSetText(const NoteRecord& note, std::uint32_t label, const DisplaySettings& settings) {
  ByteStream in(std::span<const std::uint8_t>(note.payload.data(), note.payload.size()));
  // Six bytes hold the u32 seconds and the u16 fraction.
  if (!in.Has(6)) return u"Note Error";
  const LogTime time = in.ReadLogTime();
  // The new time is rounded and clamped to the 1970..2020 window before formatting.
  std::u16string text = S(label) + u" " + DateTimeText(LogTimeToSystemTime(time), settings);
  if (settings.use_utc) text += u" (" + S(kStrTimeUtc) + u")";
  return text;
}

std::u16string CommandText(std::uint16_t id) {
  switch (id) {
    case 0xF010: return S(kStrManualStartCommand);
    case 0xF011: return S(kStrRestartCommand);
    case 0xF012: return S(kStrSuspendCommand);
    case 0xF013: return S(kStrResumeCommand);
    case 0xF014: return S(kStrManualStopCommand);
    default: {
      char buf[64];
      // %4X prints uppercase hex padded to width 4. For example, id 0x00AB shows as "  AB".
      std::snprintf(buf, sizeof buf, "Unknown Data Log Command - Id: %4X", static_cast<unsigned>(id));
      return Ascii(buf);
    }
  }
}

}  // namespace

// The settings are read on every call. When rendering many notes, the two-argument overload avoids
// repeating that read.
std::u16string RenderNote(const NoteRecord& note) { return RenderNote(note, ReadDisplaySettings()); }

std::u16string RenderNote(const NoteRecord& note, const DisplaySettings& settings) {
  switch (note.kind) {
    case kNoteSensorOrLog: return ClassText(note, settings);
    case kNoteUserClockSet: return ClockSetText(note, kStrUserAdjustedTime, settings);
    case kNoteFaultClockSet: return ClockSetText(note, kStrFaultRecoveryAdjustedTime, settings);
    case kNoteDeviceReset: return S(kStrDeviceReset);
    case kNoteDeviceOffline: return S(kStrDeviceTakenOffline);
    case kNoteDeviceOnline: return S(kStrDevicePutOnline);
    case kNoteSensorDisabled: return S(kStrSensorDisabled) + u": " + Unsigned(PayloadNumber(note));
    case kNoteSensorEnabled: return S(kStrSensorEnabled) + u": " + Unsigned(PayloadNumber(note));
    case kNoteLogCommand: return CommandText(PayloadNumber(note));
    case kNoteAutoStarted: return S(kStrLogAutoStarted);
    default: return u"Error- Invalid note type";
  }
}

}  // namespace limn::decode
