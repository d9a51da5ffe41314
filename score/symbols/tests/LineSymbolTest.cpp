// Line marks: the palette's lines, the units of their records, tuplet numbers typed in, and
// the elements their events make on a built and laid-out score: segments across system
// breaks, the end held at the last system's end, free beams, hairpins and insertion.

#include "model/commands/MInsertCommand.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScAttribCommands.h"
#include "score/elements/Measure.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"
#include "score/model/SystemContinuation.h"
#include "score/model/Voice.h"
#include "score/model/WholeScoreBuild.h"
#include "score/spacing/ScoreRespacer.h"
#include "score/spacing/tests/BuiltScoreFixture.h"
#include "score/symbols/LineSymbols.h"
#include "score/symbols/SymbolPlacement.h"
#include "score/symbols/tests/SymbolTestPainter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace lumetra::test {
namespace {

using Segment = std::tuple<int32_t, int32_t, int32_t, int32_t>;

// Boxes for bar lines and clefs, so that lines lay out; dashes and beams recorded.
class LinePainter : public SymbolPainter {
public:
    // Answers a fixed box 4 wide and 96 high. With a mode above 0 the box is shifted to the
    // measure's own x; otherwise it stays at the origin, so a measure at x 200 gives 200 to 204 or
    // 0 to 4.
    uint16_t measureBounds(const Measure& measure, ScRect& out, int16_t mode) override
    {
        out = ScRect{0, 0, 4, 96};
        if (mode > 0)
            out.offset(int32_t(measure.x), 0);
        return 1;
    }
    bool clefBounds(const Clef&, ScRect& out) override
    {
        out = ScRect{0, -20, 40, 110};
        return true;
    }
    void drawDashedSymbolLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t) override
    {
        dashes.push_back({x0, y0, x1, y1});
    }
    // Strokes are appended but the thickness is overwritten, so after a group of beams only the
    // last stroke's thickness can be read.
    void drawBeamStroke(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t thickness) override
    {
        beams.push_back({x0, y0, x1, y1});
        beamThickness = thickness;
    }
    // Empties the inherited records as well as the two added here. The draw calls only append, so
    // a test must clear before each element it wants to count. beamThickness keeps its last value.
    void clear()
    {
        drawn.clear();
        lines.clear();
        dashes.clear();
        beams.clear();
        texts.clear();
    }
    // Each entry is x0, y0, x1, y1 in the order of the draw call; checks that read the y of a
    // stroke take element 1.
    std::vector<Segment> dashes;
    std::vector<Segment> beams;
    int32_t beamThickness = 0;
};

TEST(LinePalette, TwentyFiveLinesInTheirOrder)
{
    std::vector<const ScLineSymbol*> found;
    // The callback collects and answers false, which keeps the search going past each match;
    // answering true on a line symbol would stop it at the first one.
    ScSymbolPalette::instance().findSymbol([&found](const ScSymbol& s) {
        if (const auto* line = dynamic_cast<const ScLineSymbol*>(&s))
            found.push_back(line);
        return false;
    });
    // Expected rows in palette order, since found[i] is compared with rows[i]. The two ending
    // glyphs appear three times, in groups 3, 6 and 7, so the glyph alone does not identify a row.
    // Types with the top bit set need the cast to int16_t, because 0x8000 does not fit that type
    // without one.
    struct Row {
        int16_t glyph, group, type;
        const char* element;
        int16_t kind;
    } rows[] = {
        {8540, 3, 0, "OctaveSym", 1},       {8541, 3, 1, "OctaveSym", 1},      {8542, 3, 0, "Triller", 25},
        {8543, 3, 1, "Triller", 25},        {8830, 3, 2, "Triller", 25},       {8831, 3, 3, "Triller", 25},
        {8508, 3, 0x300, "Ending", 36},     {8509, 3, 0x100, "Ending", 36},    {8566, 3, 0, "ScoreLine", 8},
        {8578, 3, 1, "ScoreLine", 8},       {8560, 2, 0, "ScCresc", 23},       {8561, 2, 1, "ScCresc", 23},
        {8919, 2, 2, "ScCresc", 23},        {8553, 3, 0, "ScBeamLine", 37},    {8554, 3, 1, "ScBeamLine", 37},
        {8555, 3, 2, "ScBeamLine", 37},     {8556, 3, 3, "ScBeamLine", 37},    {8911, 3, 0, "ScTupletLine", 38},
        {8910, 3, int16_t(0x8000), "ScTupletLine", 38}, {8545, 3, 5, "ScTupletLine", 38},
        {8544, 3, int16_t(0x8005), "ScTupletLine", 38}, {8508, 6, 0x300, "Ending", 36},
        {8509, 6, 0x100, "Ending", 36},     {8508, 7, 0x300, "Ending", 36},    {8509, 7, 0x100, "Ending", 36},
    };
    // This has to be an assertion that stops the test: the loop indexes rows with found's size and
    // would read past the array if more symbols turned up.
    ASSERT_EQ(found.size(), std::size(rows));
    for (size_t i = 0; i < found.size(); ++i) {
        const ScLineSymbol& s = *found[i];
        EXPECT_EQ(std::make_tuple(s.glyph, s.group, s.lineType, std::string(s.getElementClass()), s.getEventKind()),
                  std::make_tuple(rows[i].glyph, rows[i].group, rows[i].type, std::string(rows[i].element), rows[i].kind))
            << "symbol " << i + 1;
        EXPECT_EQ(s.defaultLength, 240);
        EXPECT_EQ(s.id, 0);
        EXPECT_EQ(s.placementCode, 0);
    }
}

TEST(LineValues, StoredSixteenthsOfTheSpaceUnitAndTypedTupletNumbers)
{
    // A stored value is in sixteenths of the space unit: layout = stored * unit / 16, so 32 at
    // unit 8 gives 16 and at unit 4 gives 8. The other way, 16 * 16 / 8 gives 32 again. -33 * 8 /
    // 16 is -16.5, which becomes -16 and not -17.
    EXPECT_EQ(ScLine::toLayout(32, 8), 16);
    EXPECT_EQ(ScLine::toLayout(32, 4), 8);
    EXPECT_EQ(ScLine::toLayout(-33, 8), -16) << "truncated toward zero";
    EXPECT_EQ(ScLine::toStored(16, 8), 32);
    EXPECT_EQ(ScLine::toStored(8, 4), 32);

    // A typed number is held to 2 through 127 and replaces the low part of the type, while the top
    // bit stays: 0x8005 with "9" gives 0x8009, and with "500" gives 0x807F, 0x7F being 127. Text
    // that is no number, or no text, leaves the type as it was.
    struct Case {
        int16_t type;
        const char* text;
        int16_t stored;
    } cases[] = {
        {5, "0", 2},         {5, "1", 2},         {5, "2", 2},         {5, "3", 3},
        {5, "7", 7},         {5, "126", 126},     {5, "127", 127},     {5, "128", 127},
        {5, "300", 127},     {5, "-4", 2},        {5, "many", 5},      {5, "", 5},
        {int16_t(0x8005), "9", int16_t(0x8009)}, {int16_t(0x8005), "500", int16_t(0x807F)},
        {int16_t(0x8005), "none", int16_t(0x8005)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tupletLineTypeFromText(c.type, c.text), c.stored) << c.type << " \"" << c.text << "\"";
}

// Fixture for the tests on a built score. A test makes the notes with makeScore, adds line events
// to the part with addLine, and calls layOut to turn events into elements; lines() then reads the
// elements and lineEvents() the events behind them. Events changed by an action show in the
// elements only after another layOut.
class LineLayout : public BuiltScore {
protected:
    // The painter is set after the base fixture is up and taken away before the base goes down. It
    // is a member of this fixture, so the pointer handed to setScorePainter must not outlive the
    // test.
    void SetUp() override
    {
        BuiltScore::SetUp();
        setScorePainter(&painter);
    }
    void TearDown() override
    {
        setScorePainter(nullptr);
        BuiltScore::TearDown();
    }
    // Fills the bars with quarter notes of one pitch, 480 ticks each and 1920 to the bar: 2 bars
    // make 8 notes and end at tick 3840. The number of bars decides whether the score breaks; 16
    // are used where several systems are needed.
    void makeScore(int32_t bars)
    {
        std::vector<Played> quarters;
        for (int32_t t = 0; t < bars * 1920; t += 480)
            quarters.push_back({t, 480, 67});
        build({quarters}, 4, bars);
    }
    // The first event under the root is taken as the track and the first event in the track as the
    // part. It answers null when either is of another class; the helpers below use the result
    // unchecked, so makeScore must run first.
    MMidiPartEvent* part() const
    {
        auto* track = dynamic_cast<MMidiTrackEvent*>(root->getNode()->getEvent(0));
        return track ? dynamic_cast<MMidiPartEvent*>(track->getNode()->getEvent(0)) : nullptr;
    }
    // Puts a line event into the part as the model would hold it, without any element yet. The
    // heights are stored sixteenths of the space unit, so the default -64 lies four units above
    // the staff's zero line.
    void addLine(uint8_t kind, int32_t from, int32_t length, int16_t type, int32_t y1 = -64, int32_t y2 = -64)
    {
        // An ending needs its own record class, which also carries a text; the other kinds share
        // the plain line record. Both are handled through the base pointer from here on.
        auto* record = kind == MScoreEvent::kEnding ? new ScEndingData() : new ScLineData();
        record->y1 = y1;
        record->y2 = y2;
        record->style = type;
        auto* event = new MLineEvent();
        event->setKind(kind);
        event->setStart(from);
        event->setLength(length);
        setScoreAttributes(event, record);
        // Drops only the local reference, after the event has been given the record; releasing
        // before setScoreAttributes could destroy the record too early.
        record->release();
        auto* command = new MInsertCommand(event, part()->getNode());
        // The command is executed directly and not through the frame, so it leaves no entry in
        // frame.commandNames. Tests that compare the whole list of names after addLine depend on
        // this.
        command->execute();
        command->release();
    }
    // Builds the elements from the events and then lays them out, in that order. A ScoreError is
    // caught so that it is reported as a failure with its code. A failed assertion here only
    // leaves this helper, so the calling test runs on.
    void layOut()
    {
        std::vector<std::string> errors;
        ASSERT_TRUE(buildWholeScore(*score, errors));
        try {
            layOutScore(*score);
        } catch (const ScoreError& error) {
            FAIL() << "Score Error " << error.code;
        }
    }
    // Collects line elements staff line by staff line, so the segments of one event come in the
    // order of their systems. Elements flagged as deleted are included until they are purged. Take
    // the list again after layOut, because the segments may have been made anew.
    std::vector<ScLine*> lines() const
    {
        std::vector<ScLine*> found;
        for (Voice* line = score->firstStaff; line; line = line->nextStaff)
            for (El* e = line->next; e && !e->isListEnd(); e = e->next)
                if (auto* l = dynamic_cast<ScLine*>(e))
                    found.push_back(l);
        return found;
    }
    // The first tick of each staff line. The scores here have a single voice, so there is one
    // entry per system and starts[2] is where the third system begins.
    std::vector<int32_t> lineStarts() const
    {
        std::vector<int32_t> starts;
        for (Voice* line = score->firstStaff; line; line = line->nextStaff)
            starts.push_back(line->time);
        return starts;
    }
    // The line events of the part, in order.
    std::vector<MLineEvent*> lineEvents() const
    {
        std::vector<MLineEvent*> found;
        for (int32_t i = 0; i < part()->getNode()->getEventCount(); ++i)
            if (auto* e = dynamic_cast<MLineEvent*>(part()->getNode()->getEvent(i)))
                found.push_back(e);
        return found;
    }
    // The commands so far taken back (they hold the events), then every line event removed.
    void removeLines()
    {
        frame.undoAll();
        // lineEvents() returns a separate vector, so taking events out of the part's node inside
        // the loop does not disturb the iteration.
        for (MLineEvent* e : lineEvents()) {
            auto* command = new MRemoveCommand(e, part()->getNode());
            command->execute();
            command->release();
        }
    }
    // An event without a line record yields a shared empty one, so the reference stays valid and a
    // missing record shows up as a failed comparison instead of a crash.
    static const ScLineData& recordOf(MLineEvent* event)
    {
        static const ScLineData none;
        const auto* record = dynamic_cast<const ScLineData*>(getScoreAttributes(event, -1));
        return record ? *record : none;
    }
    // A press on one of the segment's handles (0 the start, 1 the end) that the mouse then
    // takes along the path (staff units); what the segment answered.
    intptr_t dragHandle(ScLine& line, int16_t handle, std::vector<ScPoint> path)
    {
        // The segment fills in its handle rectangles itself, so the press lands where the element
        // says its handles are. A handle number is used as the index and must be 0 or 1 here.
        ScRect rects[3];
        line.getHitRects(rects);
        const ScRect& grab = rects[handle];
        ScoreAction action;
        action.code = 5;
        action.score = score;
        action.staff = line.getStaff();
        // A square of one unit at the middle of the handle: a handle from 10 to 16 is pressed at
        // 13 to 14.
        action.staffHitRect = {(grab.left + grab.right) / 2, (grab.top + grab.bottom) / 2,
                               (grab.left + grab.right) / 2 + 1, (grab.top + grab.bottom) / 2 + 1};
        // The path must be in the frame before the action runs, since the whole drag takes place
        // inside handleAction.
        frame.handlePath = std::move(path);
        return line.handleAction(action);
    }
    LinePainter painter;
};

TEST_F(LineLayout, AnOctaveLineOverThreeSystemsIsOneSegmentPerSystemAndOnlyTheLastClosesIt)
{
    makeScore(16);
    layOut();
    const std::vector<int32_t> starts = lineStarts();
    // The length is counted back from the wanted end: with a third system starting at 15360, the
    // event would run from 1920 for 14400 ticks and end at 16320, which is 960 into that system.
    ASSERT_GE(starts.size(), 3u) << "the score must break into three lines";
    // From bar 2 into the third line.
    addLine(MScoreEvent::kOctave, 1920, starts[2] + 960 - 1920, 0);
    layOut();
    const std::vector<ScLine*> segments = lines();
    ASSERT_EQ(segments.size(), 3u);
    const uint32_t kinds[3] = {ScLine::kGoesOn, ScLine::kContinuation | ScLine::kGoesOn,
                               ScLine::kContinuation | ScLine::kCutStart};
    for (size_t i = 0; i < 3; ++i) {
        ScLine* s = segments[i];
        SCOPED_TRACE("segment " + std::to_string(i));
        EXPECT_EQ(s->getKind(), kElOctaveSym);
        EXPECT_EQ(s->time, i == 0 ? 1920 : starts[i]);
        // Only the two flags for going on and being continued are compared here; the cut start is
        // checked separately for the later segments.
        EXPECT_EQ(s->flags & (ScLine::kGoesOn | ScLine::kContinuation), kinds[i] & (ScLine::kGoesOn | ScLine::kContinuation));
        if (i > 0) {
            EXPECT_TRUE(s->flags & ScLine::kCutStart);
        }
        painter.clear();
        ScRect bounds;
        // getBounds comes first because draw is given the rectangle it fills in, and the glyph's x
        // is then checked against the left edge of the same rectangle.
        s->getBounds(bounds, 1);
        s->draw(bounds);
        // The glyph for a line above the staff, first octave sign.
        ASSERT_EQ(painter.drawn.size(), 1u);
        EXPECT_EQ(std::get<0>(painter.drawn[0]), 95);
        EXPECT_EQ(std::get<1>(painter.drawn[0]), bounds.left);
        // The dashed line, and the closing hook on the last segment only.
        EXPECT_EQ(painter.dashes.size(), i == 2 ? 2u : 1u);
    }
    // The last segment ends at its event's end; the others at their line's end.
    Voice* last = segments[2]->getStaff();
    EXPECT_EQ(segments[2]->frame.right, symbols::tickX(*last, starts[2] + 960));
    Voice* first = segments[0]->getStaff();
    EXPECT_EQ(segments[0]->frame.right, symbols::tickX(*first, first->end));

    // Laid out again: still three.
    layOut();
    // A second layout must replace the continuations and not add to them; otherwise the count
    // would grow with each pass.
    ASSERT_EQ(lines().size(), 3u);

    // Deleting the last segment cuts the line to end where that segment's system begins;
    // deleting the first deletes the event.
    ScoreAction action;
    action.code = 2;
    action.score = score;
    EXPECT_NE(lines()[2]->handleAction(action), 0);
    EXPECT_EQ(frame.commandNames, std::vector<std::string>{"Shorten Line"});
    layOut();
    ASSERT_EQ(lines().size(), 2u);
    // The shortened event now ends exactly where the third system starts. A line that ends on a
    // system's first tick gets no segment there, hence two segments and not three.
    EXPECT_EQ(lines()[1]->time + lines()[1]->length, starts[2]);
    EXPECT_NE(lines()[0]->handleAction(action), 0);
    EXPECT_EQ(frame.commandNames.back(), "Delete Event");
    layOut();
    EXPECT_TRUE(lines().empty());
}

// A line over three systems is one selection: selecting or deselecting any segment does the
// same to the others, each staff line counting its segment once; without propagation only
// the flags follow.
TEST_F(LineLayout, ASegmentSelectedOrDeselectedTakesTheLinesOtherSegmentsAlong)
{
    makeScore(16);
    layOut();
    const std::vector<int32_t> starts = lineStarts();
    ASSERT_GE(starts.size(), 3u) << "the score must break into three lines";
    addLine(MScoreEvent::kOctave, 1920, starts[2] + 960 - 1920, 0);
    layOut();
    const std::vector<ScLine*> segments = lines();
    ASSERT_EQ(segments.size(), 3u);
    // The counts before any selection are the base line, so the checks below look at the change
    // and do not depend on the staves starting at zero.
    std::vector<int16_t> counts;
    for (ScLine* s : segments)
        counts.push_back(s->getStaff()->selectedCount);
    // Checks the segments, their staves' counts and the event's own selected state together, so a
    // segment that gets out of step with its event is caught as well.
    auto expectAll = [&](bool selected, int16_t counted) {
        for (size_t i = 0; i < segments.size(); ++i) {
            EXPECT_EQ(segments[i]->isSelected(), selected) << "segment " << i;
            EXPECT_EQ(segments[i]->getStaff()->selectedCount, counts[i] + counted) << "segment " << i;
        }
        EXPECT_EQ(lineEvents()[0]->isSelected(), selected);
    };
    score->setSelected(segments[1], segments[1]->getStaff(), true);
    expectAll(true, 1);
    // Selected again: nothing changes.
    score->setSelected(segments[0], segments[0]->getStaff(), true);
    expectAll(true, 1);
    score->setSelected(segments[2], segments[2]->getStaff(), false);
    expectAll(false, 0);
    // The segments are flagged as selected, yet the counts stay at the base line: expectAll is
    // given 0 here where the propagating call above gave 1.
    score->setSelected(segments[0], segments[0]->getStaff(), true, false, false);
    expectAll(true, 0);
    score->setSelected(segments[2], segments[2]->getStaff(), false, false, false);
    expectAll(false, 0);
}

// Taking a line's continuations back leaves its first segment as long as its event and marks
// the copies for the clean-up; the next continuation pass makes them again, past the marked ones.
TEST_F(LineLayout, DroppedContinuationsLeaveTheFirstSegmentWholeAndAreMadeAgain)
{
    makeScore(16);
    layOut();
    const std::vector<int32_t> starts = lineStarts();
    ASSERT_GE(starts.size(), 3u) << "the score must break into three lines";
    const int32_t length = starts[2] + 960 - 1920;
    // Two lines of equal span but different kind, three segments each. Dropping by kind must touch
    // the octave line's segments and leave the other line's alone.
    addLine(MScoreEvent::kOctave, 1920, length, 0);
    addLine(MScoreEvent::kLine, 1920, length, 0);
    layOut();
    std::vector<ScLine*> segments = lines();
    ASSERT_EQ(segments.size(), 6u);
    // lines() runs through the systems in order, so after the split by kind index 0 is the first
    // segment of either line and 1 and 2 are its continuations.
    std::vector<ScLine*> octave, other;
    for (ScLine* s : segments)
        (s->getKind() == kElOctaveSym ? octave : other).push_back(s);
    ASSERT_EQ(octave.size(), 3u);
    ASSERT_EQ(other.size(), 3u);
    ASSERT_TRUE(octave[0]->flags & ScLine::kGoesOn);
    // The staff passed is that of the last segment, yet the copy on the second system is dropped
    // too, as the loop below checks for both.
    dropContinuations(*score, kElOctaveSym, *octave[2]->getStaff());
    EXPECT_FALSE(octave[0]->flags & ScLine::kGoesOn);
    EXPECT_EQ(octave[0]->length, length) << "the first segment ends with its event again";
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(octave[i]->flags & (El::kDeleted | El::kHidden), El::kDeleted | El::kHidden) << i;
    }
    // Another kind keeps its segments.
    for (ScLine* s : other) {
        EXPECT_FALSE(s->flags & El::kDeleted);
    }
    EXPECT_TRUE(other[0]->flags & ScLine::kGoesOn);
    continueOnSystems(*score);
    // The marked copies are still in the lists while the new ones are made. Without the purge
    // lines() would find 8: three of the other line, three old octave segments and two new ones.
    score->purgeDeleted();
    segments = lines();
    ASSERT_EQ(segments.size(), 6u);
    std::vector<int32_t> octaveStarts;
    for (ScLine* s : segments)
        if (s->getKind() == kElOctaveSym)
            octaveStarts.push_back(s->time);
    EXPECT_EQ(octaveStarts, (std::vector<int32_t>{1920, starts[1], starts[2]}));
}

TEST_F(LineLayout, ALineReachingPastTheLastSystemEndsThereAndAFreeBeamDrawsItsGroup)
{
    makeScore(2);
    // The score ends at tick 3840 but this event runs from 1920 to 11520, so its right edge has to
    // be held at the staff's end.
    addLine(MScoreEvent::kLine, 1920, 9600, 0);
    addLine(MScoreEvent::kBeamLine, 0, 960, 3, -64, -64);
    layOut();
    std::vector<ScLine*> found = lines();
    ASSERT_EQ(found.size(), 2u);
    // The two elements are told apart by kind, so the test does not depend on which of them comes
    // first in the staff.
    ScLine* free = found[0]->getKind() == kElScoreLine ? found[0] : found[1];
    auto* beam = static_cast<ScBeamLine*>(free == found[0] ? found[1] : found[0]);
    Voice& staff = *free->getStaff();
    EXPECT_EQ(free->frame.right, symbols::tickX(staff, staff.end));
    EXPECT_TRUE(free->flags & ScLine::kGoesOn) << "its event reaches past the score";

    // Four beams: a group of 8b, raised by half of it, each next one t + 2u lower.
    painter.clear();
    ScRect bounds;
    beam->getBounds(bounds, 1);
    beam->draw(bounds);
    const int32_t b = beam->beamThickness(), u = beam->spaceUnit(), t = b;
    EXPECT_EQ(beam->groupHeight(), 8 * b);
    ASSERT_EQ(painter.beams.size(), 4u);
    // The group is centred on the line's height y. With b = 12 and u = 8, y is -32, the group is
    // 96 high, and the strokes start at y - 48, y - 20, y + 8 and y + 36, each 28 below the one
    // before.
    const int32_t y = ScLine::toLayout(-64, u);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(std::get<1>(painter.beams[size_t(i)]), y - 4 * b + i * (t + 2 * u)) << "beam " << i;
    EXPECT_EQ(painter.beamThickness, t);
    // Bounds widened by half the group on each side.
    EXPECT_EQ(bounds.top, y - 4 * b);
    EXPECT_EQ(bounds.bottom, y + 4 * b);

    // A copy moved down by 2u: a new beam event of the same type, length and heights.
    ScoreAction action;
    action.code = 4;
    action.score = score;
    action.staff = &staff;
    action.moveDelta = {0, 2 * u};
    EXPECT_NE(beam->handleAction(action), 0);
    MLineEvent* copy = nullptr;
    // The copy is recognised by being selected: addLine selects nothing, so the selected line
    // event is the one the action has just inserted.
    for (int32_t i = 0; i < part()->getNode()->getEventCount(); ++i)
        if (auto* e = dynamic_cast<MLineEvent*>(part()->getNode()->getEvent(i)); e && e->isSelected())
            copy = e;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getKind(), MScoreEvent::kBeamLine);
    EXPECT_EQ(int32_t(copy->getLength()), 960);
    const auto* record = dynamic_cast<const ScLineData*>(getScoreAttributes(copy, -1));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->style, 3);
    // The beam lay at -64, which is -4u in layout units. Moved down by 2u it lies at -2u, stored
    // as -32.
    EXPECT_EQ(record->y1, ScLine::toStored(y + 2 * u, u));
    EXPECT_EQ(record->y2, ScLine::toStored(y + 2 * u, u));
}

TEST_F(LineLayout, HairpinsOpenAndCloseByTypeAndStayOpenWhereTheyAreCut)
{
    makeScore(16);
    layOut();
    const std::vector<int32_t> starts = lineStarts();
    // Two systems are enough, because only the first break is used: a line from 960 before it with
    // length 1920 has half its span on either side.
    ASSERT_GE(starts.size(), 2u);
    // A crescendo and a decrescendo, each over the first break.
    addLine(MScoreEvent::kCrescendo, starts[1] - 960, 1920, 0);
    addLine(MScoreEvent::kCrescendo, starts[1] - 960, 1920, 1, -128, -128);
    // This hairpin lies within the first system and is not cut. With the two cut ones giving two
    // segments each, that makes the five segments expected below.
    addLine(MScoreEvent::kCrescendo, 0, 960, 2, -192, -192);
    layOut();
    struct Seen {
        int16_t type;
        bool continuation;
        std::vector<int32_t> opening;
    };
    std::vector<Seen> seen;
    for (ScLine* l : lines()) {
        painter.clear();
        ScRect bounds;
        l->getBounds(bounds, 1);
        l->draw(bounds);
        ScPoint p1, p2;
        l->endPoints(p1, p2);
        std::vector<int32_t> opening;
        // The half openings at the start and the end of each pair of lines.
        for (size_t i = 0; i + 1 < painter.lines.size(); i += 2) {
            const auto& [ax, ay, bx, by] = painter.lines[i];
            const auto& [cx, cy, dx, dy] = painter.lines[i + 1];
            opening.push_back((cy - ay) / 2);
            opening.push_back((dy - by) / 2);
        }
        seen.push_back({l->lineType, (l->flags & ScLine::kContinuation) != 0, opening});
        EXPECT_TRUE(l->canReverse());
    }
    ASSERT_EQ(seen.size(), 5u);
    const int32_t u = lines().front()->spaceUnit();
    // Where a break cuts a hairpin it stands open by 2u instead of closing. Type 0 goes from 0 to
    // 4u and goes on from 2u to 4u; type 1 goes from 4u to 2u and goes on from 4u to 0. Type 2
    // opens and closes again within one segment.
    for (const Seen& s : seen) {
        SCOPED_TRACE("type " + std::to_string(s.type) + (s.continuation ? " continued" : ""));
        if (s.type == 0)
            EXPECT_EQ(s.opening, (std::vector<int32_t>{s.continuation ? 2 * u : 0, 4 * u}));
        else if (s.type == 1)
            EXPECT_EQ(s.opening, (std::vector<int32_t>{4 * u, s.continuation ? 0 : 2 * u}));
        else
            EXPECT_EQ(s.opening, (std::vector<int32_t>{0, 4 * u, 4 * u, 0}));
    }
    // A drag's flip turns a crescendo into a decrescendo and back.
    ScLine* cresc = lines().front();
    const int16_t before = cresc->lineType;
    cresc->flipDirection();
    // The flip changes only the lowest bit of the type, so flipping twice restores it.
    EXPECT_EQ(cresc->lineType, before ^ 1);
}

TEST_F(LineLayout, APaletteLineStartsAtTheClickAndEndsNoLaterThanTheStaff)
{
    makeScore(2);
    layOut();
    Voice* staff = score->firstStaff;
    // The staff ends at 3840. From 3360, a length of 479 or 480 still fits, ending at 3839 or
    // 3840, while 960 would reach 4320 and is cut to 480. The text follows from the type: 0x300
    // gives "1." and 0x100 gives "2.".
    struct Case {
        const char* what;
        int16_t type;
        int32_t tick;
        int16_t asked;
        int32_t length;
        const char* text;
    } cases[] = {
        {"ending 1", 0x300, 960, 240, 240, "1."},
        {"ending 2", 0x100, 1920, 240, 240, "2."},
        {"one tick short of the end", 0x300, 3360, 479, 479, "1."},
        {"to the end", 0x300, 3360, 480, 480, "1."},
        {"past the end", 0x300, 3360, 960, 480, "1."},
    };
    for (const Case& c : cases) {
        ScLineSymbol symbol(8508, 3, c.type, "Ending", MScoreEvent::kEnding);
        symbol.defaultLength = c.asked;
        // An element that stands in no staff handles the insertion; what is made comes from the
        // action's symbol, staff and point.
        Ending prototype;
        ScoreAction action;
        action.code = 1;
        action.score = score;
        action.staff = staff;
        action.symbol = &symbol;
        // The click's x is worked out from the tick, so the start can be compared exactly. The y
        // of -40 becomes the stored height: at a staff size of 8 that is -80.
        action.staffPoint = {symbols::tickX(*staff, c.tick), -40};
        ASSERT_NE(prototype.handleAction(action), 0) << c.what;
        MLineEvent* made = nullptr;
        for (int32_t i = 0; i < part()->getNode()->getEventCount(); ++i)
            if (auto* e = dynamic_cast<MLineEvent*>(part()->getNode()->getEvent(i)); e && e->isSelected())
                made = e;
        ASSERT_NE(made, nullptr) << c.what;
        EXPECT_EQ(made->getKind(), MScoreEvent::kEnding);
        EXPECT_EQ(int32_t(made->getLength()), c.length) << c.what;
        const auto* record = dynamic_cast<const ScEndingData*>(getScoreAttributes(made, -1));
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->text.text(), c.text);
        EXPECT_EQ(record->style, c.type);
        EXPECT_EQ(record->y1, ScLine::toStored(-40, symbols::staffSize(staff)));
        // The new event is found by its selection, so it is deselected before the next case;
        // otherwise the search could pick up an earlier one.
        made->setSelected(false);
    }
    EXPECT_EQ(frame.commandNames, (std::vector<std::string>(std::size(cases), "Insert Score Event")));

    // Per kind: which may be dragged past themselves, which stay level, which move notes.
    struct Kind {
        std::unique_ptr<ScLine> line;
        bool reverses, level, shifts;
    };
    // The flags are reverses, level, shifts, in that order. The kinds that must stay level are the
    // same ones that cannot be reversed, and the octave sign alone shifts notes.
    Kind kinds[] = {{std::make_unique<OctaveSym>(), false, true, true},  {std::make_unique<Triller>(), false, true, false},
                    {std::make_unique<Ending>(), false, true, false},    {std::make_unique<ScoreLine>(), true, false, false},
                    {std::make_unique<ScBeamLine>(), true, false, false}, {std::make_unique<ScTupletLine>(), true, false, false}};
    for (const Kind& k : kinds) {
        EXPECT_EQ(k.line->canReverse(), k.reverses) << k.line->getKind();
        EXPECT_EQ(k.line->isHorizontal(), k.level) << k.line->getKind();
        EXPECT_EQ(k.line->shiftsNotes(), k.shifts) << k.line->getKind();
        EXPECT_EQ(k.line->getLineKind(), k.line->getKind());
    }
}

TEST_F(LineLayout, AHandleDragMovesOneEndAndPastTheOtherTurnsTheLineRound)
{
    makeScore(4);
    layOut();
    // The line must fit on one system, so that each drag below deals with a single segment and no
    // continuation.
    ASSERT_GE(score->firstStaff->end, 4 * 1920) << "four bars on one line";
    const int32_t u = symbols::staffSize(score->firstStaff);
    // Each case starts from a line at 1920 to 2880. Dragging its start to 3840 passes the end, so
    // the old end becomes the start: 2880 with length 960, and the type's lowest bit flips, 0 to 1
    // or 2 to 3.
    struct Case {
        const char* what;
        int16_t type;
        int16_t handle;
        int32_t toTick;  // where the handle is taken
        int32_t start, length;
        int16_t typeAfter;
    } cases[] = {
        {"the end out by a bar", 0, 1, 3840, 1920, 1920, 0},
        {"the end in by a quarter", 0, 1, 2400, 1920, 480, 0},
        {"the start back by a bar", 0, 0, 0, 0, 2880, 0},
        {"the start on by a quarter", 0, 0, 2400, 2400, 480, 0},
        {"a crescendo's start past its end", 0, 0, 3840, 2880, 960, 1},
        {"a decrescendo's end before its start", 1, 1, 960, 960, 960, 0},
        {"a type-2 hairpin's start past its end", 2, 0, 3840, 2880, 960, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        removeLines();
        addLine(MScoreEvent::kCrescendo, 1920, 960, c.type);
        layOut();
        ASSERT_EQ(lines().size(), 1u);
        ScLine& line = *lines().front();
        Voice* staff = line.getStaff();
        ScPoint p1, p2;
        line.endPoints(p1, p2);
        // The target keeps the handle's own height plus three space units, 48 in stored
        // sixteenths, so the moved end differs from the one left in place and a mix-up of the two
        // would show.
        ScPoint to = c.handle == 0 ? p1 : p2;
        to.x = symbols::tickX(*staff, c.toTick);
        to.y += 3 * u;
        frame.commandNames.clear();
        EXPECT_EQ(dragHandle(line, c.handle, {to}), reinterpret_cast<intptr_t>(&line));
        EXPECT_FALSE(line.isPreviewing());
        ASSERT_EQ(lineEvents().size(), 1u);
        MLineEvent* event = lineEvents().front();
        EXPECT_EQ(int32_t(event->getStart()), c.start);
        EXPECT_EQ(int32_t(event->getLength()), c.length);
        const ScLineData& record = recordOf(event);
        EXPECT_EQ(record.style, c.typeAfter);
        // The moved end took the mouse's height; no offset is left where the handle met a tick.
        const bool movedStart = (c.handle == 0) != (c.type != c.typeAfter);
        EXPECT_EQ(movedStart ? record.y1 : record.y2, ScLine::toStored(to.y, u));
        EXPECT_EQ(movedStart ? record.y2 : record.y1, ScLine::toStored(c.handle == 0 ? p2.y : p1.y, u));
        EXPECT_EQ(movedStart ? record.value1 : record.value2, 0);
        EXPECT_EQ(frame.commandNames.back(), "Move Event");
    }

    // An ending cannot turn round: its start dragged past its end takes the end along past it,
    // level, its hooks as they were.
    removeLines();
    addLine(MScoreEvent::kEnding, 1920, 960, 0x300);
    layOut();
    {
        ScLine& ending = *lines().front();
        ScPoint p1, p2;
        ending.endPoints(p1, p2);
        Voice* staff = ending.getStaff();
        // The mouse also goes down by 40, but an ending stays level, so both heights must still be
        // the original -64.
        ASSERT_NE(dragHandle(ending, 0, {{symbols::tickX(*staff, 3840), p1.y + 40}}), 0);
        MLineEvent* event = lineEvents().front();
        EXPECT_EQ(int32_t(event->getStart()), 3840);
        EXPECT_GT(int32_t(event->getStart() + event->getLength()), 3840);
        EXPECT_EQ(recordOf(event).style, 0x300);
        EXPECT_EQ(recordOf(event).y1, recordOf(event).y2) << "level";
        EXPECT_EQ(recordOf(event).y1, -64);
    }

    // A press beside both handles drags nothing, and a handle left where it was writes nothing.
    layOut();
    ScLine& line = *lines().front();
    ScoreAction action;
    action.code = 5;
    action.score = score;
    action.staff = line.getStaff();
    action.staffHitRect = {-500, -500, -499, -499};
    frame.commandNames.clear();
    EXPECT_EQ(line.handleAction(action), 0);
    ScPoint p1, p2;
    line.endPoints(p1, p2);
    // The press does hit the handle, so the answer is not 0, but the path ends where the handle
    // already was and no command may be recorded.
    EXPECT_NE(dragHandle(line, 1, {p2}), 0);
    EXPECT_TRUE(frame.commandNames.empty());
}

TEST_F(LineLayout, AWholeLineMovesByTheDragAndStopsAtItsSystemsEnd)
{
    makeScore(16);
    layOut();
    const std::vector<int32_t> starts = lineStarts();
    ASSERT_GE(starts.size(), 3u);
    const int32_t systemEnd = score->firstStaff->end;
    // With a system ending at 7680, moving a 960-tick line to 6240 leaves it whole, as it ends at
    // 7200. At 6720 it would end on 7680 itself and is cut to 959; at 7200 it is cut to 479. In
    // both cases it ends at 7679.
    struct Case {
        const char* what;
        int32_t from, length, byTicks;
        int32_t start, length_;
    } cases[] = {
        {"a bar on", 0, 960, 1920, 1920, 960},
        {"back to the start", 1920, 960, -1920, 0, 960},
        {"ending a quarter before the system's end", 0, 960, systemEnd - 1440, systemEnd - 1440, 960},
        {"ending at the system's end: a tick short of it", 0, 960, systemEnd - 960, systemEnd - 960, 959},
        {"over the system's end: a tick short of it", 0, 960, systemEnd - 480, systemEnd - 480, 479},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        removeLines();
        addLine(MScoreEvent::kLine, c.from, c.length, 0);
        layOut();
        ScLine& line = *lines().front();
        Voice* staff = line.getStaff();
        ScoreAction action;
        action.code = 3;
        action.score = score;
        action.staff = staff;
        // The drag is given in layout units, so the tick distance is turned into the distance
        // between the two ticks' x positions on this staff. The 16 downward adds to the stored
        // height: 32 at a staff size of 8, giving -32.
        action.moveDelta = {symbols::tickX(*staff, c.from + c.byTicks) - symbols::tickX(*staff, c.from), 16};
        EXPECT_NE(line.handleAction(action), 0);
        MLineEvent* event = lineEvents().front();
        EXPECT_EQ(int32_t(event->getStart()), c.start);
        EXPECT_EQ(int32_t(event->getLength()), c.length_);
        EXPECT_EQ(recordOf(event).y1, -64 + ScLine::toStored(16, symbols::staffSize(staff)));
    }

    // An octave line over three systems: its continuations neither move with a drag nor
    // let their start handle go; the last one's end handle sets the line's end.
    removeLines();
    addLine(MScoreEvent::kOctave, 1920, starts[2] + 960 - 1920, 0);
    layOut();
    ASSERT_EQ(lines().size(), 3u);
    ScoreAction action;
    action.code = 3;
    action.score = score;
    action.moveDelta = {100, 0};
    frame.commandNames.clear();
    EXPECT_EQ(lines()[1]->handleAction(action), 0);
    ScPoint p1, p2;
    lines()[2]->endPoints(p1, p2);
    // The press on a continuation's start handle is still answered, so the proof that nothing
    // moved is the empty list of commands below.
    EXPECT_NE(dragHandle(*lines()[2], 0, {{p1.x + 200, p1.y + 40}}), 0);
    EXPECT_TRUE(frame.commandNames.empty()) << "a continuation's start stays";
    Voice* last = lines()[2]->getStaff();
    // The last segment's end handle changes the whole event: its start stays at 1920 in the first
    // system, and only the length grows to reach the new end.
    EXPECT_NE(dragHandle(*lines()[2], 1, {{symbols::tickX(*last, starts[2] + 1920), p2.y + 40}}), 0);
    MLineEvent* event = lineEvents().front();
    EXPECT_EQ(int32_t(event->getStart()), 1920);
    EXPECT_EQ(int32_t(event->getStart() + event->getLength()), starts[2] + 1920);
    EXPECT_EQ(recordOf(event).y2, -64) << "an octave line stays level";
    layOut();
    EXPECT_EQ(lines().size(), 3u);
}

TEST_F(LineLayout, TheHitTestTakesTheLineWithinItsToleranceAndSpan)
{
    makeScore(4);
    addLine(MScoreEvent::kLine, 960, 1920, 0, -64, -128);
    // A second line in the same staff, so the line under test has to be picked by kind.
    addLine(MScoreEvent::kCrescendo, 0, 480, 0, -256, -256);
    layOut();
    ScLine* free = nullptr;
    for (ScLine* l : lines())
        if (l->getKind() == kElScoreLine)
            free = l;
    ASSERT_NE(free, nullptr);
    ScPoint p1, p2;
    free->endPoints(p1, p2);
    const int32_t t = free->hitTolerance();
    const int32_t mid = (p1.x + p2.x) / 2;
    // The line slopes, from -64 to -128 in stored height, so the height under the middle x is
    // interpolated between its ends before the tolerance is added.
    const int32_t midY = p1.y + (p2.y - p1.y) * (mid - p1.x) / (p2.x - p1.x);
    // The tolerance counts on both sides: t hits and t + 1 misses. The hit rectangle is one unit
    // wide, so at p1.x - 1 its right edge just touches the start and hits, while p1.x - 2 misses;
    // at the other end p2.x hits and p2.x + 1 misses.
    struct Case {
        int32_t x, dy;
        bool hit;
    } cases[] = {
        {mid, 0, true},      {mid, t, true},          {mid, t + 1, false},   {mid, -t, true},
        {mid, -t - 1, false}, {p1.x - 1, 0, true},    {p1.x - 2, 0, false},  {p2.x, 0, true},
        {p2.x + 1, 0, false},
    };
    ScoreAction action;
    action.code = 6;
    action.score = score;
    for (const Case& c : cases) {
        const int32_t y = (c.x == mid ? midY : c.x <= p1.x ? p1.y : p2.y) + c.dy;
        action.staffHitRect = {c.x, y, c.x + 1, y + 1};
        EXPECT_EQ(free->handleAction(action) != 0, c.hit) << "x " << c.x - p1.x << " from the start, dy " << c.dy;
    }
    // On a further voice's staff nothing is hit and nothing deleted.
    Voice* staff = free->getStaff();
    const uint8_t voiceFlags = staff->voiceFlags;
    staff->voiceFlags |= Voice::kFurtherVoice;
    // The same middle point that hit above is used again, so the flag on the staff is the only
    // reason for the answer 0.
    action.staffHitRect = {mid, midY, mid + 1, midY + 1};
    EXPECT_EQ(free->handleAction(action), 0);
    action.code = 2;
    EXPECT_EQ(free->handleAction(action), 0);
    // Puts the staff's flags back before the fixture takes the score down. The checks above do not
    // stop the test when they fail, so this line is still reached.
    staff->voiceFlags = voiceFlags;
}

} // namespace
} // namespace lumetra::test
