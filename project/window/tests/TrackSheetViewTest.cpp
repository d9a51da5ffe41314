#include "project/window/PTrackSheetView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "foundation/text/CmStr.h"
#include "foundation/object/FArchive.h"
#include "foundation/settings/FDefaults.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "project/window/PTrackSheetWindow.h"
#include "project/window/PTrackSheet.h"
#include "transport/values/TTimeValue.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/tests/ViewTestSupport.h"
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


// The view's settings: what it saves comes back into another view, the header columns
// taking the widths; a tree without a key keeps the value or takes its default.
TEST(TrackSheetView, ItsSettingsComeBackIntoAnotherViewAndMissingKeysKeepOrDefault)
{
    auto headerOf = [](int32_t time, int32_t tracks) {
        auto* list = new UColumnList(UColumnList::kTracksMouse);
        list->addColumn(time, "Timecode", 70, 0);
        list->addColumn(tracks, "Tracks", 70, 0);
        return list;
    };
    FAttributes saved;
    {
        SheetView sheet;
        UColumnList* header = headerOf(150, 90);
        sheet.view->setHeaderColumns(header);
        header->release();
        sheet.view->setPenWidth(4);
        sheet.view->setRepeatTimeColumn(false);
        sheet.view->getZoom()->setZoom(6.0);
        sheet.view->getDataZoom()->setZoom(0.75);
        sheet.view->getSheet()->setShortEventOption(true, 0.5);
        sheet.view->getMinTimeValue()->setTime(TTime(gSecondsDomain, 0.5));
        ASSERT_TRUE(sheet.view->saveAttributes(saved));
    }
    struct Expected {
        int32_t pen;
        bool repeat;
        double zoom, dataZoom;
        int32_t timeWidth, trackWidth;
        double minTime;
        bool hide;
    };
    auto check = [](SheetView& sheet, const Expected& e) {
        PTrackSheetView* view = sheet.view;
        EXPECT_EQ(view->getPenWidth(), e.pen);
        EXPECT_EQ(view->getRepeatTimeColumn(), e.repeat);
        EXPECT_DOUBLE_EQ(view->getZoom()->getZoom(), e.zoom);
        EXPECT_DOUBLE_EQ(view->getDataZoom()->getZoom(), e.dataZoom);
        EXPECT_EQ(view->getHeaderColumns()->getColumnAt(0)->getWidth(), e.timeWidth);
        EXPECT_EQ(view->getHeaderColumns()->getColumnAt(1)->getWidth(), e.trackWidth);
        EXPECT_EQ(view->getColumnWidth(0), e.timeWidth) << "the sheet's columns follow the header";
        EXPECT_DOUBLE_EQ(gSecondsDomain.convertTime(view->getMinTimeValue()->getTime()), e.minTime);
        EXPECT_DOUBLE_EQ(view->getSheet()->getMinTime(), e.minTime);
        EXPECT_EQ((view->getSheet()->getFlags() & PTrackSheet::kHideShortEnds) != 0, e.hide);
    };
    {
        SheetView sheet;
        UColumnList* header = headerOf(100, 120);
        sheet.view->setHeaderColumns(header);
        header->release();
        sheet.view->loadAttributes(saved);
        check(sheet, {4, false, 6.0, 0.75, 150, 90, 0.5, true});
    }
    {
        // An empty tree: the values kept, the widths and the option at their defaults.
        SheetView sheet;
        UColumnList* header = headerOf(150, 90);
        sheet.view->setHeaderColumns(header);
        header->release();
        sheet.view->setPenWidth(3);
        FAttributes empty;
        sheet.view->loadAttributes(empty);
        check(sheet, {3, true, 4.0, 1.0, 100, 120, 1.0, false});
    }
}


// The window keeps its settings as an attribute tree in a section of the settings store: the
// section goes through the store's file form, under the class filter the store reads it with,
// and comes back whole (a saved object the store could not read would stop it from applying
// anything at the next start).
TEST(TrackSheetView, ItsSettingsTreeGoesThroughTheSettingsFilesForm)
{
    auto* section = new FDefaults(PTrackSheetWindow::kSettingsSection, 0);
    {
        SheetView sheet;
        sheet.view->setPenWidth(5);
        sheet.view->getSheet()->setShortEventOption(true, 2.5);
        sheet.view->getMinTimeValue()->setTime(TTime(gSecondsDomain, 2.5));
        auto* tree = new FAttributes;
        sheet.view->saveAttributes(*tree);
        tree->setInt("MoreLess", 1);
        section->setObject(PTrackSheetWindow::kSettingsEntry, tree);
    }
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        ASSERT_TRUE(section->write(archive));
    }
    section->release();
    stream->rewind();
    FClassAllowList allowed{"CmString"};
    for (const char* name : trackSheetSettingsClasses())
        allowed.add(name);
    auto* back = new FDefaults;
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&allowed);
        EXPECT_TRUE(back->read(archive)) << archive.getFailure();
    }
    stream->release();
    auto* tree = static_cast<FAttributes*>(back->getObject(PTrackSheetWindow::kSettingsEntry, "FAttributes"));
    ASSERT_NE(tree, nullptr);
    int32_t more = 0;
    EXPECT_TRUE(tree->getInt32("MoreLess", more));
    EXPECT_EQ(more, 1);
    SheetView sheet;
    sheet.view->loadAttributes(*tree);
    EXPECT_EQ(sheet.view->getPenWidth(), 5);
    EXPECT_DOUBLE_EQ(sheet.view->getSheet()->getMinTime(), 2.5);
    EXPECT_NE(sheet.view->getSheet()->getFlags() & PTrackSheet::kHideShortEnds, 0);
    back->release();
}


// Pages come out X page by X page, each with the Y pages asked for: the range 2 to 3 of a
// sheet of three Y pages and two X pages is (Y 2, X 1), (Y 3, X 1), (Y 2, X 2), (Y 3, X 2).
// A first page past the last draws nothing; an empty sheet draws its header alone.
TEST(TrackSheetView, PagesComeOutXPageByXPageWithTheYPagesAsked)
{
    auto pagesDrawn = [](const testing::RecordingDevice& device) {
        std::vector<std::string> pages;
        for (const std::string& call : device.calls)
            if (call.rfind("drawTextInRect Page ", 0) == 0)
                pages.push_back(call.substr(15, 10)); // "Page y - x", one digit each here
        return pages;
    };
    auto countTitles = [](const testing::RecordingDevice& device) {
        int titles = 0;
        for (const std::string& call : device.calls)
            titles += call.rfind("drawTextInRect Track ", 0) == 0;
        return titles;
    };
    const URect area(0, 0, 760, 1104);
    SheetView sheet;
    sheet.fillRows(76);
    sheet.setTracks(6);
    ASSERT_EQ(sheet.view->countYPages(), 3);
    ASSERT_EQ(sheet.view->countXPages(), 2);
    testing::RecordingDevice device;
    EXPECT_TRUE(sheet.view->drawPages(device, area, 1.0, 1, 2, 2, 2, false));
    EXPECT_EQ(pagesDrawn(device), (std::vector<std::string>{"Page 2 - 1", "Page 3 - 1", "Page 2 - 2", "Page 3 - 2"}));
    testing::RecordingDevice all;
    EXPECT_TRUE(sheet.view->drawPages(all, area, 1.0, 1, 2, 1, 9999, false));
    EXPECT_EQ(pagesDrawn(all).size(), 6u) << "9999 pages: every page there is";
    testing::RecordingDevice past;
    EXPECT_FALSE(sheet.view->drawPages(past, area, 1.0, 3, 1, 1, 1, false)) << "no third X page";
    EXPECT_FALSE(sheet.view->drawPages(past, area, 1.0, 1, 1, 4, 1, false)) << "no fourth Y page";
    EXPECT_TRUE(pagesDrawn(past).empty());

    SheetView empty;
    testing::RecordingDevice header;
    EXPECT_TRUE(empty.view->drawPages(header, area, 1.0, 1, 1, 1, 9999, false));
    EXPECT_EQ(pagesDrawn(header), (std::vector<std::string>{"Page 1 - 1"}));
    EXPECT_EQ(countTitles(header), 0) << "no table";
}

}} // namespace
} // namespace lumetra::test
