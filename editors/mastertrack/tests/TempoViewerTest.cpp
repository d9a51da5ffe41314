// The tempo curve: rows and tempi at every zoom bound, the kind and tempo of selected runs,
// Option-click inserts that never put two events on one tick, the first event pinned in
// drags, and the curve inside the editor's content.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/eventframework/MTimeEditController.h"
#include "editors/mastertrack/PMasterTrackEditController.h"
#include "editors/mastertrack/PTempoScale.h"
#include "editors/mastertrack/PTempoViewer.h"
#include "editors/timeview/PTimeScale.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GSelection.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "model/commands/MTempoCommand.h"
#include "transport/TGTransport.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// 24 ticks a pixel: a 4/4 bar is 80 pixels wide.
constexpr double kTicksPerPixel = 24.0;
constexpr int32_t kBar = 1920;

TEST(TempoRowTest, TempoAtRowStepsByZoom)
{
    struct Case {
        int32_t height;
        int32_t y;
        double bpm;
    };
    // Each zoom bound at the limit, one pixel-per-BPM step below and above it: the table's
    // comparisons are strict, so 3000 rows (10 px a BPM) still round to quarters.
    const Case cases[] = {
        {300, 153, 145.0},     {300, 151, 150.0},                          // p = 1: steps of 5
        {1197, 603, 149.0},    {1200, 603, 149.0},    {1203, 603, 149.75},  // p = 4: whole BPM, above it quarters
        {2997, 1507, 149.25},  {3000, 1504, 149.5},   {3003, 1504, 149.8},  // p = 10: quarters, above it tenths
        {29997, 15007, 149.92}, {30000, 15010, 149.9}, {30003, 15007, 149.95}, // p = 100: fiftieths, above it hundredths
        {27, 12, 180.0},       {30, 11, 180.0},       {33, 12, 190.0},      // 10 BPM a pixel: steps of 30, below it 10
        {300, 299, 1.0},       {300, 300, 1.0},       {300, 301, 1.0},      // the bottom rows never go below 1
        {30003, 30002, 1.0},   {3000, 2999, 1.0},
        {0, 0, 1.0},           {0, 10, 1.0},                                // no height: 1 BPM, no division
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PTempoViewer::tempoAtRow(c.y, c.height), c.bpm, 1e-9) << "h " << c.height << " y " << c.y;
}

TEST(TempoRowTest, RowsAndKeysMapBothWays)
{
    EXPECT_EQ(PTempoViewer::tempoToRow(300.0, 300), 0);
    EXPECT_EQ(PTempoViewer::tempoToRow(0.0, 300), 300);
    EXPECT_EQ(PTempoViewer::tempoToRow(120.0, 100), 60);
    // Truncated towards zero: 100 - 33.33 is row 66.
    EXPECT_EQ(PTempoViewer::tempoToRow(100.0, 100), 66);
    EXPECT_EQ(PTempoViewer::tempoToRow(120.0, 0), 0);
}

class TempoViewerTest : public WindowTest {
protected:
    void SetUp() override
    {
        TGTransport::resetForTesting();
        auto* node = new MListNode("root");
        root = new MRoot(nullptr, "song");
        root->setNode(node);
        node->release();
        node->setRoot(root);
        root->setLength(600.0);
        root->setFlag(MRoot::kUnattached, false);
        scale = new PTimeScale();
        scale->setMaps(root->getTempoMap(), root->getSignatureMap());
        scale->setBarsBeatsLinear(root->getTempoMap(), root->getSignatureMap());
        scale->setResolution(kTicksPerPixel);
        context = new MEditContext(root, root->getTempoTrack()->getNode());
        view = new PTempoViewer(URect(0, 0, 800, 300), context);
        view->setTimeScale(scale);
    }
    void TearDown() override
    {
        view->release();
        context->release();
        scale->release();
        root->getActionProcessor()->clear();
        root->getNode()->setRoot(nullptr);
        root->release();
        MModelServices::resetForTesting();
    }
    GActionProcessor& history() { return *root->getActionProcessor(); }
    std::string undoText() { return history().getUndoAction() ? history().getUndoAction()->getDescription().text() : ""; }
    // Tempo events after the first (120 BPM at 0), straight into the track.
    void add(double ticks, float bpm, int32_t kind)
    {
        MTempoTrackAccessor writer(root->getTempoTrack()->getTempoNode(), MAccessor::kWrite);
        ASSERT_TRUE(writer.insert(new MTempoEvent(ticks, bpm, kind)));
    }
    std::vector<MTempoEvent*> events() const
    {
        std::vector<MTempoEvent*> list;
        view->tempoEvents(list);
        return list;
    }
    // "ticks bpm kind" of each event, separated by commas.
    std::string curve() const
    {
        std::string text;
        for (MTempoEvent* e : events()) {
            char item[64];
            std::snprintf(item, sizeof item, "%s%.0f %.2f %d", text.empty() ? "" : ", ", e->getStart(),
                          double(e->getTempo()), e->getType());
            text += item;
        }
        return text;
    }
    void select(std::initializer_list<int32_t> indices)
    {
        const std::vector<MTempoEvent*> list = events();
        GSelection* selection = view->getSelection();
        selection->removeAll();
        for (int32_t i : indices)
            selection->add(list.at(size_t(i)));
        view->showSelection(selection);
    }

    MRoot* root = nullptr;
    PTimeScale* scale = nullptr;
    MEditContext* context = nullptr;
    PTempoViewer* view = nullptr;
};

TEST_F(TempoViewerTest, ConstructionSetsFlagsOptionsAndHandles)
{
    EXPECT_EQ(view->getViewerFlags() & PTempoViewer::kViewerFlags, PTempoViewer::kViewerFlags);
    EXPECT_EQ(view->getOptions(), PTempoViewer::kViewerOptions);
    EXPECT_EQ(view->getMinGridLevel(), 1);
    EXPECT_EQ(view->getDataNode(), root->getTempoTrack()->getTempoNode());
    add(2 * kBar, 150.0f, MTempoEvent::kRamp);
    URect r;
    ASSERT_TRUE(view->getEventRect(events()[1], context, r));
    // Bar 3 is at column 160; 150 BPM of 300 rows is row 150.
    EXPECT_EQ(r, URect(156, 146, 164, 154));
    int32_t key = 0, y = 0;
    ASSERT_TRUE(view->yToKey(150, key));
    EXPECT_EQ(key, 15000);
    ASSERT_TRUE(view->keyToY(12000, y));
    EXPECT_EQ(y, 180);
    EXPECT_EQ(PTempoViewer::getTempoSnapOffset(), UPoint(4, 4));
    // A drag asks the time view for it: the tempo viewer's answer replaces the base's.
    UPoint offset;
    EXPECT_TRUE(static_cast<MTimeView*>(view)->getSnapOffset(UPoint(156, 146), nullptr, offset));
    EXPECT_EQ(offset, UPoint(4, 4));
}

TEST_F(TempoViewerTest, KindChangesOnlyOnARunOfSelectedEvents)
{
    add(1 * kBar, 100.0f, MTempoEvent::kJump);
    add(2 * kBar, 110.0f, MTempoEvent::kJump);
    add(3 * kBar, 130.0f, MTempoEvent::kJump);
    const std::string jumps = "0 120.00 0, 1920 100.00 0, 3840 110.00 0, 5760 130.00 0";
    auto* unitContext = new MEditContext(root, root->getNode());
    auto* unit = new PMasterTrackEditController(unitContext);
    view->setController(unit);
    auto* kinds = static_cast<UStringListValue*>(unit->getValue("tempoKind"));
    auto* newKinds = static_cast<UStringListValue*>(unit->getValue("newTempoKind"));
    struct Case {
        std::vector<int32_t> selected;
        bool enabled;
        std::string after;
    };
    const Case cases[] = {
        // Three in a row: the latest two arrive by ramp, the earliest keeps its own kind.
        {{1, 2, 3}, true, "0 120.00 0, 1920 100.00 0, 3840 110.00 1, 5760 130.00 1"},
        // Out of selection order, still a run.
        {{3, 2}, true, "0 120.00 0, 1920 100.00 0, 3840 110.00 0, 5760 130.00 1"},
        // A gap: nothing changes.
        {{0, 2, 3}, false, jumps},
        {{1, 3}, false, jumps},
        // One event: nothing changes either, but new events will be ramps.
        {{2}, false, jumps},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        for (MTempoEvent* e : events())
            if (e->getType() != MTempoEvent::kJump) {
                MTempoTypeCommand back(e, view->getDataNode(), MTempoEvent::kJump);
                back.execute();
            }
        history().clear();
        newKinds->setValue(0);
        GSelection* selection = view->getSelection();
        selection->removeAll();
        for (int32_t i : c.selected)
            selection->add(events().at(size_t(i)));
        view->showSelection(selection);
        view->refreshValues();
        EXPECT_EQ(kinds->isEnabled(), c.enabled);
        kinds->changeValue(MTempoEvent::kRamp);
        EXPECT_EQ(curve(), c.after);
        EXPECT_EQ(undoText(), c.after == jumps ? "" : "Set Tempo Kind");
        EXPECT_EQ(newKinds->getValue(), MTempoEvent::kRamp);
    }
    view->setController(nullptr);
    unit->release();
    unitContext->release();
}

TEST_F(TempoViewerTest, TempoValueSetsTheOneSelectedEventOrTheFixedTempo)
{
    add(1 * kBar, 100.0f, MTempoEvent::kJump);
    auto* unitContext = new MEditContext(root, root->getNode());
    auto* unit = new PMasterTrackEditController(unitContext);
    view->setController(unit);
    auto* tempo = static_cast<UFloatValue*>(unit->getValue("tempo"));
    EXPECT_FALSE(tempo->isEnabled());
    select({1});
    view->refreshValues();
    ASSERT_TRUE(tempo->isEnabled());
    EXPECT_FLOAT_EQ(tempo->getFloatValue(), 100.0f);
    tempo->changeFloatValue(140.0f);
    EXPECT_EQ(curve(), "0 120.00 0, 1920 140.00 0");
    EXPECT_EQ(undoText(), "Set Tempo");
    select({0, 1});
    view->refreshValues();
    EXPECT_FALSE(tempo->isEnabled());

    // Switched off: the value is the fixed tempo, changed at once without an undo step.
    history().clear();
    root->getTempoTrack()->setRehearsalMode(true);
    view->refreshValues();
    EXPECT_TRUE(tempo->isEnabled());
    tempo->changeFloatValue(90.0f);
    EXPECT_FLOAT_EQ(root->getTempoTrack()->getRehearsalTempo(), 90.0f);
    EXPECT_EQ(curve(), "0 120.00 0, 1920 140.00 0");
    EXPECT_EQ(undoText(), "");
    view->setController(nullptr);
    unit->release();
    unitContext->release();
}

TEST_F(TempoViewerTest, OptionClickInsertsWithoutDoublingATick)
{
    add(2 * kBar, 100.0f, MTempoEvent::kJump);
    add(3 * kBar, 100.0f, MTempoEvent::kJump);
    history().clear();
    GSelectTool tool;
    tool.setModifiers(UKeyCode::kOption);
    // Bar 2 (column 80) at row 150: a new 150 BPM jump, selected.
    GManipulator* m = view->findObjectAt(&tool, UPoint(80, 150));
    ASSERT_NE(m, nullptr);
    m->release();
    EXPECT_EQ(curve(), "0 120.00 0, 1920 150.00 0, 3840 100.00 0, 5760 100.00 0");
    EXPECT_EQ(undoText(), "Insert Tempo");
    ASSERT_EQ(view->getSelection()->getCount(), 1);
    EXPECT_TRUE(view->getSelection()->contains(events()[1]));
    // Beside a handle at bar 3 but outside it: the event there gives way to the new one.
    m = view->findObjectAt(&tool, UPoint(160, 60));
    ASSERT_NE(m, nullptr);
    m->release();
    const std::string replaced = "0 120.00 0, 1920 150.00 0, 3840 240.00 0, 5760 100.00 0";
    EXPECT_EQ(curve(), replaced);
    // At the first event's tick nothing goes in.
    m = view->findObjectAt(&tool, UPoint(0, 30));
    if (m)
        m->release();
    EXPECT_EQ(curve(), replaced);
    // On a handle the base handles the click.
    EXPECT_EQ(view->findObjectAt(&tool, UPoint(80, 150)), nullptr);
    history().undo();
    EXPECT_EQ(curve(), "0 120.00 0, 1920 150.00 0, 3840 100.00 0, 5760 100.00 0");
}

TEST_F(TempoViewerTest, DragsKeepTheFirstEventAtZero)
{
    add(2 * kBar, 100.0f, MTempoEvent::kJump);
    auto* drag = new UDragPack(nullptr, view, 0);
    UPoint p(37, 40);
    select({1});
    view->snapPoint(p, drag);
    EXPECT_EQ(p.x, 37);
    select({0, 1});
    view->snapPoint(p, drag);
    EXPECT_EQ(p.x, 0);
    UPoint negative(-5, 40);
    view->snapPoint(negative, nullptr);
    EXPECT_EQ(negative.x, 0);
    // Switched off, nothing moves.
    root->getTempoTrack()->setRehearsalMode(true);
    UPoint off(-5, 40);
    view->snapPoint(off, nullptr);
    EXPECT_EQ(off.x, -5);
    drag->release();
}

TEST_F(TempoViewerTest, SwitchedOffOptionClickLeavesTheEventsAlone)
{
    add(2 * kBar, 100.0f, MTempoEvent::kJump);
    root->getTempoTrack()->setRehearsalMode(true);
    history().clear();
    GSelectTool select;
    select.setModifiers(UKeyCode::kOption);
    GManipulator* m = view->findObjectAt(&select, UPoint(100, 100));
    if (m)
        m->release();
    EXPECT_EQ(curve(), "0 120.00 0, 3840 100.00 0");
    EXPECT_EQ(undoText(), "");
}

TEST_F(TempoViewerTest, SlowDrawingLeavesOneEventPerStretchAndUndoesInOneStep)
{
    add(5 * kBar, 100.0f, MTempoEvent::kJump); // column 400, outside the drawn columns
    history().clear();
    GDrawTool tool;
    GManipulator* m = view->findObjectAt(&tool, UPoint(100, 150));
    ASSERT_NE(m, nullptr);
    m->setState(0);
    view->manipulate(m, UPoint(100, 150));
    m->setState(GManipulator::kDragging);
    // Two pixels at a time: 106 is the last before 108, 8 from the start, and so on.
    for (int32_t x = 102; x <= 130; x += 2)
        view->manipulate(m, UPoint(x, 150));
    m->setState(GManipulator::kEnding);
    view->manipulate(m, UPoint(130, 150));
    m->release();
    EXPECT_EQ(curve(), "0 120.00 0, 2544 150.00 0, 2736 150.00 0, 2928 150.00 0, 3120 150.00 0, 9600 100.00 0");
    EXPECT_EQ(undoText(), "Insert Tempi");
    EXPECT_EQ(view->getSelection()->getCount(), 4);
    history().undo();
    EXPECT_EQ(curve(), "0 120.00 0, 9600 100.00 0");
    EXPECT_EQ(undoText(), "");

    // Drawing back over an event removes it (a stretch of 8 or more keeps the last drawn
    // one); on the first event's tick nothing goes in.
    m = view->findObjectAt(&tool, UPoint(405, 60));
    m->setState(0);
    view->manipulate(m, UPoint(405, 60));
    m->setState(GManipulator::kDragging);
    view->manipulate(m, UPoint(395, 60));
    view->manipulate(m, UPoint(0, 60));
    m->setState(GManipulator::kEnding);
    view->manipulate(m, UPoint(0, 60));
    m->release();
    EXPECT_EQ(curve(), "0 120.00 0, 9480 240.00 0, 9720 240.00 0");
    EXPECT_EQ(undoText(), "Insert Tempi");
}

TEST_F(TempoViewerTest, DragsAndTheDrawToolShowTheTimeAndTheTempoUnderTheMouse)
{
    struct Case {
        int32_t y;
        const char* tempo;
    };
    // The top row, the middle and the bottom rows, where the tempo stays at 1.
    const Case cases[] = {{0, " / 300.00 bpm"}, {1, " / 300.00 bpm"}, {150, " / 150.00 bpm"},
                          {298, " / 1.00 bpm"}, {299, " / 1.00 bpm"}, {300, " / 1.00 bpm"}};
    auto* drag = new UDragPack(nullptr, view, 0);
    GDrawTool tool;
    GManipulator* m = view->findObjectAt(&tool, UPoint(100, 150));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->countHooks(), 1);
    auto* hook = dynamic_cast<GStringFeedbackManipHook*>(m->getHook(0));
    ASSERT_NE(hook, nullptr);
    ASSERT_NE(hook->getProvider(), nullptr);
    for (const Case& c : cases) {
        const UPoint where(100, c.y);
        CmStr time;
        ASSERT_TRUE(view->MTimeView::getDropText(where, drag, time));
        ASSERT_FALSE(time.isEmpty());
        const std::string expected = std::string(time.text()) + c.tempo;
        // The drag feedback asks the view through the base class.
        GViewer* base = view;
        CmStr dropped;
        EXPECT_TRUE(base->getDropText(where, drag, dropped));
        EXPECT_EQ(std::string(dropped.text()), expected) << c.y;
        CmStr drawn;
        EXPECT_TRUE(hook->getProvider()->getText(view, where, drawn));
        EXPECT_EQ(std::string(drawn.text()), expected) << c.y;
    }
    // What is not an outgoing drag gets the base's answer.
    CmStr plain, other;
    EXPECT_EQ(view->getDropText(UPoint(100, 150), root, plain), view->MEventViewer::getDropText(UPoint(100, 150), root, other));
    EXPECT_EQ(std::string(plain.text()), std::string(other.text()));
    m->release();
    drag->release();
}

TEST_F(TempoViewerTest, SwitchedOffDraggingSetsTheFixedTempo)
{
    add(2 * kBar, 100.0f, MTempoEvent::kJump);
    root->getTempoTrack()->setRehearsalMode(true);
    history().clear();
    GDrawTool draw;
    GSelectTool select;
    for (GTool* tool : std::initializer_list<GTool*>{&draw, &select}) {
        GManipulator* m = view->findObjectAt(tool, UPoint(100, 100));
        ASSERT_NE(m, nullptr);
        m->setState(GManipulator::kDragging);
        view->manipulate(m, UPoint(120, 150));
        m->release();
        EXPECT_FLOAT_EQ(root->getTempoTrack()->getRehearsalTempo(), 150.0f);
        root->getTempoTrack()->setRehearsalTempo(120.0f);
    }
    EXPECT_EQ(curve(), "0 120.00 0, 3840 100.00 0");
    EXPECT_EQ(undoText(), "");
}

TEST_F(TempoViewerTest, BarSnappingFollowsTheSignatureInForce)
{
    {
        // 3/4 from bar 3 on: bars of 1440 ticks from 3840.
        MSignatureTrackAccessor writer(root->getSignatureTrack()->getSignatureNode(), MAccessor::kWrite);
        ASSERT_TRUE(writer.insert(new MTimeSignatureEvent(2 * kBar, 3, 4)));
    }
    struct Case {
        double ticks;
        double bar;
    };
    const Case cases[] = {
        {959, 0}, {960, 1920}, {961, 1920},       // half a 4/4 bar goes up
        {3840 + 719, 3840}, {3840 + 720, 5280},   // half a 3/4 bar
        {3840 + 721, 5280}, {3839, 3840}, {0, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(view->nearestBarStart(c.ticks), c.bar) << c.ticks;
}

TEST_F(TempoViewerTest, PressOnTheCurveSelectsTheEventsAroundIt)
{
    add(2 * kBar, 60.0f, MTempoEvent::kJump);  // column 160, row 240
    add(4 * kBar, 240.0f, MTempoEvent::kJump); // column 320, row 60
    GSelectTool tool;
    struct Case {
        UPoint point;
        bool hit;
        std::vector<int32_t> selected;
    };
    // 120 BPM (row 180) runs from 0 to 160, 60 BPM (row 240) from 160 to 320.
    const Case cases[] = {
        {UPoint(100, 185), true, {0, 1}},  // 5 px below the line
        {UPoint(100, 175), true, {0, 1}},  // 5 px above
        {UPoint(100, 186), false, {}},     // 6 px off
        {UPoint(200, 236), true, {1, 2}},
        {UPoint(163, 210), true, {0, 1}},  // beside the riser of the jump at 160
        {UPoint(166, 210), false, {}},     // 6 px beside it
        {UPoint(160, 240), false, {}},     // on a handle: the base's click
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y));
        view->getSelection()->removeAll();
        GManipulator* m = view->findObjectAt(&tool, c.point);
        EXPECT_EQ(m != nullptr, c.hit);
        if (m)
            m->release();
        std::vector<int32_t> selected;
        const std::vector<MTempoEvent*> list = events();
        for (size_t i = 0; i < list.size(); ++i)
            if (view->getSelection()->contains(list[i]))
                selected.push_back(int32_t(i));
        EXPECT_EQ(selected, c.selected);
    }
}

TEST_F(TempoViewerTest, ContentHoldsTheCurveUnderTheSignatureRow)
{
    auto* unitContext = new MEditContext(root, root->getNode());
    auto* unit = new PMasterTrackEditController(unitContext);
    UView* content = unit->createLaneContent(URect(0, 0, 400, 320), PMasterTrackEditController::kLeftMargin, 400);
    ASSERT_NE(content, nullptr);
    ASSERT_NE(unit->getVerticalScale(), nullptr);
    EXPECT_DOUBLE_EQ(unit->getVerticalScale()->getZoom(), 1.0);
    EXPECT_DOUBLE_EQ(unit->getVerticalScale()->getMinZoom(), 1.0);
    EXPECT_DOUBLE_EQ(unit->getVerticalScale()->getMaxZoom(), 100.0);
    std::vector<UView*> stack{content};
    PTempoViewer* viewer = nullptr;
    while (!stack.empty() && !viewer) {
        UView* v = stack.back();
        stack.pop_back();
        viewer = dynamic_cast<PTempoViewer*>(v);
        v->getChildren(stack);
    }
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->getObserved(), unit->getVerticalScale());
    EXPECT_NE(viewer->getTempoScale(), nullptr);
    // Zooming in makes the curve taller than its scroll view, and the ruler as tall.
    UView* scroll = viewer->getScrollView();
    ASSERT_NE(scroll, nullptr);
    unit->getVerticalScale()->setZoom(2.0);
    viewer->update(unit->getVerticalScale(), 0);
    EXPECT_EQ(viewer->getHeight(), 2 * scroll->getHeight());
    EXPECT_EQ(viewer->getTempoScale()->getTempoScale()->getHeight(), viewer->getHeight());
    // A resize with resize-notify on follows the zoom again; without it nothing changes.
    const URect frame = viewer->getFrame();
    viewer->setResizeNotify(false);
    viewer->setFrame(URect(frame.left, frame.top, frame.right, frame.top + 50), false);
    EXPECT_EQ(viewer->getHeight(), 50);
    viewer->setResizeNotify(true);
    viewer->setFrame(URect(frame.left, frame.top, frame.right, frame.top + 60), false);
    EXPECT_EQ(viewer->getHeight(), 2 * scroll->getHeight());
    unit->release();
    content->release();
    unitContext->release();
}

TEST_F(TempoViewerTest, ZoomingKeepsTheScrollPositionAndStartsInTheMiddle)
{
    auto* unitContext = new MEditContext(root, root->getNode());
    auto* unit = new PMasterTrackEditController(unitContext);
    UView* content = unit->createLaneContent(URect(0, 0, 400, 320), PMasterTrackEditController::kLeftMargin, 400);
    ASSERT_NE(content, nullptr);
    std::vector<UView*> stack{content};
    PTempoViewer* viewer = nullptr;
    while (!stack.empty() && !viewer) {
        UView* v = stack.back();
        stack.pop_back();
        viewer = dynamic_cast<PTempoViewer*>(v);
        v->getChildren(stack);
    }
    ASSERT_NE(viewer, nullptr);
    auto* scroll = dynamic_cast<lumetra::UScrollView*>(viewer->getScrollView());
    ASSERT_NE(scroll, nullptr);
    UValue* position = scroll->getVScrollValue();
    ASSERT_NE(position, nullptr);
    UScale* zoom = unit->getVerticalScale();
    auto zoomTo = [&](double factor) {
        zoom->setZoom(factor);
        viewer->update(zoom, 0);
    };
    // With nothing to scroll before, the zoom in shows the middle.
    position->setMax(position->getMin());
    ASSERT_EQ(position->getNormalized(), 0.0f);
    zoomTo(2.0);
    ASSERT_EQ(viewer->getHeight(), 2 * scroll->getHeight());
    EXPECT_NEAR(position->getNormalized(), 0.5f, 0.01f);
    // From a quarter down, and from the top and the bottom, the same place stays in view.
    for (float at : {0.25f, 0.0f, 1.0f}) {
        zoomTo(2.0);
        position->setNormalized(at);
        zoomTo(4.0);
        EXPECT_EQ(viewer->getHeight(), 4 * scroll->getHeight()) << at;
        EXPECT_EQ(viewer->getTempoScale()->getTempoScale()->getHeight(), viewer->getHeight()) << at;
        EXPECT_NEAR(position->getNormalized(), at, 0.01f) << at;
    }
    // The same height again leaves the position alone, and brings a stray ruler back to it.
    position->setNormalized(0.75f);
    PTempoScale* ruler = viewer->getTempoScale()->getTempoScale();
    URect f = ruler->getFrame();
    ruler->setFrame(URect(f.left, f.top, f.right, f.top + 10), true);
    zoomTo(4.0);
    EXPECT_EQ(ruler->getHeight(), viewer->getHeight());
    EXPECT_NEAR(position->getNormalized(), 0.75f, 0.01f);
    unit->release();
    content->release();
    unitContext->release();
}

TEST_F(TempoViewerTest, ACloneSharesTheValuesAndTrackAndReleasesWhatItRetained)
{
    auto* unitContext = new MEditContext(root, root->getNode());
    auto* unit = new PMasterTrackEditController(unitContext);
    view->setController(unit);
    PTempoScaleView ruler(URect(0, 0, 25, 300), 20, 0);
    view->setTempoScale(&ruler);
    const char* names[] = {"mouseBPM", "tempoKind", "newTempoKind", "tempo"};
    std::vector<int32_t> counts;
    for (const char* name : names)
        counts.push_back(unit->getValue(name)->getRetainCount());
    auto* track = static_cast<MEvent*>(root->getTempoTrack());
    const int32_t trackCount = track->getRetainCount();

    auto* copy = dynamic_cast<PTempoViewer*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getClassName(), "PTempoViewer");
    EXPECT_EQ(copy->getRetainCount(), 1);
    EXPECT_EQ(copy->getTempoScale(), &ruler);
    EXPECT_EQ(copy->getTempoTrack(), root->getTempoTrack());
    EXPECT_EQ(copy->getOptions(), view->getOptions());
    EXPECT_EQ(track->getRetainCount(), trackCount + 1);
    for (size_t i = 0; i < counts.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(unit->getValue(names[i])->getRetainCount(), counts[i] + 1);
    }
    copy->release();
    EXPECT_EQ(track->getRetainCount(), trackCount);
    for (size_t i = 0; i < counts.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(unit->getValue(names[i])->getRetainCount(), counts[i]);
    }
    // The source still owns the values it answers for.
    EXPECT_EQ(unit->getValue("tempo")->getOwner(), view);
    EXPECT_EQ(unit->getValue("tempoKind")->getOwner(), view);

    struct Steeper : PTempoViewer {};
    auto* steeper = new Steeper();
    EXPECT_EQ(steeper->clone(), nullptr);
    steeper->release();
    view->setTempoScale(nullptr);
    view->setController(nullptr);
    unit->release();
    unitContext->release();
}

}} // namespace
} // namespace lumetra::testing
