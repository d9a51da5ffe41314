#pragma once
// The program's numbered cursors 0-18 ("arrow" … "speaker"), drawn as text in the source and
// written at build time into the resource store's 'CURS' folder as resources 1000-1018.

#include <cstdint>
#include <string>

#include "platform/ui/Cursor.h"

namespace lumetra::cursorart {

inline constexpr int32_t kCount = 19;

// The design of numbered cursor n (0-18); the arrow for any other number.
ui::Cursor design(int32_t number);
// The 68-byte resource record of a design: 16 data rows, 16 mask rows (big-endian), then
// the hot spot's vertical and horizontal coordinate.
std::string record(const ui::Cursor& cursor);
// Writes one cursor as CURS/<resource>.curs below a store folder (through a temporary file);
// false, with the system's reason in `error`, when it cannot be written.
bool writeRecord(const std::string& store, int32_t resource, const ui::Cursor& cursor, std::string& error);
// Writes CURS/1000.curs … CURS/1018.curs below a store folder; false, with the system's
// reason in `error`, when a file cannot be written.
bool writeStore(const std::string& store, std::string& error);

} // namespace lumetra::cursorart
