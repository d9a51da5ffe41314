/*
 * Places and draws the mark of a tuplet: its number or text and, where needed, a bracket.
 * getBounds calls layoutTuplet, which has tupletChords read the chords under the mark, then sets
 * the line's two end points and its flags and keeps them until advance clears kLaidOut. draw and
 * getSelectionRects use those points without laying out, so getBounds has to come first. The
 * mark's half height is one value shared by the tuplets, refreshed in getBounds and read again in
 * draw. attachTuplet loads the event's values and removes a tuplet that runs past its bar.
 */
#include "score/elements/Tuplet.h"

#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/commands/MInsertCommand.h"
#include "score/data/ScMarkRecords.h"
#include "score/data/StaffSettings.h"
#include "score/elements/Chord.h"
#include "score/elements/Clef.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScDimInfo.h"
#include "score/model/ScorePainter.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace lumetra {

namespace {

constexpr uint32_t kNoteStemFlip = 0x0100;
constexpr uint16_t kChordOwnDisplay = 0x0004;

int16_t gTupletHalfHeight = 0;

int32_t unitOf(Tuplet& tuplet)
{
    const Voice* staff = tuplet.getStaff();
    return staff ? staff->scaledUnit() : ScDimInfo::current()->scaledUnit;
}

const Score* scoreOf(Tuplet& tuplet) { return tuplet.getScore(); }

uint16_t switchesOf(const Score* score) { return score && score->mode ? score->mode->scoreSwitches() : 0; }

} // namespace

void prepareTupletMetrics(const Score* score)
{
    ScorePainter* painter = scorePainter();
    gTupletHalfHeight = painter ? painter->tupletHalfHeight(score) : int16_t(0);
}

int16_t tupletHalfHeight() { return gTupletHalfHeight; }

int32_t lineYAt(const ScPoint& a, const ScPoint& b, int32_t x)
{
    // Two points at one x, as for a tuplet over one chord, have no slope to divide by. Otherwise,
    // from (0, 10) to (100, 30), the y at x 25 is 10 + 20 * 25 / 100 = 15.
    if (a.x == b.x)
        return a.y;
    return a.y + int32_t(int64_t(b.y - a.y) * (x - a.x) / (b.x - a.x));
}

bool layoutTuplet(Tuplet* tuplet)
{
    if (tuplet->flags & Tuplet::kLaidOut)
        return true;
    const Score* score = scoreOf(*tuplet);
    const uint16_t switches = switchesOf(score);
    // A hidden repeat returns before kLaidOut is set, so it is checked again on the next call.
    if (hideRepeatedTuplet(tuplet, switches))
        return false;
    tuplet->flags |= Tuplet::kLaidOut;
    TupletChords chords;
    Chord* first = tupletChords(tuplet, chords, switches);
    const bool above = chords.above != 0;
    const int32_t end = tuplet->time + tuplet->length;
    int32_t extreme = above ? 32767 : -32768;
    const Chord* extremeChord = nullptr;
    bool started = false;
    for (El* e = first; e && !e->isListEnd(); e = e->next) {
        if (e->getKind() != kElChord && e->getKind() != kElGraceChord)
            continue;
        const auto* chord = static_cast<const Chord*>(e);
        if (chord->flags & Chord::kPlaceholder)
            continue;
        if (chord->time >= end)
            break;
        const ScPoint at{chord->attachX(above, 0), chord->attachY(above, 0)};
        if (!started) {
            // A tuplet over one chord has its line there.
            tuplet->start = tuplet->end = at;
            started = true;
            continue;
        }
        tuplet->end = at;
        // Only inner chords compete for the extreme: the first was handled above, and one that
        // reaches the tuplet's end gives the line its own end point.
        if (chord->time + chord->duration < end && (above ? at.y < extreme : at.y > extreme)) {
            extremeChord = chord;
            extreme = at.y;
        }
    }
    ScPoint& a = tuplet->start;
    ScPoint& b = tuplet->end;
    auto outer = [above](int32_t p, int32_t q) { return above ? std::min(p, q) : std::max(p, q); };
    if (chords.startsWithRest || chords.endsWithRest)
        a.y = b.y = outer(a.y, b.y);
    // On the stem side with notes at both edges, the line keeps the slope between its end chords;
    // otherwise its slope is limited and it is checked against the inner chords.
    if (chords.restAtEdge || !chords.stemSide) {
        const bool flatter = score && score->mode && (score->mode->beamSetFlags() & ScoreFrameState::kBeamSetFlatterBrackets);
        flattenTupletLine(a, b, above, flatter);
        if (extremeChord) {
            // An inner chord reaching past the line pushes the whole line clear of it.
            const int32_t lineY = lineYAt(a, b, int32_t(extremeChord->x));
            if (above ? lineY > extreme : lineY < extreme)
                a.y = b.y = outer(extreme, outer(a.y, b.y));
        }
    }
    const bool bracket = tupletHasBracket(chords, switches);
    tuplet->flags = (tuplet->flags & ~(Tuplet::kBelow | Tuplet::kBracket)) | (above ? 0u : uint32_t(Tuplet::kBelow)) |
                    (bracket ? uint32_t(Tuplet::kBracket) : 0u);
    const int32_t u = unitOf(*tuplet);
    // The gap of 8 units is added last, because the comparisons above need the plain attach
    // points.
    a.y += above ? -8 * u : 8 * u;
    b.y += above ? -8 * u : 8 * u;
    if (bracket) {
        if (chords.startsOnStemSide)
            a.x -= 2 * u;
        if (chords.endsOnStemSide)
            b.x += 2 * u;
    }
    return true;
}

uint16_t Tuplet::getBounds(ScRect& out, int16_t mode)
{
    if (!layoutTuplet(this))
        return 0;
    const Score* score = scoreOf(*this);
    prepareTupletMetrics(score);
    const ScPoint points[2] = {start, end};
    // Without a bracket, mode 2 takes just the number's box, measured for a "3" whatever the real
    // text is; if that cannot be measured, it is an empty rectangle at the start point.
    if (mode == 2 && !(flags & kBracket)) {
        ScorePainter* painter = scorePainter();
        if (!painter || !painter->tupletNumberBox(score, out, points, "3", 0))
            out = ScRect{start.x, start.y, start.x, start.y};
    } else {
        out = ScRect{start.x, std::min(start.y, end.y) - gTupletHalfHeight, end.x,
                     std::max(start.y, end.y) + gTupletHalfHeight};
    }
    out.offset(int32_t(symbolRecord.x), int32_t(symbolRecord.y));
    return 1;
}

void Tuplet::draw(const ScRect& bounds)
{
    ScorePainter* painter = scorePainter();
    if (!painter)
        return;
    // getBounds puts the box's top half a mark above the higher end, and this reverses it: ends at
    // y 40 and 36 with half height 6 give top 30, and bounds with top 50 move the points by 6 + 50
    // - 36 = 20.
    const int32_t dx = bounds.left - start.x;
    const int32_t dy = gTupletHalfHeight + bounds.top - std::min(start.y, end.y);
    const ScPoint points[2] = {{start.x + dx, start.y + dy}, {end.x + dx, end.y + dy}};
    // Up to 127 characters of the text; an empty one shows the number.
    const std::string shown(text.text(), std::min<size_t>(std::strlen(text.text()), 127));
    painter->drawTupletMark(scoreOf(*this), shown.c_str(), points, number, (flags & kBracket) != 0,
                            (flags & kBelow) != 0);
}

int16_t Tuplet::getSelectionRects(const ScRect&, ScRect out[])
{
    ScorePainter* painter = scorePainter();
    const ScPoint points[2] = {start, end};
    const CmStr measured = markText(true);
    if (!painter || !painter->tupletNumberBox(scoreOf(*this), out[0], points, measured.text(), number))
        out[0] = ScRect{start.x, start.y, start.x, start.y};
    out[0].offset(int32_t(symbolRecord.x), int32_t(symbolRecord.y));
    return 1;
}

El* Tuplet::advance()
{
    flags &= ~kLaidOut;
    return El::advance();
}

bool Tuplet::accept(ElVisitor& visitor) { return visitor.visitTuplet(this); }

uint16_t Tuplet::supports(int16_t operation)
{
    const bool shows = hasEvent();
    switch (operation) {
    case 0: return shows ? 1 : 0;
    case 1:
    case 3:
    case 7:
    case 14: return shows ? 0 : 1;
    case 8: return shows && !spacerToolIsCurrent(*this) ? 1 : 0;
    default: return 0;
    }
}

CmStr Tuplet::markText(bool measured) const
{
    const CmStr shown = text.isEmpty() ? CmStr(std::to_string(number).c_str()) : text;
    return measured && shown.length() > kMeasuredText ? CmStr(shown, kMeasuredText) : shown;
}

void Tuplet::attach(Voice*)
{
    // A time up to 7 ticks short of a grid step counts to that step; with a larger gap it drops to
    // the step before.
    time = kGrid * ((time + 7) / kGrid);
    if (!hasEvent())
        return;
    if (const auto* record = dynamic_cast<const ScTupletAttrib*>(eventRef->getScoreData(ScTupletAttrib::kKind))) {
        length = record->length;
        number = record->number;
        text = record->text;
    }
}

El* attachTuplet(Tuplet* tuplet, Voice* staff)
{
    // attach runs first because the check needs the time on the grid and the length from the
    // event. A tuplet that ends exactly with the bar stays: with a bar end of 1920 and time 1440,
    // length 480 passes and 960 does not.
    tuplet->attach(staff);
    Score* score = staff ? staff->score : tuplet->getScore();
    if (!score || tuplet->time + tuplet->length <= score->barMap.getBarEnd(tuplet->time))
        return tuplet;
    // A tuplet never spans a bar line.
    El* before = tuplet->prev;
    // The tuplet is deleted here; its predecessor, read before, gives the caller a place in the
    // list to go on from.
    removeTuplet(tuplet, *score);
    return before;
}

void removeTuplet(Tuplet* tuplet, Score& score)
{
    // The event is removed only when the event, its container and the score's mode are all there;
    // the element goes in any case, and last, since the event is reached through it.
    if (ScEventRef* ref = tuplet->getEventRef()) {
        MEvent* event = ref->getEvent();
        MDataNode* node = ref->containerNode();
        if (event && node && score.mode)
            score.mode->performCommand(new MRemoveCommand(event, node), "Delete Event");
    }
    tuplet->unlinkAndDelete();
}

Chord* tupletChords(Tuplet* tuplet, TupletChords& out, uint16_t switches)
{
    out = TupletChords();
    const int32_t end = tuplet->time + tuplet->length;
    // kFirst holds until the first chord, kAfterRest while only rests have come, and kDone once
    // the first note chord has fixed the side for the whole tuplet.
    enum { kFirst, kAfterRest, kDone } state = kFirst;
    Chord* first = nullptr;
    for (El* e = tuplet->next; e && !e->isListEnd(); e = e->next) {
        if (!e->isKind(kElChord))
            continue;
        auto* chord = static_cast<Chord*>(e);
        if (chord->time >= end)
            break;
        const bool isFirst = first == nullptr;
        if (isFirst)
            first = chord;
        // A bracket can be left out only when one beam group covers the tuplet exactly: the first
        // chord must be its head, no later chord may open another, and the beam must not run on
        // past the end, which nextInBeam tells below.
        if ((isFirst && !(chord->chordFlags & Chord::kBeamGroupHead)) ||
            (!isFirst && (chord->chordFlags & Chord::kBeamGroupHead)))
            out.bracket = 1;
        const bool endsAtEnd = chord->time + chord->duration >= end;
        if (!(chord->chordFlags & Chord::kNoteChord)) {
            if (state != kDone) {
                out.startsWithRest = 1;
                state = kAfterRest;
            }
            if (endsAtEnd)
                out.endsWithRest = 1;
            continue;
        }
        if (state != kDone) {
            Voice* staff = chord->getStaff();
            const uint8_t f = staff ? staff->voiceFlags : 0;
            const bool polyphonic = staff && polyphonicOf(*staff).on;
            // t is 1 on a staff with kVoiceOwnStems, except for a chord with kChordOwnDisplay on a
            // polyphonic staff. Only with t 0 can the two voice flags below force the stem side;
            // otherwise the switch decides.
            int32_t t = 0;
            if (!(polyphonic && (f & kVoiceOwnStems) && (chord->chordFlags & kChordOwnDisplay)))
                t = (f & kVoiceOwnStems) ? 1 : 0;
            int32_t p = -1;
            if ((f & kVoicePairUpper) && t == 0)
                p = 1;
            else if ((f & kVoiceFurther) && t == 0)
                p = 0;
            out.stemSide = p >= 0 ? 1 : ((switches & Tuplet::kSwitchStemSide) ? 1 : 0);
            El* note = chord->next;
            if (note && note->isKind(kElNote) && (note->flags & kNoteStemFlip))
                out.stemSide = !out.stemSide;
            const bool stemUp = (chord->chordFlags & Chord::kStemUp) != 0;
            // On the stem side an up stem puts the mark above the notes; on the other side a down
            // stem does.
            out.above = out.stemSide ? stemUp : !stemUp;
            out.startsOnStemSide = state == kFirst ? out.stemSide : 0;
            state = kDone;
        }
        if (endsAtEnd) {
            out.endsOnStemSide = out.stemSide;
            if (chord->nextInBeam)
                out.bracket = 1;
        }
    }
    out.restAtEdge = out.startsWithRest || out.endsWithRest;
    if (!out.bracket)
        out.bracket = (switches & Tuplet::kSwitchAlwaysBracket) ? 1 : ((out.restAtEdge || !out.stemSide) ? 1 : 0);
    return first;
}

bool hideRepeatedTuplet(Tuplet* tuplet, uint16_t switches)
{
    if (!(switches & Tuplet::kSwitchHideRepeats))
        return false;
    for (El* e = tuplet->prev; e && !e->isListEnd() && e->getKind() != kElVoice; e = e->prev) {
        if (e->getKind() != kElTuplet)
            continue;
        // Only the nearest tuplet before is compared. After one at 0 with length 480 and number 3,
        // its like at 480 is hidden, and so is a third at 960, which is compared with the hidden
        // second.
        const auto* before = static_cast<const Tuplet*>(e);
        if (before->time + before->length == tuplet->time && before->length == tuplet->length &&
            before->number == tuplet->number) {
            tuplet->flags |= El::kHidden;
            return true;
        }
        return false;
    }
    return false;
}

void flattenTupletLine(ScPoint& start, ScPoint& end, bool above, bool flatter)
{
    if (start.y == end.y)
        return;
    // The limit is 100 times run over rise, so the slope is at most 1 in 3, or 1 in 10 when
    // flatter. For a mark above with a run of 90 and ends at y 100 and 40, q is 150 and the rise
    // becomes 30: the start moves to 70 and the outer end stays.
    const int32_t limit = flatter ? 1000 : 300;
    const int32_t d = (end.x - start.x) * 100;
    const int32_t q = d / std::abs(end.y - start.y);
    if (q >= limit)
        return;
    const int32_t rise = d / limit;
    if (above) {
        if (start.y > end.y)
            start.y = end.y + rise;
        else
            end.y = start.y + rise;
    } else {
        if (start.y > end.y)
            end.y = start.y - rise;
        else
            start.y = end.y - rise;
    }
}

bool tupletHasBracket(const TupletChords& chords, uint16_t switches)
{
    // The never switch wins over every reason for a bracket, the always switch included.
    return chords.bracket && !(switches & Tuplet::kSwitchNeverBracket);
}

} // namespace lumetra
