#pragma once
// What the score symbols' program test and its SDL2 twin share: the texts the melody is given
// before the window opens, the palette picks, the points clicked beside a note and what the
// score shows of the marks.
#include "platform/raster/Geometry.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace lumetra {
class MEvent;
class MMidiPartEvent;
class Note;
class ScArpeggio;
class ScoreFrame;
}

namespace lumetra::testing {

// The palette's accent and mezzo-forte (their characters; stored as codes 68 and 58).
constexpr int16_t kAccentCharacter = 64, kMezzoForteCharacter = 54;
// Their symbols' glyphs in the palette.
constexpr int16_t kAccentGlyph = 8724, kMezzoForteGlyph = 8571;
// The palette's wavy arpeggio and pedal down and up (their symbols' glyphs).
constexpr int16_t kWavyArpeggioGlyph = 8546, kPedalDownGlyph = 8524, kPedalUpGlyph = 8525;

// The melody's notes in order.
std::vector<MEvent*> noteEventsOf(MMidiPartEvent* part);
// A point of the screen `steps` staff steps under (negative: over) the centre of the note's
// head, `dx` pixels right of its left edge (the x of its chord's tick), or at its centre.
constexpr int32_t kHeadCentre = 32767;
raster::Point nearHead(ScoreFrame* frame, Note* note, int32_t steps, int32_t dx = kHeadCentre);
// A point of the screen `dx` pixels right of the note's head's left edge, `steps` staff steps
// under its staff's bottom line, or, for negative steps, over its top line.
raster::Point besideStaff(ScoreFrame* frame, Note* note, int32_t steps, int32_t dx);
// The tick of the first shown mark of the character; -1 without one.
int32_t markTick(ScoreFrame* frame, int16_t character);
ScArpeggio* shownArpeggio(ScoreFrame* frame);
// The pedal's controller events of the part: tick and value.
std::vector<std::pair<int32_t, int32_t>> pedalEvents(MMidiPartEvent* part);

} // namespace lumetra::testing
