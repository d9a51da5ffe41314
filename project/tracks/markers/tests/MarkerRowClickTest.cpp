// Double-clicks on the marker row of a project window, scripted through the headless
// server: beside the markers they select the time between the marker before the point
// and the first one after it across every row, on a marker they locate to it or take a
// cycle marker into the locators, and with the option key a cycle marker zooms the editor
// to its span. Each bound is clicked at the limit, one pixel inside and one outside.

#include "project/tracks/markers/tests/MarkerRowScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/timeview/PRangeSelectTool.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/tracklist/PTrackViewList.h"
#include "foundation/containers/CmLinkedList.h"
#include "framework/GSelection.h"
#include "framework/editors/GTool.h"
#include "model/MMarkerEvent.h"
#include "model/MModelServices.h"
#include "project/tracks/markers/tests/MarkerTestSupport.h"
#include "project/tracks/markers/PMarkerTrackView.h"
#include "transport/TTime.h"
#include "platform/ui/Events.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr double kNowhere = 100.0;

class MarkerRowClicks : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        MModelServices::instance().transportDevice = &transport;
        scene = std::make_unique<MarkerRowScene>();
        ASSERT_NE(scene->window(), nullptr);
        run();
        CmLinkedList found;
        scene->window()->collectViews("PMarkerTrackView", found);
        ASSERT_EQ(found.getCount(), 1);
        row = static_cast<PMarkerTrackView*>(found.at(0));
        found.removeAll();
        list = dynamic_cast<PTrackViewList*>(row->getParent());
        ASSERT_NE(list, nullptr) << "the row sits in the project window's track list";
        // The select tool, as the tool bar's first button gives it.
        list->setTool(new GSelectTool(list));
        // The first ten seconds fill the row: Intro 1 s, Verse 2 s, Chorus 3-5 s, the
        // locators 6 and 7 s, with room between them.
        PTimeEditController* editor = row->getTimeEditController();
        ASSERT_NE(editor, nullptr);
        editor->zoomToRange(TTime(gSecondsDomain, 0.0), TTime(gSecondsDomain, 10.0), true, false);
        run();
        ASSERT_GT(row->xOfGlobal(2.0) - row->xOfGlobal(1.0), 2 * PMarkerTrackView::kPointWidth);
        ASSERT_LT(row->xOfGlobal(7.0) + 40, row->getWidth());
    }
    void TearDown() override
    {
        scene.reset();
        MModelServices::resetForTesting();
        WindowTest::TearDown();
    }
    // A point of the row, in the screen's coordinates.
    raster::Point at(double seconds, int32_t dx) const
    {
        UPoint p(row->xOfGlobal(seconds) + dx, row->getHeight() / 2);
        row->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
    void forget()
    {
        list->setSelection(list->createSelection());
        transport.position = kNowhere;
        transport.left = 6.0;
        transport.right = 7.0;
    }
    // "from-to" of the list's range; "" when the selection is no range.
    std::string range() const
    {
        PRangeSelection* selected = PTrackViewList::rangeOf(list->getSelection());
        if (!selected || selected->isEmptyRange())
            return "";
        bool everyRow = list->countTrackViews() > 0;
        for (int32_t track = 0; track < list->countTrackViews(); ++track)
            everyRow = everyRow && selected->includesTrack(track);
        char text[64];
        std::snprintf(text, sizeof text, "%g-%g%s", selected->getStart().convertInto(gSecondsDomain),
                      selected->getEnd().convertInto(gSecondsDomain), everyRow ? "" : " (not every row)");
        return text;
    }
    double position() const { return transport.position; }

    struct Click {
        const char* what;
        double seconds; // a marker's start
        int32_t dx;     // pixels right of it
        const char* range;
        double located; // kNowhere: not located
    };
    // Each a double-click from a fresh start: what it selects and where it locates.
    void expectClicks(const std::vector<Click>& clicks)
    {
        for (const Click& c : clicks) {
            SCOPED_TRACE(c.what);
            forget();
            host.doubleClick(at(c.seconds, c.dx));
            run();
            EXPECT_EQ(range(), c.range);
            EXPECT_DOUBLE_EQ(position(), c.located);
        }
    }

    FakeTransportDevice transport;
    UserFolders folders;
    std::unique_ptr<MarkerRowScene> scene;
    PMarkerTrackView* row = nullptr;
    PTrackViewList* list = nullptr;
};


TEST_F(MarkerRowClicks, TheSelectToolSelectsBetweenMarkersOrActsOnTheMarkerHit)
{
    const int32_t reach = PMarkerTrackView::kPointWidth;
    const std::vector<Click> clicks = {
        {"on Verse's bar", 2.0, 0, "", 2.0},
        {"on Verse's right edge", 2.0, reach, "", 2.0},
        {"one pixel right of Verse", 2.0, reach + 1, "2-3", kNowhere},
        {"one pixel left of Verse", 2.0, -1, "1-2", kNowhere},
        {"on Intro's right edge", 1.0, reach, "", 1.0},
        {"one pixel right of Intro", 1.0, reach + 1, "1-2", kNowhere},
        {"before the first marker", 0.5, 0, "0-1", kNowhere},
        {"one pixel left of the first marker", 1.0, -1, "0-1", kNowhere},
        {"on the left locator", 6.0, 0, "", 6.0},
        {"between the locators", 6.0, reach + 1, "6-7", kNowhere},
        {"right of the last marker", 7.0, reach + 20, "", kNowhere},
    };
    expectClicks(clicks);
}

TEST_F(MarkerRowClicks, TheRangeToolHitsNoMarkerSoItsDoubleClickAlwaysSelectsBetweenThem)
{
    list->setTool(new PRangeSelectTool());
    const std::vector<Click> clicks = {
        {"on Verse's bar", 2.0, 0, "2-3", kNowhere},
        {"one pixel inside Verse", 2.0, 1, "2-3", kNowhere},
        {"one pixel left of Verse", 2.0, -1, "1-2", kNowhere},
    };
    expectClicks(clicks);
}

TEST_F(MarkerRowClicks, ACycleMarkerTakesTheLocatorsOrWithOptionZoomsTheEditorToIt)
{
    PTimeEditController* editor = row->getTimeEditController();
    ASSERT_NE(editor, nullptr);
    forget();
    host.doubleClick(at(4.0, 0));
    run();
    EXPECT_DOUBLE_EQ(transport.left, 3.0);
    EXPECT_DOUBLE_EQ(transport.right, 5.0);
    EXPECT_DOUBLE_EQ(position(), kNowhere) << "without locating";

    forget();
    const int32_t chorusX = row->xOfGlobal(4.0);
    host.keyDown(ui::kKeyOption).doubleClick(at(4.0, 0)).keyUp(ui::kKeyOption);
    run();
    TTime start, end;
    ASSERT_TRUE(editor->getVisibleRange(start, end));
    // Two seconds and a tenth of a second on each side.
    EXPECT_NEAR(start.convertInto(gSecondsDomain), 2.9, 0.01);
    EXPECT_NEAR(end.convertInto(gSecondsDomain), 5.1, 0.01);
    EXPECT_NE(row->xOfGlobal(4.0), chorusX) << "the row follows the zoom";
    EXPECT_DOUBLE_EQ(transport.left, 6.0) << "the locators stay";
    EXPECT_DOUBLE_EQ(position(), kNowhere);
}

}} // namespace
} // namespace lumetra::testing
