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
namespace {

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

    // Pressed and moved 10 columns on: the event is inserted there and follows the mouse.
    host.moveTo(at(100, 50)).hold(50).keyDown(ui::kKeyOption).hold(50).press(at(100, 50)).moveTo(at(110, 50), 60).hold(300).release();
    host.keyUp(ui::kKeyOption).hold(600);
    run();
    // It lands between where it went in and the mouse's 10 columns on (5280 ticks): the drag
    // counts from where the pointer left the click square.
    std::vector<MTempoEvent*> events;
    viewer->tempoEvents(events);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(curve(viewer).substr(0, before.size()), before);
    EXPECT_GT(events.back()->getStart(), 4800.0 + 4 * kCurveTicksPerPixel);
    EXPECT_LE(events.back()->getStart(), 5280.0);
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

} // namespace
} // namespace lumetra::testing
