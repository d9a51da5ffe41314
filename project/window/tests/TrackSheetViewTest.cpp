#include "project/window/PTrackSheetView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "project/tracks/audio/MAudioTrackEvent.h"
#include "foundation/text/CmStr.h"
#include "project/window/PTrackSheet.h"
#include "ui/controls/UScale.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// A view without a printer's answer: A4 (210 x 296 mm) inside 10 mm margins, 760 by 1104
// layout units printable, at the default zooms.
struct SheetView {
    PTrackSheetView* view;
    SheetView()
    {
        auto* zoom = new UZoomValue(2.0, 7);
        zoom->setZoom(4.0);
        auto* dataZoom = new UZoomValue(0.55, 1);
        dataZoom->setZoom(1.0);
        view = new PTrackSheetView(nullptr, nullptr, zoom, dataZoom, nullptr);
    }
    ~SheetView()
    {
        view->release();
        for (MEvent* event : events)
            event->release();
    }
    // `rows` rows, each piece ending where the next starts, on tracks 1 and 2 in turn, so
    // that each row holds one piece's end and the next one's start.
    void fillRows(int32_t rows)
    {
        PTrackSheet* sheet = view->getSheet();
        sheet->setColumnCount(2);
        for (int32_t r = 0; r + 1 < rows; ++r) {
            char start[16], end[16];
            std::snprintf(start, sizeof start, "%04d", r);
            std::snprintf(end, sizeof end, "%04d", r + 1);
            events.push_back(new MAudioEvent(nullptr));
            sheet->insert(events.back(), 1.0, r, CmStr(start), r + 1, CmStr(end), r % 2);
        }
        view->rebuildColumns();
        view->refreshPageCounts();
    }
    void setTracks(int32_t tracks)
    {
        view->getSheet()->setColumnCount(tracks);
        view->rebuildColumns();
        view->refreshPageCounts();
    }
    std::vector<MEvent*> events;
};

TEST(TrackSheetView, AnA4PageAtTenMillimetresHolds74LinesOf37Rows)
{
    SheetView sheet;
    // (1104 - 29 - 15) / 14 = 75, made even.
    EXPECT_EQ(sheet.view->linesPerPage(), 74);
    EXPECT_EQ(sheet.view->countYPages(), 1) << "an empty sheet has its header page";
    struct Case {
        int32_t rows, pages;
    };
    for (const Case c : {Case{36, 1}, Case{37, 1}, Case{38, 2}, Case{74, 2}, Case{75, 3}}) {
        SheetView filled;
        filled.fillRows(c.rows);
        ASSERT_EQ(filled.view->getSheet()->getRowCount(), c.rows);
        EXPECT_EQ(filled.view->countYPages(), c.pages) << c.rows << " rows";
        EXPECT_EQ(filled.view->getYPage()->getMax(), c.pages) << c.rows << " rows";
    }
}

// Columns of 100 (time) and 120 (each track) units: a track whose right edge reaches the
// printable 760 begins the next X page, which repeats the time column.
TEST(TrackSheetView, ATrackColumnReachingThePrintableWidthBeginsTheNextXPage)
{
    struct Case {
        int32_t tracks, pages, secondFirst, thirdFirst;
    };
    for (const Case c : {Case{1, 1, 0, 0}, Case{5, 1, 0, 0}, Case{6, 2, 6, 0}, Case{10, 2, 6, 0},
                         Case{11, 3, 6, 11}}) {
        SheetView sheet;
        sheet.setTracks(c.tracks);
        EXPECT_EQ(sheet.view->countXPages(), c.pages) << c.tracks << " tracks";
        EXPECT_EQ(sheet.view->getXPage()->getMax(), c.pages) << c.tracks << " tracks";
        EXPECT_EQ(sheet.view->firstColumnOfXPage(1), 1);
        EXPECT_EQ(sheet.view->firstColumnOfXPage(2), c.secondFirst) << c.tracks << " tracks";
        EXPECT_EQ(sheet.view->firstColumnOfXPage(3), c.thirdFirst) << c.tracks << " tracks";
    }
}

// The page in pixels at zoom 4: 840 by 1184 plus the 40-pixel border on every side, the
// printable area 40 pixels of margin further in.
TEST(TrackSheetView, TheFrameIsThePageAtTheZoomWithItsBorder)
{
    SheetView sheet;
    EXPECT_EQ(sheet.view->getFrame().getWidth(), 80 + 840);
    EXPECT_EQ(sheet.view->getFrame().getHeight(), 80 + 1184);
    EXPECT_EQ(sheet.view->printableArea(), URect(80, 80, 920 - 80, 1264 - 80));
}

}} // namespace
} // namespace lumetra::test
