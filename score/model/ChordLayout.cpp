/*
 * Moves heads a second apart to the other side of the stem and finds columns for accidentals by
 * pushing boxes leftwards. stackAccidentals first enters the heads of both chords in a local
 * Stack, then has placeOne add one accidental at a time, each meeting the boxes already there.
 * Placement reads the head offsets that displaceSeconds writes, so that has to run first. The
 * glyph sizes come from one shared AccidentalBoxes, brought up to date for the chord's staff at
 * the start of each stacking.
 */
#include "score/model/ChordLayout.h"

#include "score/elements/Chord.h"
#include "score/elements/Note.h"
#include "score/model/ScDimInfo.h"
#include "score/model/Score.h"
#include "score/model/ScorePainter.h"
#include "score/model/Stems.h"
#include "score/model/Voice.h"

#include <algorithm>

namespace lumetra {

namespace {

// Stands for a previous note far from any real step, so that the first note of a walk never counts
// as a second.
constexpr int16_t kFar = 16384;
// Heads and accidentals are laid out around this x, and only distances from it leave the stacking.
constexpr int32_t kReferenceX = 1000;
constexpr int16_t kAccidentalGlyphs[10] = {2, 3, 4, 5, 6, 99, 100, 101, 102, 103};
constexpr int16_t kBracketOpen = 140, kBracketClose = 141;
// The order in which n collected accidentals are placed (10 ends a row).
constexpr int8_t kPlacementOrder[kMaxStackedNotes][kMaxStackedNotes] = {
    {0, 10},
    {1, 0, 10},
    {2, 0, 1, 10},
    {3, 0, 2, 1, 10},
    {4, 1, 3, 0, 2, 10},
    {5, 2, 3, 0, 4, 1, 10},
    {6, 3, 4, 1, 5, 2, 0, 10},
    {7, 4, 5, 2, 6, 3, 1, 0, 10},
    {8, 5, 6, 3, 7, 4, 2, 1, 0, 10},
    {9, 6, 7, 4, 8, 5, 3, 2, 1, 0},
};

// Answers null for anything but a note, which is how the walks over a chord's notes end.
Note* noteAt(El* e) { return e && e->isKindOf(kElNote) ? static_cast<Note*>(e) : nullptr; }

bool isPlainChord(const Chord& c) { return c.getKind() == kElChord && !(c.flags & El::kPurge); }

// Working state of one stacking. `boxes` holds heads first and placed accidentals after them, all
// sharing one limit; `notes` and `baseX` run in parallel and hold the accidentals to be ordered.
struct Stack {
    AccidentalBoxes::Box boxes[kMaxAccidentalBoxes];
    Note* notes[kMaxStackedNotes + 1] = {};
    int16_t baseX[kMaxStackedNotes] = {};
    int16_t boxCount = 0;
    int16_t headWidth = 0;
    int16_t headHeight = 0;
    int32_t u = 1;

    int32_t noteY(const Note& n) const
    {
        // A note moved to another staff is stacked at the height it is drawn at.
        return n.staffMove != 0 ? n.getStepY() : n.step * 3 * u;
    }
    // Each head's box is one unit wider and taller than the head, and a bracketed head takes one
    // unit more. Answers false once the boxes are used up.
    bool addHead(const Note& n, int16_t graceOffset)
    {
        if (boxCount >= kMaxAccidentalBoxes)
            return false;
        const int32_t bracket = (n.noteFlags & Note::kHeadBracketed) ? u : 0;
        boxes[boxCount++] = {int16_t(n.headOffset + kReferenceX + graceOffset), int16_t(noteY(n)),
                             int16_t(headWidth + u + bracket), int16_t(headHeight + u)};
        return true;
    }
};

// Boxes that merely touch do not overlap: one from 976 to 1000 is clear of one that starts at
// 1000.
bool overlaps(const AccidentalBoxes::Box& a, const AccidentalBoxes::Box& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// One accidental placed: its box pushed left of every box it meets; answers its shift, or -1
// when no box is left for it.
int32_t placeOne(Stack& stack, Note& note, int16_t baseX, int32_t x0, int16_t graceOffset, int16_t accToAcc)
{
    if (stack.boxCount >= kMaxAccidentalBoxes)
        return -1;
    const AccidentalBoxes& glyphs = AccidentalBoxes::instance();
    const AccidentalBoxes::Box& g = glyphs.of(note.accidental);
    const bool bracketed = (note.flags & Note::kAccidentalBracketed) != 0;
    AccidentalBoxes::Box box{int16_t(note.headOffset + kReferenceX + graceOffset + g.x), int16_t(stack.noteY(note) + g.y),
                             int16_t(g.w + accToAcc + (bracketed ? glyphs.bracketWidth : 0)), g.h};
    const int32_t index = stack.boxCount++;
    int32_t distance = 0;
    for (int32_t i = 0; i < index; ++i) {
        // The right edge lands exactly on the left edge of the box it met. With x0 1000, unit 4
        // and a glyph box 24 wide at 976, no collision gives distance 24, shift 28 and column 7.
        // Meeting another box at 976 moves it to 952, giving distance 48, shift 52 and column 13.
        if (overlaps(box, stack.boxes[i]))
            box.x = int16_t(stack.boxes[i].x - box.w);
        distance = std::max(distance, x0 - box.x);
    }
    stack.boxes[index] = box;
    // Columns count the staff's scaled unit, so that a sized staff's accidentals keep their
    // distances at its size.
    const int32_t unit = stack.u;
    const int32_t shift = unit + distance;
    // The division drops any remainder, and the column includes the head's own offset, so a
    // displaced head's accidental is still counted from its own head.
    note.accidentalColumn = int8_t((shift + note.headOffset + baseX) / unit);
    return shift;
}

// Step 5 along a chord's own note chain (baseX 0).
int32_t placeAlongChain(Stack& stack, Chord& chord, int16_t accToAcc)
{
    const int16_t graceOffset = isPlainChord(chord) ? chord.graceOffset : int16_t(0);
    const int32_t x0 = kReferenceX + graceOffset;
    int32_t widest = 0;
    for (Note* n = noteAt(chord.next); n; n = noteAt(n->next)) {
        if (!n->accidental)
            continue;
        const int32_t shift = placeOne(stack, *n, 0, x0, graceOffset, accToAcc);
        // No box is left, so the remaining notes keep the column they had.
        if (shift < 0)
            break;
        widest = std::max(widest, shift);
    }
    return widest;
}

} // namespace

// Answers null, with the flag cleared, when the first element is not a note.
Note* lastNoteOfChord(El* firstNote, bool& hasTieOrCurve)
{
    hasTieOrCurve = false;
    Note* last = nullptr;
    for (Note* n = noteAt(firstNote); n; n = noteAt(n->next)) {
        if (n->noteFlags & (Note::kTieForward | Note::kCurveUp | Note::kCurveDown))
            hasTieOrCurve = true;
        last = n;
    }
    return last;
}

bool displaceSeconds(Chord& chord)
{
    // A chord without notes has no accidentals to measure, so its width counts as known at once.
    if (!(chord.chordFlags & Chord::kNoteChord)) {
        chord.chordFlags |= kChordAccidentalsMeasured;
        return true;
    }
    const int16_t w = int16_t(staffDim(chord.staff, (chord.chordFlags & kChordSmall) ? kDimGraceColumnWidth
                                                                                     : kDimColumnWidth));
    bool displaced = false, accidentals = false;
    // Clears the earlier displacement before deciding, so a repeated run gives the same result.
    // For an up stem with steps 6, 5, 4 and 2, the note on 5 is displaced, 4 stays because the
    // toggle flips back, and 2 ends the run. Two notes on the same step count as a second too.
    const auto visit = [&](Note& n, int32_t& previous, bool& toggle, bool up) {
        n.noteFlags &= uint16_t(~Note::kHeadDisplaced);
        n.headOffset = 0;
        // The factor of 100 keeps notes drawn on different staves from being taken for neighbours.
        const int32_t p = n.step + 100 * n.staffMove;
        if ((up ? previous - p : p - previous) < 2) {
            toggle = !toggle;
            if (toggle) {
                n.noteFlags |= Note::kHeadDisplaced;
                n.headOffset = up ? w : int16_t(-w);
                displaced = true;
            }
        } else {
            toggle = false;
        }
        previous = p;
        accidentals |= n.accidental != 0;
    };
    bool toggle = false;
    if (chord.chordFlags & Chord::kStemUp) {
        int32_t previous = kFar;
        for (Note* n = noteAt(chord.next); n; n = noteAt(n->next))
            visit(*n, previous, toggle, true);
    } else {
        int32_t previous = -kFar;
        bool unused = false;
        Note* first = noteAt(chord.next);
        for (Note* n = lastNoteOfChord(first, unused); n; n = n == first ? nullptr : noteAt(n->prev))
            visit(*n, previous, toggle, false);
    }
    chord.chordFlags = displaced ? uint16_t(chord.chordFlags | kChordHeadsBothSides)
                                 : uint16_t(chord.chordFlags & ~kChordHeadsBothSides);
    // An accidental clears the measured flag, marking the width as unknown again; a chord without
    // accidentals needs no measuring.
    chord.chordFlags = accidentals ? uint16_t(chord.chordFlags & ~kChordAccidentalsMeasured)
                                   : uint16_t(chord.chordFlags | kChordAccidentalsMeasured);
    return true;
}

// One set serves all staves, so going back and forth between staves of different percent measures
// the glyphs again at each change.
AccidentalBoxes& AccidentalBoxes::instance()
{
    static AccidentalBoxes boxes;
    return boxes;
}

// Without a staff or its dims the default dims are used. Nothing is measured while both percent
// and module unit match the last build.
void AccidentalBoxes::update(const Voice* staff)
{
    const ScDimInfo* dims = staff && staff->dims ? staff->dims : ScDimInfo::defaults();
    const int16_t u = int16_t(std::max<int32_t>(staff ? staff->scaledUnit() : dims->scaledUnit, 1));
    const int16_t unitNow = int16_t(scoreUnit());
    if (percent == dims->percent && unit == unitNow)
        return;
    percent = dims->percent;
    unit = unitNow;
    ++builds;
    ScDimInfo* saved = ScDimInfo::current();
    // symbolBox takes no dims, so the staff's are made current for the measuring and the previous
    // ones put back at the end.
    ScDimInfo::setCurrent(const_cast<ScDimInfo*>(dims));
    ScorePainter* painter = scorePainter();
    for (int32_t i = 0; i < 10; ++i) {
        ScRect r;
        if (!painter || !painter->symbolBox(kAccidentalGlyphs[i], r))
            r = {};
        const int16_t gw = int16_t(r.right - r.left);
        // Each box ends at the head's left edge and includes one unit of gap: a glyph 20 wide at
        // unit 4 gives x -24 and width 24. A glyph that cannot be measured still takes one unit of
        // width but has no height.
        boxes[i] = {int16_t(-(u + gw)), int16_t(r.top), int16_t(u + gw), int16_t(r.bottom - r.top)};
    }
    ScRect open, close;
    if (!painter || !painter->symbolBox(kBracketOpen, open))
        open = {};
    if (!painter || !painter->symbolBox(kBracketClose, close))
        close = {};
    bracketWidth = int16_t((open.right - open.left + 1) + (close.right - close.left + 1));
    ScDimInfo::setCurrent(saved);
}

// Accidentals of the partner are placed as well and get their columns written, so the answer
// covers both chords.
int16_t stackAccidentals(Chord& chord, Chord* partner, int16_t accToAcc)
{
    Stack stack;
    AccidentalBoxes::instance().update(chord.staff);
    stack.u = std::max<int32_t>(chord.staff ? chord.staff->scaledUnit() : 1, 1);
    stack.headHeight = int16_t(staffDim(chord.staff, kDimLineDistance));
    stack.headWidth = int16_t(staffDim(chord.staff, chord.getKind() == kElGraceChord ? kDimGraceColumnWidth
                                                                                      : kDimColumnWidth));
    // The partner comes first, so its accidentals take the lower indexes that the order table
    // refers to.
    Chord* chords[2] = {partner, &chord};
    int32_t count = 0;
    for (Chord* c : chords) {
        if (!c)
            continue;
        const int16_t base = isPlainChord(*c) ? c->graceOffset : int16_t(0);
        for (Note* n = noteAt(c->next); n; n = noteAt(n->next)) {
            if (!n->accidental)
                continue;
            if (count < kMaxStackedNotes) {
                stack.notes[count] = n;
                stack.baseX[count] = base;
            }
            // Counting goes on past the array's size, so that an overfull stack can be told from
            // one of exactly ten.
            ++count;
        }
    }
    // Past ten accidentals the order table does not serve: they go in chain order.
    if (count > kMaxStackedNotes)
        count = 0;
    // All heads must be entered before the first accidental, since placeOne only avoids boxes that
    // are already in the stack.
    for (Chord* c : chords) {
        if (!c)
            continue;
        const int16_t base = isPlainChord(*c) ? c->graceOffset : int16_t(0);
        bool full = false;
        for (Note* n = noteAt(c->next); n && !full; n = noteAt(n->next))
            full = !stack.addHead(*n, base);
        if (full)
            break;
    }
    int32_t widest = 0;
    if (count > 0) {
        // Three accidentals are placed as 2, 0, 1: the last collected, then the first, then the
        // middle one. The row for ten has no end mark, so the count ends that loop.
        for (int32_t k = 0; k < count && kPlacementOrder[count - 1][k] != 10; ++k) {
            const int32_t i = kPlacementOrder[count - 1][k];
            Note* n = stack.notes[i];
            Chord* own = n->getChord();
            const int16_t ownGrace = own && isPlainChord(*own) ? own->graceOffset : int16_t(0);
            const int32_t shift = placeOne(stack, *n, stack.baseX[i], kReferenceX + ownGrace, ownGrace, accToAcc);
            if (shift < 0)
                break;
            widest = std::max(widest, shift);
        }
    } else {
        // This path also serves chords without accidentals, where the walk finds nothing and the
        // answer is 0.
        widest = placeAlongChain(stack, chord, accToAcc);
        if (partner)
            widest = std::max(widest, placeAlongChain(stack, *partner, accToAcc));
    }
    return int16_t(widest);
}

} // namespace lumetra
