// The overview strip of a one-unit editor: the whole range across its width with a box
// for the visible part; dragging the box, its edges and a band in the upper half.

#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeOverview.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/tests/LaneEditorScene.h"
#include "model/MModelServices.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "transport/TGTransport.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr int32_t kWidth = 600;

class OverviewTest : public WindowTest {
protected:
    void SetUp() override
    {
        TGTransport::resetForTesting();
        auto* scheme = new UScheme();
        resetScheme(scheme);
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        // One unit in the standard layout over 0 .. 60 s: the overview shows 0.1 s a pixel.
        scene = std::make_unique<LaneEditorScene>(kWidth, 300, std::vector<int32_t>{200},
                                                  PEditUnitController::kStandardLayout, 60.0);
        editor = scene->editor();
        overview = static_cast<PTimeOverview*>(editor->getOverviewView());
        run();
    }
    void TearDown() override
    {
        scene.reset();
        UScheme::resetSchemes();
        MModelServices::resetForTesting();
    }
    void show(double start, double end)
    {
        ASSERT_TRUE(editor->setVisibleRange(TTime(gSecondsDomain, start), TTime(gSecondsDomain, end), true, false));
        run();
    }
    raster::Point at(int32_t x, int32_t y) const
    {
        UPoint p(x, y);
        overview->localToGlobal(p);
        return raster::Point{int16_t(p.y), int16_t(p.x)};
    }
    double visible(bool end)
    {
        TTime s, e;
        editor->getVisibleRange(s, e);
        return (end ? e : s).convertInto(gSecondsDomain);
    }
    uint32_t seen(int32_t x, int32_t y)
    {
        host.server().flush();
        const auto* shown = static_cast<ui::Window*>(scene->window()->getWindowRef());
        const raster::PixelMap shot = host.server().captureWindow(shown);
        const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
        UPoint p(x, y);
        overview->localToWindow(p);
        return shot.color(content.left - structure.left + p.x, content.top - structure.top + p.y).packed();
    }

    std::unique_ptr<LaneEditorScene> scene;
    PTimeEditController* editor = nullptr;
    PTimeOverview* overview = nullptr;
};

TEST_F(OverviewTest, ItFitsTheWholeRangeAndFramesTheVisiblePart)
{
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->getFrame(), URect(0, 0, kWidth, 38));
    EXPECT_DOUBLE_EQ(overview->getTimeScale()->getResolution(), 0.1);
    EXPECT_NE(overview->getTimeScale(), editor->getTimeScale()) << "a scale of its own";
    show(10.0, 20.0);
    int32_t x0 = 0, x1 = 0;
    overview->boxPixels(x0, x1);
    EXPECT_EQ(x0, 100);
    EXPECT_EQ(x1, 200);
    // The whole strip: the background, the box framed in 18 from (x0, 0) to (x1, 38) and
    // inset by one pixel in 19.
    host.server().flush();
    const auto* shown = static_cast<ui::Window*>(scene->window()->getWindowRef());
    const raster::PixelMap shot = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    const UColor& back = overview->getBackgroundBrush().getColor();
    const uint32_t background = back.index >= 0 ? UColor::getNamedRGB(back.index) : back.getRGB();
    const int32_t h = overview->getHeight();
    raster::PixelMap strip(kWidth, h, 32), expected(kWidth, h, 32);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            UPoint p(x, y);
            overview->localToWindow(p);
            strip.setColor(x, y, shot.color(content.left - structure.left + p.x, content.top - structure.top + p.y));
            uint32_t rgb = background;
            const bool inBox = x >= x0 && x < x1;
            if (inBox && (x == x0 || x == x1 - 1 || y == 0 || y == h - 1))
                rgb = UColor::getNamedRGB(18);
            else if (inBox && (x == x0 + 1 || x == x1 - 2 || y == 1 || y == h - 2))
                rgb = UColor::getNamedRGB(19);
            expected.setColor(x, y, raster::Rgb::fromPacked(rgb));
        }
    expectGolden(strip, expected, "overview-seen");
}

TEST_F(OverviewTest, ANarrowBoxIsTwoAdjacentLines)
{
    // Under 3 pixels: two lines, in 18 and 19.
    show(10.0, 10.2);
    int32_t x0 = 0, x1 = 0;
    overview->boxPixels(x0, x1);
    ASSERT_LT(x1 - x0, 3);
    EXPECT_EQ(seen(x0, 20), UColor::getNamedRGB(18));
    EXPECT_EQ(seen(x0 + 1, 20), UColor::getNamedRGB(19));
    EXPECT_NE(seen(x0 + 2, 20), UColor::getNamedRGB(19));
}

TEST_F(OverviewTest, DraggingTheBoxStopsAtEitherEndKeepingItsLength)
{
    show(10.0, 20.0);
    host.drag(at(150, 30), at(-200, 30), 6, 300).release();
    run();
    EXPECT_NEAR(visible(false), 0.0, 1e-6);
    EXPECT_NEAR(visible(true), 10.0, 0.05);
    host.drag(at(50, 30), at(900, 30), 6, 300).release();
    run();
    EXPECT_NEAR(visible(true), 60.0, 0.05);
    EXPECT_NEAR(visible(false), 50.0, 0.05);
}

TEST_F(OverviewTest, TheEdgesZoomAndTheLeftOneWinsForANarrowBox)
{
    show(10.0, 20.0);
    // Within 10 pixels of the right edge: the end follows the mouse.
    host.drag(at(195, 30), at(300, 30), 4, 200).release();
    run();
    EXPECT_NEAR(visible(false), 10.0, 0.05);
    EXPECT_NEAR(visible(true), 30.0, 0.05);
    // A box of 15 pixels: 7 pixels in is within 10 of either edge, and the left one wins.
    show(10.0, 11.5);
    host.drag(at(107, 30), at(50, 30), 4, 200).release();
    run();
    EXPECT_NEAR(visible(false), 5.0, 0.05);
    EXPECT_NEAR(visible(true), 11.5, 0.05);
}

TEST_F(OverviewTest, AnUpperHalfClickWithoutMovingKeepsTheRangeAndADragShowsTheBand)
{
    show(10.0, 20.0);
    host.click(at(400, 5));
    run();
    EXPECT_NEAR(visible(false), 10.0, 1e-6);
    EXPECT_NEAR(visible(true), 20.0, 1e-6);
    // The band starts one pixel wide at the click and its left edge follows the mouse,
    // swapping past the right one: it spans 301 .. 400.
    host.drag(at(300, 5), at(400, 5), 4, 200).release();
    run();
    EXPECT_NEAR(visible(false), 30.1, 0.05);
    EXPECT_NEAR(visible(true), 40.0, 0.05);
}

}} // namespace
} // namespace lumetra::testing
