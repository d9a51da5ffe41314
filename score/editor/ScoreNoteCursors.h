#pragma once
// The note tool's cursors, one for each note value of the icon bar: resources 6000 +
// 3 · log2(d) + kind for the plain, triplet and dotted 1/1 to 1/128 (6000-6023), drawn here
// and written at build time into the resource store's 'CURS' folder.

#include <cstdint>
#include <string>

#include "platform/ui/Cursor.h"

namespace lumetra::notecursors {

inline constexpr int32_t kFirst = 6000;
inline constexpr int32_t kCount = 24;

// The cursor of resource `id` (kFirst .. kFirst + kCount − 1): the note's head (open for 1/1
// and 1/2) with its hot spot at the head's centre, a stem below the whole, a flag from the
// eighth on, a dot for kind 2 and a small 3 for kind 1, outlined in white; the quarter's for
// any other id.
ui::Cursor design(int32_t id);
// Writes CURS/6000.curs … CURS/6023.curs below a store folder; false with the reason.
bool writeStore(const std::string& store, std::string& error);

} // namespace lumetra::notecursors
