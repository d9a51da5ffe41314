// Edge and slip drags in test-font mode on the headless server, the window taken in the
// middle of the drag: twenty selected events sized by one end edge show every one at its
// new length, compared with the rows drawn alone once the edit is done; a slipped event
// shows its offset beside the mouse, compared with the window after the slip with that
// text's label drawn alone where the drag put it.

#include <cstdlib>
#include <string>

#include "editors/eventframework/PSizeEventManipulator.h"
#include "editors/eventframework/PSlipEventManipulator.h"
#include "framework/editors/EditorDrawing.h"
#include "ui/draw/UDrawPort.h"
#include "editors/tracklist/tests/TrackListScene.h"
#include "editors/tracklist/tools/tests/EditToolFixture.h"
#include "framework/editors/GTool.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/Png.h"
#include "platform/ui/testsupport/GoldenImage.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The window as the server shows it.
raster::PixelMap capture(ui::UiTestHost& host, UWindow* window) { return captureShown(host, window); }

// Takes the window at every drag step: the last one is the preview where the mouse stopped.
class PreviewShot : public GManipulationHook {
public:
    PreviewShot(ui::UiTestHost* host, UWindow* window, raster::PixelMap* shot) : host_(host), window_(window), shot_(shot)
    {
    }
    CmObject* clone() const override { return new PreviewShot(*this); }
    void onStep(GManipulator* manipulator, const UPoint&) override
    {
        if (manipulator->getState() != GManipulator::kDragging)
            return;
        window_->invalidateAll();
        UController::getController()->processUpdates();
        *shot_ = capture(*host_, window_);
    }

private:
    ui::UiTestHost* host_;
    UWindow* window_;
    raster::PixelMap* shot_;
};

class EndSizeTool : public GTool {
public:
    CmObject* clone() const override { return nullptr; }
    GManipulator* mouseDown(GViewer* viewer, const UPoint& where) override
    {
        auto* event = dynamic_cast<MEvent*>(viewer->getObjectAt(where));
        URect rect;
        if (!event || !viewer->getObjectRect(event, rect))
            return nullptr;
        auto* made = new PSizeEventManipulator(viewer, where,
                                               GSizeManipulator::kRightEdge | GSizeManipulator::kSizeSelection, rect,
                                               URect(), event, true);
        made->addHook(new PreviewShot(host, window, &shot));
        made->setOffset(UPoint(rect.right - where.x, 0));
        return made;
    }
    ui::UiTestHost* host = nullptr;
    UWindow* window = nullptr;
    raster::PixelMap shot{1, 1, 32};
};

class ManipulatorSeen : public EditToolTest {};

TEST_F(ManipulatorSeen, TwentyEventsShowTheirNewLengthsWhileTheEdgeIsDragged)
{
    ASSERT_TRUE(raster::testFontMode());
    addRowsAndSelection(3);
    editor->getSnapValue()->setValue(0); // exact: the mouse's own times
    auto* tool = useTool<EndSizeTool>();
    tool->host = &host;
    tool->window = window;
    std::vector<MEvent*> events;
    for (int32_t i = 0; i < PSizeEventManipulator::kLiveLimit; ++i) {
        events.push_back(addEvent(tracks[size_t(i % 3)], 1.0 + 3.0 * (i / 3), 1.0));
        selection->add(events.back());
    }
    rebuild();
    run();
    const int32_t pps = pixelOf(1.0) - pixelOf(0.0);
    ASSERT_GT(pps, 4);
    URect visible;
    view->getVisibleRect(visible);
    const int32_t x = pixelOf(1.5) - visible.left;
    // The first event's end from 2 s to 2.5 s: every end follows, a gap of half a second
    // left before the next event of its row.
    gesture(0, inRow(0, x), {inRow(0, x + pps / 4), inRow(0, x + pps / 2)});
    const raster::PixelMap& seen = tool->shot;
    ASSERT_GT(seen.width(), 1);
    if (const char* dump = std::getenv("LUMETRA_DUMP_SEEN"))
        raster::writePng(seen, std::string(dump) + "-size-preview.png");
    for (MEvent* e : events)
        ASSERT_DOUBLE_EQ(e->getLength(), 1.5);

    // Done, the events are where the preview showed them: each row drawn alone.
    const raster::PixelMap expected = paintRowsAlone(view, [&] {
        window->invalidateAll();
        run();
        return capture(host, window);
    });
    expectGolden(seen, expected, "size-preview-twenty");
}

// Takes the window as it is at every drag step, with the label the slip's own text hook
// (its first) has just drawn.
class LabelShot : public GManipulationHook {
public:
    LabelShot(ui::UiTestHost* host, UWindow* window, raster::PixelMap* shot, URect* label)
        : host_(host), window_(window), shot_(shot), label_(label)
    {
    }
    CmObject* clone() const override { return new LabelShot(*this); }
    void onStep(GManipulator* manipulator, const UPoint&) override
    {
        if (manipulator->getState() != GManipulator::kDragging)
            return;
        *shot_ = capture(*host_, window_);
        *label_ = static_cast<GStringFeedbackManipHook*>(manipulator->getHook(0))->getLabelRect();
    }

private:
    ui::UiTestHost* host_;
    UWindow* window_;
    raster::PixelMap* shot_;
    URect* label_;
};

class SlipShotTool : public GTool {
public:
    CmObject* clone() const override { return nullptr; }
    GManipulator* mouseDown(GViewer* viewer, const UPoint& where) override
    {
        auto* event = dynamic_cast<MEvent*>(viewer->getObjectAt(where));
        if (!event)
            return nullptr;
        auto* made = new PSlipEventManipulator(viewer, where, event);
        made->addHook(new LabelShot(host, window, &shot, &label));
        return made;
    }
    ui::UiTestHost* host = nullptr;
    UWindow* window = nullptr;
    raster::PixelMap shot{1, 1, 32};
    URect label;
};

// Content of ten seconds: the offset runs from 0 to 10 less the length.
class TenSecondClip : public TestEvent {
public:
    using TestEvent::TestEvent;
    CmObject* clone() const override { return new TenSecondClip(*this); }
    bool getValueLimits(const MContext&, double& minimum, double& maximum) override
    {
        minimum = 0.0;
        maximum = 10.0 - getLength();
        return true;
    }
};

TEST_F(ManipulatorSeen, ASlippedEventShowsItsOffsetBesideTheMouse)
{
    ASSERT_TRUE(raster::testFontMode());
    addRowsAndSelection(3);
    editor->getSnapValue()->setValue(0);
    auto* tool = useTool<SlipShotTool>();
    tool->host = &host;
    tool->window = window;
    auto* clip = new TenSecondClip(10.0, 4.0);
    clip->setOffset(3.0);
    tracks[1]->getNode()->addEvent(clip);
    rebuild();
    run();
    const int32_t pps = pixelOf(1.0) - pixelOf(0.0);
    URect visible;
    view->getVisibleRect(visible);
    const int32_t x = pixelOf(12.0) - visible.left;
    // One and a half seconds to the right.
    gesture(0, inRow(1, x), {inRow(1, x + pps), inRow(1, x + pps + pps / 2)});
    const raster::PixelMap& seen = tool->shot;
    ASSERT_GT(seen.width(), 1);
    ASSERT_FALSE(tool->label.isEmpty());
    if (const char* dump = std::getenv("LUMETRA_DUMP_SEEN"))
        raster::writePng(seen, std::string(dump) + "-slip-text.png");
    EXPECT_DOUBLE_EQ(clip->getOffset(), 1.5);

    // The window after the slip, and the offset's label alone at the drag's place.
    window->invalidateAll();
    run();
    {
        UDrawPort port(window);
        drawFeedbackLabel(port, tool->label, "1.500", feedbackFont(*view));
    }
    const raster::PixelMap expected = capture(host, window);
    expectGolden(seen, expected, "slip-text");
}

}} // namespace
} // namespace lumetra::testing
