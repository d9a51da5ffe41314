// A range over three tracks as the headless server shows it in the editor window: the
// contiguous range as one block, tracks 1, 3 and 4 as one block per row, and the range a
// swap brings in, its rectangle grown by 30 pixels scrolled into view. Each capture is
// compared with the same window without the range, on which the test paints the blocks
// the geometry gives in the range colour.

#include "editors/timeview/PRangeSelectTool.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/tests/RangeScene.h"
#include "editors/timeview/tests/TimeEditorFixture.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/draw/UColor.h"

#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class RangeSeenTest : public TimeEditorTest {
protected:
    void SetUp() override
    {
        TimeEditorTest::SetUp();
        scene.reset();
        range = std::make_unique<RangeScene>();
        window = range->window();
        run();
    }
    void TearDown() override
    {
        range.reset();
        TimeEditorTest::TearDown();
    }
    raster::PixelMap shot()
    {
        window->invalidateAll();
        run();
        const raster::PixelMap taken = capture();
        raster::PixelMap copy(taken.width(), taken.height(), 32);
        raster::copyBits(taken, copy, taken.bounds(), copy.bounds(), raster::CopyMode::SrcCopy);
        return copy;
    }
    // The window with the range hidden, and the blocks painted on it in view coordinates,
    // clipped to the view's visible part.
    raster::PixelMap expected(const std::vector<URect>& blocks)
    {
        PRangeSelection* own = range->range();
        own->setShown(false);
        raster::PixelMap map = shot();
        own->setShown(true);
        const UColor& c = PRangeSelection::getRangeBackColor();
        const raster::Rgb rgb{c.red, c.green, c.blue};
        const auto* shown = static_cast<ui::Window*>(window->getWindowRef());
        const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
        URect visible;
        range->view()->getVisibleRect(visible);
        for (URect block : blocks) {
            block.intersect(visible);
            for (int32_t y = block.top; y < block.bottom; ++y)
                for (int32_t x = block.left; x < block.right; ++x) {
                    UPoint at(x, y);
                    range->view()->localToWindow(at);
                    map.setColor(content.left - structure.left + at.x, content.top - structure.top + at.y, rgb);
                }
        }
        return map;
    }
    static URect rows(int32_t x1, int32_t x2, int32_t first, int32_t last)
    {
        return URect(x1, first * kRangeRowHeight, x2, (last + 1) * kRangeRowHeight);
    }

    std::unique_ptr<RangeScene> range;
};

TEST_F(RangeSeenTest, AContiguousRangeIsOneBlock)
{
    range->showContiguous();
    const raster::PixelMap seen = shot();
    expectGolden(seen, expected({rows(50, 150, 1, 3)}), "range-contiguous-seen");
}

TEST_F(RangeSeenTest, TracksApartAreABlockPerRow)
{
    range->showSplit();
    const raster::PixelMap seen = shot();
    expectGolden(seen, expected({rows(50, 150, 1, 1), rows(50, 150, 3, 4)}), "range-split-seen");
}

TEST_F(RangeSeenTest, TheSwappedInRangeIsScrolledIntoViewWithItsMargin)
{
    PRangeSelectTool* tool = range->tool();
    // The alternate: 60 .. 70 s over tracks 5 and 6, out of sight right of the view.
    PRangeSelection* own = range->range();
    own->setRange(TTime(gSecondsDomain, 60.0), TTime(gSecondsDomain, 70.0));
    own->setTracks(5, 6);
    ASSERT_TRUE(tool->swapSelection());
    range->showSplit();
    run();
    ASSERT_TRUE(tool->swapSelection());
    EXPECT_EQ(own->getStart().getValue(), 60.0);
    URect rect, visible;
    ASSERT_TRUE(own->getRect(rect));
    EXPECT_EQ(rect, rows(600, 700, 5, 6));
    ASSERT_TRUE(range->view()->getVisibleRect(visible));
    URect grown = rect;
    grown.inset(-PRangeSelectTool::kSwapMargin);
    grown.intersect(URect(0, 0, range->view()->getWidth(), range->view()->getHeight()));
    EXPECT_TRUE(visible.contains(grown)) << "visible " << visible.left << ".." << visible.right;
    EXPECT_TRUE(own->isShown());
    const raster::PixelMap seen = shot();
    expectGolden(seen, expected({rect}), "range-swapped-seen");
}

}} // namespace
} // namespace lumetra::testing
