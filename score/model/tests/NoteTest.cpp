// The note element made from a MIDI note and its display options: heads, display lengths,
// staff moves, note bits and tablature heads.

#include "midi/data/MMidiEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MPlayer.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PMidiEvent.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/tests/PortListener.h"
#include "model/MContext.h"
#include "score/data/ScNoteAttrib.h"
#include "score/elements/Chord.h"
#include "score/elements/Note.h"
#include "score/model/ScEventRef.h"
#include "score/model/tests/ScoreProjectFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumetra::test {
namespace {

// A note event in a frame whose local positions are score ticks.
class NoteFromEvent : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = new MContext();
        // Without conversion an event's start and length can be read directly as score ticks,
        // which the expected values rely on.
        context->setConvertsTicks(false);
        event = new MMidiNote(60, 90);
    }
    void TearDown() override
    {
        event->release();
        context->release();
    }
    // The note made at `tick` of an event at `start` of `length`, with `record` stored.
    std::unique_ptr<Note> make(int32_t start, int32_t length, int32_t tick, const ScNoteAttrib* record = nullptr)
    {
        event->setStart(start);
        event->setLength(length);
        // The same event serves several calls in a test, so the record of an earlier call must not
        // remain.
        event->getAttributes().remove(ScNoteAttrib::kAttributeId);
        if (record)
            event->getAttributes().setObject(ScNoteAttrib::kAttributeId, record->clone(), CmContainer::kModeOwned);
        // The reference lasts only for this call. The note is owned by the caller, while the event
        // stays with the fixture.
        const ScEventRef ref(event, context);
        return std::unique_ptr<Note>(new Note(ref, tick));
    }
    MContext* context = nullptr;
    MMidiNote* event = nullptr;
};

TEST(NoteHeads, TheHeadByteAndTheDisplayLengthChooseTheHead)
{
    // Stored heads 0, 30, 100 and 127 are kept; 31, 98, 99 and negative ones become -1, and the
    // length chooses. From 3840 the drawn head is 29 and from 1920 it is 0. Below that the half
    // note's lengths 640, 960 and 1440 must match exactly to give 1: 961 already draws as 2.
    struct Case {
        int8_t stored;
        int32_t length;
        int8_t head, drawn;
    } cases[] = {
        {99, 3840, -1, 29}, {99, 3839, -1, 0}, {99, 1920, -1, 0}, {99, 1919, -1, 2}, {99, 1440, -1, 1},
        {99, 960, -1, 1},   {99, 961, -1, 2},  {99, 640, -1, 1},  {99, 480, -1, 2},  {99, 7680, -1, 29},
        {0, 480, 0, 0},     {30, 480, 30, 30}, {31, 480, -1, 2},  {98, 1920, -1, 0}, {100, 480, 100, 100},
        {127, 480, 127, 127}, {-1, 960, -1, 1}, {-128, 960, -1, 1},
    };
    for (const Case& c : cases) {
        Note note;
        // getHeadSymbol reads the head and the display length, so both are set before it is asked.
        note.head = Note::headFromRecord(c.stored);
        note.displayLength = c.length;
        EXPECT_EQ(note.head, c.head) << int(c.stored);
        EXPECT_EQ(note.getHeadSymbol(), c.drawn) << int(c.stored) << " " << c.length;
    }
}

TEST(NoteHeads, AStoredStaffMoveAboveThirtyTwoCountsDownFromSixtyFour)
{
    // From 33 on the stored value less 64 is the move: 40 gives -24 and 127 gives 63. The value 32
    // itself is still taken as it stands.
    struct Case {
        int8_t stored, move;
    } cases[] = {{40, -24}, {32, 32}, {33, -31}, {31, 31}, {0, 0}, {-5, -5}, {127, 63}};
    for (const Case& c : cases)
        EXPECT_EQ(Note::staffMoveFromRecord(c.stored), c.move) << int(c.stored);
}

TEST_F(NoteFromEvent, TheDisplayLengthIsExplicitGraceOrWhatIsLeftOfTheEvent)
{
    ScNoteAttrib grace;
    grace.flags[0] = true;
    // With 2 here the grace note shows 60 ticks; the marked copy below sets 0 and shows 240.
    grace.values[5] = 2;
    ScNoteAttrib graceMarked = grace;
    // This bit becomes the note's kGraceMark and has no influence on the length.
    graceMarked.values[2] = 0x10;
    graceMarked.values[5] = 0;
    ScNoteAttrib explicitLength;
    explicitLength.displayLength = 720;
    explicitLength.flags[0] = true; // an explicit length wins over grace
    // Without a record the length is start + length - tick: 0 + 1920 - 960 = 960. When less than
    // one tick is left, 20 is used, so a note is never shown with a length of zero or less.
    struct Case {
        int32_t start, length, tick;
        const ScNoteAttrib* record;
        int32_t displayLength;
        uint16_t bits; // kExplicitLength and kGraceMark
    } cases[] = {
        {0, 480, 0, nullptr, 480, 0},
        {0, 1920, 960, nullptr, 960, 0},       // a later part shows the rest of the event
        {10, 5, 20, nullptr, 20, 0},           // 5 - 10 is below a tick
        {0, 2, 1, nullptr, 1, 0},              // exactly one tick is kept
        {0, 1, 1, nullptr, 20, 0},             // nothing left
        {0, 480, 0, &grace, 60, 0},
        {0, 480, 0, &graceMarked, 240, Note::kGraceMark},
        {0, 480, 0, &explicitLength, 720, Note::kExplicitLength},
    };
    for (const Case& c : cases) {
        const auto note = make(c.start, c.length, c.tick, c.record);
        EXPECT_EQ(note->displayLength, c.displayLength) << c.start << "+" << c.length << " at " << c.tick;
        // Masked to the two bits of interest, because kFromEvent is set on these notes too.
        EXPECT_EQ(note->noteFlags & (Note::kExplicitLength | Note::kGraceMark), c.bits) << c.displayLength;
        EXPECT_EQ(note->time, c.tick);
        EXPECT_TRUE(note->noteFlags & Note::kFromEvent);
    }
}

TEST_F(NoteFromEvent, RecordBitsBecomeNoteBitsAndElementFlags)
{
    ScNoteAttrib record;
    record.values[1] = 99;
    // Several bits are set together here and in the next value, and the checks pair them with
    // neighbours that must stay clear, so a mix-up between two bits is caught.
    record.values[2] = 0x20 | 0x02;
    record.values[3] = 0x20 | 0x08 | 0x40;
    record.values[4] = -3;
    // Above 32, so it must come out as 40 - 64 = -24.
    record.values[6] = 40;
    record.values[7] = 5;
    record.values[8] = 2;
    record.values[0] = 7;
    record.staffValue = 2;
    record.flags[1] = true;
    record.options[1] = true;
    // Muting and the flag word below live on the event and not in the record, yet they reach the
    // note in the same construction.
    event->setFlag(MEvent::kMuted, true);
    event->getAttributes().setInt64(ScEventRef::kFlagWordId, 4);
    auto note = make(0, 480, 0, &record);
    EXPECT_EQ(note->head, -1);
    EXPECT_EQ(note->noteFlags & 0x0040, 0x0040);
    EXPECT_EQ(note->noteFlags & 0x0080, 0);
    EXPECT_TRUE(note->noteFlags & Note::kCurveUp);
    EXPECT_FALSE(note->noteFlags & Note::kCurveDown);
    EXPECT_TRUE(note->noteFlags & Note::kHeadBracketed);
    EXPECT_TRUE(note->noteFlags & 0x8000);
    EXPECT_TRUE(note->noteFlags & Note::kTieForward) << "the flag word's bit 4";
    EXPECT_TRUE(note->flags & Note::kCue);
    EXPECT_TRUE(note->flags & Note::kEventMuted);
    EXPECT_TRUE(note->flags & Note::kMarkedColour);
    EXPECT_TRUE(note->flags & Note::kAccidentalBracketed);
    EXPECT_FALSE(note->flags & 0x2000);
    EXPECT_EQ(note->accidentalShift, -3);
    EXPECT_EQ(note->staffMove, -24);
    EXPECT_EQ(note->colorIndex, 5);
    EXPECT_EQ(note->tabString, 2);
    EXPECT_EQ(note->attrValue16, 7);
    EXPECT_EQ(note->enharmonic, 2);

    // Without a record and with the event playing: every bit clear but the event's own.
    event->setFlag(MEvent::kMuted, false);
    // make() takes out only the note record, so the flag word has to be removed by hand.
    event->getAttributes().remove(ScEventRef::kFlagWordId);
    note = make(0, 480, 0);
    // Compared as a whole and not masked, so any stray bit fails the test.
    EXPECT_EQ(note->noteFlags, Note::kFromEvent);
    EXPECT_EQ(note->flags & (Note::kCue | Note::kEventMuted | Note::kMarkedColour), 0u);
    EXPECT_EQ(note->head, -1);
    EXPECT_EQ(note->getHeadSymbol(), 2);
}

TEST_F(NoteFromEvent, AReferenceMakesANoteElementOnlyForAMidiNote)
{
    event->setStart(960);
    event->setLength(480);
    const ScEventRef ref(event, context);
    // The reference supplies the tick here: the element stands at the event's own start, 960.
    std::unique_ptr<El> element(ref.createElement());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->getKind(), kElNote);
    EXPECT_EQ(element->time, 960);
    EXPECT_EQ(static_cast<Note*>(element.get())->displayLength, 480);
    // An empty reference has no event to make an element from and gives null.
    EXPECT_EQ(ScEventRef().createElement(), nullptr);
}

TEST(NoteTablature, TheFirstStringAtOrBelowThePitchFromTheHintOnGivesTheFret)
{
    // Open pitches from the highest string to the lowest. The scan starts at the hint and takes
    // the first string not above the pitch: for 52 the strings 64, 59 and 55 are too high, and 50
    // gives fret 52 - 50 = 2.
    const uint8_t guitar[6] = {64, 59, 55, 50, 45, 40};
    const uint8_t bass[6] = {43, 38, 33, 28, 0, 99}; // a 0 ends the strings
    // A fret head is 100 plus the fret, so fret 27 gives 127, the largest value the head can hold.
    // Pitch 92 would need fret 28 and falls back to head 2 at its own pitch. The display pitch
    // follows the string: 77 for the first and 67 for the fourth on five lines.
    struct Case {
        const uint8_t* strings;
        int32_t pitch, hint, lines;
        bool found;
        int8_t head;
        uint8_t displayPitch;
    } cases[] = {
        {guitar, 52, 1, 5, true, 102, 67},  // fourth string, fret 2
        {guitar, 52, 0, 5, true, 102, 67},  // the highest strings lie above it
        {guitar, 52, 1, 4, true, 102, 64},  // fewer lines: one string lower
        {guitar, 64, 0, 5, true, 100, 77},
        {guitar, 91, 0, 5, true, 127, 77},  // fret 27, the highest shown
        {guitar, 92, 0, 5, true, 2, 92},    // fret 28 falls back to the pitch
        {guitar, 75, 4, 5, true, 2, 75},    // 30 above the fifth string (open 45)
        {guitar, 39, 0, 5, false, -1, 0},   // below every string
        {guitar, 52, 6, 5, false, -1, 0},   // the hint skips every string
        {guitar, 52, 7, 5, false, -1, 0},   // a hint above six is clamped
        {guitar, 52, -1, 5, true, 102, 67}, // below 0 scans from the first
        {bass, 27, 0, 5, false, -1, 0},     // the 0 ends the scan before 99
        {bass, 30, 0, 5, true, 102, 67},
    };
    for (const Case& c : cases) {
        Note note;
        // Preset to a value other than 0, so the check at the end can see whether the call cleared
        // it.
        note.accidental = 4;
        EXPECT_EQ(note.computeTabHead(c.pitch, c.hint, c.strings, c.lines), c.found) << c.pitch << " hint " << c.hint;
        EXPECT_EQ(note.head, c.head) << c.pitch << " hint " << c.hint;
        EXPECT_EQ(int(note.displayPitch), int(c.displayPitch)) << c.pitch << " hint " << c.hint;
        // The fallback to a normal head counts as found but keeps its accidental, as does a failed
        // search.
        const bool fret = c.found && c.head >= Note::kFretHead;
        EXPECT_EQ(note.accidental, fret ? 0 : 4) << "a fret head has no accidental";
    }
}

TEST(NoteSymbol, ThePaletteOffersTheNoteSymbolFromStartUp)
{
    // Nothing is registered by this test, so the symbol has to be in the palette already.
    ScSymbol* symbol = ScSymbolPalette::instance().findByElementClass("Note");
    ASSERT_NE(symbol, nullptr);
    EXPECT_TRUE(symbol->isA("ScNoteSymbol"));
    EXPECT_EQ(symbol->getEventKind(), 0);
    EXPECT_EQ(symbol->getInsertStyle(), -1);
    EXPECT_EQ(symbol->getInsertMode(), 3);
    EXPECT_EQ(symbol->codeTypeKey(), -1) << "code -1 of type 11";
    EXPECT_EQ(symbol->id, 0) << "no group leader";
}

TEST(NoteOffs, ANoteOffStandsAtTheNotesEndInsideTheBuiltRange)
{
    Note note;
    note.time = 960;
    note.displayLength = 480;
    // The time is the note's end, 960 + 480 = 1440, but at most one tick before the range's end. A
    // range ending at 1440 therefore gives 1439.
    struct Case {
        int32_t rangeEnd, time;
    } cases[] = {{1441, 1440}, {1440, 1439}, {1439, 1438}, {INT32_MAX, 1440}};
    for (const Case& c : cases)
        EXPECT_EQ(NoteOff::timeFor(note, c.rangeEnd), c.time) << c.rangeEnd;
    NoteOff off(&note);
    auto* copy = static_cast<NoteOff*>(off.clone());
    // The copy refers to the same note and does not duplicate it.
    EXPECT_EQ(copy->note, &note);
    EXPECT_EQ(copy->getKind(), kElNoteOff);
    EXPECT_EQ(copy->getOrder(), 8);
    EXPECT_TRUE(copy->isVoiceBound());
    copy->release();
}

TEST(NoteTies, TheTieRowFollowsTheStemAndTheBow)
{
    // The neighbour's sign follows the bow alone, 1 above and -1 below. The start is 9 units only
    // with the stem up and the bow above; the end is -2 only with the stem down and the bow below.
    struct Case {
        bool stemUp, above;
        int8_t neighbour, start, end;
    } cases[] = {{false, false, -1, 5, -2}, {false, true, 1, 5, 2}, {true, false, -1, 5, 2}, {true, true, 1, 9, 2}};
    for (const Case& c : cases) {
        const Note::TieRow& row = Note::tieRow(c.stemUp, c.above);
        EXPECT_EQ(row.neighbour, c.neighbour) << c.stemUp << c.above;
        EXPECT_EQ(row.startUnits, c.start) << c.stemUp << c.above;
        EXPECT_EQ(row.endUnits, c.end) << c.stemUp << c.above;
    }
}

TEST(NoteTies, AShortCurveIsShallowerByAUnitBelowFortyThirtyAndTwentyUnits)
{
    // Starting from 12, the depth loses one unit of 3 for each limit the span falls below: 119 is
    // under 120 and gives 9, 89 gives 6 and 59 gives 3. A span equal to a limit is not below it.
    constexpr int32_t u = 3;
    struct Case {
        int32_t span, depth;
    } cases[] = {{40 * u, 12}, {40 * u - 1, 9}, {30 * u, 9}, {30 * u - 1, 6}, {20 * u, 6}, {20 * u - 1, 3}, {0, 3},
                 {41 * u, 12}};
    for (const Case& c : cases)
        EXPECT_EQ(Note::curveDepth(12, c.span, u), c.depth) << c.span;
}

TEST(NoteDots, TheDotMovesIntoASpaceAndPastDisplacedHeads)
{
    constexpr int32_t s = 3, w = 7;
    // An even step is moved vertically by s and an odd step already lies in a space, so its
    // vertical offset is 0. The steps -1 and -2 check that this holds for negative steps too. The
    // w is added sideways for a displaced head, or for a neighbour when the stem is up.
    struct Case {
        bool stemUp, displaced, above, below, lowerVoice;
        int32_t step;
        ScPoint offset;
    } cases[] = {
        {true, false, false, false, false, 2, {0, -s}},  {true, false, false, false, false, 3, {0, 0}},
        {true, false, false, true, false, 2, {w, -s}},   {true, false, true, false, false, 2, {w, s}},
        {false, false, false, false, false, 2, {0, -s}}, {false, false, true, false, false, 2, {0, s}},
        {false, false, false, false, true, 2, {0, s}},   {false, false, false, false, true, 1, {0, 0}},
        {false, true, false, false, false, 2, {w, s}},   {false, true, false, false, false, -1, {w, 0}},
        {true, false, false, false, false, -2, {0, -s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Note::dotOffset(c.stemUp, c.displaced, c.above, c.below, c.lowerVoice, c.step, s, w), c.offset)
            << c.stemUp << c.displaced << c.above << c.below << c.lowerVoice << " step " << c.step;
}

using NoteEdits = ScoreProject;

TEST_F(NoteEdits, WhatANoteSupportsFollowsTheCurrentToolAndItsContinuation)
{
    open({});
    Score score(&frame, context);
    score.init(0);
    Voice* staff = appendStaff(score, 0, 0, 4 * 1920);
    Note note;
    // Set by hand, since these notes are never attached to the staff.
    note.staff = staff;
    Note later;
    later.staff = staff;
    // Marks the note as a later part of a longer event, which is why operation 0 is missing from
    // its list below.
    later.noteFlags |= Note::kContinuation;
    auto supported = [](Note& n) {
        std::vector<int16_t> ops;
        for (int16_t op = 0; op <= 12; ++op)
            if (n.supports(op))
                ops.push_back(op);
        return ops;
    };
    frame.tool = ScoreFrameState::kSelectTool;
    EXPECT_EQ(supported(note), (std::vector<int16_t>{0, 1, 8, 9, 11}));
    EXPECT_EQ(supported(later), (std::vector<int16_t>{1, 8, 9, 11})) << "a continuation is not selected alone";
    // The spacer tool swaps operations 8 and 9 for 7 and 10; the others stay.
    frame.tool = ScoreFrameState::kSpacerTool;
    EXPECT_EQ(supported(note), (std::vector<int16_t>{0, 1, 7, 10, 11}));
    frame.tool = 2;
    EXPECT_EQ(supported(note), (std::vector<int16_t>{0, 1, 8, 9, 11})) << "only the spacer tool is special";
}

TEST_F(NoteEdits, AttachingTiesANoteThatReachesPastTheShownEndAndDropsAStaffMoveOutsidePageMode)
{
    open({});
    Score score(&frame, context);
    score.init(0);
    score.shownEnd = 1920;
    Voice* staff = appendStaff(score, 0, 0, 4 * 1920);
    // The tie begins more than 120 ticks beyond the shown end of 1920: 1440 + 600 = 2040 is just
    // inside, 2041 is not. The third length stays below that limit, so the case tests the staff
    // move alone.
    struct Case {
        int32_t time, length;
        bool pageMode;
        bool tied;
        int8_t staffMove;
    } cases[] = {
        {1440, 600, false, false, 0}, // ends 120 past the shown end: still inside
        {1440, 601, false, true, 0},  // one tick more ties on
        {1440, 599, true, false, 2},  // page mode keeps the move
    };
    for (const Case& c : cases) {
        // Set before the attach, which is the step that reads the mode.
        frame.viewFlags = c.pageMode ? uint32_t(ScoreFrameState::kPageMode) : 0u;
        Note note;
        note.time = c.time;
        note.displayLength = c.length;
        // Each case starts from a move of 2, and attaching outside page mode sets it back to 0.
        note.staffMove = 2;
        note.attach(staff);
        EXPECT_EQ(note.staff, staff);
        EXPECT_EQ((note.noteFlags & Note::kTieForward) != 0, c.tied) << c.length;
        EXPECT_EQ(note.staffMove, c.staffMove) << c.pageMode;
    }
    frame.viewFlags = 0;
}

namespace {

// Makes the playback note a MIDI player would: note on, with the event's length in seconds
// at 120 quarters a minute.
class NoteSounder : public MPlayer {
public:
    PEvent* createPlaybackEvent(const MContext&, MEvent* event) override
    {
        auto* note = dynamic_cast<MMidiNote*>(event);
        // Other events get no playback event; the caller has to accept null.
        if (!note)
            return nullptr;
        ++made;
        auto* sounded = new PMidiEvent(uint8_t(0x90 | note->getChannel()), note->getData1(), note->getData2());
        // At 120 quarters a minute and 480 ticks a quarter, a second holds 960 ticks, so the
        // length of 480 becomes 0.5 seconds.
        sounded->setLength(note->getLength() / 960.0);
        return sounded;
    }
    int32_t made = 0;
};

} // namespace

TEST_F(NoteEdits, AnAuditionedNoteSoundsOnceThroughItsTrackOnTheTracksChannel)
{
    MMidiTrackEvent* trackEvent = addTrack("A");
    MMidiPartEvent* part = addPart(trackEvent, 0, 4 * 1920);
    MEvent* event = addNote(part, 960, 480);
    auto* track = dynamic_cast<MMidiTrack*>(trackEvent->getTrack());
    ASSERT_NE(track, nullptr);
    // Channel 5 turns the status into 0x90 | 5 = 0x95, which the check below expects whatever
    // channel the event itself has.
    track->setMidiChannel(5);
    NoteSounder sounder;
    // The player is static and shared by the MIDI tracks, while the sounder is local. It has to be
    // taken back before the test ends, or the tracks would keep a dangling pointer.
    MMidiTrack::setPlayer(&sounder);
    OutputListener listener;
    listener.port->connect(track->getOutputPort());
    MContext* frameOfPart = contextOf(trackEvent, part);
    open({frameOfPart});
    Score score(&frame, context);
    score.init(0);
    const ScEventRef ref(event, frameOfPart);

    // Tried first with the option off, so that the single note heard later can only come from the
    // second call.
    EXPECT_FALSE(score.auditionNote(ref)) << "the window's option is off";
    frame.playsNotes = true;
    EXPECT_TRUE(score.auditionNote(ref));
    const auto* note = static_cast<MMidiNote*>(event);
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].status, 0x95) << "a note on, on the track's channel";
    EXPECT_EQ(listener.heard[0].data1, note->getKey());
    EXPECT_EQ(listener.lengths, std::vector<double>{0.5}) << "carrying the length after which the output ends it";
    // Not a note: nothing sounds.
    auto* controller = new MMidiController(7, 100);
    part->getNode()->addEvent(controller);
    EXPECT_FALSE(score.auditionNote(ScEventRef(controller, frameOfPart)));
    // The refused first call did not even ask the player for an event.
    EXPECT_EQ(sounder.made, 1);
    listener.port->disconnectAll();
    track->flushQueue();
    MMidiTrack::setPlayer(nullptr);
}

TEST_F(NoteEdits, DeletingAContinuationShortensTheEventToTheBarLine)
{
    MMidiTrackEvent* track = addTrack("A");
    MMidiPartEvent* part = addPart(track, 0, 4 * 1920);
    // Runs from 960 to 4800 and so crosses the bar lines at 1920 and 3840.
    MEvent* event = addNote(part, 960, 2 * 1920);
    ScNoteAttrib record;
    // An explicit display length, so the test can see that the delete clears it along with the
    // shortening.
    record.displayLength = 720;
    event->getAttributes().setObject(ScNoteAttrib::kAttributeId, record.clone(), CmContainer::kModeOwned);
    MContext* frameOfPart = contextOf(track, part);
    open({frameOfPart});
    Score score(&frame, context);
    score.init(0);
    Voice* staff = appendStaff(score, 0, 0, 4 * 1920);
    const ScEventRef ref(event, frameOfPart);
    // Two elements of one event: this one stands at the start of the second bar, the one below at
    // the event's own start.
    Note later(ref, 1920);
    later.noteFlags |= Note::kContinuation;
    later.staff = staff;
    Note first(ref, 960);
    ScoreAction action;
    action.score = &score;
    // Codes 1 and 5 must return 0 and leave no command, for the continuation as well as for the
    // first note.
    struct Case {
        int16_t code;
        Note* note;
        bool handled;
    } cases[] = {{1, &later, false}, {5, &later, false}, {5, &first, false}};
    for (const Case& c : cases) {
        action.code = c.code;
        EXPECT_EQ(c.note->handleAction(action) != 0, c.handled) << c.code;
    }
    EXPECT_TRUE(frame.commandNames.empty()) << "of a note's edits only the delete is its own";

    action.code = 2;
    // The handler returns the note's own address as its non-zero answer.
    EXPECT_EQ(later.handleAction(action), reinterpret_cast<intptr_t>(&later));
    EXPECT_EQ(frame.commandNames, (std::vector<std::string>{"Edit Note Length", "Set Display Length"}));
    // The event starts at 960 and the continuation at 1920, so 1920 - 960 = 960 ticks remain.
    EXPECT_EQ(event->getLength(), 960.0) << "it now ends at the bar line";
    EXPECT_EQ(ScNoteAttribView(ref).fields.displayLength, 0);
    ASSERT_EQ(frame.posted.size(), 1u);
    EXPECT_EQ(frame.posted[0].kind, ScMask::kEventsChanged);
    // The posted range is the event's old extent with 480 ticks added on both sides: 480 to 5280.
    // The old end matters, because the part that vanished needs redrawing too.
    EXPECT_EQ(frame.posted[0].from, 960 - 480);
    EXPECT_EQ(frame.posted[0].to, 960 + 2 * 1920 + 480);
    EXPECT_TRUE(frame.posted[0].hasStaff(staff->trackIndex));
    // Both commands come back: the length and the explicit display length.
    frame.undoAll();
    EXPECT_EQ(event->getLength(), 2.0 * 1920);
    EXPECT_EQ(ScNoteAttribView(ref).fields.displayLength, 720);
}

TEST_F(NoteEdits, DeletingSelectedNotesDeletesTheirEventsAndWithAChordsLastNoteItsSymbols)
{
    MMidiTrackEvent* track = addTrack("A");
    MMidiPartEvent* part = addPart(track, 0, 4 * 1920);
    MEvent* lower = addNote(part, 0, 480, 60);
    MEvent* upper = addNote(part, 0, 480, 64);
    MEvent* single = addNote(part, 480, 480, 67);
    // The symbols are stood in for by short plain notes, since the probes below need nothing but
    // an event to refer to.
    MEvent* lengthSymbol = addNote(part, 480, 10, 1);
    MEvent* otherSymbol = addNote(part, 960, 10, 2);
    MContext* frameOfPart = contextOf(track, part);
    open({frameOfPart});
    Score score(&frame, context);
    score.init(0);
    Voice* staff = appendStaff(score, 0, 0, 4 * 1920);
    // Kept in a local array because the probes are given pointers into it, so it has to last as
    // long as they are used.
    const ScEventRef refs[] = {{lower, frameOfPart}, {upper, frameOfPart}, {single, frameOfPart},
                               {lengthSymbol, frameOfPart}, {otherSymbol, frameOfPart}};
    // A chord of two notes at 0, a chord of one at 480 with its stem length symbol, and a
    // stem length symbol of another tick.
    auto* pair = new Chord();
    pair->insertInStaff(staff, 0);
    Note* notes[3];
    for (int32_t i = 0; i < 3; ++i) {
        notes[i] = new Note(refs[i], i < 2 ? 0 : 480);
        notes[i]->staff = staff;
    }
    auto* alone = new Chord();
    alone->time = 480;
    auto* necklen = new Probe(kElNecklen, 480, false, &refs[3]);
    auto* elsewhere = new Probe(kElNecklen, 960, false, &refs[4]);
    necklen->insertInStaff(staff, 480);
    elsewhere->insertInStaff(staff, 960);
    // Both go directly behind the chord, so the one inserted second comes first: the order becomes
    // pair, notes[0], notes[1].
    notes[1]->insertAfter(pair);
    notes[0]->insertAfter(pair);
    alone->insertAfter(necklen);
    notes[2]->insertAfter(alone);
    // The chord of a note is found through its place in the list, so a wrong order above would
    // spoil the test; it stops here in that case.
    ASSERT_EQ(notes[1]->getChord(), pair);
    ASSERT_EQ(notes[2]->getChord(), alone);

    // One note of the pair and the only note of the other chord, which covers a chord that
    // survives and a chord that is emptied.
    for (Note* n : {notes[0], notes[2]})
        score.setSelected(n, staff, true, true, false);
    score.deleteSelection(false, true);
    // Two deletes are for the notes and the third is for the stem length symbol at 480, which went
    // with its emptied chord.
    EXPECT_EQ(frame.commandNames, (std::vector<std::string>{"Delete Event", "Delete Event", "Delete Event"}));
    ASSERT_EQ(part->getNode()->getEventCount(), 2);
    EXPECT_EQ(part->getNode()->getEvent(0), upper);
    EXPECT_EQ(part->getNode()->getEvent(1), otherSymbol);
    // The chord keeps its other note; the emptied chord waits hidden for the rebuild.
    EXPECT_FALSE(pair->isHidden());
    EXPECT_TRUE(alone->isHidden());
    // The deleted note has left the list, so the chord is now followed by the note that stayed.
    EXPECT_EQ(pair->next, notes[1]);
    // Each delete posts its event's range on the staff.
    int32_t eventRanges = 0;
    for (const ScMask& posted : frame.posted)
        if (posted.kind == ScMask::kEventsChanged) {
            ++eventRanges;
            EXPECT_TRUE(posted.hasStaff(staff->trackIndex));
            // The range covers just the deleted note, 480 ticks, with no margin added.
            EXPECT_EQ(posted.to - posted.from, 480);
        }
    // Three events were deleted but two ranges are posted with this kind, one for each selected
    // note.
    EXPECT_EQ(eventRanges, 2);
    frame.undoAll();
    EXPECT_EQ(part->getNode()->getEventCount(), 5);
}

TEST_F(NoteEdits, ANewNoteGoesIntoThePartAtTheTickWithVelocityHundredOnTheStaffsChannel)
{
    MMidiTrackEvent* track = addTrack("A");
    // Covers the ticks from 1920 up to, but not including, 5760.
    MMidiPartEvent* part = addPart(track, 1920, 2 * 1920);
    MContext* frameOfPart = contextOf(track, part);
    open({frameOfPart});
    Score score(&frame, context);
    score.init(0);
    Voice* staff = appendStaff(score, 0, 0, 4 * 1920);
    staff->channel = 3;
    // The local start is the tick less 1920, so 5759 becomes 3839. Pitches are clamped to the MIDI
    // range: 200 gives 127 and -5 gives 0. The ticks 1919 and 5760 lie just outside the part and
    // insert nothing.
    struct Case {
        int32_t tick, pitch;
        bool inserted;
        double local;
        uint8_t key;
    } cases[] = {
        {1920, 60, true, 0.0, 60},     {3 * 1920 - 1, 200, true, 3839.0, 127}, {2400, -5, true, 480.0, 0},
        {1919, 60, false, 0.0, 0},     {3 * 1920, 60, false, 0.0, 0},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a refused insert can be checked for leaving no command.
        frame.commandNames.clear();
        const int32_t held = part->getNode()->getEventCount();
        // Without a source note the velocity is 100 and the channel is the staff's.
        const ScEventRef ref = Note::insertNoteEvent(*staff, nullptr, c.tick, 240, c.pitch, false);
        EXPECT_EQ(part->getNode()->getEventCount(), held + (c.inserted ? 1 : 0)) << c.tick;
        EXPECT_EQ(ref.getEvent() != nullptr, c.inserted) << c.tick;
        if (!c.inserted) {
            EXPECT_TRUE(frame.commandNames.empty()) << c.tick;
            continue;
        }
        EXPECT_EQ(frame.commandNames, std::vector<std::string>{"Insert Note"});
        auto* note = dynamic_cast<MMidiNote*>(ref.getEvent());
        ASSERT_NE(note, nullptr);
        EXPECT_DOUBLE_EQ(note->getStart(), c.local) << c.tick;
        EXPECT_DOUBLE_EQ(note->getLength(), 240.0);
        EXPECT_EQ(note->getKey(), c.key) << c.pitch;
        EXPECT_EQ(note->getData2(), 100);
        EXPECT_EQ(note->getChannel(), 3);
        EXPECT_TRUE(note->isSelected());
        EXPECT_EQ(ref.getStartTicks(), c.tick);
    }
    // A copy of a source note keeps its velocity.
    auto* loud = static_cast<MMidiNote*>(addNote(part, 0, 480, 64));
    // Differs from the default of 100, so the check can tell a copied velocity from a new one.
    loud->setData2(120);
    const ScEventRef sourceRef(loud, frameOfPart);
    const Note source(sourceRef, 1920);
    const ScEventRef copy = Note::insertNoteEvent(*staff, &source, 2880, 480, 67, false);
    auto* copied = dynamic_cast<MMidiNote*>(copy.getEvent());
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, loud);
    EXPECT_EQ(copied->getData2(), 120);
    EXPECT_EQ(copied->getKey(), 67);
    const int32_t before = part->getNode()->getEventCount();
    frame.undoAll();
    // Three notes from the cases and the copy are undone. The loud source note was added directly,
    // not by a command, and stays in the part.
    EXPECT_EQ(part->getNode()->getEventCount(), before - 4) << "each insert undoes";
}

} // namespace
} // namespace lumetra::test
