// The track view list in test-font mode before and after a Fill Loop between the locators
// and after a range pasted onto rows 3 and 4, each compared with a picture put together
// from the list alone and each row drawn alone at its rectangle.

#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackView.h"
#include "editors/tracklist/PTrackViewList.h"
#include "editors/tracklist/tests/TrackListScene.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/UClipboard.h"
#include "framework/GAction.h"
#include "model/MAccessor.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MTrackEvent.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/Png.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/model/PTrackList.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Spans = std::vector<std::pair<double, double>>;

class TransferSeen : public WindowTest {
protected:
    // The clipboard is shared by the whole process, so what Copy left there is dropped before the
    // window and its server are torn down.
    void TearDown() override
    {
        UClipboard::getClipboard().removeAllItems();
        WindowTest::TearDown();
    }
    // The whole window is invalidated and the pending work run and flushed before the capture, so
    // the picture holds no stale parts. It returns a map of its own, so expectSeen can keep one
    // shot while taking others.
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
    // The full window is captured first. The callback then lets paintRowsAlone take more shots of
    // the same window for the picture to compare with.
    void expectSeen(TrackListScene& scene, const std::string& name)
    {
        const raster::PixelMap seen = shot(scene.window());
        // The variable is a path prefix, not a folder: "out/a" gives "out/a-" followed by the name
        // and ".png".
        if (const char* dump = std::getenv("LUMETRA_DUMP_SEEN"))
            raster::writePng(seen, std::string(dump) + "-" + name + ".png");
        expectGolden(seen, paintRowsAlone(scene.list(), [&] { return shot(scene.window()); }), name);
    }
    // Offers the action straight to the list instead of going through a menu. The answer is read
    // before the action is released.
    static int32_t perform(PTrackViewList* list, const char* name)
    {
        auto* action = new GAction("Edit", name);
        FMessage message(PTrackViewList::kPerform);
        message.setObject("Action", action, 2);
        const int32_t answer = offerMessage(list, &message);
        action->release();
        return answer;
    }
    // The rows are inclusive: 1, 2 covers both row 1 and row 2.
    static void selectRange(PTrackViewList* list, double a, double b, int32_t first, int32_t last)
    {
        auto* range = new PRangeSelection(list, list->getTrackList()->getScale());
        list->setSelection(range);
        range->setRange(TTime(gSecondsDomain, a), TTime(gSecondsDomain, b));
        range->setTracks(first, last);
    }
    // Pairs of start and end, sorted so that the order in which events were added does not matter
    // to a comparison.
    static Spans spansOf(MTrackEvent* track)
    {
        Spans out;
        MAccessor* accessor = track->getNode()->createAccessor(MAccessor::kRead);
        while (MEvent* e = accessor->next())
            out.emplace_back(e->getStart(), e->getStart() + e->getLength());
        accessor->release();
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(TransferSeen, FillLoopBetweenTheLocators)
{
    ASSERT_TRUE(raster::testFontMode());
    TrackListScene scene;
    run();
    PTrackViewList* list = scene.list();
    // Rows 1 and 2 from 0 s to 10 s (8 .. 12 cut at 10; 2 .. 6), looped over 5 .. 15 s.
    selectRange(list, 0.0, 10.0, 1, 2);
    TGTransport::instance().setLocators(TTime(gSecondsDomain, 5.0), TTime(gSecondsDomain, 15.0));
    expectSeen(scene, "track-list-before-fill-loop");
    ASSERT_EQ(perform(list, "Fill Loop"), 1);
    // Row 1's material 8 .. 10 lands at 5 + 8 = 13 .. 15, and the next pass would start at 15, the
    // right locator. Its own 8 .. 12 lay inside the loop and is cleared.
    EXPECT_EQ(spansOf(scene.tracks()[1]), (Spans{{13.0, 15.0}, {33.0, 37.0}}));
    // Row 2's own 2 .. 6 is trimmed at the left locator to 2 .. 5. The copy lands at 5 + 2 = 7 ..
    // 11, and 40 .. 44 lies outside the loop.
    EXPECT_EQ(spansOf(scene.tracks()[2]), (Spans{{2.0, 5.0}, {7.0, 11.0}, {40.0, 44.0}}));
    expectSeen(scene, "track-list-after-fill-loop");
}

TEST_F(TransferSeen, ARangePastedOntoRowsThreeAndFour)
{
    ASSERT_TRUE(raster::testFontMode());
    TrackListScene scene;
    run();
    PTrackViewList* list = scene.list();
    selectRange(list, 0.0, 10.0, 1, 2);
    ASSERT_EQ(perform(list, "Copy"), 1);
    selectRange(list, 20.0, 30.0, 3, 4);
    ASSERT_EQ(perform(list, "Paste"), 1);
    // The copied 8 .. 10 lands at 28 .. 30. It overlaps 26 .. 30, which stays, because this row
    // does not clear what a paste covers.
    EXPECT_EQ(spansOf(scene.tracks()[3]), (Spans{{12.0, 16.0}, {26.0, 30.0}, {28.0, 30.0}}));
    // Row 2's 2 .. 6 moves by the range start of 20 to 22 .. 26.
    EXPECT_EQ(spansOf(scene.tracks()[4]), (Spans{{22.0, 26.0}, {30.0, 34.0}}));
    expectSeen(scene, "track-list-after-range-paste");
}

}} // namespace
} // namespace lumetra::testing
