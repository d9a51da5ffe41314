// Drawing in controller lanes: controller strokes, velocity strokes over note columns and
// curves, each one undo step, in a lane under a note display in an editor window on a
// 1/16 grid of 10 pixels (120 bpm: 0.125 s per grid step).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/fades/MInterpolator.h"
#include "editors/eventframework/PCurveManipulator.h"
#include "editors/midi/PMidiEditTools.h"
#include "editors/midi/tests/MidiViewerFixture.h"
#include "framework/GActionProcessor.h"
#include "framework/GSelection.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "midi/data/MMidiCommands.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "model/MAccessor.h"
#include "model/MRoot.h"
#include "model/commands/MInsertCommand.h"
#include "platform/ui/KeyCodes.h"
#include "transport/TSignatureMap.h"
#include "ui/windows/tests/ViewTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// An event as the tests compare it: the times may differ by rounding, the values must be equal.
struct Value {
    double start;
    int32_t value;
    bool operator==(const Value& other) const
    {
        return std::abs(start - other.start) < 1e-9 && value == other.value;
    }
};

std::ostream& operator<<(std::ostream& out, const Value& v) { return out << v.start << ":" << v.value; }

constexpr int32_t kLaneTop = 50;
constexpr int32_t kGrid = 10; // pixels per 1/16
constexpr double kStep = 0.125; // seconds per 1/16

class LaneEditingTest : public MidiViewerTest {
protected:
    // Builds the lane beside the note display's scroll view, which shrinks to 40 pixels to leave
    // room above y 50. The time scale must be musical before the tests place anything, because
    // their pixel positions rest on 10 pixels per 1/16.
    void SetUp() override
    {
        MidiViewerTest::SetUp();
        setTempo(120.0f);
        scale->setMaps(root->getTempoMap(), root->getSignatureMap());
        scale->setBarsBeatsLinear(root->getTempoMap(), root->getSignatureMap());
        scale->setDisplayFormat(kDomainMusical);
        // 120 / 10 = 12 ticks per pixel: at 480 ticks per quarter a 1/16 is 120 ticks, hence 10
        // pixels.
        scale->setResolution(120.0 / double(kGrid));
        scale->setOrigin(TTime(scale->getDomain(), 0.0));
        setSnap(true);
        auto* lengths = new PMidiLengthSnap();
        lengths->setSetting(PMidiLengthSnap::kLinked);
        view->setLengthSnap(lengths);
        // The view retains its length snap, so the reference from new is given up here.
        lengths->release();
        unit->scroll->setFrame(URect(0, 0, kClientWidth, 40), true);
        lane = new PMidiControllerView(view);
        lane->setFrame(URect(0, kLaneTop, kClientWidth, kLaneTop + 104), false);
        unit->scroll->getParent()->addChild(lane);
        lane->addContext(partContext);
        lane->setLaneKind(PMidiControllerView::kController, 7);
        run();
        // The tests work out event starts from x alone, for example x 20 as 0.25 s. That holds
        // only with the origin at 0, 0.125 s per 10 pixels and a part whose local time equals the
        // global one.
        ASSERT_DOUBLE_EQ(timeAt(0), 0.0);
        ASSERT_DOUBLE_EQ(timeAt(kGrid), kStep);
        ASSERT_DOUBLE_EQ(partContext->globalToLocal(1.0), 1.0);
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test before its letGo, so both modifiers go up here in any
        // case.
        host.keyUp(ui::kKeyShift).keyUp(ui::kKeyOption);
        run();
        // The lane leaves its contexts and its parent while the objects of the base fixture still
        // exist; the base TearDown comes last.
        lane->removeAllContexts();
        lane->getParent()->removeChild(lane);
        lane->release();
        scale->setTimeLinear();
        scale->setDisplayFormat(kDomainSeconds);
        MidiViewerTest::TearDown();
    }
    void setSnap(bool on) { editor->getSnapValue()->setValue(on ? 1 : 0); }
    void clearPart()
    {
        // The history goes first, since its steps refer to events that removeAll takes out of the
        // part.
        history()->clear();
        MAccessor* a = part->getNode()->createAccessor(MAccessor::kWrite);
        a->removeAll();
        a->release();
    }
    double timeAt(int32_t x)
    {
        TTime t(gSecondsDomain, 0.0);
        lane->pixelToTime(x, t);
        return t.convertInto(gSecondsDomain);
    }
    // Reads through the lane's own accessor, so the result is what the lane edits: controller
    // values, or velocities in a velocity lane. The cast needs a lane kind whose events are MIDI
    // events.
    std::vector<Value> values()
    {
        std::vector<Value> out;
        MAccessor* a = lane->newEventAccessor(MAccessor::kRead, partContext);
        a->first();
        while (MEvent* e = a->next())
            out.push_back({e->getStart(), static_cast<MMidiEvent*>(e)->getValue()});
        a->release();
        return out;
    }
    // Places a controller event in the part; without a number it is controller 7, the one the lane
    // shows.
    MMidiController* cc(double start, int32_t value, int32_t number = 7)
    {
        return place(new MMidiController(number, value), start);
    }
    // Sends the phases a mouse would: 1 for the press, 2 for each move, 3 for the release at the
    // last point. It needs at least one point. With `release` false the stroke stays open.
    void stroke(const std::vector<UPoint>& points, bool release = true)
    {
        for (size_t i = 0; i < points.size(); ++i)
            EXPECT_TRUE(lane->drawControllerStroke(points[i], i == 0 ? 1 : 2));
        if (release) {
            EXPECT_TRUE(lane->drawControllerStroke(points.back(), 3));
        }
    }
    // The same three phases for velocities; the stroke is released in any case.
    void velocityStroke(const std::vector<UPoint>& points)
    {
        for (size_t i = 0; i < points.size(); ++i)
            EXPECT_TRUE(lane->drawVelocityStroke(points[i], i == 0 ? 1 : 2));
        EXPECT_TRUE(lane->drawVelocityStroke(points.back(), 3));
    }
    // The key event is processed before the stroke starts, so the stroke sees the modifier from
    // its press on.
    void hold(uint8_t key)
    {
        host.keyDown(key);
        run();
    }
    void letGo(uint8_t key)
    {
        host.keyUp(key);
        run();
    }
    GActionProcessorBase* history() { return root->getActionProcessor(); }
    std::string lastStep()
    {
        GAction* top = history()->getUndoAction();
        return top ? top->getDescription().text() : "";
    }
    // The host's mouse works in global coordinates, the tests in those of the lane.
    raster::Point global(int32_t x, int32_t y) const
    {
        UPoint p(x, y);
        lane->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
    // y of a value in the 104-pixel lane: the band 2 .. 102.
    static int32_t yOf(int32_t value) { return 2 + int32_t(std::lround(100.0 * (127 - value) / 127.0)); }

    PMidiControllerView* lane = nullptr;
};

// --- Controller strokes ------------------------------------------------------------------------

TEST_F(LaneEditingTest, AClickInsertsOneEventAtTheSnappedTimeUnlessOneStartsThere)
{
    // The time snaps down to the start of its grid cell, not to the nearest line: x 19 is one
    // pixel from 0.25 s but still gives 0.125 s. Height 52 is the middle of the band 2 .. 102,
    // hence 63.
    struct Case {
        int32_t x;
        double time;
    } cases[] = {{0, 0.0}, {9, 0.0}, {10, kStep}, {11, kStep}, {19, kStep}, {20, 2 * kStep}};
    for (const Case& c : cases) {
        clearPart();
        const int32_t before = history()->countUndoActions();
        stroke({UPoint(c.x, 52)});
        EXPECT_EQ(values(), (std::vector<Value>{{c.time, 63}})) << "x " << c.x;
        EXPECT_EQ(history()->countUndoActions(), before + 1);
        EXPECT_EQ(lastStep(), "Edit Controller");
    }
    // A second click in the same grid cell finds the event there: nothing new, no step.
    const int32_t before = history()->countUndoActions();
    // The event of the last case at 0.25 s is still there, because clearPart runs at the start of
    // a case.
    stroke({UPoint(22, 52)});
    EXPECT_EQ(values(), (std::vector<Value>{{2 * kStep, 63}}));
    EXPECT_EQ(history()->countUndoActions(), before);
    // Another height there changes it, as one step.
    stroke({UPoint(22, 2)});
    EXPECT_EQ(values(), (std::vector<Value>{{2 * kStep, 127}}));
    EXPECT_EQ(history()->countUndoActions(), before + 1);
}

// A click at x 25 snaps to 0.25 s. An event 0.9 microseconds to either side is changed, so one
// remains; at 1.1 microseconds it counts as another position, and the click adds a second event.
TEST_F(LaneEditingTest, AnEventWithinAMillionthOfASecondOfAPositionIsTheOneThere)
{
    struct Case {
        double offset;
        size_t count;
    } cases[] = {{-0.0000011, 2}, {-0.0000009, 1}, {0.0, 1}, {0.0000009, 1}, {0.0000011, 2}};
    for (const Case& c : cases) {
        clearPart();
        cc(2 * kStep + c.offset, 10);
        stroke({UPoint(25, 2)});
        EXPECT_EQ(values().size(), c.count) << c.offset;
    }
}

TEST_F(LaneEditingTest, AnyModifierOnlyChangesExistingEvents)
{
    for (uint8_t key : {ui::kKeyShift, ui::kKeyOption}) {
        clearPart();
        cc(0.0, 10);
        cc(1.0, 20);
        hold(key);
        // The stroke starts at x 40, right of the event at 0.0 s. That event still changes,
        // because its value holds until the next one at 1.0 s (x 80).
        stroke({UPoint(40, 2), UPoint(44, 2), UPoint(200, 2)});
        letGo(key);
        EXPECT_EQ(values(), (std::vector<Value>{{0.0, 127}, {1.0, 127}})) << int(key);
        // Without the key the same stroke adds its own events.
        stroke({UPoint(240, 102), UPoint(300, 102)});
        // The earlier events hold 127 up to here, so a stroke at the bottom of the band brings a
        // new value and has to insert.
        EXPECT_GT(values().size(), 2u);
    }
}

TEST_F(LaneEditingTest, AConstantHeightOverEightGridPositionsInsertsOneEvent)
{
    // Nine points, from x 5 to 85, one in each of nine grid cells. Only the first needs an event,
    // since at the others the value is already in force.
    std::vector<UPoint> points;
    for (int32_t x = 5; x <= 5 + 8 * kGrid; x += kGrid)
        points.push_back(UPoint(x, yOf(90)));
    stroke(points);
    ASSERT_EQ(values().size(), 1u);
    EXPECT_EQ(values()[0].start, 0.0);
    // One long segment does the same.
    clearPart();
    stroke({UPoint(5, yOf(90)), UPoint(5 + 8 * kGrid, yOf(90))});
    EXPECT_EQ(values().size(), 1u);
}

TEST_F(LaneEditingTest, SegmentsOfTwoPixelsUseTheMouseHeightWiderOnesTheLine)
{
    // Without snap the stroke has a position at each pixel, which lets the widths be tested one
    // pixel apart.
    setSnap(false);
    // Each pixel is a position: up to 2 pixels the whole segment takes the height under
    // the mouse (the pressed event too), from 3 the line.
    struct Case {
        int32_t width;
        std::vector<int32_t> values;
    } cases[] = {{1, {0, 0}}, {2, {0, 0}}, {3, {127, 85, 41, 0}}, {4, {127, 95, 63, 31, 0}}};
    // At width 3 the line passes y 35 at x 101 and y 69 at x 102. By the band of 100 pixels these
    // are 127 * 67 / 100 = 85.09 and 127 * 33 / 100 = 41.91, cut to 85 and 41.
    for (const Case& c : cases) {
        clearPart();
        stroke({UPoint(100, 2), UPoint(100 + c.width, 102)});
        std::vector<int32_t> got;
        for (const Value& v : values())
            got.push_back(v.value);
        EXPECT_EQ(got, c.values) << "width " << c.width;
    }
}

TEST_F(LaneEditingTest, TheLineSetsTheFirstLastAndInnerEventsOfItsSegment)
{
    setSnap(false);
    cc(0.0, 10);         // its step reaches into the segment: the line at the left end
    cc(timeAt(120), 10); // inner: the line at its own x
    cc(timeAt(150), 10); // its step reaches past the right end: the line there
    cc(timeAt(300), 10); // after the segment: untouched
    hold(ui::kKeyShift); // only changes
    stroke({UPoint(100, 102), UPoint(200, 2)});
    letGo(ui::kKeyShift);
    std::vector<int32_t> got;
    for (const Value& v : values())
        got.push_back(v.value);
    // The line rises one pixel per pixel, so at x 120 it is at y 102 - 20 = 82. The events at 0
    // and x 150 take its ends, 0 and 127, and not the value at their own x.
    EXPECT_EQ(got, (std::vector<int32_t>{0, lane->valueAtY(82), 127, 10}));

    // One event whose step covers the whole segment: with a modifier the value under the
    // mouse, without one the value at the previous point.
    clearPart();
    cc(0.0, 10);
    hold(ui::kKeyShift);
    stroke({UPoint(100, 102), UPoint(200, 2)});
    letGo(ui::kKeyShift);
    EXPECT_EQ(values(), (std::vector<Value>{{0.0, 127}}));
    clearPart();
    cc(timeAt(100), 10);
    stroke({UPoint(100, 102), UPoint(200, 2)});
    ASSERT_GT(values().size(), 1u);
    // The pressed event keeps the 0 of the previous point; the rise to 127 is carried by inserted
    // events.
    EXPECT_EQ(values()[0], (Value{timeAt(100), 0}));
    EXPECT_EQ(values().back().value, 127);
}

TEST_F(LaneEditingTest, UndoRestoresEveryValueAndRemovesEveryInsertInOneStep)
{
    cc(0.0, 10);
    cc(1.0, 20);
    cc(2.0, 30);
    const std::vector<Value> before = values();
    const int32_t steps = history()->countUndoActions();
    std::vector<UPoint> points;
    for (int32_t x = 0; x <= 240; x += 7)
        points.push_back(UPoint(x, 2 + (x * 100) / 240));
    // The stroke passes over the three events (x 0, 80 and 160) and also inserts between them, so
    // the one step has to restore values as well as remove events.
    stroke(points);
    const std::vector<Value> after = values();
    EXPECT_GT(after.size(), before.size());
    EXPECT_EQ(history()->countUndoActions(), steps + 1);
    EXPECT_EQ(lastStep(), "Edit Controller");
    history()->undo();
    EXPECT_EQ(values(), before);
    history()->redo();
    EXPECT_EQ(values(), after);
    // A second undo shows that redo leaves the step fit to be undone again.
    history()->undo();
    EXPECT_EQ(values(), before);
}

TEST_F(LaneEditingTest, TheUndoStepHoldsOneCommandPerTouchedEvent)
{
    cc(0.0, 10);
    cc(0.5, 20);
    // With the modifier nothing is inserted, so commands can come only from the two events at x 0
    // and 40.
    hold(ui::kKeyShift);
    // Back and forth over both events many times.
    std::vector<UPoint> points;
    for (int32_t pass = 0; pass < 6; ++pass)
        for (int32_t x = 0; x <= 60; x += 20)
            points.push_back(UPoint(pass % 2 ? 60 - x : x, 2 + pass * 10 + x / 4));
    stroke(points);
    letGo(ui::kKeyShift);
    // 24 points in six passes touch each event repeatedly, yet the macro holds two commands: a
    // further change to an event must not add another.
    auto* command = dynamic_cast<MMacroCommand*>(history()->getUndoAction()->getAttribute("Command"));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->getCommandCount(), 2);
}

TEST_F(LaneEditingTest, AStrokeChangesOnlyItsOwnLanesEventsAndSkipsTheNextSelectionRefresh)
{
    auto* modulation = new PMidiControllerView(view);
    modulation->addContext(partContext);
    // A second lane on the same note display but for controller 1; it shares the part with the
    // lane under test.
    modulation->setLaneKind(PMidiControllerView::kController, 1);
    MMidiController* wheel = cc(0.5, 5, 1);
    MMidiNote* played = note(0.5, 0.25, 60, 33);
    MMidiController* volume = cc(0.5, 5);
    // The three events all start at 0.5 s (x 40), under the stroke, so time alone would not keep
    // the other two from changing.
    stroke({UPoint(0, 2), UPoint(100, 2)});
    EXPECT_EQ(volume->getValue(), 127);
    EXPECT_EQ(wheel->getValue(), 5);
    EXPECT_EQ(played->getValue(), 33);
    // The coming change notification does not rebuild the selections of the lane and its
    // notes, once.
    EXPECT_TRUE(lane->hasOption(MEventViewer::kIgnoreNextChange));
    EXPECT_TRUE(view->hasOption(MEventViewer::kIgnoreNextChange));
    // The flag goes to the edited lane and its note display only; the other lane still has to
    // refresh on the change.
    EXPECT_FALSE(modulation->hasOption(MEventViewer::kIgnoreNextChange));
    modulation->removeAllContexts();
    modulation->release();
}

TEST_F(LaneEditingTest, ASysexLaneInsertsOneEmptyMessageAtThePressOnly)
{
    lane->setLaneKind(PMidiControllerView::kSysex, 0);
    // The press at x 25 inserts at 0.25 s; the moves to x 60 and 120 cross further grid positions
    // and must add nothing.
    stroke({UPoint(25, 30), UPoint(60, 30), UPoint(120, 80)});
    MAccessor* a = lane->newEventAccessor(MAccessor::kRead, partContext);
    a->first();
    std::vector<MMidiSysex*> found;
    while (MEvent* e = a->next())
        found.push_back(dynamic_cast<MMidiSysex*>(e));
    a->release();
    ASSERT_EQ(found.size(), 1u);
    // The cast gives null for another type of event, so this is checked before the message is
    // read.
    ASSERT_NE(found[0], nullptr);
    EXPECT_EQ(found[0]->getStart(), 2 * kStep);
    ASSERT_EQ(found[0]->getChunk()->getLength(), 2);
    // An empty message is just the MIDI start byte F0 and the end byte F7.
    EXPECT_EQ(found[0]->getChunk()->getByte(0), 0xF0);
    EXPECT_EQ(found[0]->getChunk()->getByte(1), 0xF7);
}

TEST_F(LaneEditingTest, AStrokeWithoutItsReleaseIsKeptForUndoAtTheNextPress)
{
    cc(0.0, 10);
    const std::vector<Value> before = values();
    const int32_t steps = history()->countUndoActions();
    stroke({UPoint(5, 2), UPoint(100, 2)}, false);
    const std::vector<Value> drawn = values();
    EXPECT_NE(drawn, before);
    // The drawn events are already in the part, but without a release there is no undo step yet.
    EXPECT_EQ(history()->countUndoActions(), steps);
    stroke({UPoint(300, 102)});
    // The press first records the open stroke and then begins its own, so two steps are added and
    // each can be undone alone.
    EXPECT_EQ(history()->countUndoActions(), steps + 2);
    history()->undo();
    EXPECT_EQ(values(), drawn);
    history()->undo();
    EXPECT_EQ(values(), before);
}

TEST_F(LaneEditingTest, NoIteratorNoStroke)
{
    lane->removeAllContexts();
    EXPECT_FALSE(lane->drawControllerStroke(UPoint(10, 10), 1));
    EXPECT_FALSE(lane->drawControllerStroke(UPoint(20, 10), 2));
    // The release is answered as handled even though no stroke was begun.
    EXPECT_TRUE(lane->drawControllerStroke(UPoint(20, 10), 3));
    lane->setLaneKind(PMidiControllerView::kVelocity, 0);
    EXPECT_FALSE(lane->drawVelocityStroke(UPoint(10, 10), 1));
    lane->addContext(partContext);
}

TEST_F(LaneEditingTest, TheDrawAndStrokeToolsDrawThroughTheMouse)
{
    struct Case {
        GTool* tool;
        bool draws;
    } cases[] = {{new GDrawTool(), true}, {new PStrokeTool(), true}, {new GSelectTool(), false}};
    for (const Case& c : cases) {
        clearPart();
        const std::string name = c.tool->getClassName();
        lane->setTool(c.tool);
        const int32_t steps = history()->countUndoActions();
        // The mouse crosses several grid cells at one height, so a drawing tool leaves a single
        // event at the snapped press.
        host.press(global(25, 30)).moveTo(global(55, 30), 30).moveTo(global(85, 30), 60).hold(30).release();
        run();
        if (c.draws) {
            EXPECT_EQ(values(), (std::vector<Value>{{2 * kStep, lane->valueAtY(30)}})) << name;
            EXPECT_EQ(history()->countUndoActions(), steps + 1) << name;
        } else {
            EXPECT_TRUE(values().empty()) << name;
        }
    }
    lane->setTool(nullptr);
}

TEST_F(LaneEditingTest, ToolEventsDrawWithTheDrawStrokeAndLaneCurveToolsOnly)
{
    GDrawTool draw;
    PStrokeTool strokeTool;
    PCurveTool laneCurve, valueCurve, noteCurve;
    // The three curve tools differ only in mode: the default one and kPaint draw in the lane,
    // kLine does not.
    valueCurve.setMode(PCurveTool::kPaint);
    noteCurve.setMode(PCurveTool::kLine);
    GSelectTool select;
    struct Case {
        GTool* tool;
        bool draws;
    } cases[] = {{&draw, true},        {&strokeTool, true}, {&laneCurve, true}, {&valueCurve, true},
                 {&noteCurve, false},  {&select, false},    {nullptr, false}};
    for (const Case& c : cases) {
        clearPart();
        const std::string name = c.tool ? c.tool->getClassName() : "none";
        // A press and a release without a move, with the phase numbers of the strokes. A tool the
        // lane refuses is refused in both phases.
        EXPECT_EQ(lane->toolEvent(c.tool, 1, UPoint(25, 2)), c.draws) << name;
        EXPECT_EQ(lane->toolEvent(c.tool, 3, UPoint(25, 2)), c.draws) << name;
        EXPECT_EQ(values().size(), c.draws ? 1u : 0u) << name;
    }
    // In a velocity lane the same tools draw velocities.
    lane->setLaneKind(PMidiControllerView::kVelocity, 0);
    // The note starts at x 20; the press at x 25 reaches it because a point belongs to the nearest
    // column at or left of it.
    MMidiNote* played = note(2 * kStep, 0.1, 60, 10);
    EXPECT_TRUE(lane->toolEvent(&draw, 1, UPoint(25, 2)));
    EXPECT_TRUE(lane->toolEvent(&draw, 3, UPoint(25, 2)));
    EXPECT_EQ(played->getValue(), 127);
}

// --- Velocity strokes --------------------------------------------------------------------------

class VelocityEditingTest : public LaneEditingTest {
protected:
    // The base SetUp creates the lane, so the change to velocities must come after it.
    void SetUp() override
    {
        LaneEditingTest::SetUp();
        lane->setLaneKind(PMidiControllerView::kVelocity, 0);
    }
    std::vector<int32_t> velocities(const std::vector<MMidiNote*>& notes)
    {
        std::vector<int32_t> out;
        for (MMidiNote* n : notes)
            out.push_back(n->getValue());
        return out;
    }
};

TEST_F(VelocityEditingTest, InAChordWithSelectedNotesOnlyThoseChange)
{
    std::vector<MMidiNote*> chord = {note(1.0, 0.5, 60, 50), note(1.0, 0.5, 64, 50), note(1.0, 0.5, 67, 50)};
    GSelection* selection = view->getSelection();
    selection->add(chord[0]);
    selection->add(chord[2]);
    // The chord is at x 80, so the press at x 83 finds all three notes; the selection narrows the
    // change to the first and the last.
    velocityStroke({UPoint(83, 2)});
    EXPECT_EQ(velocities(chord), (std::vector<int32_t>{127, 50, 127}));
    selection->removeAll();
    // With nothing selected the whole chord follows. The undo below must then bring back 127, 50,
    // 127, not the values from before the first stroke.
    velocityStroke({UPoint(83, 102)});
    EXPECT_EQ(velocities(chord), (std::vector<int32_t>{0, 0, 0}));
    history()->undo();
    EXPECT_EQ(velocities(chord), (std::vector<int32_t>{127, 50, 127}));
    history()->undo();
    EXPECT_EQ(velocities(chord), (std::vector<int32_t>{50, 50, 50}));
}

TEST_F(VelocityEditingTest, MovesOfMoreThanThreePixelsSidewaysFollowTheLine)
{
    // Columns one pixel apart from x = 20.
    std::vector<MMidiNote*> notes;
    for (int32_t i = 0; i < 5; ++i)
        notes.push_back(note(2 * kStep + i * kStep / kGrid, 0.01, 60, 64));
    // Up to 3 pixels the column at x 21 takes the mouse height, 127. At 4 pixels the line counts:
    // one quarter of the way from y 102 to 2 is y 77. For controller strokes the line already
    // begins at 3 pixels.
    struct Case {
        int32_t to;
        int32_t second; // the velocity of the column at x = 21
    } cases[] = {{22, 127}, {23, 127}, {24, lane->valueAtY(77)}};
    for (const Case& c : cases) {
        velocityStroke({UPoint(20, 102), UPoint(c.to, 2)});
        EXPECT_EQ(notes[0]->getValue(), 0) << c.to;
        EXPECT_EQ(notes[1]->getValue(), c.second) << c.to;
        EXPECT_EQ(notes[size_t(c.to - 20)]->getValue(), 127) << c.to;
        // Each case starts again from velocities of 64.
        history()->undo();
    }
}

TEST_F(VelocityEditingTest, ColumnsUnderAndLeftOfThePoint)
{
    MMidiNote* a = note(1.0, 0.2, 60);
    MMidiNote* b = note(1.0, 0.2, 62);
    MMidiNote* c = note(2.0, 0.2, 60);
    std::vector<MMidiEvent*> list;
    struct Case {
        int32_t x;
        std::vector<MMidiEvent*> column;
    } cases[] = {{79, {}}, {80, {a, b}}, {81, {a, b}}, {159, {a, b}}, {160, {c}}, {399, {c}}};
    // A point takes the nearest column at or left of it, however far away: x 159 still gives the
    // notes at x 80, while x 79 has none.
    for (const Case& k : cases) {
        EXPECT_EQ(lane->collectNoteColumn(UPoint(k.x, 10), list, nullptr, false), !k.column.empty()) << k.x;
        EXPECT_EQ(list, k.column) << k.x;
    }
    // With a note given, the point no longer counts: the answer is the next column to the right,
    // or to the left when the last argument is true. Notes sharing its start are passed over, so
    // from a the next is c, not b.
    EXPECT_TRUE(lane->collectNoteColumn(UPoint(0, 0), list, a, false));
    EXPECT_EQ(list, (std::vector<MMidiEvent*>{c}));
    EXPECT_TRUE(lane->collectNoteColumn(UPoint(0, 0), list, c, true));
    EXPECT_EQ(list, (std::vector<MMidiEvent*>{a, b}));
    EXPECT_FALSE(lane->collectNoteColumn(UPoint(0, 0), list, c, false));
    EXPECT_FALSE(lane->collectNoteColumn(UPoint(0, 0), list, b, true));
}

TEST_F(VelocityEditingTest, ASidewaysDragWalksTheColumnsAlongTheLine)
{
    // One note every 20 pixels from x = 20 to 200.
    std::vector<MMidiNote*> notes;
    for (int32_t i = 1; i <= 10; ++i)
        notes.push_back(note(i * 2 * kStep, 0.1, 60, 64));
    const int32_t steps = history()->countUndoActions();
    velocityStroke({UPoint(20, 102), UPoint(200, 2)});
    // The line falls 100 pixels in height over 180 in width. For the second note, at x 40, it is
    // at 102 - 100 * 20 / 180 = 90.9, rounded to y 91.
    std::vector<int32_t> expected;
    for (int32_t i = 1; i <= 10; ++i)
        expected.push_back(lane->valueAtY(int32_t(std::lround(102.0 - 100.0 * (i * 20 - 20) / 180.0))));
    expected.back() = 127;
    EXPECT_EQ(velocities(notes), expected);
    EXPECT_EQ(history()->countUndoActions(), steps + 1);
    EXPECT_EQ(lastStep(), "Edit Controller");
    auto* macro = dynamic_cast<MMacroCommand*>(history()->getUndoAction()->getAttribute("Command"));
    ASSERT_NE(macro, nullptr);
    // One command for each note, so columns the drag passes between its two points are changed as
    // well.
    EXPECT_EQ(macro->getCommandCount(), 10);
    history()->undo();
    EXPECT_EQ(velocities(notes), std::vector<int32_t>(10, 64));
    // Backwards, and moves of 3 pixels or less take the mouse height.
    velocityStroke({UPoint(200, 2), UPoint(197, 102)});
    // The move covers x 197 .. 200 and takes the mouse height 0 for the note at x 200. The note at
    // x 180 is the nearest column left of the mouse, but the drag has not come to it.
    EXPECT_EQ(velocities(notes).back(), 0);
    EXPECT_EQ(velocities(notes)[8], 64) << "not reached";
}

// --- Curves ------------------------------------------------------------------------------------

class CurveEditingTest : public LaneEditingTest {
protected:
    // A straight line from 0 to 1, so a curve follows the direct line between the two points of
    // the drag.
    void SetUp() override
    {
        LaneEditingTest::SetUp();
        line.addPoint(MPoint(0.0, 0.0));
        line.addPoint(MPoint(1.0, 1.0));
        line.pointsChanged();
    }
    MLinearInterpolator line;
    // A scripted drag from one point to the other makes the manipulator, whose action the
    // lane then gets as the curve tool's release would send it.
    int32_t drawCurve(UPoint from, UPoint to, MInterpolator* curve)
    {
        PTimeCurveManipulator* m = scriptCurveDrag(host, lane, from, to, curve);
        run();
        auto* action = new GAction("Edit", "CurveManipulation");
        action->addAttribute("Manipulator", m, false);
        const int32_t answer = lane->applyCurve(action);
        // The manipulator comes off the action before the action is released; its own reference is
        // given up separately.
        action->removeAttribute("Manipulator");
        action->release();
        m->release();
        return answer;
    }
};

TEST_F(CurveEditingTest, WithoutAManipulatorOrAnIteratorNothingHappens)
{
    // The lane answers the action itself in any case.
    EXPECT_EQ(sendAction(lane, "Edit", "CurveManipulation"), 1);
    EXPECT_TRUE(values().empty());
    auto* action = new GAction("Edit", "CurveManipulation");
    // -1 stands for a curve not applied: without a manipulator, without an action and, below,
    // without a context in the lane.
    EXPECT_EQ(lane->applyCurve(action), -1);
    EXPECT_EQ(lane->applyCurve(nullptr), -1);
    action->release();
    lane->removeAllContexts();
    EXPECT_EQ(drawCurve(UPoint(20, 2), UPoint(100, 102), &line), -1);
    lane->addContext(partContext);
}

TEST_F(CurveEditingTest, ARightToLeftCurveGivesWhatTheLeftToRightOneGives)
{
    cc(0.5, 3);
    // The end snaps up to the grid, the start down.
    ASSERT_EQ(drawCurve(UPoint(20, 2), UPoint(195, 72), &line), 1);
    const std::vector<Value> forwards = values();
    EXPECT_EQ(lastStep(), "Edit Controller");
    history()->undo();
    // The event at 0.5 s lay inside the curve; undo has to give back its old value along with
    // removing the inserted ones.
    EXPECT_EQ(values(), (std::vector<Value>{{0.5, 3}}));
    ASSERT_EQ(drawCurve(UPoint(205, 72), UPoint(25, 2), &line), 1);
    EXPECT_EQ(values(), forwards);
    // One event per grid position from 0.25 s up to (not at) 2.5 s, falling.
    ASSERT_EQ(forwards.size(), 18u);
    EXPECT_EQ(forwards.front(), (Value{2 * kStep, 127}));
    for (size_t i = 1; i < forwards.size(); ++i) {
        EXPECT_DOUBLE_EQ(forwards[i].start, (2 + double(i)) * kStep);
        EXPECT_LT(forwards[i].value, forwards[i - 1].value);
    }
}

TEST_F(CurveEditingTest, RepeatedValuesAreRemovedAndTheOptionKeyOnlyModifies)
{
    // Events on every grid position of 0.25 .. 1.0 s; a flat curve gives them one value.
    for (int32_t i = 2; i <= 8; ++i)
        cc(i * kStep, i * 10);
    cc(3.0, 99); // outside the curve
    hold(ui::kKeyOption);
    // The end at x 75 snaps up to x 80, so the curve covers 0.25 s up to 1.0 s. Height 52 gives 63
    // throughout.
    ASSERT_EQ(drawCurve(UPoint(20, 52), UPoint(75, 52), &line), 1);
    letGo(ui::kKeyOption);
    std::vector<Value> modified;
    for (int32_t i = 2; i <= 8; ++i)
        modified.push_back({i * kStep, i < 8 ? 63 : 80});
    modified.push_back({3.0, 99});
    EXPECT_EQ(values(), modified) << "[start, end): the event at the end keeps its value";
    history()->undo();
    ASSERT_EQ(drawCurve(UPoint(20, 52), UPoint(75, 52), &line), 1);
    // Without the key the five repeats of 63 after the first are removed, as they change nothing.
    // The event at 1.0 s lies outside and stays.
    EXPECT_EQ(values(), (std::vector<Value>{{2 * kStep, 63}, {8 * kStep, 80}, {3.0, 99}}));
    history()->undo();
    EXPECT_EQ(values().size(), 8u);
}

TEST_F(CurveEditingTest, ACurveChangesTheEventsFromItsStartUpToItsEnd)
{
    // The curve runs from 0.25 s to 1.0 s.
    struct Case {
        double start;
        bool changed;
    } cases[] = {{2 * kStep - 0.0000011, false}, {2 * kStep - 0.0000009, true}, {1.0 - 0.0000011, true},
                 {1.0 - 0.0000009, false}, {1.0, false}};
    // With the option key nothing is inserted, so the one event is either changed to 63 or still
    // holds 10.
    hold(ui::kKeyOption);
    for (const Case& c : cases) {
        clearPart();
        MMidiController* event = cc(c.start, 10);
        ASSERT_EQ(drawCurve(UPoint(20, 52), UPoint(75, 52), &line), 1);
        EXPECT_EQ(event->getValue() != 10, c.changed) << c.start;
    }
    letGo(ui::kKeyOption);
}

TEST_F(CurveEditingTest, AVelocityLaneOnlyModifies)
{
    lane->setLaneKind(PMidiControllerView::kVelocity, 0);
    MMidiNote* first = note(0.25, 0.1, 60, 10);
    MMidiNote* second = note(0.75, 0.1, 62, 10);
    // No modifier is held, and the curve from 0.25 s to 1.25 s crosses eight grid positions, yet
    // the lane still has just its two notes afterwards. The second note is halfway along the fall,
    // hence a value between the limits.
    ASSERT_EQ(drawCurve(UPoint(20, 2), UPoint(100, 72), &line), 1);
    EXPECT_EQ(first->getValue(), 127);
    EXPECT_LT(second->getValue(), 127);
    EXPECT_GT(second->getValue(), 0);
    EXPECT_EQ(values().size(), 2u);
}

}} // namespace
} // namespace lumetra::testing
