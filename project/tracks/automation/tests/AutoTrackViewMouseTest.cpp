// Editing a lane with the mouse through scripted gestures: the manipulator each press
// gets, dragging a point against its neighbour, a group against the top, returning to the
// press row, drawing fast over points, the live value with reading off, and one undo step
// per gesture.

#include "project/tracks/automation/PAutoTrackView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "editors/eventframework/MTimeView.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/messaging/FDependencies.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GSelection.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GLineTool.h"
#include "editors/eventframework/PCurveManipulator.h"
#include "editors/eventframework/PCurveTool.h"
#include "editors/midieditors/curves/MWaveInterpolator.h"
#include "foundation/messaging/FMessage.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MParamEvent.h"
#include "model/automation/PAutomation.h"
#include "model/automation/tests/AutomationTestSupport.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// An edit-mode transport that keeps what a drag showed and where it located.
class EditModeTransport final : public MTransportDeviceHook {
public:
    void setMaxTime(const TTime&) override {}
    void setMarkerDevice(PMarkerDevice*) override {}
    bool locate(const TTime& position) override
    {
        located.push_back(position.convertInto(gSecondsDomain));
        return true;
    }
    TTime getPositionTime() override { return TTime(gSecondsDomain, 0.0); }
    void setMetronomeOn(CmObject*) override {}
    bool isPrePostRollOn() override { return false; }
    TTime getPrerollTime() override { return TTime(gSecondsDomain, 0.0); }
    TTime getPostrollTime() override { return TTime(gSecondsDomain, 0.0); }
    bool isEditModeOn() const override { return editMode; }
    bool isRunning() const override { return running; }
    void showPosition(const TTime& position) override { shown.push_back(position.convertInto(gSecondsDomain)); }

    bool editMode = true;
    bool running = false;
    std::vector<double> located;
    std::vector<double> shown;
};

// A lane of height 44 (value 0.5 at y 22, 1.0 at y 2) at 100 pixels a second, in a row
// container that holds the tool and the selection.
class AutoTrackViewMouseTest : public ::testing::Test, protected test::AutomatedProject {
protected:
    void SetUp() override
    {
        TGTransport::resetForTesting();
        build();
        automation().setReadEnabled(true);
        ASSERT_TRUE(trackEvent->activate());
        scale = new PTimeScale();
        scale->setEnd(TTime(gSecondsDomain, 3600.0));
        scale->setMinResolution(0.0001);
        scale->setResolution(0.01);
        parent = new MTimeView(URect(0, 0, 1000, 100), nullptr, nullptr);
        selection = new GSelectionList(nullptr);
        parent->setSelection(selection);
        lane = node->createTrackEvent(1);
        ASSERT_NE(lane, nullptr);
        view = new PAutoTrackView(lane, nullptr);
        view->setTimeScale(scale);
        view->setFrame(URect(0, 0, 1000, 44), false);
        parent->addChild(view);
        undo = root->getActionProcessor();
        ASSERT_NE(undo, nullptr);
    }
    void TearDown() override
    {
        selection->removeAll();
        parent->setSelection(nullptr);
        parent->release();
        scale->release();
        destroy();
        TGTransport::resetForTesting();
    }
    void useTool(GTool* tool) { parent->setTool(tool); }
    // A press at the first point, moves through the others, the release at the last.
    GManipulator* gesture(const std::vector<UPoint>& path)
    {
        GManipulator* manipulator = view->findObjectAt(view->getTool(), path.front());
        EXPECT_NE(manipulator, nullptr);
        if (!manipulator || !manipulator->isA("GDirectManipulator"))
            return manipulator;
        manipulator->setState(GManipulator::kStarting);
        EXPECT_TRUE(view->manipulationStep(manipulator, path.front()));
        for (size_t i = 1; i < path.size(); ++i) {
            manipulator->setState(GManipulator::kDragging);
            EXPECT_TRUE(view->manipulationStep(manipulator, path[i]));
        }
        manipulator->setState(GManipulator::kEnding);
        EXPECT_TRUE(view->manipulationStep(manipulator, path.back()));
        return manipulator;
    }
    void run(const std::vector<UPoint>& path)
    {
        if (GManipulator* manipulator = gesture(path))
            manipulator->release();
    }
    std::string shown() const
    {
        std::string out;
        for (int32_t i = 0; i < lane->getNode()->getEventCount(); ++i) {
            MParamEvent* p = test::pointAt(lane->getNode(), i);
            char text[64];
            std::snprintf(text, sizeof text, "%s%.10g:%g", out.empty() ? "" : " ", p->getStart(), p->getValue());
            out += text;
        }
        return out;
    }
    MParamEvent* point(int32_t index) const { return test::pointAt(lane->getNode(), index); }

    PTimeScale* scale = nullptr;
    MTimeView* parent = nullptr;
    GSelection* selection = nullptr;
    MAutomationTrackEvent* lane = nullptr;
    PAutoTrackView* view = nullptr;
    GActionProcessor* undo = nullptr;
};

TEST_F(AutoTrackViewMouseTest, EachPressGetsItsManipulator)
{
    test::addPoints(lane->getNode(), {{1.0, 0.5f}, {3.0, 0.5f}}); // (100, 22), (300, 22)
    useTool(new GSelectTool());
    struct Press {
        UPoint where;
        const char* kind; // "point", "segment" or "other"
    };
    // A point 4 pixels away in x or y is hit (mode 19); 5 away the segment through it is
    // (mode 3, the line is flat at y 22); far off the line nothing direct is.
    const std::vector<Press> presses = {
        {{100, 22}, "point"},   {{104, 22}, "point"},   {{96, 22}, "point"},    {{100, 26}, "point"},
        {{100, 18}, "point"},   {{105, 22}, "segment"}, {{95, 22}, "segment"},  {{200, 26}, "segment"},
        {{200, 27}, "other"},   {{200, 17}, "other"},   {{100, 27}, "other"},   {{350, 22}, "segment"},
    };
    for (const Press& p : presses) {
        GManipulator* manipulator = view->findObjectAt(view->getTool(), p.where);
        if (!manipulator) { // the time view's answer without an event image
            EXPECT_STREQ(p.kind, "other") << p.where.x << "," << p.where.y;
            continue;
        }
        const bool direct = manipulator->isA("GDirectManipulator");
        const uint32_t mode = direct ? static_cast<GDirectManipulator*>(manipulator)->getFlags() : 0;
        if (std::string(p.kind) == "point")
            EXPECT_TRUE(direct && mode == 19) << p.where.x << "," << p.where.y;
        else if (std::string(p.kind) == "segment")
            EXPECT_TRUE(direct && mode == 3) << p.where.x << "," << p.where.y;
        else
            EXPECT_FALSE(direct) << p.where.x << "," << p.where.y;
        manipulator->release();
    }
    // The hit point became the selection.
    EXPECT_TRUE(selection->contains(point(0)));

    // A locked lane leaves the select tool to the time view and the draw tool nothing.
    lane->setFlag(MEvent::kOtherLocked, true);
    GManipulator* locked = view->findObjectAt(view->getTool(), UPoint(100, 22));
    EXPECT_TRUE(!locked || !locked->isA("GDirectManipulator"));
    if (locked)
        locked->release();
    auto* draw = new GDrawTool();
    locked = view->findObjectAt(draw, UPoint(100, 22));
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(locked->isA("GNullManipulator"));
    locked->release();
    lane->setFlag(MEvent::kOtherLocked, false);

    // The draw tool drags directly (mode 0); a recording lane or a disconnected track gets
    // nothing for any tool.
    GManipulator* drawing = view->findObjectAt(draw, UPoint(200, 10));
    ASSERT_TRUE(drawing && drawing->isA("GDirectManipulator"));
    EXPECT_EQ(static_cast<GDirectManipulator*>(drawing)->getFlags(), 0u);
    drawing->release();
    lane->setFlag(MEvent::kRecording, true);
    for (GTool* tool : {static_cast<GTool*>(draw), view->getTool()}) {
        GManipulator* none = view->findObjectAt(tool, UPoint(100, 22));
        ASSERT_NE(none, nullptr);
        EXPECT_TRUE(none->isA("GNullManipulator"));
        none->release();
    }
    lane->setFlag(MEvent::kRecording, false);
    trackEvent->deactivate();
    GManipulator* none = view->findObjectAt(draw, UPoint(100, 22));
    EXPECT_TRUE(none && none->isA("GNullManipulator"));
    none->release();
    draw->release();
    selection->removeAll();
}

TEST_F(AutoTrackViewMouseTest, ADraggedPointStopsOneGapShortOfItsNeighbour)
{
    test::addPoints(lane->getNode(), {{1.0, 0.5f}, {2.0, 0.5f}, {4.0, 0.5f}});
    useTool(new GSelectTool());
    const std::string before = shown();
    struct Case {
        int32_t toX;
        double start; // of the dragged point
    };
    // The neighbour at 2 s is x 200: one pixel before it the point goes there; at and past
    // it the point stops 1e-10 s short.
    const double gap = PAutoTrackView::kNeighbourGap;
    for (const Case& c : std::vector<Case>{{199, 1.99}, {200, 2.0 - gap}, {201, 2.0 - gap}, {350, 2.0 - gap}}) {
        run({{100, 22}, {150, 22}, {c.toX, 22}});
        ASSERT_EQ(lane->getNode()->getEventCount(), 3);
        EXPECT_NEAR(point(0)->getStart(), c.start, 1e-13) << c.toX;
        EXPECT_LT(point(0)->getStart(), 2.0) << c.toX;
        EXPECT_EQ(point(1)->getStart(), 2.0) << "the neighbour stays";
        EXPECT_EQ(point(0)->getValue(), 0.5f) << "the row did not change";
        ASSERT_GE(undo->countUndoActions(), 1);
        EXPECT_STREQ(undo->getUndoAction()->getDescription().text(), "Edit Automation");
        undo->undo();
        EXPECT_EQ(shown(), before) << c.toX;
        selection->removeAll();
    }
    // Leftwards the same holds against the previous point: the point at 2 s dragged onto
    // the one at 1 s stops just after it.
    run({{200, 22}, {100, 22}});
    EXPECT_NEAR(point(1)->getStart(), 1.0 + gap, 1e-13);
    EXPECT_GT(point(1)->getStart(), 1.0);
    undo->undo();
    EXPECT_EQ(shown(), before);
}

TEST_F(AutoTrackViewMouseTest, ASelectedGroupStopsWhenItsHighestPointReachesTheTop)
{
    test::addPoints(lane->getNode(), {{1.0, 0.5f}, {2.0, 0.8f}, {3.0, 0.2f}});
    useTool(new GSelectTool());
    selection->add(point(0));
    selection->add(point(1));
    const std::string before = shown();
    // Pressing the lower selected point and dragging 20 rows up (0.5 more) would take the
    // other one to 1.3: the group stops when it reaches 1.0, keeping its distance.
    run({{100, 22}, {100, 10}, {100, 2}});
    EXPECT_FLOAT_EQ(point(1)->getValue(), 1.0f);
    EXPECT_FLOAT_EQ(point(0)->getValue(), 0.7f);
    EXPECT_EQ(point(2)->getValue(), 0.2f) << "an unselected point stays";
    EXPECT_EQ(undo->countUndoActions(), 1);
    undo->undo();
    EXPECT_EQ(shown(), before);

    // Downwards the lowest stops at 0.
    run({{200, view->valueToY(0.8)}, {200, 42}});
    EXPECT_FLOAT_EQ(point(0)->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(point(1)->getValue(), 0.3f);
    undo->undo();
    EXPECT_EQ(shown(), before);
}

TEST_F(AutoTrackViewMouseTest, ReturningToThePressRowRestoresTheValuesExactly)
{
    test::addPoints(lane->getNode(), {{1.0, 0.37f}, {2.0, 0.61f}, {5.0, 0.1f}});
    useTool(new GSelectTool());
    selection->add(point(0));
    selection->add(point(1));
    const float first = point(0)->getValue(), second = point(1)->getValue();
    const int32_t pressY = view->valueToY(first);
    // Up and down through rows that do not land on the values, sideways, then back to the
    // press row: the values are the ones from before, bit for bit, while the move stays.
    run({{100, pressY}, {110, pressY - 7}, {130, pressY + 3}, {140, pressY - 11}, {150, pressY}});
    EXPECT_EQ(point(0)->getValue(), first);
    EXPECT_EQ(point(1)->getValue(), second);
    EXPECT_NEAR(point(0)->getStart(), 1.5, 1e-9);
    EXPECT_NEAR(point(1)->getStart(), 2.5, 1e-9);
    ASSERT_EQ(undo->countUndoActions(), 1);
    undo->undo();
    EXPECT_EQ(shown(), "1:0.37 2:0.61 5:0.1");
    // Back to the press column too: the starts are the ones from before exactly.
    run({{100, pressY}, {160, pressY - 5}, {100, pressY}});
    EXPECT_EQ(shown(), "1:0.37 2:0.61 5:0.1");
    EXPECT_EQ(point(0)->getValue(), first);
    EXPECT_EQ(point(1)->getValue(), second);
}

TEST_F(AutoTrackViewMouseTest, AStoppedTransportInEditModeFollowsTheEarliestMovedPoint)
{
    test::addPoints(lane->getNode(), {{1.0, 0.5f}, {2.0, 0.5f}, {4.0, 0.5f}});
    useTool(new GSelectTool());
    selection->add(point(0));
    selection->add(point(1));
    EditModeTransport deck;
    MTransportDeviceHook* before = MModelServices::instance().transportDevice;
    MModelServices::instance().transportDevice = &deck;
    run({{200, 22}, {250, 22}, {230, 22}});
    EXPECT_EQ(deck.shown.size(), 2u);
    ASSERT_FALSE(deck.shown.empty());
    EXPECT_NEAR(deck.shown.back(), 1.3, 1e-9) << "the earlier of the two moved points";
    ASSERT_EQ(deck.located.size(), 1u);
    EXPECT_NEAR(deck.located.front(), 1.3, 1e-9);
    undo->undo();
    // Running, or out of edit mode, the transport is left alone.
    for (auto [running, editMode] : {std::pair{true, true}, std::pair{false, false}}) {
        deck.running = running;
        deck.editMode = editMode;
        deck.shown.clear();
        deck.located.clear();
        run({{200, 22}, {250, 22}});
        EXPECT_TRUE(deck.shown.empty());
        EXPECT_TRUE(deck.located.empty());
        undo->undo();
    }
    MModelServices::instance().transportDevice = before;
}

TEST_F(AutoTrackViewMouseTest, APressThatChangesNothingLeavesNoUndoStep)
{
    test::addPoints(lane->getNode(), {{1.0, 0.5f}});
    useTool(new GSelectTool());
    run({{100, 22}, {100, 22}});
    EXPECT_EQ(undo->countUndoActions(), 0);
    EXPECT_EQ(shown(), "1:0.5");
}

TEST_F(AutoTrackViewMouseTest, APressOnTheSegmentMakesAPointOnItsLine)
{
    test::addPoints(lane->getNode(), {{1.0, 0.0f}, {3.0, 1.0f}}); // (100, 42) to (300, 2)
    useTool(new GSelectTool());
    // At 2 s the line is at 0.5 (y 22): the new point takes the line's value, not the row's.
    run({{200, 24}});
    ASSERT_EQ(lane->getNode()->getEventCount(), 3);
    EXPECT_DOUBLE_EQ(point(1)->getStart(), 2.0);
    EXPECT_FLOAT_EQ(point(1)->getValue(), 0.5f);
    EXPECT_TRUE(selection->contains(point(1)));
    ASSERT_EQ(undo->countUndoActions(), 1);
    undo->undo();
    EXPECT_EQ(shown(), "1:0 3:1");
    // Dragged further, the new point follows the mouse in the same undo step.
    selection->removeAll();
    run({{200, 22}, {250, 12}});
    EXPECT_EQ(shown(), "1:0 2.5:0.75 3:1");
    EXPECT_EQ(undo->countUndoActions(), 1);
    undo->undo();
    EXPECT_EQ(shown(), "1:0 3:1");
}

TEST_F(AutoTrackViewMouseTest, TheKeysHeldAtThePressChooseLineModeOrTheTimeView)
{
    test::addPoints(lane->getNode(), {{1.0, 0.0f}, {3.0, 1.0f}}); // (100, 42) to (300, 2)
    useTool(new GSelectTool());
    UController controller;
    // Command: the point made on the segment follows the segment's line, whatever the row.
    controller.setModifiers(UKeyCode::kCommand);
    run({{200, 22}, {250, 40}});
    EXPECT_EQ(shown(), "1:0 2.5:0.75 3:1");
    ASSERT_EQ(undo->countUndoActions(), 1);
    undo->undo();
    EXPECT_EQ(shown(), "1:0 3:1");
    // Shift: the time view decides, so no direct drag starts on a point.
    controller.setModifiers(UKeyCode::kShift);
    GManipulator* shifted = view->findObjectAt(view->getTool(), UPoint(100, 42));
    EXPECT_TRUE(!shifted || !shifted->isA("GDirectManipulator"));
    if (shifted)
        shifted->release();
    // Without keys the same press drags the point, and the point stays off the line.
    controller.setModifiers(0);
    selection->removeAll();
    run({{200, 22}, {250, 40}});
    EXPECT_EQ(shown(), "1:0 2.5:0.05 3:1");
    undo->undo();
    selection->removeAll();
}

TEST_F(AutoTrackViewMouseTest, DrawingFastSetsThePointsItPassesOnTheStraightLine)
{
    test::addPoints(lane->getNode(), {{1.5, 0.5f}, {2.0, 0.5f}, {2.5, 0.5f}});
    useTool(new GDrawTool());
    const std::string before = shown();
    // From (100, 42) to (300, 2) in one step: the points at 150, 200 and 250 lie on the
    // line at y 32, 22 and 12; new points are made at both ends.
    GManipulator* stroke = view->findObjectAt(view->getTool(), UPoint(100, 42));
    ASSERT_TRUE(stroke && stroke->isA("GDirectManipulator"));
    stroke->setState(GManipulator::kStarting);
    ASSERT_TRUE(view->manipulationStep(stroke, UPoint(100, 42)));
    stroke->setState(GManipulator::kDragging);
    ASSERT_TRUE(view->manipulationStep(stroke, UPoint(300, 2)));
    EXPECT_EQ(shown(), "1:0 1.5:0.25 2:0.5 2.5:0.75 3:1");
    // The release thins what the straight line does not need, in the same step.
    stroke->setState(GManipulator::kEnding);
    ASSERT_TRUE(view->manipulationStep(stroke, UPoint(300, 2)));
    stroke->release();
    EXPECT_EQ(shown(), "1:0 3:1");
    ASSERT_EQ(undo->countUndoActions(), 1);
    EXPECT_STREQ(undo->getUndoAction()->getDescription().text(), "Edit Automation");
    undo->undo();
    EXPECT_EQ(shown(), before);

    // Three pixels a step is not fast: every point walked takes the mouse row.
    run({{148, 42}, {151, 2}});
    EXPECT_EQ(point(1)->getValue(), 1.0f) << shown();
    undo->undo();
    EXPECT_EQ(shown(), before);
}

TEST_F(AutoTrackViewMouseTest, WithReadingOffTheLiveValueIsDraggedWithoutACommand)
{
    test::addPoints(lane->getNode(), {{1.0, 0.2f}});
    device->number.setNormalized(0.5f);
    automation().setReadEnabled(false);
    useTool(new GSelectTool());
    const int32_t y0 = view->valueToY(device->number.getNormalized());
    for (int32_t dy : {5, -5}) {
        GManipulator* far = view->findObjectAt(view->getTool(), UPoint(400, y0 + dy));
        ASSERT_NE(far, nullptr);
        EXPECT_TRUE(far->isA("GNullManipulator")) << dy;
        far->release();
    }
    GManipulator* near = view->findObjectAt(view->getTool(), UPoint(400, y0 + 4));
    ASSERT_TRUE(near && near->isA("GDirectManipulator"));
    EXPECT_EQ(static_cast<GDirectManipulator*>(near)->getFlags(), 0u);
    EXPECT_EQ(near->getOptions() & GManipulator::kBracketed, 0);
    near->release();

    run({{400, y0}, {400, 2}});
    EXPECT_EQ(device->number.getNormalized(), 1.0f);
    EXPECT_EQ(undo->countUndoActions(), 0);
    EXPECT_EQ(shown(), "1:0.2");

    // The draw tool turns reading on and draws.
    auto* draw = new GDrawTool();
    useTool(draw);
    run({{300, 2}});
    EXPECT_NE(view->getReadSwitch()->getValue(), 0);
    EXPECT_EQ(shown(), "1:0.2 3:1");
}

// A lane view whose editor snaps, for the curve tool's quarter steps.
class SnappingLaneView : public PAutoTrackView {
public:
    using PAutoTrackView::PAutoTrackView;
    bool isSnapOn() const override { return true; }
};

PTimeCurveTool* curveTool(int32_t mode)
{
    auto* tool = new PTimeCurveTool();
    auto* configure = new FMessage("ToolConfigure");
    configure->setInt("OptionTag", mode);
    EXPECT_TRUE(tool->handleMessage(configure));
    configure->release();
    return tool;
}

TEST_F(AutoTrackViewMouseTest, TheLineAndCurveToolsPressesAndTheirRefusals)
{
    struct Case {
        GTool* tool;
        const char* lines;  // what a press on a lane of lines gets
        const char* steps;  // and on an on/off lane
    };
    auto* line = new GLineTool();
    const std::vector<Case> cases = {
        {line, "GLineManipulator", "GNullManipulator"},
        {curveTool(PCurveTool::kDraw), "GDirectManipulator", "GDirectManipulator"},
        {curveTool(PCurveTool::kPaint), "GDirectManipulator", "GDirectManipulator"},
        {curveTool(PCurveTool::kLine), "PTimeCurveManipulator", "GNullManipulator"},
        {curveTool(PCurveTool::kParabola), "PTimeCurveManipulator", "GNullManipulator"},
        {curveTool(PCurveTool::kSine), "PTimeCurveManipulator", "GNullManipulator"},
        {curveTool(PCurveTool::kTriangle), "PTimeCurveManipulator", "GNullManipulator"},
        {curveTool(PCurveTool::kSquare), "PTimeCurveManipulator", "GNullManipulator"},
    };
    for (bool onOff : {false, true}) {
        lane->setTrackFlags(onOff ? lane->getTrackFlags() | MAutomationTrackEvent::kOnOff
                                  : lane->getTrackFlags() & ~uint32_t(MAutomationTrackEvent::kOnOff));
        for (const Case& c : cases) {
            automation().setReadEnabled(false);
            GManipulator* m = view->findObjectAt(c.tool, UPoint(200, 22));
            ASSERT_NE(m, nullptr);
            const char* expected = onOff ? c.steps : c.lines;
            EXPECT_STREQ(m->getClassName(), expected) << c.tool->getClassName() << " on/off " << onOff;
            // A press that draws or drags a shape turns reading on; a refused one does not.
            EXPECT_EQ(view->getReadSwitch()->getValue() != 0, std::string(expected) != "GNullManipulator" &&
                                                                  std::string(expected) != "GLineManipulator")
                << c.tool->getClassName();
            m->release();
        }
    }
    // A locked lane refuses them all.
    lane->setTrackFlags(lane->getTrackFlags() & ~uint32_t(MAutomationTrackEvent::kOnOff));
    lane->setFlag(MEvent::kOtherLocked, true);
    for (const Case& c : cases) {
        GManipulator* m = view->findObjectAt(c.tool, UPoint(200, 22));
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->isA("GNullManipulator")) << c.tool->getClassName();
        m->release();
    }
    lane->setFlag(MEvent::kOtherLocked, false);
    for (const Case& c : cases)
        c.tool->release();
}

TEST_F(AutoTrackViewMouseTest, TheLineToolReplacesItsSpanFromEitherEnd)
{
    test::addPoints(lane->getNode(), {{0.5, 0.5f}, {2.0, 0.9f}, {4.0, 0.5f}});
    for (bool leftwards : {false, true}) {
        view->replaceWithLine(leftwards ? UPoint(300, 10) : UPoint(100, 34), leftwards ? UPoint(100, 34) : UPoint(300, 10));
        EXPECT_EQ(shown(), "0.5:0.5 1:0.2 3:0.8 4:0.5") << "leftwards " << leftwards;
        ASSERT_EQ(undo->countUndoActions(), 1);
        undo->undo();
        EXPECT_EQ(shown(), "0.5:0.5 2:0.9 4:0.5");
        undo->clear();
    }
}

TEST_F(AutoTrackViewMouseTest, TheCurveToolsLineKeepsTheLaneOutsideItsSpan)
{
    test::addPoints(lane->getNode(), {{0.5, 0.5f}, {2.0, 0.9f}, {4.0, 0.5f}});
    for (bool leftwards : {false, true}) {
        auto* shape = new MLinearInterpolator;
        const UPoint a(100, 34), b(300, 10);
        if (leftwards)
            view->replaceWithCurve(b, a, 3.0, 1.0, shape, 0.0);
        else
            view->replaceWithCurve(a, b, 1.0, 3.0, shape, 0.0);
        shape->release();
        // 1e-9 outside each end the lane's old values stay (0.6333 and 0.7), inside the
        // ends the line's; the point in the span is gone.
        const int32_t n = lane->getNode()->getEventCount();
        ASSERT_EQ(n, 6) << shown();
        const std::vector<std::pair<double, float>> expected = {
            {0.5, 0.5f}, {1.0 - 1e-9, 0.5f + 0.4f / 3.0f}, {1.0 + 1e-9, 0.2f}, {3.0 - 1e-9, 0.8f}, {3.0 + 1e-9, 0.7f},
            {4.0, 0.5f}};
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_NEAR(point(i)->getStart(), expected[size_t(i)].first, 1e-12) << i << " leftwards " << leftwards;
            EXPECT_NEAR(point(i)->getValue(), expected[size_t(i)].second, 1e-5) << i << " leftwards " << leftwards;
        }
        ASSERT_EQ(undo->countUndoActions(), 1);
        EXPECT_STREQ(undo->getUndoAction()->getDescription().text(), "Edit Automation");
        undo->undo();
        EXPECT_EQ(shown(), "0.5:0.5 2:0.9 4:0.5");
        undo->clear();
    }
}

TEST_F(AutoTrackViewMouseTest, ASnappedSquareStepsInQuarterGridSteps)
{
    auto* snapping = new SnappingLaneView(lane, nullptr);
    snapping->setTimeScale(scale);
    snapping->setFrame(URect(0, 0, 1000, 44), false);
    parent->addChild(snapping);
    auto* square = new MSquareInterpolator;
    square->setPeriod(1.0);
    // From 1 s at the bottom up to 3 s at the top: on for the first half of each second.
    snapping->replaceWithCurve(UPoint(100, 42), UPoint(300, 2), 1.0, 3.0, square, 1.0);
    square->release();
    std::vector<std::pair<double, float>> seen;
    for (int32_t i = 0; i < lane->getNode()->getEventCount(); ++i)
        seen.emplace_back(point(i)->getStart(), point(i)->getValue());
    // The walk starts 1e-9 inside the press and runs in quarter seconds; each change is a
    // step, the old value until 1e-10 before it. The last step lands within 1e-9 of the end
    // right behind its lead-in, so it goes; the lane's own value (0) stays before the span,
    // and after it the curve already ends at that value.
    const double s0 = 1.0 + 1e-9, gap = 1e-10;
    const std::vector<std::pair<double, float>> expected = {
        {1.0 - 1e-9, 0.0f},  {s0, 1.0f},        {s0 + 0.5 - gap, 1.0f}, {s0 + 0.5, 0.0f}, {s0 + 1.0 - gap, 0.0f},
        {s0 + 1.0, 1.0f},    {s0 + 1.5 - gap, 1.0f}, {s0 + 1.5, 0.0f}, {3.0 - 1e-9 - gap, 0.0f}};
    ASSERT_EQ(seen.size(), expected.size()) << shown();
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_NEAR(seen[i].first, expected[i].first, 1e-12) << i;
        EXPECT_EQ(seen[i].second, expected[i].second) << i;
    }
    EXPECT_EQ(undo->countUndoActions(), 1) << "the thinning joins the same step";
    undo->undo();
    EXPECT_EQ(lane->getNode()->getEventCount(), 0);
    parent->removeChild(snapping);
    snapping->release();
}

TEST_F(AutoTrackViewMouseTest, ASnappedSawJumpsAtEachPeriod)
{
    auto* snapping = new SnappingLaneView(lane, nullptr);
    snapping->setTimeScale(scale);
    snapping->setFrame(URect(0, 0, 1000, 44), false);
    parent->addChild(snapping);
    auto* saw = new MTriangleInterpolator;
    saw->setPeriod(1.0);
    saw->setPulseWidth(0.0);
    snapping->replaceWithCurve(UPoint(100, 42), UPoint(300, 2), 1.0, 3.0, saw, 1.0);
    saw->release();
    // A falling saw from the top: each period starts 1e-10 after its jump, which holds the
    // value just before the period's end (1e-10 short of it: y 41, 0.025). The thinning
    // leaves the straight ramps to their ends, and the walk's last jump gives way to the
    // lane's own value 1e-9 after the span.
    const double s0 = 1.0 + 1e-9, gap = 1e-10;
    const std::vector<std::pair<double, float>> expected = {
        {1.0 - 1e-9, 0.0f}, {s0 + gap, 1.0f}, {s0 + 1.0, 0.025f}, {s0 + 1.0 + gap, 1.0f}, {3.0 + 1e-9, 0.0f}};
    ASSERT_EQ(lane->getNode()->getEventCount(), int32_t(expected.size())) << shown();
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(point(int32_t(i))->getStart(), expected[i].first, 1e-12) << i;
        EXPECT_NEAR(point(int32_t(i))->getValue(), expected[i].second, 1e-6) << i;
    }
    ASSERT_EQ(undo->countUndoActions(), 1);
    undo->undo();
    EXPECT_EQ(lane->getNode()->getEventCount(), 0);
    parent->removeChild(snapping);
    snapping->release();
}

TEST_F(AutoTrackViewMouseTest, TheDragsLabelShowsTheTimeAndTheParametersText)
{
    auto expectedText = [&](double seconds, float value) {
        CmStr time, shownValue;
        auto* timeValue = new TTimeValue(
            TTime(scale->getDomain(), TTime(gSecondsDomain, seconds).convertInto(scale->getDomain())), false);
        timeValue->getString(time);
        timeValue->release();
        device->number.getStringForNormalized(value, shownValue);
        return std::string(time.text()) + " \\ " + shownValue.text();
    };
    ASSERT_EQ(view->getParameterValue(), &device->number);
    // Drawing: the mouse's time and value.
    auto* draw = new GDrawTool();
    GManipulator* drawing = view->findObjectAt(draw, UPoint(200, 12));
    ASSERT_NE(drawing, nullptr);
    bool labelled = false;
    for (int32_t i = 0; i < drawing->countHooks(); ++i)
        labelled = labelled || drawing->getHook(i)->isA("GStringFeedbackManipHook");
    EXPECT_TRUE(labelled);
    drawing->release();
    draw->release();
    CmStr text;
    ASSERT_TRUE(view->getInfoText(UPoint(200, 12), text));
    EXPECT_EQ(std::string(text.text()), expectedText(2.0, 0.75f));

    // Moving: the dragged point's own time and value, wherever the mouse is.
    test::addPoints(lane->getNode(), {{1.0, 0.5f}, {3.0, 0.5f}});
    useTool(new GSelectTool());
    GManipulator* move = view->findObjectAt(view->getTool(), UPoint(100, 22));
    ASSERT_TRUE(move && move->isA("GDirectManipulator"));
    move->setState(GManipulator::kStarting);
    ASSERT_TRUE(view->manipulationStep(move, UPoint(100, 22)));
    move->setState(GManipulator::kDragging);
    ASSERT_TRUE(view->manipulationStep(move, UPoint(150, 12)));
    ASSERT_TRUE(view->getInfoText(UPoint(150, 12), text));
    EXPECT_EQ(std::string(text.text()), expectedText(point(0)->getStart(), point(0)->getValue()));
    EXPECT_NEAR(point(0)->getStart(), 1.5, 1e-9);
    move->setState(GManipulator::kEnding);
    ASSERT_TRUE(view->manipulationStep(move, UPoint(150, 12)));
    move->release();
}

}} // namespace
} // namespace lumetra
