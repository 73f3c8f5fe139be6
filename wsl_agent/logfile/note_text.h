// The display text of a log note, built from its kind, its class and its
// payload (big-endian numbers) with the string table's labels, the units
// catalogue and the date-time texts of the display settings.
#pragma once

#include <string>

#include "display_settings.h"
#include "note_record.h"

namespace limn::decode {

// The text of a note under the current display settings (read anew on each
// call). Never reads outside the payload: a kind-0 payload of the wrong
// length renders as "Note Error", a kind 1 or 2 payload shorter than its
// 6-byte time as "Note Error", a kind above 9 as "Error- Invalid note type".
std::u16string RenderNote(const NoteRecord& note);

// The same under the given settings.
std::u16string RenderNote(const NoteRecord& note, const DisplaySettings& settings);

}  // namespace limn::decode
