/*
 * Groups the chords of each staff into beams, adds automatic triplet brackets, hides rests and bar
 * lines where a voice calls for it, and links chords that sound together across staves. For each
 * staff nextChord first chains every beam chord to the next one, while buildGroup finds where
 * groups end and runStaff marks their heads. cutBeams then breaks the chain at those heads, at
 * rests and around grace chords. linkSimultaneousChords has to come after beamPass, because
 * nextChord clears nextSimultaneous on the chords it reaches.
 */
#include "score/model/BeamPass.h"
#include "score/model/Stems.h"

#include "score/data/StaffSettings.h"
#include "score/elements/Chord.h"
#include "score/elements/Quantize.h"
#include "score/elements/Tuplet.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"
#include "score/settings/ScMeasureGrid.h"
#include "score/symbols/LayoutValues.h"

#include <algorithm>
#include <map>
#include <vector>

namespace lumetra {

namespace {

constexpr int32_t kQuarter = 480;
constexpr int32_t kTripletQuarter = 320;
constexpr int32_t kStaffNoBeams = 0x2000;

bool isNoteChord(const Chord* c) { return (c->chordFlags & Chord::kNoteChord) != 0; }

bool hasContext(const Voice* staff) { return staff->score && staff->score->context; }

Chord* nextPlainChord(El* e)
{
    for (e = e ? e->next : nullptr; e && !e->isListEnd(); e = e->next)
        if (e->getKind() == kElChord && !(e->flags & (uint32_t(Chord::kPlaceholder) | uint32_t(El::kPurge))))
            return static_cast<Chord*>(e);
    return nullptr;
}

} // namespace

bool isBeamChord(const El* e)
{
    return e && (e->getKind() == kElChord || e->getKind() == kElGraceChord) && !(e->flags & Chord::kPlaceholder);
}

Chord* nextBeamChord(const El* e)
{
    for (e = e ? e->next : nullptr; e && !e->isListEnd(); e = e->next)
        if (isBeamChord(e))
            return static_cast<Chord*>(const_cast<El*>(e));
    return nullptr;
}

// from and to are narrowed to the shown part and bound the pass; the original pair is kept for
// autoTriplet, which tests chords against the range as asked for.
BeamGrouping::BeamGrouping(Score& score, int32_t from, int32_t to)
    : score(score), from(std::max(from, score.shownStart)), to(std::min(to, score.shownEnd)), originalFrom(from),
      originalTo(to)
{
}

void BeamGrouping::applyGroupingMode(Chord* chord) const
{
    // A window's mode reaches the chords inside it only, though it closes at the next group.
    const int32_t mode = windowStart >= 0 && chord->time < windowStart + windowLength ? windowMode : 0;
    // The low two bits count up and the flags accumulate: 2 sets two of them, 3 all three. Flags
    // are only added here.
    switch (mode & 3) {
    case 1: chord->flags |= kChordTremolo1; break;
    case 2: chord->flags |= kChordTremolo2 | kChordTremolo1; break;
    case 3: chord->flags |= kChordTremolo3 | kChordTremolo2 | kChordTremolo1; break;
    default: break;
    }
    // Only inside a window: outside one every quarter would carry a tremolo.
    if (mode != 0 && isNoteChord(chord) && ((mode & 0x4) || chord->duration >= kQuarter))
        chord->flags |= kChordTremolo;
}

void BeamGrouping::autoTriplet(Chord* chord)
{
    if (!chord || chord->getKind() != kElChord || (chord->flags & El::kPurge) || chord->time < originalFrom ||
        chord->time > originalTo)
        return;
    // Triplet positions are multiples of 10 but not of 30. With eighth triplets from tick 0, the
    // chord at 0 opens a bracket, 160 and 320 leave it open, and 480 is divisible by 30, so the
    // bracket closes with length 480 and a new one may open there.
    if (chord->time % 30 == 0 || chord->time % 10 != 0) {
        if (openTuplet)
            openTuplet->length = chord->time - openTuplet->time;
        openTuplet = nullptr;
    } else if (openTuplet) {
        return;
    }
    // Inside a tuplet that has an event of its own no automatic bracket is opened.
    if (chord->time < tupletEnd)
        return;
    if (!isTripletGrid(chord->duration) || chord->time >= to)
        return;
    // A pass run again over the same list finds the bracket it made before.
    for (El* e = chord->prev; e && !e->isListEnd() && e->time == chord->time; e = e->prev)
        if (e->getKind() == kElTuplet && !e->hasEvent()) {
            openTuplet = static_cast<Tuplet*>(e);
            return;
        }
    auto* tuplet = new Tuplet();
    tuplet->number = 3;
    tuplet->insertAt(chord->prev, chord->time, true);
    openTuplet = tuplet;
}

void BeamGrouping::nextChord()
{
    // The chord being left is examined, not the one reached, so a bracket inserted before it lies
    // behind the cursor and is not met in the walk below.
    if (cursor && cursor->isKindOf(kElChord))
        autoTriplet(static_cast<Chord*>(cursor));
    for (El* e = cursor ? cursor->next : nullptr; e; e = e->next) {
        cursor = e;
        if (e->isListEnd())
            return;
        if (isBeamChord(e)) {
            auto* chord = static_cast<Chord*>(e);
            // The link is made regardless of groups; cutBeams later removes those that cross a
            // border. The head mark is cleared too, so runStaff has to set it after this call.
            chord->nextInBeam = nextBeamChord(chord);
            chord->chordFlags &= uint16_t(~Chord::kBeamGroupHead);
            chord->nextSimultaneous = nullptr;
            applyGroupingMode(chord);
            return;
        }
        if (e->getKind() == kElGrouping) {
            const auto* grouping = static_cast<Grouping*>(e);
            windowStart = e->time;
            windowLength = grouping->value;
            windowMode = grouping->mode;
        } else if (e->getKind() == kElTuplet && e->hasEvent()) {
            tupletEnd = e->time + e->getLength();
        }
    }
}

int32_t BeamGrouping::groupEnd(int32_t tick, bool& windowed)
{
    if (windowStart >= 0) {
        const int32_t end = windowStart + windowLength;
        if (tick < end) {
            windowed = true;
            return end;
        }
        windowStart = -1;
        windowMode = 0;
    }
    windowed = false;
    // A tick no beat reaches raises the bar grid's ScoreError to the rebuild's caller.
    ScMeasureGrid& grid = score.barGrid(tick);
    // The end must lie beyond the tick; a beat end at or before it is replaced by the next tick.
    return grid.beatEnd() > tick ? grid.beatEnd() : tick + 1;
}

// Expects the cursor on a beam chord and leaves it on the first element after the group, which
// runStaff then takes as the next head. Outside a window a chord of 480 or more stands alone, and
// a chord of 320 does so anywhere.
void BeamGrouping::buildGroup(int32_t end)
{
    auto* chord = static_cast<Chord*>(cursor);
    if (((chord->flags & kChordOwnGroup) || windowStart < 0) && chord->duration >= kQuarter) {
        nextChord();
        return;
    }
    if (chord->duration == kTripletQuarter) {
        nextChord();
        return;
    }
    beamable = 0;
    bool entered = false;
    for (;;) {
        if (isNoteChord(chord) && chord->getKind() != kElGraceChord)
            ++beamable;
        const int32_t windowBefore = windowStart;
        nextChord();
        if (!isBeamChord(cursor) || cursor->time == kScoreNoTime || cursor->time >= end)
            return;
        chord = static_cast<Chord*>(cursor);
        // nextChord may have passed a grouping, hence the comparison with the value saved before
        // it. If the group already counts notes, the window starts a group of its own; if it holds
        // only rests or grace chords, it runs on to the window's end.
        const bool enteredNow = windowStart >= 0 && windowStart != windowBefore;
        if (enteredNow) {
            lastWindowStart = windowStart;
            if (beamable > 0)
                return;
            end = windowStart + windowLength;
            entered = true;
        }
        if (((chord->flags & kChordOwnGroup) || (windowStart < 0 && !entered)) && chord->duration >= kQuarter)
            return;
        if (chord->duration == kTripletQuarter)
            return;
        // With beams switched off each group ends after one chord, except where a window has just
        // been entered.
        if (noBeams && !enteredNow)
            return;
    }
}

void BeamGrouping::cutBeams(Voice* staff)
{
    Chord* prev = nullptr;
    Chord* before = nullptr;
    bool startNext = false;
    // With rests in beams a rest breaks the beam only when it is hidden.
    const Score* score = staff ? staff->score : nullptr;
    const bool restsInBeams = score && score->mode && (score->mode->styleSwitches() & kStyleRestsInBeams);
    for (Chord* c = nextBeamChord(staff); c;) {
        if ((c->chordFlags & Chord::kBeamGroupHead) || startNext) {
            c->chordFlags |= Chord::kBeamGroupHead;
            if (prev)
                prev->nextInBeam = nullptr;
            startNext = false;
        }
        if (!isNoteChord(c) && (!restsInBeams || (c->next && c->next->isHidden()))) {
            c->nextInBeam = nullptr;
            startNext = true;
        }
        // A rest that cannot carry a beam does not become prev. The next chord then cuts the link
        // of the last note before the rest, not that of the rest.
        if (isNoteChord(c) || restsInBeams)
            prev = c;
        if (c->getKind() == kElGraceChord) {
            Chord* first = c;
            Chord* last = c;
            Chord* after = nextBeamChord(c);
            while (after && after->getKind() == kElGraceChord && !(after->chordFlags & Chord::kBeamGroupHead)) {
                last = after;
                after = nextBeamChord(after);
            }
            const bool afterStarts = after && (after->chordFlags & Chord::kBeamGroupHead);
            // Grace chords get a beam of their own and the main beam passes over them: A, g1, g2,
            // B in one group become A to B and g1 to g2. If the grace run itself heads the group,
            // the chord after it becomes a head instead.
            if (!(first->chordFlags & Chord::kBeamGroupHead) && before) {
                before->nextInBeam = afterStarts ? nullptr : after;
            } else if (after) {
                after->chordFlags |= Chord::kBeamGroupHead;
            }
            last->nextInBeam = nullptr;
            first->chordFlags |= Chord::kBeamGroupHead;
            prev = nullptr;
            startNext = false;
            before = last;
            c = after;
            continue;
        }
        before = c;
        c = nextBeamChord(c);
    }
    if (prev)
        prev->nextInBeam = nullptr;
}

bool BeamGrouping::hidingApplies(Voice* s) const
{
    if (!hasContext(s))
        return (s->voiceFlags & kVoiceFurther) != 0;
    const bool polyphonic = polyphonicOf(*s).on != 0;
    const bool showsNotes = !(score.mode && (score.mode->viewFlags & ScoreFrameState::kStavesWithoutNotes));
    const bool hasLines = sizeOf(*s).shownLines() != 0;
    const bool noStems = (instrumentOf(*s).flags & 0x4) != 0;
    return polyphonic || !showsNotes || !hasLines || noStems;
}

void BeamGrouping::applyHiding(Voice* s) const
{
    const uint8_t v = s->voiceFlags;
    bool restsShown = (v & kVoiceShowsRests) != 0;
    if (restsShown) {
        if (score.mode && (score.mode->viewFlags & ScoreFrameState::kStavesWithoutNotes))
            restsShown = false;
        if (hasContext(s)) {
            if (instrumentOf(*s).flags & 0x4)
                restsShown = false;
            const Polyphonic& poly = polyphonicOf(*s);
            if (s->voiceIndex >= 0 && s->voiceIndex < Polyphonic::kVoiceCount &&
                (poly.voices[s->voiceIndex].attributes & 0x08))
                restsShown = false;
        }
    }
    for (El* e = s->next; e && !e->isListEnd() && e->time < to; e = e->next) {
        if ((v & kVoiceFurther) && e->isMeasureSymbol())
            e->flags |= El::kHidden;
        if (e->getKind() != kElRest)
            continue;
        // With this flag only rests carrying 0x2000 are hidden, and restsShown is not consulted
        // for the others.
        if (v & kVoiceHidesBarRests) {
            if (e->flags & 0x2000)
                e->flags |= El::kHidden;
        } else if (!restsShown) {
            e->flags |= El::kHidden;
        }
    }
}

void BeamGrouping::runStaff(Voice* s)
{
    staff = s;
    windowStart = -1;
    windowLength = 0;
    windowMode = 0;
    lastWindowStart = int32_t(0x80000000);
    tupletEnd = -1;
    openTuplet = nullptr;
    noBeams = hasContext(s) && (quantizeOf(*s).quantize.flags & kStaffNoBeams);
    cursor = s;
    nextChord();
    while (isBeamChord(cursor) && cursor->time != kScoreNoTime) {
        static_cast<Chord*>(cursor)->chordFlags |= Chord::kBeamGroupHead;
        bool windowed = false;
        buildGroup(groupEnd(cursor->time, windowed));
    }
    if (openTuplet)
        openTuplet->length = to - openTuplet->time;
    openTuplet = nullptr;
    // Needs the heads marked by the loop above, and reads which rests are hidden before
    // applyHiding adds to them.
    cutBeams(s);
    if (hidingApplies(s))
        applyHiding(s);
}

void beamPass(Score& score, int32_t from, int32_t to)
{
    BeamGrouping pass(score, from, to);
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff) {
        if (staff != score.firstStaff && score.unbroken && (staff->flags & Voice::kLaterSystem))
            break;
        // In a broken score, staves wholly outside the range are skipped; one whose end is not
        // after its start is still run.
        if (!score.unbroken && (staff->end <= pass.from || staff->time >= pass.to) && staff->end > staff->time)
            continue;
        pass.runStaff(staff);
    }
}

void linkSimultaneousChords(Score& score)
{
    Voice* first = score.firstStaff;
    if (!first)
        return;
    // The rows of plain chords. An unbroken score has one line: a row a staff. In a score
    // broken into lines a row runs on from each line's staff to the one at its place in the
    // next line, so that the column chain goes through every line.
    std::map<int32_t, std::vector<Chord*>> rows;
    // Keeps the rows in the order they were met. The pointers stay valid while rows are added,
    // since a std::map does not move its elements.
    std::vector<std::vector<Chord*>*> order;
    int32_t index = 0;
    for (Voice* staff = first; staff; staff = staff->nextStaff, ++index) {
        if (score.unbroken && staff != first && (staff->flags & Voice::kLaterSystem))
            break;
        auto [row, added] = rows.try_emplace(score.unbroken ? index : staff->positionInSystem);
        if (added)
            order.push_back(&row->second);
        for (Chord* c = nextPlainChord(staff); c; c = nextPlainChord(c))
            row->second.push_back(c);
        if (score.unbroken && staff == first->systemLast)
            break;
    }
    std::vector<size_t> cursors(order.size(), 0);
    const auto at = [&](size_t r) { return cursors[r] < order[r]->size() ? (*order[r])[cursors[r]] : nullptr; };
    // Each row steps one chord past the tick (a second chord of a row at one tick heads a
    // column of its own).
    const auto passTick = [&](int32_t tick) {
        for (size_t r = 0; r < order.size(); ++r)
            if (at(r) && at(r)->time <= tick)
                ++cursors[r];
    };
    Chord* previousHead = nullptr;
    for (;;) {
        Chord* head = nullptr;
        // The earliest chord heads the column, and on a tie the strict comparison leaves it to the
        // first row.
        for (size_t r = 0; r < order.size(); ++r)
            if (Chord* c = at(r); c && (!head || c->time < head->time))
                head = c;
        if (!head || head->time >= score.shownEnd || head->time == kScoreNoTime)
            break;
        const int32_t tick = head->time;
        if (tick < score.shownStart) {
            passTick(tick);
            continue;
        }
        if (previousHead)
            previousHead->nextColumn = head;
        Chord* inSlice = nullptr;
        // With chords at 0 and 480 in row one and at 0, 240 and 480 in row two, the columns are 0,
        // 240 and 480. At 0 and 480 row one's chord points to row two's through nextSimultaneous,
        // while nextColumn joins the three heads.
        for (size_t r = 0; r < order.size(); ++r)
            if (Chord* c = at(r); c && c->time == tick) {
                if (inSlice)
                    inSlice->nextSimultaneous = c;
                c->nextSimultaneous = nullptr;
                inSlice = c;
            }
        passTick(tick);
        head->nextColumn = nullptr;
        previousHead = head;
    }
}

} // namespace lumetra
