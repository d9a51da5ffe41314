// The event viewer's drag feedback as the headless server shows it in test-font mode: the
// window with the feedback is compared with the window before the drag, painted over with
// what the geometry says the feedback covers: the dragged events' copies at their new
// place, or the drop marker over the lane under the mouse (the whole height without lanes).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "editors/eventframework/MEventDragFeedback.h"
#include "editors/eventframework/tests/DragFeedbackScene.h"
#include "editors/eventframework/tests/KeyViewer.h"
#include "editors/eventframework/tests/SeenCapture.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/draw/UColor.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class DragFeedbackSeenTest : public WindowTest {
protected:
    void TearDown() override { UWindowManager::setLayoutInProgress(false); }
    raster::PixelMap shot(UWindow* window) { return windowAsItStands(host, window); }
    void expectPainted(DragFeedbackScene::Kind kind, const std::vector<URect>& rects, int32_t color,
                       const char* golden)
    {
        ASSERT_TRUE(raster::testFontMode());
        auto scene = std::make_unique<DragFeedbackScene>(kind, false);
        const raster::PixelMap plain = shot(scene->window());
        ASSERT_FALSE(scene->showFeedback().isEmpty());
        const raster::PixelMap shown = shot(scene->window());
        raster::PixelMap expected(plain.width(), plain.height(), 32);
        raster::copyBits(plain, expected, plain.bounds(), expected.bounds(), raster::CopyMode::SrcCopy);
        const raster::Rgb rgb = raster::Rgb::fromPacked(UColor::getNamedRGB(color));
        for (const URect& each : rects) {
            const URect r = viewRectInWindow(scene->view(), scene->window(), each);
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    expected.setColor(x, y, rgb);
        }
        expectGolden(shown, expected, golden, 0);
        scene.reset();
    }
};

TEST_F(DragFeedbackSeenTest, TheOutlineShowsTheDraggedEventsAtTheirNewPlace)
{
    // a (5 s, key 6) and b (10 s, key 5), 2 s long, 10 s later and one key lower.
    expectPainted(DragFeedbackScene::kOutline, {URect(120, 40, 136, 50), URect(160, 50, 176, 60)},
                  DragFeedbackScene::kEventColor, "drag-outline-seen");
}

TEST_F(DragFeedbackSeenTest, TheDropMarkerStandsOverTheLaneUnderTheMouse)
{
    expectPainted(DragFeedbackScene::kMarkerOnLane, {URect(123, 40, 125, 50)}, MEventDragFeedback::kDropMarkerColor,
                  "drop-marker-seen");
}

TEST_F(DragFeedbackSeenTest, WithoutLanesTheDropMarkerSpansTheWholeHeight)
{
    expectPainted(DragFeedbackScene::kMarkerNoLanes, {URect(123, 0, 125, 100)}, MEventDragFeedback::kDropMarkerColor,
                  "drop-marker-no-lanes-seen");
}

}} // namespace
} // namespace lumetra::testing
