/*
 * Parses the notes section. LoadNotes reads the section bytes from the source, DecodeNotesSection
 * walks its length-prefixed records, and DecodeNote unpacks one record into a NoteRecord,
 * detecting the kind-0 new form by its marker. Malformed records are counted and skipped rather
 * than failing the load.
 */
#include "notes.h"

#include "byte_stream.h"

namespace limn::decode {

LogStatus DecodeNote(std::span<const std::uint8_t> bytes, NoteRecord& out) {
  if (bytes.size() < kNoteHeaderSize) return kStatusBadNote;
  // The length counts the length byte itself.
  const std::size_t length = bytes[0];
  // A record that claims more bytes than it was given is cut: never read on.
  if (length < kNoteHeaderSize || length > bytes.size()) return kStatusBadNote;
  ByteStream in(bytes.first(length));
  in.Skip(1);
  NoteRecord note;
  note.time = in.ReadLogTime();
  note.kind = in.ReadU8();
  if (note.kind > kNoteMaxKind) return kStatusBadNote;
  if (note.kind == kNoteSensorOrLog) {
    // A separate stream peeks at the marker, so old-form kind-0 records keep their payload from
    // offset 8.
    ByteStream marker(bytes.first(length).subspan(kNoteHeaderSize));
    if (marker.ReadU16() == kNoteNewFormMarker) {
      // Steps over the marker to reach the class byte at offset 10.
      in.Skip(2);
      note.note_class = in.ReadU8();
      if (note.note_class > kNoteMaxClass) return kStatusBadNote;
      note.sub_code = in.ReadU8();
    }
  }
  const std::span<const std::uint8_t> payload = in.ReadRest();
  note.payload.assign(payload.begin(), payload.end());
  // out is written only on success; on any failure it keeps its previous value.
  out = std::move(note);
  return kStatusOk;
}

std::size_t DecodeNotesSection(std::span<const std::uint8_t> section, std::vector<NoteRecord>& notes) {
  std::size_t skipped = 0;
  std::size_t pos = 0;
  while (pos < section.size()) {
    const std::size_t length = section[pos];
    // A zero length ends the walk; otherwise pos would never advance.
    if (length == 0) break;
    const std::size_t available = section.size() - pos;
    if (length > available) {
      // Runs past the section: dropped, and nothing follows it.
      ++skipped;
      break;
    }
    NoteRecord note;
    // A malformed record is skipped by its stated length, and the walk continues with the next
    // record.
    if (Succeeded(DecodeNote(section.subspan(pos, length), note))) {
      notes.push_back(std::move(note));
    } else {
      ++skipped;
    }
    pos += length;
  }
  return skipped;
}

LogStatus LoadNotes(LogFileSource& source, std::vector<NoteRecord>& notes) {
  notes.clear();
  std::vector<std::uint8_t> bytes;
  const LogStatus s = source.ReadNotes(static_cast<std::size_t>(source.notes_length()), bytes);
  if (Failed(s)) return s;
  // The skipped count is discarded, so the load reports success even when some notes were dropped.
  DecodeNotesSection(bytes, notes);
  return kStatusOk;
}

}  // namespace limn::decode
