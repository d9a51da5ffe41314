// The tempo curve under the mouse on the headless server: an Option-click puts a tempo event
// in, and moving on with the button held drags it, all as the user does it.
#include "editors/mastertrack/tests/TempoCurveScene.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GSelection.h"
#include "framework/editors/GTool.h"
#include "model/MModelServices.h"
#include "platform/ui/Events.h"
#include "transport/TGTransport.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class TempoViewerDrag : public WindowTest {
protected:
    TempoViewerDrag() { TGTransport::resetForTesting(); }
    ~TempoViewerDrag() override { MModelServices::resetForTesting(); }
    // "ticks bpm" of each event, separated by commas.
    static std::string curve(PTempoViewer* viewer)
    {
        std::vector<MTempoEvent*> events;
        viewer->tempoEvents(events);
        std::string text;
        for (MTempoEvent* e : events) {
            char item[48];
            std::snprintf(item, sizeof item, "%s%.0f %.0f", text.empty() ? "" : ", ", e->getStart(), double(e->getTempo()));
            text += item;
        }
        return text;
    }
};

TEST_F(TempoViewerDrag, AnOptionClickInsertsAndMovingOnDragsTheNewEvent)
{
    TempoCurveScene scene;
    UDocWindow* window = open<UDocWindow>(kCurveWindowFrame, "curve");
    PTempoViewer* viewer = scene.makeViewer();
    window->addChild(viewer);
    viewer->setTool(new GSelectTool());
    run();
    const std::string before = "0 120, 1920 60, 3840 240";
    ASSERT_EQ(curve(viewer), before);
    GActionProcessor& history = *scene.root->getActionProcessor();
    history.clear();

    // Column 100 (4800 ticks), row 50 of 100: 150 BPM. A click that stays put only inserts.
    auto at = [&](int32_t x, int32_t y) { return WindowTest::at(window, kCurveFrame.left + x, kCurveFrame.top + y); };
    // The pointer comes in first, so that the tool hears of the key.
    host.moveTo(at(90, 50)).hold(50).moveTo(at(100, 50)).hold(50);
    host.keyDown(ui::kKeyOption).hold(50).click(at(100, 50)).hold(600).keyUp(ui::kKeyOption).hold(600);
    run();
    EXPECT_EQ(curve(viewer), before + ", 4800 150");
    ASSERT_NE(history.getUndoAction(), nullptr);
    EXPECT_EQ(std::string(history.getUndoAction()->getDescription().text()), "Insert Tempo");
    history.undo();
    ASSERT_EQ(curve(viewer), before);

    // Pressed and moved 10 columns on: the event is inserted there and follows the mouse to
    // its column (5280 ticks), though the event itself changes the tempo at the column it
    // leaves (240 BPM before it, 150 after).
    host.moveTo(at(100, 50)).hold(50).keyDown(ui::kKeyOption).hold(50).press(at(100, 50)).moveTo(at(110, 50), 60).hold(300).release();
    host.keyUp(ui::kKeyOption).hold(600);
    run();
    std::vector<MTempoEvent*> events;
    viewer->tempoEvents(events);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(curve(viewer), before + ", 5280 150");
    EXPECT_FLOAT_EQ(events.back()->getTempo(), 150.0f);
    EXPECT_EQ(viewer->getSelection()->getCount(), 1);
    // Two steps: the move, then the insert.
    ASSERT_NE(history.getUndoAction(), nullptr);
    EXPECT_NE(std::string(history.getUndoAction()->getDescription().text()), "Insert Tempo");
    history.undo();
    EXPECT_EQ(curve(viewer), before + ", 4800 150");
    history.undo();
    EXPECT_EQ(curve(viewer), before);
    window->close();
    run();
}

// Every drag lands at the mouse's column, wherever in the handle it was pressed and whichever
// tempo lies on either side of the dragged event. Columns are of the curve (48 ticks each).
TEST_F(TempoViewerDrag, ADraggedEventLandsAtTheMousesColumn)
{
    struct Case {
        const char* what;
        bool insert;     // an Option-click at the press puts the event in first
        int32_t eventX;  // the event's column (its handle's centre)
        int32_t eventY;  // its row
        int32_t pressDx; // where in the handle the press is, from the centre
        int32_t moveDx;  // the mouse's travel
        const char* after;
    };
    const Case cases[] = {
        // The event at bar 2 turns 120 BPM into 60: ten columns right is 2400 ticks.
        {"jump, centre, right", false, 40, 80, 0, 10, "0 120, 2400 60, 3840 240"},
        {"jump, handle's left edge, right", false, 40, 80, -4, 10, "0 120, 2400 60, 3840 240"},
        {"jump, handle's last column, right", false, 40, 80, 3, 10, "0 120, 2400 60, 3840 240"},
        {"jump, centre, left", false, 40, 80, 0, -10, "0 120, 1440 60, 3840 240"},
        {"ramp's end, right", false, 80, 20, 0, 10, "0 120, 1920 60, 4320 240"},
        {"ramp's end, left", false, 80, 20, 0, -10, "0 120, 1920 60, 3360 240"},
        {"inserted, right", true, 100, 50, 0, 10, "0 120, 1920 60, 3840 240, 5280 150"},
        {"inserted, left", true, 100, 50, 0, -10, "0 120, 1920 60, 3840 240, 4320 150"},
        {"inserted, 15 columns right", true, 100, 50, 0, 15, "0 120, 1920 60, 3840 240, 5520 150"},
    };
    const std::string before = "0 120, 1920 60, 3840 240";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempoCurveScene scene;
        UDocWindow* window = open<UDocWindow>(kCurveWindowFrame, "curve");
        PTempoViewer* viewer = scene.makeViewer();
        window->addChild(viewer);
        viewer->setTool(new GSelectTool());
        run();
        ASSERT_EQ(curve(viewer), before);
        GActionProcessor& history = *scene.root->getActionProcessor();
        history.clear();
        auto at = [&](int32_t x, int32_t y) { return WindowTest::at(window, kCurveFrame.left + x, kCurveFrame.top + y); };
        const int32_t x = c.eventX + c.pressDx;
        host.moveTo(at(x - 10, c.eventY)).hold(50).moveTo(at(x, c.eventY)).hold(50);
        if (c.insert)
            host.keyDown(ui::kKeyOption).hold(50);
        host.press(at(x, c.eventY)).moveTo(at(x + c.moveDx, c.eventY), 60).hold(300).release();
        if (c.insert)
            host.keyUp(ui::kKeyOption);
        host.hold(600);
        run();
        EXPECT_EQ(curve(viewer), c.after);
        EXPECT_EQ(viewer->getSelection()->getCount(), 1);
        // The move is one step, undone to what was there before it.
        while (history.getUndoAction())
            history.undo();
        EXPECT_EQ(curve(viewer), before);
        window->close();
        run();
    }
}

}} // namespace
} // namespace lumetra::testing
