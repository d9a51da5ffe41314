/*
 * Computes where a chord's stem begins and ends, which flag it carries and where articulations
 * stand, and saves a stem end set by hand. Heights are staff units growing downward, so a smaller
 * y is higher. computeStems is the main pass: it walks a nextInBeam chain, writes stem.x, stem.y
 * and the draggable flag, then lets turnCollidingStems flip stems whose notes reach past their
 * end. symbolAnchorY reads stem.y, so that pass has to come first. setStemLength writes the
 * element that storedStemEnd finds on a later pass.
 */
#include "score/model/Stems.h"

#include "score/data/ScAttribCommands.h"
#include "score/data/ScMarkRecords.h"
#include "score/data/MScoreEvent.h"
#include "score/data/StaffSettings.h"
#include "score/elements/Chord.h"
#include "score/elements/Note.h"
#include "score/model/ChordLayout.h"
#include "score/model/ScDimInfo.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScoreSeams.h"
#include "score/model/ScoreTime.h"
#include "score/model/StemPass.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"
#include "score/symbols/LayoutValues.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {

bool stemUp(const Chord& c) { return (c.chordFlags & Chord::kStemUp) != 0; }

// At least 1 even for a tiny staff or none, because setStemLength divides by it.
int32_t unitOf(const Voice* staff) { return staff ? std::max<int32_t>(staff->scaledUnit(), 1) : 1; }

int32_t noteY(const Note& n, const Voice* staff) { return n.step * (staff ? staff->stepHeight : 0); }

// Halvings from an eighth down to the chord's value.
int32_t halvingsBelowEighth(int32_t denominator)
{
    int32_t n = 0;
    for (int32_t v = denominator; v > 8; v /= 2)
        ++n;
    return n;
}

// A stem-length record of one value, the stored form of the event.
class StemLengthInserter : public ScEventInserter {
public:
    StemLengthInserter(Voice* staff, int32_t value, bool grace) : staff_(staff), value_(value), grace_(grace) {}
    ScAttrib* createData(const ScEventRef&) override { return new ScLongValue(value_, 0); }
    int16_t getEventKind() const override { return grace_ ? kGraceStemLengthEventKind : kStemLengthEventKind; }
    MEvent* createEvent() override { return newScoreEvent(); }
    Voice* getStaff() const override { return staff_; }

private:
    Voice* staff_;
    int32_t value_;
    bool grace_;
};

} // namespace

const NoteHeadRow& noteHeadRow(int32_t shape)
{
    // Classes combine bits: 34 is 0x22, an up stem at the box's top and a down stem at its bottom,
    // while 18 is 0x12, the top for both. Class 17 (0x11) has neither 0x2 nor 0x4, so stemBase
    // passes over its 0x10. Shapes are positions here, so a row inserted in the middle would shift
    // those after it.
    static constexpr NoteHeadRow kTable[kNoteHeadShapes] = {
        {7, 0},    {8, 9},    {9, 9},    {75, 34},  {163, 9},  {77, 34},  {76, 9},   {79, 9},   {86, 36},  {81, 18},  {82, 9},
        {83, 9},   {93, 34},  {94, 34},  {135, 34}, {85, 34},  {162, 34}, {87, 36},  {80, 18},  {104, 0},  {105, 9},  {106, 9},
        {84, 34},  {128, 9},  {164, 10}, {165, 10}, {166, 17}, {167, 17}, {168, 34}, {185, 9},  {186, 9}};
    return kTable[std::clamp(shape, 0, kNoteHeadShapes - 1)];
}

int32_t staffDim(const Voice* staff, int32_t index)
{
    const ScDimInfo* dims = staff && staff->dims ? staff->dims : ScDimInfo::defaults();
    return dims->dims[index];
}

int32_t extremeNoteY(const Chord& chord, bool nearEnd)
{
    // The notes run from the lowest (largest step) up.
    const Note* low = nullptr;
    const Note* high = nullptr;
    for (El* e = chord.next; e && e->isKindOf(kElNote); e = e->next) {
        const auto* n = static_cast<const Note*>(e);
        if (!low || n->step > low->step)
            low = n;
        if (!high || n->step < high->step)
            high = n;
    }
    const Voice* staff = chord.staff;
    const bool up = stemUp(chord);
    // An up stem ends above the heads, so its near note is the high one and its far note the low
    // one; a down stem swaps them. An up stem with notes at steps 2 and 6 and a step height of 4
    // gives 8 near and 24 far.
    const Note* n = (up == nearEnd) ? high : low;
    return n ? noteY(*n, staff) : 2 * staffDim(staff, kDimLineDistance);
}

int32_t stemBase(const Chord& chord, uint16_t styleSwitches)
{
    const int32_t u = unitOf(chord.staff);
    const int32_t y = extremeNoteY(chord, false);
    const bool grace = chord.getKind() == kElGraceChord;
    // A head whose table row says where the stem attaches: at the top or bottom of its box.
    const Note* far = nullptr;
    for (El* e = chord.next; e && e->isKindOf(kElNote); e = e->next) {
        const auto* n = static_cast<const Note*>(e);
        // Has to select the same note as extremeNoteY(chord, false), because y comes from there
        // and the head shape from here.
        if (!far || (stemUp(chord) ? n->step > far->step : n->step < far->step))
            far = n;
    }
    const int32_t shape = far ? far->getHeadSymbol() : -1;
    const int16_t bits = shape >= 0 && shape < 100 ? noteHeadRow(shape).widthClass : 0;
    ScRect box;
    ScorePainter* painter = scorePainter();
    if ((bits & (kAttachUpTop | kAttachUpBottom)) && painter && painter->symbolBox(noteHeadRow(shape).symbol, box)) {
        if (stemUp(chord))
            return y + ((bits & kAttachUpTop) ? box.top : box.bottom);
        // A row that places only up stems leaves a down stem at the head's own height.
        return y + ((bits & kAttachDownTop) ? box.top : (bits & kAttachDownBottom) ? box.bottom : 0);
    }
    if (stemUp(chord))
        return (styleSwitches & kStyleStemGap) ? y - (grace ? u : 3 * u) : y - u;
    return (styleSwitches & kStyleStemGap) ? y + (grace ? u : 3 * u) : y;
}

int32_t flagCount(int32_t duration)
{
    const int32_t v = getNoteValueDenominator(duration);
    return v > 4 ? halvingsBelowEighth(v) + 1 : 0;
}

int16_t flagGlyph(const Chord& chord)
{
    const int32_t v = getNoteValueDenominator(chord.duration);
    if (v <= 4)
        return -1;
    const bool small = (chord.chordFlags & kChordSmall) != 0;
    const int16_t family = stemUp(chord) ? (small ? kSmallFlagUp : kFlagUp) : (small ? kSmallFlagDown : kFlagDown);
    // An up-stem 32nd is two halvings below an eighth, so 20 + 2 = 22. The normal up family has
    // room for offsets 0 to 4 before the down family begins at 25, which makes the 128th the last
    // that fits.
    return int16_t(family + halvingsBelowEighth(v));
}

int32_t flagStrokeLength(const Chord& chord)
{
    const int32_t u = unitOf(chord.staff);
    return chord.getKind() == kElGraceChord ? 3 * u : 5 * u;
}

// The first chord's size and forced flag set the starting length for the chain. Dragging leaves
// out the reach to the middle line, the stored end and the collision check.
void computeStems(Chord& chord, uint16_t styleSwitches, bool dragging)
{
    const Voice* staff = chord.staff;
    const int32_t u = unitOf(staff);
    const bool forced = (chord.chordFlags & kChordStemForced) != 0;
    int32_t length = staffDim(staff, kDimStemLength) - u - (forced ? 3 * u : 0);
    if (chord.chordFlags & kChordSmall)
        length = staffDim(staff, kDimSmallStemLength) - u - (forced && chord.getKind() != kElGraceChord ? 2 * u : 0);
    const int32_t middle = 2 * staffDim(staff, kDimLineDistance);
    for (Chord* c = &chord; c; c = c->nextInBeam) {
        // Cleared first so that a chord skipped below, such as a whole note, doesn't keep a mark
        // from an earlier pass; turnCollidingStems goes by this flag.
        c->chordFlags &= uint16_t(~Chord::kStemDraggable);
        const bool stemmed = (c->chordFlags & Chord::kNoteChord) || (styleSwitches & kStyleRestsInBeams);
        const int32_t v = getNoteValueDenominator(c->duration);
        if (!stemmed || v <= 1)
            continue;
        c->chordFlags |= Chord::kStemDraggable;
        c->stem.x = int32_t(std::trunc(c->x + float(c->stemOffset * u)));
        if (c->getKind() == kElChord && !(c->next && (c->next->flags & Chord::kPlaceholder))) {
            if (v == 32)
                length += 4 * u;
            else if (v == 64)
                length += 7 * u;
            else if (v >= 128)
                length += 12 * u;
        }
        const bool up = stemUp(*c);
        if (c->getKind() == kElChord && staff && staff->score && staff->score->context &&
            (drumOf(*staff).flags & 0x0008)) {
            const StaffDrumAttrib& drum = drumOf(*staff);
            // The drum setting fixes the end regardless of the notes. The continue also passes
            // over the middle-line reach and the stored end, but the chord stays draggable and can
            // still be turned.
            c->stem.y = (up ? drum.fixedUp : drum.fixedDown) * u;
            continue;
        }
        const int32_t y = extremeNoteY(*c, true);
        c->stem.y = up ? y - length : y + length;
        // Since y grows downward, min makes an up stem reach at least the middle line. With the
        // middle at 16, a low note at 40 and a length of 20, the end moves from 20 to 16.
        if (!dragging)
            c->stem.y = up ? std::min(c->stem.y, middle) : std::max(c->stem.y, middle);
        // In page mode a stored stem end replaces the computed one.
        int32_t stored = 0;
        if (!dragging && staff && staff->score && staff->score->pageMode() && storedStemEnd(*c, stored))
            c->stem.y = stored;
    }
    if (!dragging)
        turnCollidingStems(chord);
}

bool storedStemEnd(const Chord& chord, int32_t& y)
{
    const Voice* staff = chord.staff;
    const bool grace = chord.getKind() == kElGraceChord;
    const int16_t kind = grace ? kElGraceNecklen : kElNecklen;
    for (El* e = chord.next; e && !e->isListEnd() && e->time == chord.time; e = e->next)
        if (e->isKind(kind) && !(e->flags & El::kDeleted)) {
            // The value counts whole units: an end of 30 set at a unit of 4 was stored as 7 and
            // comes back as 28.
            y = static_cast<const Necklen*>(e)->value * unitOf(staff);
            return true;
        }
    return false;
}

// A chord collides when one of its notes is at or past the stem's end, for example a note at 6 on
// an up stem ending at 10. stem.y is left alone, because after the flip the same end lies on the
// correct side of that note.
bool turnCollidingStems(Chord& head)
{
    bool turned = false, moved = false;
    for (Chord* c = &head; c; c = c->nextInBeam) {
        if (!(c->chordFlags & Chord::kNoteChord) || !(c->chordFlags & Chord::kStemDraggable))
            continue;
        bool beyond = false;
        for (El* e = c->next; e && e->isKindOf(kElNote); e = e->next) {
            const auto* n = static_cast<const Note*>(e);
            moved = moved || n->staffMove != 0;
            const int32_t y = noteY(*n, c->staff);
            beyond = beyond || (stemUp(*c) ? y <= c->stem.y : y >= c->stem.y);
        }
        if (!beyond)
            continue;
        c->chordFlags ^= Chord::kStemUp;
        c->chordFlags |= kChordStemTurned;
        // The order matters: direction and offset change first, then seconds and accidentals are
        // laid out for them, and stem.x is taken last from the chord's current stemOffset.
        c->stemOffset = c->headWidthUnits();
        displaceSeconds(*c);
        stackAccidentals(*c);
        c->stem.x = int32_t(std::trunc(c->x + float(c->stemOffset * unitOf(c->staff))));
        turned = true;
    }
    if (moved)
        for (Chord* c = &head; c; c = c->nextInBeam)
            c->flags |= Chord::kCrossStaffBeam;
    return turned;
}

SymbolPlacement symbolPlacement(const Chord& chord, const StemSymbol& symbol, uint32_t switches)
{
    SymbolPlacement p;
    p.above = stemUp(chord);
    const bool forcesStem = (symbol.flags & kSymbolForcesStemSide) != 0;
    const bool forcesHead = (symbol.flags & kSymbolForcesHeadSide) != 0;
    const bool forcesSide = forcesStem || forcesHead;
    if (forcesStem) {
        p.onStemSide = true;
    } else if (forcesHead) {
        p.onStemSide = false;
    } else if (switches & kSwitchStemSideFollowsStem) {
        p.onStemSide = p.above;
    } else {
        const Voice* staff = chord.staff;
        const bool polyphonic = staff && staff->score && staff->score->context && polyphonicOf(*staff).on;
        const bool bySwitch = (switches & kSwitchSymbolsOnStemSide) != 0;
        // On a polyphonic staff the switch is heeded only when the voice has its own stems and the
        // chord carries kChordOtherVoiceRests; otherwise the symbol goes to the stem side.
        if (!polyphonic)
            p.onStemSide = bySwitch;
        else if ((staff->voiceFlags & kVoiceOwnStems) && (chord.chordFlags & kChordOtherVoiceRests))
            p.onStemSide = bySwitch;
        else
            p.onStemSide = true;
    }
    p.side = p.onStemSide ? 2 : 4;
    if (symbol.code == 'F' || symbol.code == '1' || symbol.code == 'L') {
        if (!forcesSide) {
            p.side = stemUp(chord) ? 2 : 4;
            p.onStemSide = stemUp(chord);
        }
    } else if (symbol.centred) {
        p.offset = 1.0f;
        p.avoidLines = false;
        if (!forcesSide)
            p.side = stemUp(chord) ? 2 : 4;
        p.above = p.side == 4;
        p.onStemSide = true;
    }
    // From a whole note up there is no stem to anchor to, so this comes last and overrides even a
    // forced stem side; the side then only decides between above (2) and below (4).
    if (chord.duration >= 4 * kScoreTicksPerQuarter) {
        p.above = p.side == 2;
        p.onStemSide = false;
    }
    return p;
}

int32_t symbolAnchorY(const Chord& chord, const StemSymbol& symbol, const SymbolPlacement& p, const ScRect& box,
                      const ScRect* other)
{
    const Voice* staff = chord.staff;
    const int32_t s = std::max<int32_t>(staff ? staff->stepHeight : 1, 1);
    const int32_t u = unitOf(staff);
    const auto first = chord.next && chord.next->isKindOf(kElNote) ? static_cast<const Note*>(chord.next) : nullptr;
    if (symbol.code >= 'u' && symbol.code <= 'y')
        return first ? first->step * s : 0;
    const bool below = !p.above;
    // Leaves 2 units between the boxes: other ending at 40, a unit of 2 and a box top of -6 give
    // 50, which puts the box's top edge at 44.
    if (other)
        return below ? other->bottom + 2 * u - box.top : other->top - 2 * u - box.bottom;
    const int32_t lineDistance = 2 * s;
    int32_t bottomLine = 4 * lineDistance;
    if (staff)
        staff->staffTop(bottomLine);
    const bool inside = chord.stem.y > 0 && chord.stem.y < bottomLine;
    // Rounds down for negative values too, which plain division would not: with s = 4, 5 becomes 4
    // and -5 becomes -8. Negating before and after rounds up instead, so -floorTo(-5) is 8.
    const auto floorTo = [s](int32_t v) { return (v >= 0 ? v / s : -((-v + s - 1) / s)) * s; };
    int32_t anchor = 0;
    if (!p.onStemSide) {
        // Off the extreme note on the head side, and at least a step and 2 units beyond the
        // symbol's box from it.
        const int32_t noteY = extremeNoteY(chord, (chord.chordFlags & Chord::kStemUp) ? !below : below);
        // The note picked is the lowest for a symbol below and the highest for one above,
        // whichever way the stem points.
        anchor = below ? noteY + 2 * s : noteY - 2 * s;
        const int32_t limit = below ? noteY + s + 2 * u - box.top : noteY - s - 2 * u - box.bottom;
        anchor = below ? std::max(anchor, limit) : std::min(anchor, limit);
    } else {
        anchor = below ? chord.stem.y + 2 * u : chord.stem.y - 2 * u;
        // Out to a whole note step when the stem ends inside the staff.
        if (inside)
            anchor = below ? -floorTo(-anchor) : floorTo(anchor);
    }
    // Lines lie at multiples of the line distance, so with s = 4 an anchor of 16 is on a line and
    // becomes 20 below or 12 above.
    if (p.avoidLines && anchor >= 0 && anchor <= bottomLine && anchor % lineDistance == 0)
        anchor += below ? s : -s;
    return anchor + int32_t(p.offset * float(below ? s : -s));
}

// --- the stem-length element -----------------------------------------------------------------

bool Chord::setStemLength(int32_t y)
{
    Voice* s = staff;
    Score* score = s ? s->score : nullptr;
    if (!s || !score || !score->mode)
        return false;
    const int32_t u = unitOf(s);
    const int32_t n = y / u;
    const bool grace = getKind() == kElGraceChord;
    int32_t tick = time;
    if (grace)
        for (El* e = next; e && e->isKindOf(kElNote); e = e->next)
            if (e->eventRef && e->eventRef->refersToEvent()) {
                tick = e->eventRef->getStartTicks();
                break;
            }
    const int16_t kind = grace ? kElGraceNecklen : kElNecklen;
    for (El* e = s->next; e && !e->isListEnd(); e = e->next) {
        if (e->time > tick)
            break;
        if (e->time != tick || (e->flags & El::kDeleted) || !e->isKind(kind))
            continue;
        auto* element = static_cast<Necklen*>(e);
        element->value = n;
        if (e->eventRef && e->eventRef->refersToEvent()) {
            ScLongValue record(n, 0);
            if (MReplaceData* command = e->eventRef->makeReplaceDataCommand(&record))
                score->mode->performCommand(command, "Edit Stem");
        }
        return true;
    }
    if (!next || !next->isKindOf(kElNote))
        return false;
    // Event and element get the same limited value, so 300 becomes 256 in both.
    StemLengthInserter inserter(s, std::clamp(n, kNewStemLengthMin, kNewStemLengthMax), grace);
    const ScEventRef ref = insertScoreEvent(inserter, tick, 0, nullptr);
    // When the insertion yields no event, no element is made either, so the list gains none
    // without an event behind it.
    if (!ref.refersToEvent())
        return false;
    Necklen* element = grace ? new GraceNecklen() : new Necklen();
    element->eventRef = new ScEventRef(ref);
    element->value = std::clamp(n, kNewStemLengthMin, kNewStemLengthMax);
    // storedStemEnd stops at the first element with another time, so this one has to carry the
    // chord's own.
    element->time = time;
    El* after = attachAnchor ? attachAnchor : this;
    // Steps over the chord's notes, because the loops that gather them stop at the first element
    // of another kind and would miss the notes after it.
    while (after->next && after->next->isKindOf(kElNote))
        after = after->next;
    element->insertAfter(after);
    return true;
}

} // namespace lumetra
