// Manipulators driven by scripted mouse and keys on the headless server: the states each
// step reports, the clamping at the visible edges, the axis lock, rubber bands, lines and
// the text feedback label.
#include <gtest/gtest.h>

#include "framework/GSelection.h"
#include "framework/editors/EditorDrawing.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GEditUnitController.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "framework/editors/tests/EditorTestSupport.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Lines = std::vector<std::string>;

class Manipulators : public EditorTest {};

// The direct manipulator at the press point.
auto directAt(uint32_t flags, UPoint offset = UPoint())
{
    return [flags, offset](GViewer* view, const UPoint& where) {
        auto* m = new GDirectManipulator(view, where, flags, nullptr);
        m->setOffset(offset);
        return static_cast<GManipulator*>(m);
    };
}

TEST_F(Manipulators, AReleaseWithoutMovingManipulatesTwiceAtTheStartPlusOffset)
{
    host.press(global(50, 60)).hold(50).release();
    runWith(directAt(0, UPoint(3, 4)));
    EXPECT_EQ(viewer->lines("manipulate"), (Lines{"manipulate 1 53,64", "manipulate 3 53,64"}));
}

TEST_F(Manipulators, ADirectDragStopsAtTheVisibleEdgesUnlessFreed)
{
    // At the right edge, one below and one above it: the edge itself is still allowed.
    struct Case {
        uint32_t flags;
        int32_t x;
        int32_t y;
        const char* last;
    } cases[] = {
        {0, 399, 100, "manipulate 3 399,100"},
        {0, 400, 100, "manipulate 3 400,100"},
        {0, 401, 100, "manipulate 3 400,100"},
        {0, 100, 301, "manipulate 3 100,300"},
        {0, 100, -1, "manipulate 3 100,0"},
        {GDirectManipulator::kFreeHorizontal, 401, 100, "manipulate 3 401,100"},
        {GDirectManipulator::kFreeVertical, 100, 301, "manipulate 3 100,301"},
    };
    for (const Case& c : cases) {
        log.clear();
        host.press(global(100, 100)).moveTo(global(c.x, c.y), 40).hold(30).release();
        runWith(directAt(c.flags));
        ASSERT_FALSE(viewer->lines("manipulate").empty());
        EXPECT_EQ(viewer->lines("manipulate").back(), c.last) << c.x << "," << c.y;
    }
}

TEST_F(Manipulators, SnappingPassesEveryPointThroughTheViewer)
{
    viewer->grid = 10;
    host.press(global(52, 57)).moveTo(global(76, 93), 40).hold(30).release();
    runWith(directAt(GDirectManipulator::kSnap));
    EXPECT_EQ(viewer->lines("manipulate"), (Lines{"manipulate 1 50,60", "manipulate 2 80,90", "manipulate 3 80,90"}));
}

TEST_F(Manipulators, CommandPressedMidDragLocksTheAxisChosenFromTheWholeWayUntilReleased)
{
    host.press(global(100, 100)).moveTo(global(130, 110), 40).hold(20);
    host.keyDown(ui::kKeyCommand).hold(20).moveTo(global(140, 115), 40).hold(20);
    host.moveTo(global(150, 160), 40).hold(20);
    host.keyUp(ui::kKeyCommand).hold(20).moveTo(global(155, 165), 40).hold(20).release();
    runWith(directAt(GDirectManipulator::kAxisLock));
    EXPECT_EQ(viewer->lines("manipulate"),
              (Lines{"manipulate 1 100,100", "manipulate 2 130,110", "manipulate 2 130,100", "manipulate 2 140,100",
                     "manipulate 2 150,100", "manipulate 2 150,160", "manipulate 2 155,165", "manipulate 3 155,165"}));
}

TEST_F(Manipulators, CommandHeldAtTheStartChoosesTheAxisAnewOnEveryPass)
{
    host.keyDown(ui::kKeyCommand).press(global(100, 100)).moveTo(global(130, 110), 40).hold(20);
    host.moveTo(global(110, 150), 40).hold(20).release().keyUp(ui::kKeyCommand);
    runWith(directAt(GDirectManipulator::kAxisLock));
    EXPECT_EQ(viewer->lines("manipulate"), (Lines{"manipulate 1 100,100", "manipulate 2 130,100",
                                                  "manipulate 2 100,150", "manipulate 3 100,150"}));
}

// Counts what the feedback hooks are told around scrolling.
class CountingFeedback : public GStringFeedbackManipHook {
public:
    explicit CountingFeedback(int* steps) : GStringFeedbackManipHook(nullptr), steps_(steps) {}
    void onStep(GManipulator* m, const UPoint& p) override
    {
        ++*steps_;
        GStringFeedbackManipHook::onStep(m, p);
    }

private:
    int* steps_;
};

TEST_F(Manipulators, AViewThatCannotScrollIsNotAskedAgainUntilThePointMoves)
{
    int steps = 0;
    host.press(global(100, 100)).moveTo(global(395, 100), 30).moveTo(global(405, 100), 20).hold(200);
    host.moveTo(global(410, 100), 20).hold(200).release();
    runWith([&](GViewer* view, const UPoint& where) {
        auto* m = new GDirectManipulator(view, where, GDirectManipulator::kAutoScroll, nullptr);
        m->addHook(new CountingFeedback(&steps));
        return static_cast<GManipulator*>(m);
    });
    // Two points outside: one hide and one show around each failed scroll, none while still.
    EXPECT_EQ(steps, 4);
}

TEST_F(Manipulators, ADragOutsideAScrollViewScrollsItsContent)
{
    viewer->setFrame(URect(0, 0, 800, 300), false);
    window->removeChild(viewer);
    auto* scroller = new lumetra::UScrollView(URect(0, 0, 400, 300), lumetra::UScrollView::kHorizontalBar, viewer, 0);
    window->addChild(scroller);
    run();
    host.press(global(300, 100)).moveTo(global(420, 100), 30).hold(40).release();
    runWith(directAt(GDirectManipulator::kAutoScroll));
    EXPECT_GT(scroller->getHScrollValue()->getValue(), 0);
    URect visible;
    viewer->getVisibleRect(visible);
    EXPECT_GT(visible.left, 0);
    viewer->retain();
    window->removeChild(scroller);
    scroller->setContentView(nullptr);
    scroller->release();
    window->addChild(viewer);
}

TEST_F(Manipulators, ARubberBandThatCatchesOneObjectReportsItOnce)
{
    StubObject* a = viewer->addObject("a", URect(60, 60, 80, 80));
    viewer->addObject("b", URect(200, 60, 220, 80));
    host.press(global(50, 50)).moveTo(global(100, 100), 40).hold(30).release();
    runWith([](GViewer* view, const UPoint& where) {
        return static_cast<GManipulator*>(
            new GSelectManipulator(view, where, reinterpret_cast<uintptr_t>(view->getSelection())));
    });
    EXPECT_EQ(viewer->lines("hit"), (Lines{"hit a"}));
    EXPECT_TRUE(viewer->getSelection()->contains(a));
    EXPECT_EQ(viewer->getSelection()->getCount(), 1);
    const Lines steps = viewer->lines("step");
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps.front(), "step 1 50,50");
    EXPECT_EQ(steps.back(), "step 3 100,100");
}

TEST_F(Manipulators, ARubberBandThatCatchesNothingLeavesTheSelection)
{
    StubObject* a = viewer->addObject("a", URect(300, 200, 320, 220));
    viewer->getSelection()->add(a);
    host.press(global(50, 50)).moveTo(global(100, 100), 40).hold(30).release();
    runWith([](GViewer* view, const UPoint& where) {
        return static_cast<GManipulator*>(new GSelectManipulator(view, where, 0));
    });
    EXPECT_EQ(viewer->getSelection()->getCount(), 1);
    EXPECT_TRUE(viewer->getSelection()->contains(a));
    EXPECT_TRUE(viewer->lines("hit").empty());
    EXPECT_TRUE(viewer->lines("show").empty());
    GSelectManipulator untracked(viewer, UPoint(10, 10), 0);
    EXPECT_FALSE(untracked.apply());
    GSelectManipulator viewless(nullptr, UPoint(10, 10), 0);
    EXPECT_FALSE(viewless.track());
}

auto lineAt()
{
    return [](GViewer* view, const UPoint& where) { return static_cast<GManipulator*>(new GLineManipulator(view, where)); };
}

TEST_F(Manipulators, ALineDrawnRightToLeftStartsAtItsLeftEnd)
{
    host.press(global(200, 100)).moveTo(global(50, 150), 40).hold(30).release();
    runWith(lineAt());
    ASSERT_EQ(viewer->actions.size(), 1u);
    const ReceivedAction& a = viewer->actions[0];
    EXPECT_EQ(a.category + "/" + a.name, "Edit/LineManipulation");
    EXPECT_EQ(a.attributes, (Lines{"Start", "End"}));
    ASSERT_EQ(a.points.size(), 2u);
    EXPECT_EQ(describe(a.points[0]), "50,150");
    EXPECT_EQ(describe(a.points[1]), "200,100");
}

TEST_F(Manipulators, ALineOfZeroLengthSendsNoAction)
{
    host.press(global(200, 100)).hold(50).release();
    runWith(lineAt());
    EXPECT_TRUE(viewer->actions.empty());
    EXPECT_EQ(viewer->lines("step").front(), "step 1 200,100");
    EXPECT_EQ(viewer->lines("step").back(), "step 3 200,100");
}

TEST_F(Manipulators, ALineEndStaysInsideItsLimit)
{
    host.press(global(100, 100)).moveTo(global(300, 250), 40).hold(30).release();
    runWith([](GViewer* view, const UPoint& where) {
        auto* line = new GLineManipulator(view, where);
        line->setLimit(URect(50, 50, 250, 200));
        return static_cast<GManipulator*>(line);
    });
    ASSERT_EQ(viewer->actions.size(), 1u);
    EXPECT_EQ(describe(viewer->actions[0].points[1]), "250,200");
}

// A fixed text for every point.
class FixedText : public GFeedbackTextProvider {
public:
    explicit FixedText(const char* text) : text_(text) {}
    bool getText(GViewer*, const UPoint&, CmStr& text) override
    {
        text = text_;
        return text_ != nullptr;
    }

private:
    const char* text_;
};

TEST_F(Manipulators, TheLabelIsFifteenRightAndOneHeightPlusTwoBelowThePoint)
{
    GStringFeedbackManipHook hook(new FixedText("1.2.1"));
    GDirectManipulator m(viewer, UPoint(100, 100), 0, nullptr);
    m.setState(GManipulator::kDragging);
    hook.onStep(&m, UPoint(100, 100));
    URect text;
    {
        UDrawPort port(window);
        port.setFont(feedbackFont(*viewer));
        port.getTextBounds("1.2.1", text);
    }
    const URect& label = hook.getLabelRect();
    EXPECT_EQ(label.left, 100 + 15);
    EXPECT_EQ(label.top, 100 + 2 + text.getHeight());
    EXPECT_EQ(label.getWidth(), text.getWidth() + 10);
    EXPECT_EQ(label.getHeight(), text.getHeight());
    // A clone shares the provider; either may go first.
    auto* copy = static_cast<GStringFeedbackManipHook*>(hook.clone());
    EXPECT_EQ(copy->getProvider(), hook.getProvider());
    m.setState(GManipulator::kEnding);
    hook.onStep(&m, UPoint(100, 100));
    EXPECT_TRUE(hook.getLabelRect().isEmpty());
    delete copy;
    GStringFeedbackManipHook none(new FixedText(nullptr));
    m.setState(GManipulator::kDragging);
    none.onStep(&m, UPoint(10, 10));
    EXPECT_TRUE(none.getLabelRect().isEmpty());
}

TEST_F(Manipulators, UpdateFeedbackTellsOnlyTextHooksAndPutsTheStateBack)
{
    int steps = 0;
    GDirectManipulator m(viewer, UPoint(10, 10), 0, nullptr);
    m.addHook(new CountingFeedback(&steps));
    m.addHook(new GManipulationHook());
    m.setState(GManipulator::kStarting);
    m.updateFeedback(true, UPoint(10, 10));
    m.updateFeedback(false, UPoint(10, 10));
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(m.getState(), GManipulator::kStarting);
    GNullManipulator yes(true), no(false);
    EXPECT_TRUE(yes.apply());
    EXPECT_FALSE(no.apply());
    EXPECT_EQ(yes.getOptions() & GManipulator::kBracketed, 0);
    EXPECT_EQ(m.getOptions() & GManipulator::kBracketed, GManipulator::kBracketed);
    EXPECT_TRUE(m.isA("GDirectManipulator") && m.isA("GManipulator") && m.isA("FShared"));
}

// An editor that notes the manipulation brackets.
class BracketEditor : public GEditController {
public:
    void setManipulating(bool on) override { log.push_back(on ? "begin" : "end"); }
    std::vector<std::string> log;
};

// Notes which of the three applies a tracked manipulation.
class NotingTool : public GTool {
public:
    explicit NotingTool(std::vector<std::string>* log) : log_(log) {}
    bool applyManipulation(GManipulator* m) override
    {
        log_->push_back("tool");
        return GTool::applyManipulation(m);
    }
    std::vector<std::string>* log_;
};

class NotingHandler : public GManipulationHandler {
public:
    explicit NotingHandler(std::vector<std::string>* log) : log_(log) {}
    bool apply(GManipulator*) override
    {
        log_->push_back("handler");
        return true;
    }
    std::vector<std::string>* log_;
};

TEST_F(Manipulators, TrackingIsBracketedForTheEditorAndAppliedByHandlerElseTool)
{
    BracketEditor editor;
    auto* unit = new GEditUnitController();
    editor.addUnit(unit);
    unit->addSubController(viewer);
    std::vector<std::string> applied;
    viewer->setTool(new NotingTool(&applied));
    NotingHandler handler(&applied);
    host.press(global(20, 20)).hold(30).release();
    runWith([&](GViewer* view, const UPoint& where) {
        auto* m = new GDirectManipulator(view, where, 0, nullptr);
        m->setHandler(&handler);
        return static_cast<GManipulator*>(m);
    });
    host.hold(600).press(global(20, 20)).hold(30).release();
    runWith(directAt(0));
    host.hold(600).press(global(20, 20)).hold(30).release();
    runWith([](GViewer*, const UPoint&) { return static_cast<GManipulator*>(new GNullManipulator(true)); });
    EXPECT_EQ(editor.log, (std::vector<std::string>{"begin", "end", "begin", "end"})) << "the null one is not bracketed";
    EXPECT_EQ(applied, (std::vector<std::string>{"handler", "tool", "tool"}));
    unit->removeSubController(viewer);
    editor.removeUnit(unit);
    unit->release();
}

TEST_F(Manipulators, APressWhileTrackingIsTakenAndIgnored)
{
    std::vector<bool> nested;
    viewer->onStep = [&](GManipulator*, const UPoint& p) {
        hook.make = directAt(0);
        nested.push_back(viewer->onMouseDown(p));
        EXPECT_TRUE(hook.make != nullptr) << "no manipulator was asked for";
        hook.make = nullptr;
    };
    host.press(global(50, 50)).moveTo(global(60, 60), 30).hold(30).release();
    runWith(lineAt());
    ASSERT_FALSE(nested.empty());
    for (bool taken : nested)
        EXPECT_TRUE(taken);
    EXPECT_FALSE(viewer->isTracking());
}

}} // namespace
} // namespace lumetra::testing
