// A nudged range selection as the headless server shows it in test-font mode: the window
// after the nudge's own partial redraw is compared with a map painted from the geometry,
// the window without a range with the band's colours put over the range's new rectangle.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "editors/eventframework/MTimeView.h"
#include "editors/eventframework/tests/RangeNudgeScene.h"
#include "editors/eventframework/tests/SeenCapture.h"
#include "editors/timeview/PRangeSelection.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class RangeNudgeSeenTest : public WindowTest {
protected:
    void TearDown() override { UWindowManager::setLayoutInProgress(false); }
    raster::PixelMap shot(UWindow* window) { return windowAsItStands(host, window); }
    // The range's rectangle in the captured window's pixels.
    URect bandIn(RangeNudgeScene& scene)
    {
        URect rect;
        EXPECT_TRUE(scene.range()->getRect(scene.view(), rect));
        rect.bottom = rect.top + scene.view()->getHeight();
        return viewRectInWindow(scene.view(), scene.window(), rect);
    }
};

TEST_F(RangeNudgeSeenTest, ANudgedRangeIsDrawnAtItsNewPlaceAndNowhereElse)
{
    ASSERT_TRUE(raster::testFontMode());
    auto scene = std::make_unique<RangeNudgeScene>(false);
    const URect before = bandIn(*scene);
    const raster::PixelMap withBand = shot(scene->window());

    ASSERT_EQ(scene->nudge("Right"), 1);
    const URect after = bandIn(*scene);
    ASSERT_GT(after.left, before.left) << "one grid step to the right";
    const raster::PixelMap nudged = shot(scene->window());

    // The window without any range: the band's colours are what it puts over these.
    scene->range()->setShown(false);
    scene->range()->setRange(TTime(gSecondsDomain, 0.0), TTime(gSecondsDomain, 0.0));
    scene->window()->invalidateAll();
    const raster::PixelMap plain = shot(scene->window());
    std::map<uint32_t, uint32_t> band;
    int32_t changed = 0;
    for (int y = before.top; y < before.bottom; ++y)
        for (int x = before.left; x < before.right; ++x) {
            const uint32_t under = plain.color(x, y).packed(), over = withBand.color(x, y).packed();
            changed += under != over;
            auto [it, inserted] = band.emplace(under, over);
            ASSERT_TRUE(inserted || it->second == over) << "one band colour over each colour at " << x << "," << y;
        }
    ASSERT_GT(changed, 0) << "the band is drawn";

    raster::PixelMap expected(plain.width(), plain.height(), 32);
    raster::copyBits(plain, expected, plain.bounds(), expected.bounds(), raster::CopyMode::SrcCopy);
    for (int y = after.top; y < after.bottom; ++y)
        for (int x = after.left; x < after.right; ++x)
            if (auto it = band.find(plain.color(x, y).packed()); it != band.end())
                expected.setColor(x, y, raster::Rgb::fromPacked(it->second));
    expectGolden(nudged, expected, "range-nudge-seen", 0);
    scene.reset();
}

}} // namespace
} // namespace lumetra::testing
