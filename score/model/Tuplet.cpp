#include "score/elements/Tuplet.h"

#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/commands/MInsertCommand.h"
#include "score/data/ScMarkRecords.h"
#include "score/data/StaffSettings.h"
#include "score/elements/Chord.h"
#include "score/elements/Clef.h"
#include "score/model/ElVisitor.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"

#include <cstdlib>
#include <string>

namespace lumetra {

namespace {

constexpr uint32_t kNoteStemFlip = 0x0100;
constexpr uint16_t kChordOwnDisplay = 0x0004;

} // namespace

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
    tuplet->attach(staff);
    Score* score = staff ? staff->score : tuplet->getScore();
    if (!score || tuplet->time + tuplet->length <= score->barMap.getBarEnd(tuplet->time))
        return tuplet;
    // A tuplet never spans a bar line.
    El* before = tuplet->prev;
    removeTuplet(tuplet, *score);
    return before;
}

void removeTuplet(Tuplet* tuplet, Score& score)
{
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
    return chords.bracket && !(switches & Tuplet::kSwitchNeverBracket);
}

} // namespace lumetra
