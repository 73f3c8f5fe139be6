/*
 * Builds byte-exact test inputs for the log-file decoder. BeWriter appends big-endian integers,
 * floats, UTF-16 code units and times to a growing buffer and returns itself, so calls chain until
 * Take hands over the bytes. The configuration, data, note and payload builders are written on top
 * of it. BinaryFile places these sections behind a little-endian header whose position table is
 * filled in only after the sections are laid out. ContainerLines and TextContainer write the same
 * sections as hex lines inside tags instead. Optional members of the Fields structs replace a
 * derived count, length, size or position, so tests can build files whose stated values disagree
 * with their contents.
 */
#include "wsl_writer.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "limn/byte_order.h"

namespace limn::test {

BeWriter& BeWriter::U8(std::uint8_t v) {
  bytes_.push_back(v);
  return *this;
}
// Each fixed-size store reserves its bytes with Grow and writes them in place, most significant
// byte first. For example, U16(0xF012) appends F0 12.
BeWriter& BeWriter::U16(std::uint16_t v) {
  limn::store_be16(Grow(2), v);
  return *this;
}
BeWriter& BeWriter::U32(std::uint32_t v) {
  limn::store_be32(Grow(4), v);
  return *this;
}
BeWriter& BeWriter::U64(std::uint64_t v) {
  limn::store_be64(Grow(8), v);
  return *this;
}
BeWriter& BeWriter::Float(float v) {
  limn::store_be_f32(Grow(4), v);
  return *this;
}
BeWriter& BeWriter::Double(double v) {
  limn::store_be_f64(Grow(8), v);
  return *this;
}
// Writes exactly `units` code units: shorter text is padded with zeros and longer text is cut. For
// example, "ab" with 4 units gives 00 61 00 62 00 00 00 00.
BeWriter& BeWriter::FixedText(const std::u16string& text, std::size_t units) {
  for (std::size_t i = 0; i < units; ++i) U16(i < text.size() ? text[i] : 0);
  return *this;
}
// Writes only the code units themselves, with no length and no terminator.
BeWriter& BeWriter::Units(const std::u16string& text) {
  for (char16_t c : text) U16(c);
  return *this;
}
// A log time takes 6 bytes: 32-bit seconds, then a 16-bit fraction.
BeWriter& BeWriter::Time(decode::LogTime t) { return U32(t.seconds).U16(t.fraction); }
// A calendar time takes 16 bytes: eight 16-bit fields in this order.
BeWriter& BeWriter::Calendar(const decode::SystemTime& t) {
  return U16(t.wYear)
      .U16(t.wMonth)
      .U16(t.wDayOfWeek)
      .U16(t.wDay)
      .U16(t.wHour)
      .U16(t.wMinute)
      .U16(t.wSecond)
      .U16(t.wMilliseconds);
}
BeWriter& BeWriter::Raw(std::span<const std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}
// Returns a pointer to the n new bytes at the end of the buffer. The pointer is good only until
// the next append, because resize may move the buffer.
std::uint8_t* BeWriter::Grow(std::size_t n) {
  bytes_.resize(bytes_.size() + n);
  return bytes_.data() + bytes_.size() - n;
}

// ---- configuration ----

Bytes LinearScheduleBytes(std::uint32_t duration, std::uint32_t interval) {
  return BeWriter().U32(duration).U32(interval).Take();
}
Bytes LinearAverageScheduleBytes(std::uint32_t duration, std::uint32_t c, std::uint16_t a, std::uint16_t b) {
  return BeWriter().U32(duration).U32(c).U16(a).U16(b).Take();
}
Bytes StepScheduleBytes(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& steps,
                        std::optional<std::uint16_t> count) {
  BeWriter w;
  // A given count replaces the number of steps written, so the stated count can disagree with the
  // steps that follow.
  w.U16(count.value_or(static_cast<std::uint16_t>(steps.size())));
  for (const auto& [duration, interval] : steps) w.U32(duration).U32(interval);
  return w.Take();
}
Bytes LogarithmicScheduleBytes(std::uint32_t duration, std::uint32_t a) {
  return BeWriter().U32(duration).U32(a).Take();
}
Bytes EventScheduleBytes(std::uint32_t duration, std::uint32_t d, std::uint16_t c, std::uint16_t a,
                         std::uint16_t b, std::uint16_t flag_word, float x, float y, float z) {
  return BeWriter()
      .U32(duration)
      .U32(d)
      .U16(c)
      .U16(a)
      .U16(b)
      .U16(flag_word)
      .Float(x)
      .Float(y)
      .Float(z)
      .Take();
}

Bytes MetaTagBytes(const std::u16string& name, std::uint16_t type, std::uint16_t length,
                   std::span<const std::uint8_t> value) {
  return BeWriter().FixedText(name, kNameUnits).U16(type).U16(length).Raw(value).Take();
}

Bytes IntegerTagBytes(const std::u16string& name, std::uint16_t type, std::uint32_t value) {
  BeWriter v;
  // The value's width follows the tag type: types 1 and 14 take one byte, types 2, 3 and 8 take
  // two, and all others take four. The tag's length field is the width actually written.
  switch (type) {
    case 1:
    case 14: v.U8(static_cast<std::uint8_t>(value)); break;
    case 2:
    case 3:
    case 8: v.U16(static_cast<std::uint16_t>(value)); break;
    default: v.U32(value); break;
  }
  return MetaTagBytes(name, type, static_cast<std::uint16_t>(v.bytes().size()), v.bytes());
}

Bytes TextTagBytes(const std::u16string& name, const std::u16string& text) {
  const Bytes v = BeWriter().Units(text).Take();
  // Type 9, with the length in bytes, twice the code units. For example, "ab" gives length 4.
  return MetaTagBytes(name, 9, static_cast<std::uint16_t>(v.size()), v);
}

Bytes TimeTagBytes(const std::u16string& name, decode::LogTime time) {
  const Bytes v = BeWriter().Time(time).Take();
  // Type 10, a 6-byte log time.
  return MetaTagBytes(name, 10, 6, v);
}

Bytes ConfigurationSection(const ConfigurationFields& f) {
  BeWriter w;
  // Fields are written in this order: version, fixed-width name, two words, log type, layout
  // version, start time, raw schedule, then the channel map with its count. The tag block is
  // written only when with_tags is set, and its count may be overridden.
  w.U16(f.version)
      .FixedText(f.name, kNameUnits)
      .U16(f.word1)
      .U16(f.word2)
      .U16(f.log_type)
      .U16(f.layout_version);
  w.Time(f.start).Raw(f.schedule);
  w.U16(f.map_version).U16(static_cast<std::uint16_t>(f.channel_map.size()));
  for (const auto& [a, b] : f.channel_map) w.U16(a).U16(b);
  if (f.with_tags) {
    w.U16(f.tag_version).U16(f.tag_count.value_or(static_cast<std::uint16_t>(f.tags.size())));
    for (const Bytes& tag : f.tags) w.Raw(tag);
  }
  return w.Take();
}

// ---- data ----

Bytes DataSection(const DataFields& f) {
  // The stated channel count may differ from the channels listed. The stated record size defaults
  // to RecordSize of that stated count.
  const std::uint16_t n = f.channel_count.value_or(static_cast<std::uint16_t>(f.channels.size()));
  BeWriter w;
  w.U16(f.version).U16(f.type_id).U32(f.serial).FixedText(f.device_name, kNameUnits).U16(f.firmware);
  w.FixedText(f.site_name, kNameUnits).Double(f.latitude).Double(f.longitude).Double(f.elevation);
  w.U16(n).U16(f.record_size.value_or(static_cast<std::uint16_t>(RecordSize(n))));
  for (const ChannelFields& c : f.channels) {
    w.U16(c.sensor_id).U32(c.sensor_serial).U16(c.parameter_id).U16(c.units_id);
  }
  for (const RecordFields& r : f.records) {
    // Each record is its time followed by, for each value, a float and a one-byte status.
    w.Time(r.time);
    for (const auto& [value, status] : r.values) w.Float(value).U8(status);
  }
  return w.Take();
}

// A fixed device with channel 0 as pressure in PSI and channel 1 as temperature in C. Records are
// 60 s apart from kLogStart. Channel 0 holds 10 + r with status r, channel 1 holds 4.5 - r, and
// channel c ≥ 2 holds r + c. For example, record 2 holds 12, 2.5, 4.
DataFields LoggerData(std::size_t channels, std::size_t records) {
  DataFields d;
  d.type_id = 16;
  d.serial = 123456;
  d.device_name = u"Troll 500";
  d.firmware = 215;
  d.site_name = u"North Pond";
  d.latitude = 47.5;
  d.longitude = -8.25;
  d.elevation = 410.0;
  for (std::size_t c = 0; c < channels; ++c) {
    if (c == 0) {
      d.channels.push_back({0, 0, 2, 17});  // pressure in PSI
    } else if (c == 1) {
      d.channels.push_back({34, 999, 1, 1});  // temperature in Celsius
    } else {
      d.channels.push_back({static_cast<std::uint16_t>(34 + c), static_cast<std::uint32_t>(999 + c),
                            static_cast<std::uint16_t>(c + 1), 1});
    }
  }
  d.records.resize(records);
  for (std::size_t r = 0; r < records; ++r) {
    RecordFields& rec = d.records[r];
    rec.time = decode::LogTime{kLogStart.seconds + 60 * static_cast<std::uint32_t>(r), 0x8000};
    rec.values.reserve(channels);
    for (std::size_t c = 0; c < channels; ++c) {
      const float v = c == 0 ? 10.0f + r : c == 1 ? 4.5f - r : static_cast<float>(r + c);
      rec.values.push_back({v, c == 0 ? static_cast<std::uint8_t>(r) : std::uint8_t{0}});
    }
  }
  return d;
}

// ---- notes ----

Bytes NoteBytes(decode::LogTime time, std::uint8_t kind, std::span<const std::uint8_t> payload,
                std::optional<std::uint8_t> length) {
  BeWriter w;
  // The default length byte is 8 + payload size: one length byte, six time bytes and one kind
  // byte. A given length is written as is, even when it does not match the bytes that follow.
  w.U8(length.value_or(static_cast<std::uint8_t>(8 + payload.size()))).Time(time).U8(kind).Raw(payload);
  return w.Take();
}

Bytes ClassNoteBytes(decode::LogTime time, std::uint8_t note_class, std::span<const std::uint8_t> payload,
                     std::uint8_t sub_code) {
  // A kind 0 note whose body begins with a big-endian 2, then class and sub-code. For example,
  // class 2 with an 8-byte payload makes a body of 12 bytes and a length byte of 20.
  const Bytes body = BeWriter().U16(2).U8(note_class).U8(sub_code).Raw(payload).Take();
  return NoteBytes(time, 0, body);
}

Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes out;
  // Appends the parts end to end in the order given, with nothing between them.
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes TimePayload(decode::LogTime t) { return BeWriter().Time(t).Take(); }
Bytes U16Payload(std::uint16_t v) { return BeWriter().U16(v).Take(); }
Bytes TextPayload(const std::u16string& text) { return BeWriter().Units(text).Take(); }
Bytes SerialPayload(std::uint32_t serial) { return BeWriter().U32(serial).Take(); }
Bytes SerialValuePayload(std::uint32_t serial, float value) {
  return BeWriter().U32(serial).Float(value).Take();
}
Bytes SerialValuesPayload(std::uint32_t serial, const std::vector<float>& values) {
  BeWriter w;
  w.U32(serial);
  for (float v : values) w.Float(v);
  return w.Take();
}
Bytes SerialU16Payload(std::uint32_t serial, std::uint16_t v) { return BeWriter().U32(serial).U16(v).Take(); }
Bytes SerialValueUnitsPayload(std::uint32_t serial, float value, std::uint16_t units) {
  return BeWriter().U32(serial).Float(value).U16(units).Take();
}
Bytes LogDownloadPayload(std::uint16_t battery, std::uint16_t memory, const decode::SystemTime& start,
                         const decode::SystemTime& stop, const std::u16string& name) {
  // The name is preceded by its length in code units, not bytes.
  return BeWriter()
      .U16(battery)
      .U16(memory)
      .Calendar(start)
      .Calendar(stop)
      .U16(static_cast<std::uint16_t>(name.size()))
      .Units(name)
      .Take();
}
Bytes NewLevelReferencePayload(std::uint32_t serial, float a, float b, std::uint16_t units_a, float c,
                               float d, std::uint16_t units_b, float e, std::uint16_t units_c) {
  return BeWriter()
      .U32(serial)
      .Float(a)
      .Float(b)
      .U16(units_a)
      .Float(c)
      .Float(d)
      .U16(units_b)
      .Float(e)
      .U16(units_c)
      .Take();
}
Bytes CalibrationExpiredPayload(std::uint32_t serial, const decode::SystemTime& date) {
  return BeWriter().U32(serial).Calendar(date).Take();
}

// ---- binary layout ----

namespace {

// The low `size` bytes of v, least significant first.
void PutLE(Bytes& out, std::uint64_t v, int size) {
  std::uint8_t bytes[8];
  limn::store_le64(bytes, v);
  out.insert(out.end(), bytes, bytes + size);
}
void PutUtf16LE(Bytes& out, const std::u16string& text) {
  for (char16_t c : text) PutLE(out, c, 2);
}

}  // namespace

Bytes BinaryFile(const BinaryFields& f) {
  // The signature is padded with zeros or cut to 26 bytes. Three 8-byte positions follow, then the
  // file time and two byte-length-prefixed UTF-16LE texts.
  Bytes out(f.signature.begin(), f.signature.end());
  constexpr std::size_t kPositionsAt = 26;
  out.resize(kPositionsAt, 0);
  out.resize(kPositionsAt + 3 * 8, 0);  // three positions, set below
  PutLE(out, f.file_time, 8);
  PutLE(out, f.length1.value_or(static_cast<std::uint32_t>(f.text1.size() * 2)), 4);
  PutUtf16LE(out, f.text1);
  PutLE(out, f.length2.value_or(static_cast<std::uint32_t>(f.text2.size() * 2)), 4);
  PutUtf16LE(out, f.text2);

  // A section that is left out keeps position 0 unless an override gives another value.
  std::int64_t positions[3] = {0, 0, 0};
  const std::optional<Bytes>* sections[3] = {&f.configuration, &f.notes, &f.data};
  const std::optional<std::uint64_t>* lengths[3] = {&f.configuration_length, &f.notes_length, &f.data_length};
  for (int i = 0; i < 3; ++i) {
    if (!sections[i]->has_value()) continue;
    const Bytes& bytes = **sections[i];
    // The position is the offset of the section's first written byte: its length for the
    // configuration, and the filler for notes and data. With a signature of at most 26 bytes and
    // empty texts, the header is 66 bytes, so the configuration position is 66.
    positions[i] = static_cast<std::int64_t>(out.size());
    // The 8 bytes before a notes or data length are not interpreted.
    if (i > 0) PutLE(out, 0xA5A5A5A5A5A5A5A5ull, 8);
    PutLE(out, lengths[i]->value_or(bytes.size()), 8);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  const std::optional<std::int64_t>* overrides[3] = {&f.configuration_position, &f.notes_position,
                                                     &f.data_position};
  // Positions are stored last because only now are the offsets known. An override may point
  // anywhere, and a negative value is stored as its 64-bit two's complement.
  for (int i = 0; i < 3; ++i) {
    limn::store_le64(out.data() + kPositionsAt + 8 * i,
                     static_cast<std::uint64_t>(overrides[i]->value_or(positions[i])));
  }
  return out;
}

// ---- text container ----

namespace {

std::string HeaderLine(int version, long long size) {
  // For example, version 1 and size 20 give "<Hdr> Version=1,Size=20 </Hdr>".
  return "<Hdr> Version=" + std::to_string(version) + ",Size=" + std::to_string(size) + " </Hdr>";
}

}  // namespace

std::vector<std::string> HexSectionLines(const std::string& open, const std::string& close,
                                         const Bytes& bytes, std::optional<int> size,
                                         std::size_t bytes_per_line, int version) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::vector<std::string> lines{open, HeaderLine(version, size.value_or(static_cast<int>(bytes.size())))};
  // Only the stated size decides whether the hex block appears. A stated size of 0 leaves out the
  // bytes even when some were given.
  if (size.value_or(static_cast<int>(bytes.size())) != 0) {
    lines.push_back("<Bytes>");
    // Uppercase hex, bytes_per_line bytes to a line, with only the last line possibly shorter. For
    // example, 0A FF at one byte per line gives "0A" and "FF".
    for (std::size_t at = 0; at < bytes.size(); at += bytes_per_line) {
      std::string line;
      for (std::size_t i = at; i < bytes.size() && i < at + bytes_per_line; ++i) {
        line.push_back(kDigits[bytes[i] >> 4]);
        line.push_back(kDigits[bytes[i] & 15]);
      }
      lines.push_back(line);
    }
    lines.push_back("</Bytes>");
  }
  lines.push_back(close);
  return lines;
}

std::vector<std::string> ContainerLines(const ContainerFields& f) {
  // The header's size defaults to the sum of the three sections. All three tagged sections are
  // written every time, even when they are empty.
  const long long sum = static_cast<long long>(f.configuration.size() + f.notes.size() + f.data.size());
  std::vector<std::string> lines{"<InSituLogFile>",
                                 HeaderLine(1, f.total_size.value_or(static_cast<int>(sum)))};
  const std::pair<std::string, const Bytes*> sections[3] = {
      {"Configuration", &f.configuration}, {"Notes", &f.notes}, {"LogData", &f.data}};
  for (const auto& [tag, bytes] : sections) {
    auto part = HexSectionLines("<" + tag + ">", "</" + tag + ">", *bytes, std::nullopt, f.bytes_per_line);
    lines.insert(lines.end(), part.begin(), part.end());
  }
  lines.push_back("</InSituLogFile>");
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines, const std::string& line_end) {
  std::string out;
  // line_end follows every line, including the last one.
  for (const std::string& line : lines) out += line + line_end;
  return out;
}

std::string TextContainer(const ContainerFields& f) { return JoinLines(ContainerLines(f), f.line_end); }

void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  // The unique_ptr closes the file if a write throws. It is released before the final fclose so
  // that call's result can be checked without closing twice.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) throw std::runtime_error("cannot create " + path);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    throw std::runtime_error("cannot write " + path);
  }
  if (std::fclose(file.release()) != 0) throw std::runtime_error("cannot close " + path);
}

void WriteFile(const std::string& path, const std::string& text) {
  // The string's bytes are written unchanged, with no line-end translation.
  WriteFile(path,
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace limn::test
