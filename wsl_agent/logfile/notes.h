// Decoding the notes section: a run of note records, each led by its total
// length byte; a length byte of 0 or the end of the section ends the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "log_file_source.h"
#include "log_status.h"
#include "note_record.h"

namespace limn::decode {

// Decodes one note record. bytes starts at the length byte L and may hold
// more than L bytes (only L are used); fewer than 8 bytes, L below 8, L
// beyond the bytes given, a kind above 9 or a class above 16:
// kStatusBadNote, out unchanged.
LogStatus DecodeNote(std::span<const std::uint8_t> bytes, NoteRecord& out);

// Splits and decodes a whole notes section, appending the notes that decode
// to notes; malformed records are skipped. A record whose length runs past
// the end of the section is dropped and ends the run. Returns the number
// of records skipped.
std::size_t DecodeNotesSection(std::span<const std::uint8_t> section, std::vector<NoteRecord>& notes);

// Reads the notes section from an open source (its whole stated length) and
// decodes it into notes (cleared first). The status is that of the read.
LogStatus LoadNotes(LogFileSource& source, std::vector<NoteRecord>& notes);

}  // namespace limn::decode
