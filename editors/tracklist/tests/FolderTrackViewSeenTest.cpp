// A closed folder of three tracks in test-font mode: its part shows one lane per track,
// compared with the part drawn without its contents and the lane boxes painted over it
// from their computed rectangles.

#include "editors/tracklist/tests/TrackViewListFixture.h"

#include "editors/eventframework/MEventImage.h"
#include "editors/eventframework/MEventImageScheme.h"
#include "editors/tracklist/rows/PFolderTrackView.h"
#include "model/MFolderDataTrack.h"
#include "model/MFolderTrack.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/Png.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/draw/UColor.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class FolderTrackViewSeen : public TrackViewListTest {
protected:
    void SetUp() override
    {
        TrackViewListTest::SetUp();
        static const bool registered = PFolderTrackView::registerFolderTrackComponents();
        ASSERT_TRUE(registered);
        // No part names over the lanes, so that every lane pixel is the lane's.
        MEventImageScheme::setShowsNames(false);
    }
    void TearDown() override
    {
        MEventImageScheme::setShowsNames(true);
        TrackViewListTest::TearDown();
    }
    raster::PixelMap shot()
    {
        window->invalidateAll();
        run();
        return captureShown(host, window);
    }
};

TEST_F(FolderTrackViewSeen, ThreeTracksShowThreeLanes)
{
    ASSERT_TRUE(raster::testFontMode());
    auto* folder = new MFolderTrack(root, "Drums");
    root->getNode()->addEvent(folder);
    const double spans[3][2] = {{2.0, 20.0}, {6.0, 14.0}, {10.0, 24.0}};
    std::vector<TestTrack*> members;
    for (const char* name : {"Kick", "Snare", "Hats"}) {
        members.push_back(new TestTrack(name));
        folder->getMemberList()->addEvent(members.back());
    }
    for (int32_t i = 0; i < 3; ++i)
        addEvent(members[size_t(i)], spans[i][0], spans[i][1] - spans[i][0]);
    folder->addNodeUser(nullptr);
    folder->setExpanded(false);
    rebuild();
    run();
    ASSERT_EQ(view->countTrackViews(), 1);
    auto* row = dynamic_cast<PFolderTrackView*>(view->getTrackView(0));
    ASSERT_NE(row, nullptr);

    const raster::PixelMap seen = shot();
    if (const char* dump = std::getenv("LUMETRA_DUMP_SEEN"))
        raster::writePng(seen, std::string(dump) + "-folder-three-lanes.png");

    // The part without contents, then each lane box from the geometry: the part's
    // content 2 pixels inside its box, lanes of a third of it, 1 pixel in.
    row->setEventImage(new MEventImage(row));
    raster::PixelMap expected = shot();
    row->setEventImage(new MFolderDataImage(row));
    const auto* shown = static_cast<ui::Window*>(window->getWindowRef());
    UPoint origin(0, 0);
    row->localToWindow(origin);
    origin.x += shown->contentRect().left - shown->structureRect().left;
    origin.y += shown->contentRect().top - shown->structureRect().top;
    MEvent* part = row->currentLane()->getNode()->getEvent(0);
    URect partRect;
    ASSERT_TRUE(row->getEventRect(part, row->currentContext(), partRect));
    EXPECT_EQ(partRect.left, pixelOf(2.0));
    EXPECT_EQ(partRect.right, pixelOf(24.0));
    const URect content(partRect.left, partRect.top + 2, partRect.right, partRect.bottom - 2);
    const double lane = double(content.getHeight()) / 3.0;
    const raster::Rgb fill = raster::Rgb::fromPacked(UColor::getNamedRGB(MFolderDataImage::kPlainFillBrush));
    const raster::Rgb frame = raster::Rgb::fromPacked(UColor::getNamedRGB(0));
    for (int32_t i = 0; i < 3; ++i) {
        const auto top = int32_t(i * lane + content.top + 1);
        const auto bottom = int32_t(top + lane - 2);
        const URect box(pixelOf(spans[i][0]), top, pixelOf(spans[i][1]), bottom);
        for (int32_t y = box.top; y < box.bottom; ++y)
            for (int32_t x = box.left; x < box.right; ++x) {
                if (x < content.left || x >= content.right || y < content.top || y >= content.bottom)
                    continue;
                const bool edge = x == box.left || x == box.right - 1 || y == box.top || y == box.bottom - 1;
                expected.setColor(origin.x + x, origin.y + y, edge ? frame : fill);
            }
    }
    expectGolden(seen, expected, "folder-three-lanes");
}

}} // namespace
} // namespace lumetra::testing
