/*
 * Builds notes from their events, lets them be edited, and works out where heads, dots, ties and
 * tablature figures go. The constructor unpacks the display options stored with the event and
 * settles the length shown; attach and relink then tie the note to a staff, which may be a
 * neighbour of its own. Elements of a chord share one list in which the notes follow their chord,
 * and both getChord and the deletion code depend on that order. Edits go out as commands through
 * the score's mode, followed on deletion by an update for the range touched.
 */
#include "score/elements/Note.h"
#include "score/symbols/LayoutValues.h"

#include "foundation/object/FClass.h"
#include "midi/data/MMidiEvent.h"
#include "model/MContext.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "score/data/ScAttribCommands.h"
#include "score/elements/Chord.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScEventRef.h"
#include "score/model/ScRelink.h"
#include "score/model/Score.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScoreSeams.h"
#include "score/model/Voice.h"
#include "score/model/ScoreTime.h"

#include <algorithm>

namespace lumetra {

// Pitches that stand for the tablature lines, top line first; computeTabHead uses them as display
// pitches so that a fret number lands on its string's line.
const uint8_t kTabLinePitches[Note::kMaxStrings] = {77, 74, 71, 67, 64, 60};

namespace {

// Where a note's display options sit in its record.
enum RecordFlag { kGrace = 0, kMarked = 1, kMuted = 3, kFlagA = 4 };
// The three enums index separate arrays of the record (flags, values, options), which is why their
// numbers overlap.
enum RecordValue {
    kValue8 = 0, kHead = 1, kFlags1 = 2, kFlags2 = 3, kAccidentalShift = 4, kGraceHalvings = 5, kStaffMove = 6,
    kColorIndex = 7, kTabString = 8,
};
enum RecordOption { kFlagB = 0, kFlagC = 1, kFlagD = 2 };

// A grace note is an eighth (240 ticks) halved this many times.
constexpr int32_t kGraceLength = 240;
// A note whose computed length falls below a tick still shows as this.
constexpr int32_t kShortestLength = 20;

template <typename Bits>
void setBit(Bits& word, Bits bit, bool on)
{
    // The casts bring the result back to the word's type, since a 16-bit operand is widened to int
    // by the operators.
    word = on ? Bits(word | bit) : Bits(word & Bits(~bit));
}

} // namespace

const Note::TieRow& Note::tieRow(bool stemUp, bool tieAbove)
{
    static constexpr TieRow kRows[4] = {{-1, 5, -2}, {1, 5, 2}, {-1, 5, 2}, {1, 9, 2}};
    // The stem picks the pair of rows and the tie's side the row within it: stem up with the tie
    // above is 2 + 1, the last row.
    return kRows[(stemUp ? 2 : 0) + (tieAbove ? 1 : 0)];
}

// Flattens short curves by one unit for each limit the span falls under. With unit 4, depth 20 and
// span 100, the limits are 160, 120 and 80; two are missed, so the depth becomes 12.
int32_t Note::curveDepth(int32_t depth, int32_t span, int32_t unit)
{
    for (const int32_t limit : {40, 30, 20})
        if (span < limit * unit)
            depth -= unit;
    return depth;
}

ScPoint Note::dotOffset(bool stemUp, bool displaced, bool aboveDisplaced, bool belowDisplaced, bool lowerVoice,
                        int32_t step, int32_t s, int32_t w)
{
    // A head on a line (even step) puts its dot into a space.
    const bool onLine = step % 2 == 0;
    // Stem up: the dot moves right by w when the head below is displaced.
    if (stemUp && !aboveDisplaced)
        return {belowDisplaced ? w : 0, onLine ? -s : 0};
    // Stem down: the dot of a head on a line takes the other space when a displaced head above or
    // a lower voice needs the usual one.
    if (!stemUp && !displaced)
        return {0, onLine ? (aboveDisplaced || lowerVoice ? s : -s) : 0};
    return {w, onLine ? s : 0};
}

bool NoteOff::accept(ElVisitor& visitor) { return visitor.visitNoteOff(this); }

int32_t NoteOff::timeFor(const Note& note, int32_t rangeEnd)
{
    // Added in 64 bits so a very long note can't overflow. The result stays below the range end: a
    // note at 960 lasting 480 in a range ending at 1440 goes off at 1439.
    const int64_t end = int64_t(note.time) + note.displayLength;
    return int32_t(std::min<int64_t>(end, int64_t(rangeEnd) - 1));
}

void registerNoteSymbol()
{
    registerClass<ScNoteSymbol>(ScSymbol::classRecord(), &createDefaultInstance<ScNoteSymbol>);
    registerClass<NoteOff>(El::classRecord(), &createDefaultInstance<NoteOff>, 0);
    // The static initializer runs once, so repeated calls don't add a second symbol to the
    // palette.
    static const bool added = (ScSymbolPalette::instance().addSymbol(new ScNoteSymbol()), true);
    (void)added;
}

int8_t Note::automaticHead(int32_t length)
{
    if (length >= 2 * kScoreTicksPerWhole)
        return 29;
    if (length >= kScoreTicksPerWhole)
        return 0;
    int16_t kind = 0;
    // The length is normalized before the comparison, so it is the base value that decides between
    // head 1 and head 2.
    return normalizeLength(length, kind) == kScoreTicksPerWhole / 2 ? 1 : 2;
}

// Keeps table heads and fret figures. Values in the gap between them, and negative ones, become
// -1.
int8_t Note::headFromRecord(int8_t stored)
{
    if (stored >= 0 && stored < kHeadTableSize)
        return stored;
    if (stored >= kFretHead)
        return stored;
    return -1;
}

// Negative moves are stored as 64 less their size: 63 means -1, while 32 and below are taken as
// they are.
int8_t Note::staffMoveFromRecord(int8_t stored) { return stored > 32 ? int8_t(stored - 64) : stored; }

Note::Note(const ScEventRef& ref, int32_t tick) : El(&ref)
{
    time = tick;
    const ScNoteAttribView view(ref);
    const ScNoteAttrib& r = view.fields;
    setBit(flags, uint32_t(kEventMuted), r.flags[kMuted]);
    setBit(flags, uint32_t(0x0100), r.flags[kFlagA]);
    setBit(flags, uint32_t(kMarkedColour), r.flags[kMarked]);
    setBit(noteFlags, uint16_t(kTieForward), ref.getFlags(4));
    setBit(flags, uint32_t(0x2000), r.options[kFlagD]);
    setBit(flags, uint32_t(kAccidentalBracketed), r.options[kFlagC]);
    setBit(flags, uint32_t(0x0200), r.options[kFlagB]);
    enharmonic = r.staffValue;
    noteFlags |= kFromEvent;
    head = headFromRecord(r.values[kHead]);
    const auto flags1 = uint8_t(r.values[kFlags1]);
    const auto flags2 = uint8_t(r.values[kFlags2]);
    setBit(noteFlags, uint16_t(0x0040), (flags1 & 0x20) != 0);
    setBit(noteFlags, uint16_t(0x0080), (flags1 & 0x40) != 0);
    setBit(noteFlags, uint16_t(kCurveUp), (flags1 & 0x02) != 0);
    setBit(noteFlags, uint16_t(kCurveDown), (flags1 & 0x01) != 0);
    setBit(noteFlags, uint16_t(kHeadBracketed), (flags2 & 0x20) != 0);
    setBit(noteFlags, uint16_t(0x8000), (flags2 & 0x08) != 0);
    setBit(flags, uint32_t(kCue), (flags2 & 0x40) != 0);
    accidentalShift = r.values[kAccidentalShift];
    attrValue16 = r.values[kValue8];
    colorIndex = uint8_t(r.values[kColorIndex]);
    tabString = uint8_t(r.values[kTabString]);
    staffMove = staffMoveFromRecord(r.values[kStaffMove]);
    // An explicit length wins over the grace option, and the event's own length is the last
    // resort. The attribute clearing in handleAction relies on zero meaning "not set".
    if (r.displayLength != 0) {
        displayLength = r.displayLength;
        noteFlags |= kExplicitLength;
    } else if (r.flags[kGrace]) {
        displayLength = kGraceLength;
        // Two halvings give 60 ticks.
        for (int32_t n = 0; n < r.values[kGraceHalvings]; ++n)
            displayLength /= 2;
        setBit(noteFlags, uint16_t(kGraceMark), (flags1 & 0x10) != 0);
    } else {
        // Counts from this note's tick to the event's end, so a continuation shows just the
        // remainder: an event at 0 lasting 1920 leaves 960 for a note at 960.
        const int64_t length = int64_t(ref.getLengthTicks()) + (int64_t(ref.getStartTicks()) - tick);
        displayLength = length < 1 ? kShortestLength : int32_t(std::min<int64_t>(length, INT32_MAX));
    }
}

intptr_t Note::handleAction(ScoreAction& action)
{
    constexpr int16_t kDelete = 2;
    // A continuation's range reaches a quarter beyond its event on both sides.
    constexpr int32_t kUpdateMargin = 480;
    constexpr int16_t kSpacing = 10;
    Score* score = action.score;
    // The layout tool's drag moves the note's chord on the page by a spacer at its tick (one
    // for all the chord's notes in the drag); off the page the offset would show nowhere.
    if (action.code == kSpacing)
        return score && score->pageMode() && supports(kSpacing) && dragWithSpacer(*this, nullptr, action)
                   ? reinterpret_cast<intptr_t>(this)
                   : 0;
    if (action.code != kDelete || !eventRef || !score || !score->mode)
        return 0;
    // The range is read before anything is deleted or shortened, so the update covers the event's
    // old extent.
    const int32_t start = eventRef->getStartTicks();
    ScMask update;
    update.kind = ScMask::kEventsChanged;
    update.score = score;
    update.from = start;
    update.to = eventRef->getEndTicks();
    if (Voice* own = staff ? staff : getStaff())
        update.setStaff(own->trackIndex);
    if (!isContinuation()) {
        update.element = ScElementRef::of(this);
        // Must run while this note is still in the list, because it finds the chord by walking
        // back from here.
        deleteChordSymbols(*score);
        if (!deleteEvent(*score))
            return 0;
        score->mode->postUpdate(update);
        return reinterpret_cast<intptr_t>(this);
    }
    update.from -= kUpdateMargin;
    update.to += kUpdateMargin;
    // Deleting a continuation cuts the event where this note begins instead of removing it: a note
    // at 960 in an event from 0 leaves 960 ticks.
    if (time > start)
        if (MCommand* shorten = eventRef->makeSizeCommand(time - start))
            score->mode->performCommand(shorten, "Edit Note Length");
    ScNoteAttribView view(*eventRef);
    // A fixed display length would hide the new event length, so it is set back to zero.
    if (view.fields.displayLength != 0) {
        view.fields.displayLength = 0;
        if (MCommand* reset = storeNoteAttrib(view))
            score->mode->performCommand(reset, "Set Display Length");
    }
    score->mode->postUpdate(update);
    return reinterpret_cast<intptr_t>(this);
}

void Note::deleteChordSymbols(Score& score)
{
    Chord* chord = getChord();
    if (!chord)
        return;
    // Only the chord's last note takes the chord with it.
    for (El* e = chord->next; e && !e->isListEnd() && e->time == chord->time && e->isKindOf(kElNote); e = e->next)
        if (e != this && !(e->flags & kDeleted))
            return;
    const bool grace = chord->getKind() == kElGraceChord;
    const int16_t lengthKind = grace ? kElGraceNecklen : kElNecklen;
    const int16_t chordKind = grace ? kElGraceChord : kElChord;
    El* first = chord;
    // Length and grouping symbols may stand before the chord, so the sweep begins at the first
    // element of the tick. The kind test keeps a grace chord and a main chord at the same tick
    // apart.
    while (first->prev && !first->prev->isListEnd() && first->prev->time == chord->time)
        first = first->prev;
    for (El* e = first; e && !e->isListEnd() && e->time == chord->time; e = e->next) {
        const int16_t kind = e->getKind();
        if ((e->flags & kDeleted) || (kind != lengthKind && kind != chordKind && kind != kElGrouping))
            continue;
        // The chord shows no event of its own: hidden until the rebuild that the deletion
        // brings replaces it (its beam and column neighbours point at it until then).
        if (!e->hasEvent() || !e->deleteEvent(score))
            e->flags |= kHidden;
    }
}

// Inserts a note at a tick and returns a reference to it, or an empty reference when the score has
// no mode or no part lies there. A source note lends its event's properties through a clone;
// channel, time, length and pitch are then overwritten.
ScEventRef Note::insertNoteEvent(Voice& staff, const Note* source, int32_t tick, int32_t length, int32_t pitchValue,
                                 bool snap)
{
    Score* score = staff.score;
    if (!score || !score->mode)
        return ScEventRef();
    if (snap)
        tick = score->snapTick(tick);
    MContext* part = staffPartAt(staff, tick, false);
    if (!part || !part->getNode())
        return ScEventRef();
    const MEvent* original = source && source->eventRef ? source->eventRef->getEvent() : nullptr;
    auto* copy = original ? dynamic_cast<MMidiNote*>(original->clone()) : nullptr;
    MMidiNote* event = copy ? copy : new MMidiNote(0, kNewVelocity);
    event->setSelected(true);
    // A negative channel means the staff sets none, and the event keeps its own.
    if (staff.channel >= 0)
        event->setChannel(staff.channel);
    const double start = ticksToLocal(tick, part);
    event->setStart(start);
    // The length is the distance between two converted positions, since converting the tick count
    // alone would treat it as a position in the part.
    event->setLength(ticksToLocal(tick + length, part) - start);
    event->setKey(std::clamp(pitchValue, 0, 127));
    ScEventRef ref(event, part);
    // The command takes over the reference made here.
    score->mode->performCommand(new MInsertCommand(event, part->getNode()), "Insert Note");
    return ref;
}

// Takes the first string, from the hint on, whose open pitch isn't above the note; a zero pitch
// ends the tuning. With open strings 64, 59 and 55, pitch 57 falls on the third at fret 2, and
// line index 2 gives display pitch 71. False means no string fits, and the note is left unchanged.
bool Note::computeTabHead(int32_t pitchValue, int32_t hint, const uint8_t* openPitches, int32_t lineCount)
{
    // A stored hint names at most the sixth string.
    const int32_t first = std::clamp(hint, 0, kMaxStrings);
    for (int32_t s = first; s < kMaxStrings && openPitches[s] != 0; ++s) {
        if (openPitches[s] > pitchValue)
            continue;
        const int32_t fret = pitchValue - openPitches[s];
        if (fret <= kMaxFret) {
            // Fewer than five lines: the lines start one string lower.
            const int32_t line = std::min(s + (lineCount < 5 ? 1 : 0), kMaxStrings - 1);
            displayPitch = kTabLinePitches[line];
            head = int8_t(kFretHead + fret);
            accidental = 0;
            accidentalColumn = 0;
        } else {
            // Beyond the last fret the note gets an ordinary head at its real pitch, and no later
            // string is tried.
            head = 2;
            displayPitch = uint8_t(std::clamp(pitchValue, 0, 127));
        }
        return true;
    }
    return false;
}

uint16_t Note::getBounds(ScRect& out, int16_t mode)
{
    ScorePainter* painter = scorePainter();
    return painter ? painter->noteBounds(*this, out, mode) : 0;
}

void Note::draw(const ScRect&)
{
    if (ScorePainter* painter = scorePainter())
        painter->drawNote(*this);
}

Chord* Note::getChord() const
{
    for (El* e = prev; e && !e->isListEnd(); e = e->prev)
        if (e->isKindOf(kElChord))
            return static_cast<Chord*>(e);
    return nullptr;
}

// The offset is measured from the chord's staff even when the note is shown on another. Step 3 at
// step height 4, on a staff 80 lower, gives 12 + 80 = 92.
int32_t Note::getStepY() const
{
    const Chord* chord = getChord();
    const Voice* own = chord && chord->staff ? chord->staff : staff;
    const Voice* shown = staff ? staff : own;
    int32_t y = step * (shown ? shown->stepHeight : 0);
    if (staffMove && shown && own && shown != own)
        y += int32_t(shown->y) - int32_t(own->y);
    return y;
}

uint16_t Note::supports(int16_t operation)
{
    const Voice* own = staff ? staff : getStaff();
    const Score* score = own ? own->score : nullptr;
    // The spacer tool swaps the note's drag operations: 7 and 10 apply while it is active, 8 and 9
    // otherwise. handleAction asks for 10 before it drags.
    const bool spacer = score && score->mode && score->mode->currentTool() == ScoreFrameState::kSpacerTool;
    switch (operation) {
    case 0:
        return isContinuation() ? 0 : 1;
    case 1:
    case 11:
        return 1;
    case 7:
    case 10:
        return spacer ? 1 : 0;
    case 8:
    case 9:
        return spacer ? 0 : 1;
    default:
        return 0;
    }
}

void Note::attach(Voice* to)
{
    staff = to;
    const Score* score = to ? to->score : nullptr;
    if (!score)
        return;
    // The event's real end is preferred, because the display length may be shorter than what
    // sounds.
    const int64_t end = eventRef && eventRef->refersToEvent() ? int64_t(eventRef->getEndTicks())
                                                              : int64_t(time) + displayLength;
    // A note reaching far enough past the shown range is tied onward even if its event stores no
    // tie.
    if (end > int64_t(score->shownEnd) + kTieOnReach)
        noteFlags |= kTieForward;
    // Clearing the move here keeps relink from placing the note on another staff outside page
    // mode.
    if (!score->pageMode())
        staffMove = 0;
}

void Note::relink(ScRelinkContext& context)
{
    // Starts from the context's staff on each pass, so a move isn't added to an earlier one. If no
    // staff lies at the offset, the note stays on its own.
    staff = context.staff;
    if (staffMove && context.staff)
        if (Voice* moved = headerAtOffset(context.staff, staffMove))
            staff = moved;
}

} // namespace lumetra
