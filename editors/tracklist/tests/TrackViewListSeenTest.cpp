// The track view list in test-font mode as the headless server shows it: five rows at the
// rectangles of the row scale, the locator strip behind them, a range over rows 1 and 2,
// compared with a picture put together from the list alone and each row drawn alone at
// its rectangle.

#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeScale.h"
#include "transport/TTime.h"
#include "editors/tracklist/PTrackView.h"
#include "editors/tracklist/PTrackViewList.h"
#include "editors/tracklist/tests/TrackListScene.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/Png.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/model/PTrackList.h"
#include "ui/controls/UScale.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class TrackViewListSeen : public WindowTest {
protected:
    raster::PixelMap shot(UWindow* window)
    {
        window->invalidateAll();
        run();
        host.server().flush();
        const raster::PixelMap taken = host.server().captureWindow(static_cast<ui::Window*>(window->getWindowRef()));
        raster::PixelMap copy(taken.width(), taken.height(), 32);
        raster::copyBits(taken, copy, taken.bounds(), copy.bounds(), raster::CopyMode::SrcCopy);
        return copy;
    }
    // The pixel of a capture at a point of the list.
    static uint32_t at(const raster::PixelMap& shot, UWindow* window, UView* view, int32_t x, int32_t y)
    {
        const auto* shown = static_cast<ui::Window*>(window->getWindowRef());
        UPoint p(x, y);
        view->localToWindow(p);
        return shot.color(shown->contentRect().left - shown->structureRect().left + p.x,
                          shown->contentRect().top - shown->structureRect().top + p.y)
            .packed();
    }
};

TEST_F(TrackViewListSeen, RowsLocatorStripAndRangeWhereTheGeometryPutsThem)
{
    ASSERT_TRUE(raster::testFontMode());
    TrackListScene scene;
    run();
    PTrackViewList* list = scene.list();
    ASSERT_EQ(list->countTrackViews(), 5);
    UScale* rows = list->getRowScale();
    for (int32_t row = 0; row < 5; ++row) {
        int32_t top = 0, bottom = 0;
        rows->getPosition(row, top);
        rows->getPosition(row + 1, bottom);
        EXPECT_EQ(list->getTrackView(row)->getFrame(), URect(0, top, list->getWidth(), bottom)) << row;
        // The range over rows 1 and 2 selects exactly those rows.
        EXPECT_EQ(list->getTrackView(row)->getEntry()->isSelected(), row == 1 || row == 2) << row;
    }

    const raster::PixelMap seen = shot(scene.window());
    if (const char* dump = std::getenv("LUMETRA_DUMP_SEEN"))
        raster::writePng(seen, dump);
    int32_t below = 0;
    rows->getPosition(5, below);
    int32_t x5 = 0, x10 = 0, x25 = 0, x45 = 0;
    list->getTimeScale()->timeToPixel(TTime(gSecondsDomain, 5.5), x5);
    list->getTimeScale()->timeToPixel(TTime(gSecondsDomain, 11.0), x10);
    list->getTimeScale()->timeToPixel(TTime(gSecondsDomain, 25.0), x25);
    list->getTimeScale()->timeToPixel(TTime(gSecondsDomain, 45.0), x45);
    // The locator strip shows in the rows and below them; outside it the backgrounds differ.
    EXPECT_EQ(at(seen, scene.window(), list, x10, below + 3), at(seen, scene.window(), list, x5, 2));
    EXPECT_NE(at(seen, scene.window(), list, x10, below + 3), at(seen, scene.window(), list, x45, below + 3));
    // The range shows on rows 1 and 2 only.
    int32_t top1 = 0, top3 = 0;
    rows->getPosition(1, top1);
    rows->getPosition(3, top3);
    EXPECT_NE(at(seen, scene.window(), list, x25 - 30, top1 + 1), at(seen, scene.window(), list, x25 - 30, top3 + 1));

    // Taken out, each row is the test's reference until it goes back in.
    const raster::PixelMap expected = paintRowsAlone(list, [&] { return shot(scene.window()); });
    EXPECT_EQ(compareImages(shot(scene.window()), seen, 0).count, 0) << "the same again with every row back";
    expectGolden(seen, expected, "track-view-list-seen");
}

}} // namespace
} // namespace lumetra::testing
