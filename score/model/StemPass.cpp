/*
 * Sets stem and tie directions while a traversal visits the elements of each staff. beginStaff and
 * visitMeasure reset the state that tells whether the other voice rests, and chord() stores that
 * state in each chord before a group head starts groupStep, which reads it. groupStep walks the
 * group twice, first to settle one direction from its notes, then to write it with the ties and
 * flags. Hide elements take a separate path that marks a whole bar.
 */
#include "score/model/StemPass.h"

#include "score/data/ScNoteAttrib.h"
#include "score/data/StaffSettings.h"
#include "score/elements/Chord.h"
#include "score/elements/Note.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"
#include "score/symbols/LayoutValues.h"

#include <algorithm>

namespace lumetra {

namespace {

// The display options' stem bytes.
constexpr int32_t kStemUpFlag = 6;
constexpr int32_t kStemDownFlag = 7;
constexpr uint32_t kMeasureHideStart = 0x0400;
constexpr uint32_t kMeasureHideEnd = 0x0200;

El* firstNoteOf(const Chord* c) { return c->next && c->next->isKindOf(kElNote) ? c->next : nullptr; }
El* nextNoteOf(const El* n) { return n->next && n->next->isKindOf(kElNote) ? n->next : nullptr; }

} // namespace

StemDirectionPass::StemDirectionPass(Score* score, int32_t from, int32_t to) : ElVisitor(score)
{
    rangeStart = from;
    rangeEnd = to;
}

bool StemDirectionPass::beginStaff(Voice* s, int16_t)
{
    firstOfPair = checkFirstChord = 0;
    otherVoiceRests = 0;
    // A staff counts as the first of a pair when the header right after it carries kVoiceFurther.
    firstOfPair = s->nextStaff && (s->nextStaff->voiceFlags & kVoiceFurther) ? 1 : 0;
    return true;
}

int16_t StemDirectionPass::filter(El*)
{
    // On a staff that is not the first of a pair this stays 1, as visitMeasure clears it for first
    // staves only.
    if (!firstOfPair)
        otherVoiceRests = 1;
    return 1;
}

bool StemDirectionPass::isDone(El* element) { return !element->next || element->time > workEnd; }

bool StemDirectionPass::visitMeasure(El*)
{
    if (firstOfPair) {
        checkFirstChord = 1;
        otherVoiceRests = 0;
    }
    return true;
}

bool StemDirectionPass::chord(El* element)
{
    auto* c = static_cast<Chord*>(element);
    // Only the first chord after a measure looks at the other voice; the later chords of the bar
    // reuse its answer.
    if (checkFirstChord) {
        const El* other = c->nextSimultaneous;
        if (other && other->next && other->next->isKindOf(kElRest) && (other->next->flags & 0x2000))
            otherVoiceRests = 1;
        checkFirstChord = 0;
    }
    if (otherVoiceRests)
        c->chordFlags |= kChordOtherVoiceRests;
    else
        c->chordFlags &= uint16_t(~kChordOtherVoiceRests);
    // The range end is exclusive and tested on the head alone, so a group that starts before it is
    // handled whole.
    if ((c->chordFlags & Chord::kBeamGroupHead) && c->next && !c->next->isListEnd() && c->time < rangeEnd)
        groupStep(c);
    return true;
}

int16_t StemDirectionPass::noteForcing(const El& note) const
{
    if (!note.eventRef || !note.eventRef->refersToEvent())
        return -1;
    const ScNoteAttribView view(note);
    // Up is tested first and wins when both bytes are set.
    if (view.fields.flags[kStemUpFlag])
        return 1;
    if (view.fields.flags[kStemDownFlag])
        return 0;
    return -1;
}

void StemDirectionPass::groupStep(Chord* head)
{
    Voice* s = head->staff ? head->staff : staff;
    const int16_t kind = head->getKind();
    int32_t sum = 0, count = 0;
    int16_t forcing = -1;
    bool readFirst = false;
    // Chords of another kind are stepped over, so a grace chord within a beamed group neither
    // counts nor ends it. The next head of the same kind does end it.
    for (El* e = head; e && !e->isListEnd(); e = e->next) {
        if (e->getKind() != kind)
            continue;
        auto* c = static_cast<Chord*>(e);
        if (c != head && (c->chordFlags & Chord::kBeamGroupHead))
            break;
        if (!(c->chordFlags & Chord::kNoteChord))
            continue;
        for (El* n = firstNoteOf(c); n; n = nextNoteOf(n)) {
            const auto* note = static_cast<Note*>(n);
            sum += note->step;
            ++count;
            const bool firstReal = !readFirst && !note->isContinuation();
            // The first note that is not a continuation replaces whatever an earlier continuation
            // said, even with -1. After that, later notes are asked only as long as nothing is
            // forced.
            if (forcing < 0 || firstReal) {
                const int16_t f = noteForcing(*note);
                if (firstReal) {
                    readFirst = true;
                    forcing = f;
                } else if (f >= 0) {
                    forcing = f;
                }
            }
        }
    }
    if (count == 0)
        return;
    // Tests whether the mean step exceeds 4 without dividing: steps 3 and 6 give 9 > 8 and a stem
    // up, steps 3 and 5 give 8 and a stem down.
    const int16_t average = sum > 4 * count ? 1 : 0;
    const uint8_t v = s ? s->voiceFlags : 0;
    // In forced, 2 means that the average decides; in ties, -1 means that each note decides for
    // itself.
    int16_t forced = 2, ties = -1;
    if (forcing == 1) {
        forced = 1;
        ties = (v & kVoicePairUpper) ? 1 : 0;
    } else if (forcing == 0) {
        forced = 0;
        ties = (v & kVoiceFurther) ? 0 : 1;
    } else {
        if (v & kVoiceStemsUp) {
            forced = 1;
        } else if (!(v & kVoiceOwnStems)) {
            forced = 0;
        } else {
            // A voice with its own stems is forced up only while polyphony is on and the other
            // voice does not rest. The pointers are checked first because polyphonicOf is given
            // the staff itself.
            const bool polyOn = s && s->score && s->score->context && polyphonicOf(*s).on;
            forced = (!polyOn || (head->chordFlags & kChordOtherVoiceRests)) ? 2 : 1;
        }
        ties = (v & kVoicePairUpper) && forced != 2 ? 1 : (v & kVoiceFurther) && forced != 2 ? 0 : -1;
    }
    const int16_t direction = forced != 2 ? forced : average;
    // This walk follows the beam links, not the element list, so it reaches only chords linked
    // from the head.
    for (Chord* c = head; c; c = c->nextInBeam) {
        bool has40 = false, has80 = false, has200 = false, has8000 = false;
        if (c->chordFlags & Chord::kNoteChord) {
            El* first = firstNoteOf(c);
            int32_t notes = 0;
            for (El* n = first; n; n = nextNoteOf(n))
                ++notes;
            for (El* n = first; n; n = nextNoteOf(n)) {
                auto* note = static_cast<Note*>(n);
                bool above;
                // The note's own setting comes first, then the voice's. Failing both, a single
                // note's tie goes opposite the stem; in a larger chord the last note ties above,
                // the first below, and those between go above at step 4 or less.
                if (note->attrValue16 == 1)
                    above = true;
                else if (note->attrValue16 != 0)
                    above = false;
                else if (ties == 1)
                    above = true;
                else if (ties == 0)
                    above = false;
                else if (notes == 1)
                    above = direction == 0;
                else if (!nextNoteOf(n))
                    above = true;
                else
                    above = note->step <= 4 && n != first;
                if (above)
                    note->noteFlags |= Note::kTieAbove;
                else
                    note->noteFlags &= uint16_t(~Note::kTieAbove);
                // One note with the bit is enough to set it for the chord. A chord without notes
                // keeps all four false, which clears the old flags below.
                has40 |= (note->noteFlags & 0x0040) != 0;
                has80 |= (note->noteFlags & 0x0080) != 0;
                has200 |= (note->noteFlags & 0x0200) != 0;
                has8000 |= (note->noteFlags & 0x8000) != 0;
            }
        }
        const auto setChord = [c](uint16_t bit, bool on) {
            c->chordFlags = on ? uint16_t(c->chordFlags | bit) : uint16_t(c->chordFlags & ~bit);
        };
        setChord(Chord::kStemUp, direction != 0);
        setChord(kChordNoteFlag40, has40);
        setChord(kChordNoteFlag80, has80);
        setChord(kChordNoteFlag200, has200);
        // Marked only where forcing changes the result: a stem forced up that the average would
        // also turn up is not marked.
        setChord(kChordStemForced, forced != 2 && forced != average);
        c->flags = has8000 ? (c->flags | 0x0200) : (c->flags & ~uint32_t(0x0200));
        c->stemOffset = c->headWidthUnits();
    }
}

void hideWholeBar(El* hide)
{
    const int32_t t = hide->time;
    El* e = hide;
    // Walks back to the measure at the hide element's time, or to the first element of that time
    // if there is none.
    while (e->prev && !e->prev->isListEnd()) {
        if (e->getKind() == kElMeasure) {
            e->flags |= kMeasureHideStart;
            // With both bits set, the bars on either side of this measure are hidden, so the
            // measure itself is hidden too.
            if (e->flags & kMeasureHideEnd)
                e->flags |= El::kHidden;
            if (e->time == t)
                break;
        }
        if (e->prev->time < t)
            break;
        e = e->prev;
    }
    // Goes forward from there, hiding the bar's contents, until a measure at another time closes
    // the bar and gets the end bit.
    for (; e && !e->isListEnd(); e = e->next) {
        if (e->getKind() == kElMeasure && e->time != t) {
            e->flags |= kMeasureHideEnd;
            break;
        }
        if (e->isNoteRestOrChord() || e->hasVoiceBoundFlag())
            e->flags |= El::kHidden;
    }
    if (Voice* s = hide->getStaff())
        s->flags |= Voice::kInterruptedLines;
}

bool StemDirectionPass::visitHideEl(El* element)
{
    if (static_cast<HideEl*>(element)->value == HideEl::kWholeBar)
        hideWholeBar(element);
    return true;
}

bool runStemDirectionPass(Score& score, const uint32_t* staffMask, int32_t from, int32_t to)
{
    StemDirectionPass pass(&score, from, to);
    // The mask is four words long; a null mask leaves the one the pass was constructed with.
    if (staffMask)
        std::copy(staffMask, staffMask + 4, pass.staffMask);
    return traverse(score, pass);
}

} // namespace lumetra
