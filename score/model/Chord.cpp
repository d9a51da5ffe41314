/*
 * Answers a chord's bounds, stem drags and attachment points by walking two linked structures: the
 * elements that follow the chord in its list (its notes or its rest) and the nextInBeam chain from
 * a group's head to its last chord. Bounds are gathered note by note, and for a whole group when
 * the head is asked in mode 1. A stem drag goes from handleAction through stemOwner to
 * setGroupStem, which moves the stem and posts the changed time range. During relinking a chord
 * also cuts its beam at the staff's end and may place a placeholder there. Placeholders answer
 * most requests with nothing.
 */
#include "score/elements/Chord.h"

#include "score/elements/Note.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScDimInfo.h"
#include "score/model/ScRelink.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScoreTime.h"
#include "score/model/Stems.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {

// A stem-down rest chord's stem offset by note value index.
constexpr uint8_t kRestHeadWidths[10] = {0, 0, 0, 0, 3, 3, 2, 2, 2, 0};
// Beside a note that ties, curves or moves to another staff the bounds reach further.
constexpr uint16_t kReachingNoteBits = Note::kTieForward | Note::kCurveUp | Note::kCurveDown;
// Both constants count scaled staff units, so at a unit of 4 the reach is 20 and the side margin
// 8.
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

// Steps grow downwards, so the highest note has the smallest step. With a step height of 12, a
// highest step of 2 and a lowest of 6, the rectangle runs from 24 - 12 = 12 to 72 + 12 = 84 before
// any reach or stem is added. Unless both elements are notes, top and bottom keep the rectangle's
// initial values and only the stem can extend them.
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
    // The stem end can only enlarge the rectangle. For a cross-staff beam it counts only when the
    // caller asks for it, because that stem may end far outside the chord's own staff.
    if (withStem || !(flags & kCrossStaffBeam)) {
        if (!(chordFlags & kStemUp) && stem.y > r.bottom)
            r.bottom = stem.y;
        if ((chordFlags & kStemUp) && stem.y < r.top)
            r.top = stem.y;
    }
    return r;
}

// Only the low 16 bits of the delta count. When they are zero the stem still moves by one unit: a
// delta of 0 answers unit, one of -65536 answers -unit.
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

// Cuts the beam when this chord ends at or after the staff's end: time 960 with duration 480 and
// an end of 1440 is cut, an end of 1441 is not. The following chord must become a head before the
// pointer is cleared, since the pointer is the way to reach it.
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
    forEachLedgerLine(top, bottom, distance, highest, lowest, [&lines](int32_t y) { lines.push_back(y); });
    return lines;
}

// Looks only at the element directly behind the chord, so a rest that stands further along is not
// found.
El* Chord::restMember() const
{
    if (chordFlags & kNoteChord)
        return nullptr;
    return next && next->getKind() == kElRest ? next : nullptr;
}

// Answers 0 when there is nothing to measure and 2 when `out` is filled, while a rest chord passes
// on its rest's own answer. Mode 1 includes stems and notes moved to another staff, and on a
// group's head it covers the whole beam.
uint16_t Chord::getBounds(ScRect& out, int16_t mode)
{
    if (isPlaceholder())
        return 0;
    if (El* rest = restMember())
        return rest->getBounds(out, mode);
    // The notes from the lowest to the highest head; other modes leave out the notes moved to
    // another staff.
    auto span = [this](const Chord& chord, bool ownStaffOnly, const Note*& low, const Note*& high) {
        low = high = nullptr;
        chord.forEachMember([&](El* e) {
            if (e->getKind() != kElNote)
                return;
            const auto* note = static_cast<const Note*>(e);
            if (ownStaffOnly && note->staffMove && note->staff && note->staff != staff)
                return;
            // The comparisons are strict, so of two notes on the same step the first one met is
            // kept.
            if (!low || note->step > low->step)
                low = note;
            if (!high || note->step < high->step)
                high = note;
        });
    };
    const Note* low = nullptr;
    const Note* high = nullptr;
    if (mode == 1 && (chordFlags & kBeamGroupHead) && nextInBeam) {
        ScRect all = ScRect::empty();
        for (const Chord* c = this; c; c = c->nextInBeam) {
            // Chords without notes add nothing to the group's rectangle. If the chain holds no
            // note chord at all, `all` stays empty and the head's own bounds are used below.
            if (!(c->chordFlags & kNoteChord))
                continue;
            span(*c, false, low, high);
            const ScRect r = c->chordBounds(low, high, true);
            if (all.left == ScRect::kEmpty)
                all = r;
            else
                all = {std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
                       std::max(all.bottom, r.bottom)};
        }
        out = all.left == ScRect::kEmpty ? chordBounds(nullptr, nullptr, true) : all;
        return 2;
    }
    span(*this, mode != 1, low, high);
    out = chordBounds(low, high, mode == 1);
    return 2;
}

void Chord::draw(const ScRect& bounds)
{
    if (isPlaceholder())
        return;
    if (ScorePainter* painter = scorePainter())
        painter->drawChord(*this, bounds);
}

uint8_t Chord::headWidthUnits() const
{
    ScorePainter* painter = scorePainter();
    return painter ? painter->headWidthUnits(*this) : 0;
}

// A non-zero answer is the chord's own address and tells the caller that the action was handled.
intptr_t Chord::handleAction(ScoreAction& action)
{
    constexpr int16_t kDragStem = 10;
    constexpr int16_t kAskStem = 13;
    if (isPlaceholder())
        return 0;
    if (action.code == kAskStem) {
        action.staffPoint = {int16_t(stem.x), int16_t(stem.y)};
        return reinterpret_cast<intptr_t>(this);
    }
    if (action.code == kDragStem) {
        const int16_t unit = staff ? staff->scaledUnit() : int16_t(1);
        const int16_t d = stemDragDelta(action.moveDelta.y, unit);
        // The drag is relative to the present stem end. The owner returned by stemOwner serves
        // only to widen the posted time range; the stem that moves is this chord's.
        setGroupStem(stemOwner(), stem.y + d);
        return reinterpret_cast<intptr_t>(this);
    }
    return 0;
}

// Counts from this chord forward and stops at the second hit, so the last chord of a group answers
// false even though a beam reaches it.
bool Chord::isBeamed(bool restsInBeams) const
{
    int32_t count = 0;
    for (const Chord* c = this; c; c = c->nextInBeam)
        if ((c->chordFlags & kNoteChord) || restsInBeams)
            if (++count >= 2)
                return true;
    return false;
}

// Finds the chord at the other end of the beam. In a group A-B-C of note chords headed by A, A
// answers C, while B and C both answer A. A head with fewer than two note chords answers null.
Chord* Chord::stemOwner()
{
    if (chordFlags & kBeamGroupHead) {
        if (!isBeamed())
            return nullptr;
        Chord* last = nullptr;
        for (Chord* c = this; c; c = c->nextInBeam)
            if (c->chordFlags & kNoteChord)
                last = c;
        return last;
    }
    // Back over the chords of this kind to the group's head: the farthest note chord met.
    Chord* farthest = nullptr;
    for (El* e = prev; e && !e->isListEnd(); e = e->prev) {
        // Other kinds of element in the list, such as grace chords between plain ones, are stepped
        // over, because they do not belong to this chord's group.
        if (e->getKind() != getKind())
            continue;
        auto* c = static_cast<Chord*>(e);
        if (c->isPlaceholder())
            continue;
        if (c->chordFlags & kNoteChord)
            farthest = c;
        if (c->chordFlags & kBeamGroupHead)
            break;
    }
    return farthest;
}

// The stem is set before the score is looked up, so it changes even when no update can be posted.
// The update goes out even when the end is unchanged, and covers the span between the two chords
// whichever comes first.
void Chord::setGroupStem(Chord* owner, int32_t newEnd)
{
    if (newEnd != stem.y)
        setStemLength(newEnd);
    Score* score = staff ? staff->score : nullptr;
    if (!score || !score->mode)
        return;
    ScMask update;
    update.kind = ScMask::kEventsChanged;
    update.score = score;
    update.from = owner ? std::min(time, owner->time) : time;
    update.to = owner ? std::max(time, owner->time) : time;
    update.setStaff(staff->trackIndex);
    score->mode->postUpdate(update);
}

// The new chord belongs to no list until the caller inserts it. Without `keep` it carries the
// purge flag.
Chord* Chord::makePlaceholder(bool keep)
{
    auto* chord = new Chord;
    chord->flags |= kPlaceholder;
    if (!keep)
        chord->flags |= kPurge;
    return chord;
}

// The beam cut applies to every chord that has a staff. The placeholder is made only by a chord at
// the staff's start time, and goes directly before the pending element, which therefore needs a
// predecessor.
void Chord::relink(ScRelinkContext& context)
{
    Voice* on = context.staff;
    staff = on;
    if (!on)
        return;
    breakBeamAtStaffEnd(on->end);
    El* pending = context.pending;
    if (!pending || time != on->time || !pending->prev)
        return;
    Chord* placeholder = makePlaceholder(false);
    placeholder->time = on->end;
    placeholder->staff = on;
    placeholder->insertAfter(pending->prev);
    // The previous staff of the system: its last element before the end sees the placeholder
    // beside it.
    if (on->systemFirst && on->systemFirst != on)
        if (Voice* before = previousHeader(on)) {
            El* last = before->lastElement();
            El* candidate = last ? last->prev : nullptr;
            if (candidate && candidate != before && candidate->isKind(kElChord))
                static_cast<Chord*>(candidate)->nextSimultaneous = placeholder;
        }
}

// Rest chords and notes with a denominator below 2, such as whole notes, attach three units right
// of the chord's x. Otherwise, in mode 0 with x 100, unit 4 and the stem at 124, the stem's side
// answers 124 and the other side 112. Mode 2 answers min(116, 112) = 112.
int32_t Chord::attachX(bool side, int16_t mode) const
{
    const int32_t u = staff ? staff->scaledUnit() : ScDimInfo::current()->scaledUnit;
    const auto left = int32_t(x);
    if (!(chordFlags & kNoteChord) || getNoteValueDenominator(duration) < 2)
        return left + 3 * u;
    if (mode == 1)
        return stem.x + 2 * u;
    if (mode == 2)
        return std::min(stem.x - 2 * u, left + 3 * u);
    const bool up = (chordFlags & kStemUp) != 0;
    return side == up ? stem.x : left + 3 * u;
}

// `side` true asks for the upper edge. A rest chord uses its rest's rectangle and answers 0 when
// there is none.
int32_t Chord::attachY(bool side, int16_t mode) const
{
    if (!(chordFlags & kNoteChord)) {
        ScRect bounds;
        El* rest = restMember();
        if (!rest || !rest->getBounds(bounds, 1))
            return 0;
        return side ? bounds.top : bounds.bottom;
    }
    const bool up = (chordFlags & kStemUp) != 0;
    const bool stemSide = side == up;
    // Only mode 0 attaches to the stem end, and only for notes short enough to have a stem. In the
    // other cases the point lies one step beyond the outermost head.
    if (stemSide && mode == 0 && getNoteValueDenominator(duration) > 1)
        return stem.y;
    const int32_t step = staff ? staff->stepHeight : ScDimInfo::current()->stepHeight;
    return extremeNoteY(*this, stemSide) + (side ? -step : step);
}

} // namespace lumetra
