#include "score/elements/Chord.h"

#include "score/elements/Note.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScoreTime.h"
#include "score/model/Voice.h"

#include <cmath>

namespace lumetra {

namespace {

// A stem-down rest chord's stem offset by note value index.
constexpr uint8_t kRestHeadWidths[10] = {0, 0, 0, 0, 3, 3, 2, 2, 2, 0};
// Beside a note that ties, curves or moves to another staff the bounds reach further.
constexpr uint16_t kReachingNoteBits = Note::kTieForward | Note::kCurveUp | Note::kCurveDown;
constexpr int32_t kReachUnits = 5;
constexpr int32_t kMarginUnits = 2;

bool reachesFurther(const Note* note) { return note && ((note->noteFlags & kReachingNoteBits) || note->staffMove); }

} // namespace

bool GraceChord::accept(ElVisitor& visitor) { return visitor.visitGraceChord(this); }
bool GraphicNoteChord::accept(ElVisitor& visitor) { return visitor.visitGraphicNoteChord(this); }

uint16_t Chord::supports(int16_t operation)
{
    switch (operation) {
    case 3:
    case 4:
    case 7:
        return 1;
    case 1:
    case 2:
        return isPlaceholder() ? 0 : 1;
    default:
        return 0;
    }
}

ScRect Chord::chordBounds(const El* lowEl, const El* highEl, bool withStem) const
{
    const int32_t u = staff ? staff->scaledUnit() : 0;
    const int32_t s = staff ? staff->stepHeight : 0;
    ScRect r;
    r.left = int32_t(std::trunc(x - accidentalWidth - leftExtent - kMarginUnits * u));
    r.right = int32_t(std::trunc(x + rightExtent + kMarginUnits * u));
    const auto* low = dynamic_cast<const Note*>(lowEl);
    const auto* high = dynamic_cast<const Note*>(highEl);
    if (low && high) {
        r.top = high->step * s - s;
        r.bottom = low->step * s + s;
        if (reachesFurther(low))
            r.bottom += kReachUnits * u;
        if (reachesFurther(high))
            r.top -= kReachUnits * u;
    }
    if (withStem || !(flags & kCrossStaffBeam)) {
        if (!(chordFlags & kStemUp) && stem.y > r.bottom)
            r.bottom = stem.y;
        if ((chordFlags & kStemUp) && stem.y < r.top)
            r.top = stem.y;
    }
    return r;
}

int16_t Chord::stemDragDelta(int32_t delta, int16_t unit)
{
    const auto d = int16_t(delta);
    if (d != 0)
        return d;
    return delta < 0 ? int16_t(-unit) : unit;
}

uint8_t Chord::restHeadWidthUnits(int32_t length)
{
    const int16_t index = getNoteValueIndex(length);
    return index >= 0 && index < 10 ? kRestHeadWidths[index] : 0;
}

void Chord::breakBeamAtStaffEnd(int32_t staffEnd)
{
    if (isPlaceholder() || !nextInBeam || time + duration < staffEnd)
        return;
    nextInBeam->chordFlags |= kBeamGroupHead;
    nextInBeam = nullptr;
}

std::vector<int32_t> Chord::ledgerLines(int32_t top, int32_t bottom, int32_t distance, int32_t highest,
                                        int32_t lowest)
{
    std::vector<int32_t> lines;
    if (distance <= 0)
        return lines;
    for (int32_t y = top - distance; y >= highest; y -= distance)
        lines.push_back(y);
    for (int32_t y = bottom + distance; y <= lowest; y += distance)
        lines.push_back(y);
    return lines;
}

} // namespace lumetra
