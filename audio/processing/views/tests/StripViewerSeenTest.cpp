// The strip viewer of "Detect Silence" as the headless window server shows it: the detected
// regions as bands across the full height behind the waveform, in each channel's lane the
// open and close thresholds as lines mirrored about the lane's middle with their handles at
// the left and right edges, against the checked-in golden; a drag of a handle sets its
// threshold, and a new detection replaces the regions shown.
#include "audio/clips/PRegionClip.h"
#include "audio/processing/shaping/PEvtdetection.h"
#include "audio/processing/views/PStripAudioClipViewer.h"
#include "audio/processing/views/tests/ProcessWindowTest.h"
#include "audio/processing/views/tests/StripViewerScene.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDocWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Scene = StripViewerScene;
using Spans = std::vector<std::pair<int32_t, int32_t>>;

class StripViewerSeen : public ProcessWindowTest {
protected:
    StripViewerSeen() : scene(folder.path())
    {
        window = open<UDocWindow>(URect(40, 60, 40 + Scene::kWidth + 20, 60 + Scene::kHeight + 20), "Detect Silence");
        viewer = scene.addViewer(window);
        run();
    }
    ~StripViewerSeen() override
    {
        window->close();
        run();
    }
    // The window as shown, frame and all; its content's corner is noted.
    raster::PixelMap shown()
    {
        host.server().flush();
        ui::Window* w = window->server();
        const raster::Rect structure = w->structureRect(), content = w->contentRect();
        contentX = content.left - structure.left;
        contentY = content.top - structure.top;
        return host.server().captureWindow(w);
    }
    // The colour at the viewer's local point.
    uint32_t at(const raster::PixelMap& picture, int32_t x, int32_t y) const
    {
        return picture.color(contentX + Scene::kLeft + x, contentY + Scene::kTop + y).packed();
    }
    static int32_t columnOf(int32_t frame) { return int32_t(int64_t(frame) * Scene::kWidth / Scene::kFrames); }

    Scene scene;
    UDocWindow* window = nullptr;
    PStripAudioClipViewer* viewer = nullptr;
    int32_t contentX = 0, contentY = 0;
};

TEST_F(StripViewerSeen, RegionsThresholdsAndHandlesSitWhereTheirValuesPutThem)
{
    // The detection found the left channel's burst and the right one's, each from its
    // first sample above 0.3 (the fifth and sixth of its tone).
    ASSERT_EQ(viewer->getRegions().size(), 2u);
    const auto [firstStart, firstLength] = viewer->getRegions()[0];
    const auto [secondStart, secondLength] = viewer->getRegions()[1];
    EXPECT_EQ(firstStart, 2004);
    EXPECT_EQ(secondStart, 12005);

    const raster::PixelMap picture = shown();
    const int32_t lane = Scene::kHeight / 2;
    // A band reaches from the top to the bottom row; outside the bands the ground shows.
    const int32_t inside = columnOf(firstStart + firstLength / 2);
    const int32_t outside = columnOf(9000);
    const uint32_t band = at(picture, inside, 1);
    const uint32_t ground = at(picture, outside, 1);
    EXPECT_NE(band, ground);
    EXPECT_EQ(at(picture, inside, Scene::kHeight - 2), band);
    EXPECT_EQ(at(picture, columnOf(secondStart + secondLength / 2), 1), band) << "both regions alike";
    EXPECT_NE(at(picture, columnOf(firstStart) - 2, 1), band) << "the band starts at its region";

    // The thresholds' lines, at (1 - gain) x the half lane below each lane's top and as far
    // above its bottom; each in its own colour, both unlike the ground.
    struct Row {
        const char* name;
        double gain;
    };
    const Row rows[] = {{"open", scene.open->getFloatValue()}, {"close", scene.close->getFloatValue()}};
    uint32_t colours[2] = {};
    for (int32_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(rows[k].name);
        const int32_t upper = PStripAudioClipViewer::lineY(rows[k].gain, 0, lane);
        EXPECT_EQ(upper, int32_t(std::lround((1.0 - rows[k].gain) * (lane / 2))));
        EXPECT_EQ(upper, k == 0 ? 21 : 25) << "0.15 in single precision lies just above 0.15";
        colours[k] = at(picture, outside, upper);
        EXPECT_NE(colours[k], ground);
        for (int32_t top : {0, lane}) {
            EXPECT_EQ(at(picture, outside, top + upper - 0), colours[k]);
            EXPECT_EQ(at(picture, outside, top + lane - 1 - upper), colours[k]) << "mirrored below the middle";
        }
    }
    EXPECT_NE(colours[0], colours[1]);
    // The open handle at the left edge, the close handle at the right, each on its line.
    const int32_t openY = PStripAudioClipViewer::lineY(scene.open->getFloatValue(), 0, lane);
    const int32_t closeY = PStripAudioClipViewer::lineY(scene.close->getFloatValue(), 0, lane);
    EXPECT_EQ(at(picture, 2, openY - 2), colours[0]);
    EXPECT_EQ(at(picture, Scene::kWidth - 3, closeY - 2), colours[1]);
    EXPECT_NE(at(picture, Scene::kWidth / 2, openY - 2), colours[0]) << "no handle in the middle";

    expectGolden(picture, LUMETRA_PROCESSING_VIEWS_TEST_DATA, "strip-audio-clip-viewer");
}

// The handles are hit within half their height of the line and their width of the edge
// (the open one tested first); a drag sets the gain of the point, mirrored below the middle.
TEST_F(StripViewerSeen, HandlesAreHitAtTheirEdgesAndDragsSetTheirThresholds)
{
    const int32_t lane = Scene::kHeight / 2;
    const int32_t openY = PStripAudioClipViewer::lineY(scene.open->getFloatValue(), 0, lane);
    const int32_t closeY = PStripAudioClipViewer::lineY(scene.close->getFloatValue(), 0, lane);
    const int32_t half = PStripAudioClipViewer::kHandleHeight / 2;
    const int32_t w = PStripAudioClipViewer::kHandleWidth;
    struct Row {
        int32_t x, y;
        PStripAudioClipViewer::Handle handle;
    };
    const Row rows[] = {
        {0, openY, PStripAudioClipViewer::kOpenHandle},
        {w - 1, openY + half, PStripAudioClipViewer::kOpenHandle},
        {w, openY, PStripAudioClipViewer::kNoHandle},
        {0, openY + half + 1, PStripAudioClipViewer::kNoHandle},
        {0, lane + openY - half, PStripAudioClipViewer::kOpenHandle}, // the second lane's
        {Scene::kWidth - 1, closeY, PStripAudioClipViewer::kCloseHandle},
        {Scene::kWidth - w, closeY - half, PStripAudioClipViewer::kCloseHandle},
        {Scene::kWidth - w - 1, closeY, PStripAudioClipViewer::kNoHandle},
        {Scene::kWidth - 1, closeY - half - 1, PStripAudioClipViewer::kNoHandle},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.x << ", " << row.y);
        EXPECT_EQ(viewer->handleAt(UPoint(row.x, row.y)), row.handle);
    }
    // Gains along a lane: 1 at the edges, 0 at the middle, clamped beyond.
    EXPECT_DOUBLE_EQ(PStripAudioClipViewer::gainAt(0, 0, lane), 1.0);
    EXPECT_DOUBLE_EQ(PStripAudioClipViewer::gainAt(lane / 2, 0, lane), 0.0);
    EXPECT_DOUBLE_EQ(PStripAudioClipViewer::gainAt(lane / 4, 0, lane), 0.5);
    // Below the middle the lower line counts from the bottom row: 28 rows of 30 above it.
    EXPECT_DOUBLE_EQ(PStripAudioClipViewer::gainAt(lane / 2 + 1, 0, lane), 1.0 - 28.0 / 30.0);
    EXPECT_DOUBLE_EQ(PStripAudioClipViewer::gainAt(lane - 1, 0, lane), 1.0);
    EXPECT_DOUBLE_EQ(PStripAudioClipViewer::gainAt(-5, 0, lane), 1.0);

    viewer->dragTo(PStripAudioClipViewer::kOpenHandle, UPoint(3, lane / 4));
    EXPECT_FLOAT_EQ(scene.open->getFloatValue(), 0.5f);
    EXPECT_FLOAT_EQ(scene.close->getFloatValue(), 0.15f) << "the other threshold stays";
    viewer->dragTo(PStripAudioClipViewer::kCloseHandle, UPoint(Scene::kWidth - 2, lane + lane - 1 - lane / 4));
    EXPECT_FLOAT_EQ(scene.close->getFloatValue(), 0.5f) << "in the second lane, below its middle";
    // The value's change redraws the line where the new gain puts it.
    const raster::PixelMap picture = shown();
    const int32_t moved = PStripAudioClipViewer::lineY(0.5, 0, lane);
    EXPECT_EQ(at(picture, Scene::kWidth / 2 + 7, moved), at(picture, 2, moved)) << "the line runs across";
}

// A press on the open handle, moved down while held, drags the open threshold along and
// leaves the close one; a press beside the handles moves nothing.
TEST_F(StripViewerSeen, APressOnAHandleDragsItsThresholdWhileTheButtonIsDown)
{
    const int32_t lane = Scene::kHeight / 2;
    const int32_t openY = PStripAudioClipViewer::lineY(scene.open->getFloatValue(), 0, lane);
    auto global = [this](int32_t x, int32_t y) {
        UPoint p(x, y);
        viewer->localToGlobal(p);
        return raster::pt(p.x, p.y);
    };
    // Held at rows 24 and then 15 of the first lane: gains 0.2 and 0.5.
    host.hold(100).press(global(4, openY)).moveTo(global(4, 24), 20).moveTo(global(4, 15), 40).hold(20).release();
    ui::EventRecord down;
    ASSERT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 600));
    UController::getEventRecord() = down;
    EXPECT_TRUE(viewer->onMouseDown(UPoint(4, openY)));
    run();
    EXPECT_FLOAT_EQ(scene.open->getFloatValue(), 0.5f);
    EXPECT_FLOAT_EQ(scene.close->getFloatValue(), 0.15f);

    host.hold(100).press(global(Scene::kWidth / 2, openY)).moveTo(global(Scene::kWidth / 2, 5), 20).release();
    ASSERT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 600));
    UController::getEventRecord() = down;
    viewer->onMouseDown(UPoint(Scene::kWidth / 2, openY));
    run();
    EXPECT_FLOAT_EQ(scene.open->getFloatValue(), 0.5f) << "no handle there";
}

TEST_F(StripViewerSeen, ANewDetectionReplacesTheRegionsShown)
{
    ASSERT_EQ(viewer->getRegions().size(), 2u);
    const int32_t first = viewer->getRegions()[0].first;
    // Above both bursts' peaks nothing opens: the regions go.
    scene.work->parameters().openThreshold = 950;
    scene.work->parameters().closeThreshold = 900;
    scene.work->detect();
    EXPECT_TRUE(viewer->getRegions().empty());
    scene.work->parameters().openThreshold = 300;
    scene.work->parameters().closeThreshold = 150;
    scene.work->parameters().preRoll = 10; // 441 frames
    scene.work->detect();
    ASSERT_EQ(viewer->getRegions().size(), 2u);
    EXPECT_EQ(viewer->getRegions()[0].first, first - 441);
    viewer->forgetRegions();
    EXPECT_TRUE(viewer->getRegions().empty());
}

}} // namespace
} // namespace lumetra::testing
