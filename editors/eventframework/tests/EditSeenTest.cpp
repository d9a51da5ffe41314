// The event viewer's edits as the headless server shows them in test-font mode: the window
// after the edit is compared with the window before it, painted over with what the geometry
// says changed: the three copies of a repeated event one after another, or the event that
// shows on top once the other went behind it.

#include <gtest/gtest.h>

#include <memory>

#include "editors/eventframework/tests/EditSeenScene.h"
#include "editors/eventframework/tests/KeyViewer.h"
#include "editors/eventframework/tests/SeenCapture.h"
#include "model/MContext.h"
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

class EditSeenTest : public WindowTest {
protected:
    void TearDown() override { UWindowManager::setLayoutInProgress(false); }
    raster::PixelMap shot(UWindow* window) { return windowAsItStands(host, window); }
    // The rectangle an event is drawn in, in the window's pixels.
    URect drawnRect(EditSeenScene& scene, MEvent* event)
    {
        URect rect;
        scene.view()->getEventRect(event, scene.view()->currentContext(), rect, nullptr);
        return viewRectInWindow(scene.view(), scene.window(), rect);
    }
    static void paint(raster::PixelMap& map, const URect& r, int32_t color)
    {
        const raster::Rgb rgb = raster::Rgb::fromPacked(UColor::getNamedRGB(color));
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                map.setColor(x, y, rgb);
    }
    static raster::PixelMap copyOf(const raster::PixelMap& plain)
    {
        raster::PixelMap expected(plain.width(), plain.height(), 32);
        raster::copyBits(plain, expected, plain.bounds(), expected.bounds(), raster::CopyMode::SrcCopy);
        return expected;
    }
};

TEST_F(EditSeenTest, RepeatThreeTimesShowsThreeCopiesOneAfterAnother)
{
    ASSERT_TRUE(raster::testFontMode());
    auto scene = std::make_unique<EditSeenScene>(EditSeenScene::kRepeat, false);
    const raster::PixelMap before = shot(scene->window());
    ASSERT_EQ(scene->edit(), 1);
    const raster::PixelMap after = shot(scene->window());
    raster::PixelMap expected = copyOf(before);
    int32_t copies = 0;
    for (MEvent* event : scene->events()) {
        if (event == scene->edited() || event == scene->other())
            continue;
        ++copies;
        paint(expected, drawnRect(*scene, event), EditSeenScene::kEventColor);
    }
    EXPECT_EQ(copies, 3);
    // At 7, 9 and 11 s, 8 px a second: each copy starts where the one before ends.
    const URect first = drawnRect(*scene, scene->edited());
    EXPECT_EQ(drawnRect(*scene, scene->events()[1]).left, first.right);
    expectGolden(after, expected, "repeat-three-seen", 0);
}

TEST_F(EditSeenTest, MoveToBackShowsTheOtherEventOnTop)
{
    ASSERT_TRUE(raster::testFontMode());
    auto scene = std::make_unique<EditSeenScene>(EditSeenScene::kToBack, false);
    const raster::PixelMap before = shot(scene->window());
    ASSERT_EQ(scene->edit(), 1);
    const raster::PixelMap after = shot(scene->window());
    raster::PixelMap expected = copyOf(before);
    paint(expected, drawnRect(*scene, scene->other()), EditSeenScene::kBackColor);
    EXPECT_NE(compareImages(before, expected, 0).count, 0) << "the other event was hidden before";
    expectGolden(after, expected, "move-to-back-seen", 0);
}

}} // namespace
} // namespace lumetra::testing
