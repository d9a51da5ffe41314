// Tuplets: the start grid, removal when crossing a bar line, the chords' summary, the bracket,
// the number line's slope and the repeat that hides.

#include "model/MDataNode.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScMarkRecords.h"
#include "score/elements/Chord.h"
#include "score/elements/Note.h"
#include "score/elements/Tuplet.h"
#include "score/model/Score.h"
#include "score/model/VoiceAssignment.h"
#include "score/model/tests/ScoreProjectFixture.h"

#include <gtest/gtest.h>

namespace lumetra::test {
namespace {

constexpr int32_t kBar = 1920;

class ScoreTuplets : public ScoreProject {
protected:
    void SetUp() override
    {
        ScoreProject::SetUp();
        track = addTrack("Piano");
        part = addPart(track, 0, 4 * kBar);
        open({contextOf(track, part)});
        score = new Score(&frame, context);
        score->init(0);
        staff = appendStaff(*score, 0, 0, 4 * kBar);
    }
    void TearDown() override
    {
        score->release();
        ScoreProject::TearDown();
    }
    MScoreEvent* tupletEvent(int32_t at, int32_t length, int16_t number, const char* text = nullptr)
    {
        auto* event = new MScoreEvent();
        event->setKind(ScTupletAttrib::kKind);
        event->setStart(at);
        auto* record = new ScTupletAttrib();
        record->length = length;
        record->number = number;
        if (text)
            record->text = CmStr(text);
        setScoreAttributes(event, record);
        record->release();
        part->getNode()->addEvent(event);
        return event;
    }
    Tuplet* place(int32_t at, MEvent* event = nullptr, int32_t length = 480, int16_t number = 3)
    {
        auto* tuplet = new Tuplet();
        if (event)
            tuplet->eventRef = new ScEventRef(event, parts[0]);
        tuplet->length = length;
        tuplet->number = number;
        tuplet->time = at;
        tuplet->insertInStaff(staff, at);
        return tuplet;
    }
    Chord* chord(int32_t at, int32_t duration, uint16_t chordFlags)
    {
        auto* c = new Chord();
        c->time = at;
        c->duration = duration;
        c->chordFlags = chordFlags;
        c->insertInStaff(staff, at);
        return c;
    }

    MMidiTrackEvent* track = nullptr;
    MMidiPartEvent* part = nullptr;
    Score* score = nullptr;
    Voice* staff = nullptr;
};

TEST_F(ScoreTuplets, TheStartSnapsToTheGridAndTheRecordGivesTheRest)
{
    struct Case {
        int32_t at, snapped;
    } cases[] = {{482, 480}, {487, 480}, {488, 495}, {480, 480}, {0, 0}, {7, 0}, {8, 15}};
    for (const Case& c : cases) {
        Tuplet* tuplet = place(c.at);
        EXPECT_EQ(attachTuplet(tuplet, staff), tuplet) << c.at;
        EXPECT_EQ(tuplet->time, c.snapped) << c.at;
    }
    MScoreEvent* event = tupletEvent(960, 240, 5, "quintuplet");
    Tuplet* withRecord = place(960, event, 0, 0);
    EXPECT_EQ(attachTuplet(withRecord, staff), withRecord);
    EXPECT_EQ(withRecord->length, 240);
    EXPECT_EQ(withRecord->number, 5);
    EXPECT_STREQ(withRecord->markText(false).text(), "quintuplet");
    // The selection measures at most six characters.
    EXPECT_STREQ(withRecord->markText(true).text(), "quintu");
    Tuplet plain;
    plain.number = 3;
    EXPECT_STREQ(plain.markText(true).text(), "3");
}

TEST_F(ScoreTuplets, ATupletCrossingTheBarLineGoesWithItsEventInOneUndoableStep)
{
    struct Case {
        int32_t at, length;
        bool kept;
    } cases[] = {
        {kBar - 480, 480, true},  // ends on the bar line
        {kBar - 480, 495, false}, // one grid step past it
        {kBar - 465, 480, false},
    };
    for (const Case& c : cases) {
        MScoreEvent* event = tupletEvent(c.at, c.length, 3);
        Tuplet* tuplet = place(c.at, event, 0, 0);
        El* before = tuplet->prev;
        El* answered = attachTuplet(tuplet, staff);
        EXPECT_EQ(answered, c.kept ? static_cast<El*>(tuplet) : before) << c.at << " " << c.length;
        bool inPart = false;
        for (int32_t i = 0; i < part->getNode()->getEventCount(); ++i)
            inPart = inPart || part->getNode()->getEvent(i) == event;
        EXPECT_EQ(inPart, c.kept) << c.at << " " << c.length;
    }
    ASSERT_EQ(frame.commandNames.size(), 2u);
    EXPECT_EQ(frame.commandNames[0], "Delete Event");
    // Undo brings the events back.
    const int32_t count = part->getNode()->getEventCount();
    frame.undoAll();
    EXPECT_EQ(part->getNode()->getEventCount(), count + 2);
}

TEST_F(ScoreTuplets, TheChordsDecideSideAndBracket)
{
    const uint16_t note = Chord::kNoteChord, up = Chord::kStemUp, head = Chord::kBeamGroupHead;
    struct Case {
        const char* what;
        uint8_t voiceFlags;
        uint16_t first, second, third;
        uint16_t switches;
        uint8_t bracket, stemSide, above, restAtEdge;
    } cases[] = {
        // Three beamed eighths, stems up, on a staff that is no voice pair.
        {"beamed, stem side", 0x21, note | up | head, note | up, note | up, Tuplet::kSwitchStemSide, 0, 1, 1, 0},
        {"beamed, head side", 0x21, note | up | head, note | up, note | up, 0, 1, 0, 0, 0},
        {"beamed, always", 0x21, note | up | head, note | up, note | up,
         Tuplet::kSwitchStemSide | Tuplet::kSwitchAlwaysBracket, 1, 1, 1, 0},
        // Not beamed: the first chord heads no group.
        {"unbeamed", 0x21, note | up, note | up, note | up, Tuplet::kSwitchStemSide, 1, 1, 1, 0},
        // Two beam groups under one tuplet.
        {"two groups", 0x21, note | up | head, note | up | head, note | up, Tuplet::kSwitchStemSide, 1, 1, 1, 0},
        // A rest at the start: bracket; the side from the first note chord.
        {"rest first", 0x21, head, note | head, note, Tuplet::kSwitchStemSide, 1, 1, 0, 1},
        // The upper voice of a pair marks on its stem side whatever the switch.
        {"pair upper", kVoicePairUpper | 0x01, note | up | head, note | up, note | up, 0, 0, 1, 1, 0},
        {"pair lower, stems down", kVoiceFurther | 0x01, note | head, note, note, 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        staff->clearElements();
        staff->voiceFlags = c.voiceFlags;
        Tuplet* tuplet = place(480);
        chord(480, 160, c.first);
        chord(640, 160, c.second);
        chord(800, 160, c.third);
        TupletChords out;
        EXPECT_NE(tupletChords(tuplet, out, c.switches), nullptr) << c.what;
        EXPECT_EQ(out.bracket, c.bracket) << c.what;
        EXPECT_EQ(out.stemSide, c.stemSide) << c.what;
        EXPECT_EQ(out.above, c.above) << c.what;
        EXPECT_EQ(out.restAtEdge, c.restAtEdge) << c.what;
        EXPECT_EQ(tupletHasBracket(out, c.switches | Tuplet::kSwitchNeverBracket), false) << c.what;
        EXPECT_EQ(tupletHasBracket(out, c.switches), c.bracket != 0) << c.what;
    }
}

TEST_F(ScoreTuplets, TheNumberLineFlattensToItsSlope)
{
    struct Case {
        ScPoint start, end;
        bool above, flatter;
        ScPoint startOut, endOut;
    } cases[] = {
        // Below the notes, rising 40 over 100: to 100 × 100 / 300 = 33, and 10 when flatter.
        {{0, 40}, {100, 0}, false, false, {0, 40}, {100, 7}},
        {{0, 40}, {100, 0}, false, true, {0, 40}, {100, 30}},
        {{0, 0}, {100, 40}, false, false, {0, 7}, {100, 40}},
        {{0, 40}, {100, 0}, true, false, {0, 33}, {100, 0}},
        {{0, 0}, {100, 40}, true, false, {0, 0}, {100, 33}},
        // Already flat enough (q = 10000 / 33 = 303, not below 300), or level: unchanged.
        {{0, 33}, {100, 0}, false, false, {0, 33}, {100, 0}},
        {{0, 34}, {100, 0}, false, false, {0, 34}, {100, 1}},
        {{0, 5}, {100, 5}, false, false, {0, 5}, {100, 5}},
    };
    for (const Case& c : cases) {
        ScPoint start = c.start, end = c.end;
        flattenTupletLine(start, end, c.above, c.flatter);
        EXPECT_EQ(start, c.startOut) << c.start.y << " " << c.end.y << " " << c.above << c.flatter;
        EXPECT_EQ(end, c.endOut) << c.start.y << " " << c.end.y << " " << c.above << c.flatter;
    }
}

TEST_F(ScoreTuplets, TheNumberLineLiesClearOfTheChordsItSpans)
{
    staff->stepHeight = 10;
    const int32_t u = staff->scaledUnit();
    const uint16_t note = Chord::kNoteChord, up = Chord::kStemUp;
    struct Spanned {
        uint16_t flags;
        int32_t stemY;
        int16_t step; // of the chord's one note
    };
    struct Case {
        const char* what;
        uint16_t switches, beamFlags;
        Spanned chords[3];
        ScPoint start, end;
        bool below;
    } cases[] = {
        // On the stem side (stems up): at the stems' ends, 8u above them; the bracket (no beam
        // shows the group) reaches 2u past the outer stems.
        {"stem side", Tuplet::kSwitchStemSide, 0, {{note | up, -30, 4}, {note | up, -50, 4}, {note | up, -20, 4}},
         {110 - 2 * u, -30 - 8 * u}, {310 + 2 * u, -20 - 8 * u}, false},
        // On the head side: a step below the lowest heads; the inner chord reaching lower pushes
        // the whole line under it.
        {"head side", 0, 0, {{note | up, -30, 8}, {note | up, -50, 12}, {note | up, -20, 6}},
         {100 + 3 * u, 130 + 8 * u}, {300 + 3 * u, 130 + 8 * u}, true},
        // A steep line is flattened to a slope of 300 (1000 with the beam settings' flag).
        {"flattened", 0, 0, {{note | up, -30, 8}, {note | up, -50, 2}, {note | up, -20, -1}},
         {100 + 3 * u, 90 + 8 * u}, {300 + 3 * u, 90 - 20000 / 300 + 8 * u}, true},
        {"flatter", 0, ScoreFrameState::kBeamSetFlatterBrackets,
         {{note | up, -30, 8}, {note | up, -50, 2}, {note | up, -20, -1}},
         {100 + 3 * u, 90 + 8 * u}, {300 + 3 * u, 90 - 20000 / 1000 + 8 * u}, true},
        // A rest first (no drawing layer: its edge at 0): level with the higher end, then clear
        // of the inner chord; only the end on the stem side widens.
        {"rest first", Tuplet::kSwitchStemSide, 0, {{0, 0, 0}, {note | up, -50, 4}, {note | up, -20, 4}},
         {100 + 3 * u, -50 - 8 * u}, {310 + 2 * u, -50 - 8 * u}, false},
    };
    for (const Case& c : cases) {
        staff->clearElements();
        frame.switches = c.switches;
        frame.beamFlags = c.beamFlags;
        Tuplet* tuplet = place(480);
        for (int32_t i = 0; i < 3; ++i) {
            Chord* made = chord(480 + 160 * i, 160, c.chords[i].flags);
            made->staff = staff;
            made->x = float(100 + 100 * i);
            made->stem = {110 + 100 * i, c.chords[i].stemY};
            if (c.chords[i].flags & note) {
                auto* head = new Note();
                head->step = c.chords[i].step;
                head->insertAfter(made);
            }
        }
        ASSERT_TRUE(layoutTuplet(tuplet)) << c.what;
        EXPECT_EQ(tuplet->start, c.start) << c.what << " " << tuplet->start.x << "," << tuplet->start.y;
        EXPECT_EQ(tuplet->end, c.end) << c.what << " " << tuplet->end.x << "," << tuplet->end.y;
        EXPECT_EQ((tuplet->flags & Tuplet::kBelow) != 0, c.below) << c.what;
        EXPECT_NE(tuplet->flags & Tuplet::kBracket, 0u) << c.what;
        // Without the drawing layer the number has no height: the bounds are the line's,
        // moved by the user's offset.
        tuplet->symbolRecord.x = 5.7f;
        tuplet->symbolRecord.y = -3.2f;
        ScRect bounds;
        EXPECT_EQ(tuplet->getBounds(bounds, 1), 1) << c.what;
        EXPECT_EQ(bounds, (ScRect{c.start.x + 5, std::min(c.start.y, c.end.y) - 3, c.end.x + 5,
                                  std::max(c.start.y, c.end.y) - 3}))
            << c.what;
    }
    frame.beamFlags = 0;
    // Laid out once a walk: a moved chord counts from the next walk on.
    staff->clearElements();
    frame.switches = Tuplet::kSwitchStemSide;
    Tuplet* tuplet = place(480);
    Chord* only = chord(480, 480, note | up);
    only->staff = staff;
    only->stem = {50, -40};
    ASSERT_TRUE(layoutTuplet(tuplet));
    EXPECT_EQ(tuplet->start, (ScPoint{50 - 2 * u, -40 - 8 * u}));
    only->stem = {50, -60};
    ASSERT_TRUE(layoutTuplet(tuplet));
    EXPECT_EQ(tuplet->start.y, -40 - 8 * u);
    tuplet->advance();
    ASSERT_TRUE(layoutTuplet(tuplet));
    EXPECT_EQ(tuplet->start.y, -60 - 8 * u);
    // With the bracket switched off by the score, none.
    frame.switches = Tuplet::kSwitchStemSide | Tuplet::kSwitchNeverBracket;
    tuplet->advance();
    ASSERT_TRUE(layoutTuplet(tuplet));
    EXPECT_EQ(tuplet->flags & Tuplet::kBracket, 0u);
    EXPECT_EQ(tuplet->start.x, 50); // no widening without a bracket
    // A repeat hidden by its switch has no layout and no bounds.
    frame.switches = Tuplet::kSwitchHideRepeats;
    Tuplet* repeat = place(960);
    Chord* next = chord(960, 480, note | up);
    next->staff = staff;
    tuplet->advance();
    ScRect bounds;
    EXPECT_FALSE(layoutTuplet(repeat));
    EXPECT_EQ(repeat->getBounds(bounds, 1), 0);
    EXPECT_TRUE(repeat->isHidden());
}

TEST_F(ScoreTuplets, ASecondEqualTupletHidesWithItsSwitch)
{
    Tuplet* first = place(0);
    Tuplet* second = place(480);
    Tuplet* longer = place(960, nullptr, 960);
    Tuplet* apart = place(2400);
    struct Case {
        Tuplet* tuplet;
        uint16_t switches;
        bool hidden;
    } cases[] = {
        {second, 0, false},
        {second, Tuplet::kSwitchHideRepeats, true},
        {longer, Tuplet::kSwitchHideRepeats, false}, // another length
        {apart, Tuplet::kSwitchHideRepeats, false},  // does not follow on
        {first, Tuplet::kSwitchHideRepeats, false},  // none before it
    };
    for (const Case& c : cases) {
        c.tuplet->flags &= ~El::kHidden;
        EXPECT_EQ(hideRepeatedTuplet(c.tuplet, c.switches), c.hidden) << c.tuplet->time << " " << c.switches;
        EXPECT_EQ(c.tuplet->isHidden(), c.hidden) << c.tuplet->time;
    }
    struct Support {
        int16_t operation;
        uint16_t withoutEvent;
    } supports[] = {{0, 0}, {1, 1}, {3, 1}, {7, 1}, {14, 1}, {8, 0}, {2, 0}};
    for (const Support& s : supports)
        EXPECT_EQ(first->supports(s.operation), s.withoutEvent) << s.operation;
    EXPECT_EQ(first->getOrder(), 9);
    EXPECT_TRUE(first->isVoiceBound());
}

} // namespace
} // namespace lumetra::test
