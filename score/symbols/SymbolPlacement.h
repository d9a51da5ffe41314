#pragma once
// What the score's marks (graphic marks, texts) share in placing and moving: the x of a tick
// on a staff line, the chord a mark belongs to, the staff size of stored offsets, the chord
// under a click, and the undoable replacement of a mark's record as it moves.

#include "score/model/El.h"

#include <cstdint>

namespace lumetra {

class Chord;
class ScAttrib;
class ScEventInserter;
class Score;
class Voice;

namespace symbols {

// The staff size S that stored offsets are relative to.
int16_t staffSize(const Voice* staff);
// The nearest chord before the element in its list (placeholders skipped); null at the start.
Chord* chordBefore(El* element);
int32_t tickX(Voice& staff, int32_t tick);
// The note chord whose area, widened by 4 scaled units, holds the x; null when none does.
Chord* chordUnder(Voice& staff, int32_t x);
// The tick under x on the staff, not before its start; false off the staff.
bool tickUnder(Voice& staff, int32_t x, int32_t& tick);
// Inserts the inserter's event at the tick, or its record on the first note of the chord
// (attached); false when nothing was inserted.
bool insertMark(ScEventInserter& inserter, Chord* chord, int32_t tick);
// The mark's record replaced by `copy` (released here) as one undoable command under the
// description, its area posted for redrawing before and after.
void replaceRecord(El& mark, Score& score, ScAttrib* copy, const char* description);
// Moves a mark by (dx, dy) page units through a copy of its record whose coordinate is
// `coord`: dy is added to the offset (no longer automatic); a free mark goes to the tick
// under its new x and keeps the rest of the way as its x offset. "Move Event".
void moveMark(El& mark, Score& score, ScAttrib* copy, ScCoord& coord, int32_t dx, int32_t dy, bool attached);

// Deletes a mark as "Delete Event": its attached record, else its event; the chord before an
// attached one counts one mark fewer.
void deleteMark(El& mark, Score& score, bool attached);

} // namespace symbols
} // namespace lumetra
