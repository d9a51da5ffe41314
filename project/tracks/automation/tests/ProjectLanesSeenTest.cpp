// The project window with a MIDI track's volume and pan lanes, a group channel's lane with
// its reading off and the master automation track, as the headless server shows it,
// against a map painted from the geometry: the window's parts, then every row and every
// row's controls drawn alone at the rect the track list's heights give it.

#include "project/tracks/automation/tests/ProjectLanesScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "editors/tracklist/PTrackView.h"
#include "editors/tracklist/PTrackViewList.h"
#include "editors/tracklist/rows/PTrackControlList.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "foundation/containers/CmLinkedList.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MDeviceTrackEvent.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/Png.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/model/PTrackList.h"
#include "project/tracks/automation/PAutoTrackView.h"
#include "project/window/PArrangeController.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/draw/UColor.h"
#include "ui/windows/USeparatorView.h"
#include "ui/windows/tests/PiecesAlone.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

URect inWindow(UView* view)
{
    UPoint origin(0, 0);
    view->localToWindow(origin);
    return URect(origin.x, origin.y, origin.x + view->getWidth(), origin.y + view->getHeight());
}

// A view's frame in the window (an inset view's content does not cover it).
URect frameInWindow(UView* view)
{
    const URect frame = view->getFrame();
    UPoint origin(frame.left, frame.top);
    view->getParent()->localToWindow(origin);
    return URect(origin.x, origin.y, origin.x + frame.getWidth(), origin.y + frame.getHeight());
}

UView* onlyView(UWindow* window, const char* className)
{
    CmLinkedList found;
    window->collectViews(className, found);
    EXPECT_EQ(found.getCount(), 1) << className;
    auto* view = found.getCount() == 1 ? static_cast<UView*>(found.at(0)) : nullptr;
    found.removeAll();
    return view;
}

uint32_t packed(int32_t named) { return raster::Rgb::fromPacked(UColor::getNamedRGB(named)).packed(); }

// How many pixels of the rect show the colour.
int32_t countColour(const raster::PixelMap& map, const URect& rect, uint32_t colour)
{
    int32_t count = 0;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x)
            count += map.color(x, y).packed() == colour ? 1 : 0;
    return count;
}

class ProjectLanesSeen : public WindowTest {};

TEST_F(ProjectLanesSeen, TheWindowsRowsMatchEachRowDrawnAloneAtItsComputedRect)
{
    ASSERT_TRUE(raster::testFontMode());
    ProjectLanesScene scene;
    ASSERT_TRUE(scene.volume && scene.pan && scene.groupVolume && scene.master);
    ASSERT_NE(scene.window(), nullptr);
    PArrangeController* unit = scene.controller();
    ASSERT_NE(unit, nullptr);
    run();
    UWindow* window = scene.window();
    window->invalidateAll();
    run();
    const raster::PixelMap shown = windowContentOf(host, window);
    if (const char* dump = std::getenv("LUMETRA_DUMP_SEEN"))
        raster::writePng(shown, std::string(dump) + "-project-lanes.png");

    // The rows in the track list's order: each lane under its own track.
    PTrackList* list = unit->getTrackList();
    ASSERT_EQ(list->getEntryCount(), 6);
    const std::vector<std::pair<MTrackEvent*, const char*>> rows = {
        {scene.keys, "PMidiTrackView"},         {scene.volume, "PAutoTrackView"}, {scene.pan, "PAutoTrackView"},
        {scene.group, "PDeviceTrackView"},      {scene.groupVolume, "PAutoTrackView"},
        {scene.master, "PDeviceTrackView"},
    };
    PTrackViewList* views = unit->getTrackViewList();
    ASSERT_EQ(views->countTrackViews(), 6);
    PTrackControlList* controls = unit->getControlList();
    ASSERT_EQ(controls->countRows(), 6);

    UView* toolBar = onlyView(window, "UToolBar");
    UView* infoLine = onlyView(window, "PSelectionInfoView");
    ASSERT_TRUE(toolBar && infoLine);
    const URect area = inWindow(unit->getLeftColumn()->getParent());
    const int32_t gap = USeparatorView::getThickness();
    // The left column as wide as the record line needs.
    const int32_t L = PArrangeController::leftColumnWidth(unit->getRecordLine()->getEffectiveFont());
    std::vector<Piece> pieces = {
        {toolBar, inWindow(toolBar)},
        {infoLine, frameInWindow(infoLine)},
        {unit->getLeftColumn(), URect(area.left, area.top, area.left + L, area.bottom)},
        {unit->getSeparator(), URect(area.left + L, area.top, area.left + L + gap, area.bottom)},
        {unit->getRightPane(), URect(area.left + L + gap, area.top, area.right, area.bottom)},
    };
    // The rows stack from the lists' tops in the entries' heights, the full width of each list.
    const URect eventArea = inWindow(views);
    const URect controlArea = inWindow(controls);
    std::vector<URect> rowRects;
    int32_t top = 0;
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        PTrackListEntry* entry = list->getEntry(i);
        ASSERT_EQ(entry->getTrackEvent(), rows[size_t(i)].first);
        PTrackView* row = views->getTrackView(i);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->getClassName(), rows[size_t(i)].second);
        const int32_t height = entry->getHeight();
        ASSERT_GT(height, 0);
        const URect rect(eventArea.left, eventArea.top + top, eventArea.right, eventArea.top + top + height);
        EXPECT_EQ(inWindow(row), rect);
        rowRects.push_back(rect);
        if (PTrackControls* rowControls = controls->getControls(i)) {
            const URect controlRect(controlArea.left, controlArea.top + top, controlArea.right,
                                    controlArea.top + top + height);
            EXPECT_EQ(inWindow(rowControls), controlRect);
            pieces.push_back({rowControls, controlRect});
        }
        top += height;
    }
    // Every row shows inside the window.
    EXPECT_LE(rowRects.back().bottom, shown.height());

    // What of each row shows: its part inside the scroll view's client, which clips the list.
    ASSERT_TRUE(views->getParent() && views->getParent()->isA("UScrollClient"));
    const URect pane = inWindow(views->getParent());
    for (URect& rect : rowRects) {
        rect.left = std::max(rect.left, pane.left);
        rect.right = std::min(rect.right, pane.right);
    }
    // The pens: the volume's blue and the pan's green while the MIDI track reads (the
    // volume's pen is the blue of the list's backdrop, so only the colours it lacks show),
    // the group's lane gray without squares while its reading is off.
    const uint32_t green = packed(UColor::kGreen), gray = packed(UColor::kGray40), black = packed(UColor::kBlack);
    EXPECT_EQ(countColour(shown, rowRects[1], green), 0);
    EXPECT_EQ(countColour(shown, rowRects[1], gray), 0);
    EXPECT_GT(countColour(shown, rowRects[2], green), 100);
    EXPECT_EQ(countColour(shown, rowRects[2], gray), 0);
    EXPECT_GT(countColour(shown, rowRects[4], gray), 100);
    EXPECT_EQ(countColour(shown, rowRects[4], green), 0);
    EXPECT_EQ(countColour(shown, rowRects[4], black), 0) << "no squares while reading is off";
    // Its falling line from 1 at 0.5 s: gray in the row's upper half too.
    URect upper = rowRects[4];
    upper.bottom = upper.top + upper.getHeight() / 2;
    EXPECT_GT(countColour(shown, upper, gray), 10);
    // The volume lane's squares: the row at value 0.75 holds one, 5 pixels wide.
    const int32_t h = rowRects[1].getHeight();
    const int32_t y = rowRects[1].top + PAutoTrackView::valueToY(0.75, h, 0);
    EXPECT_EQ(countColour(shown, URect(rowRects[1].left, y, rowRects[1].right, y + 1), black),
              2 * PAutoTrackView::kPointHalfSize + 1);
    // The pan lane's point at 0, on the row's lowest curve line.
    const int32_t hp = rowRects[2].getHeight();
    const int32_t yp = rowRects[2].top + PAutoTrackView::valueToY(0.0, hp, 0);
    EXPECT_EQ(countColour(shown, URect(rowRects[2].left, yp, rowRects[2].right, yp + 1), black),
              2 * PAutoTrackView::kPointHalfSize + 1);

    // The list's own drawing under the rows (the locator range, the bar lines): the window
    // with the rows taken out of the list.
    std::vector<PTrackView*> rowViews;
    for (int32_t i = 0; i < 6; ++i)
        rowViews.push_back(views->getTrackView(i));
    for (PTrackView* row : rowViews) {
        row->retain();
        views->removeChild(row);
    }
    window->invalidateAll();
    run();
    const raster::PixelMap backdrop = windowContentOf(host, window);
    for (PTrackView* row : rowViews) {
        views->addChild(row);
        row->release();
    }
    window->invalidateAll();
    run();
    EXPECT_EQ(compareImages(windowContentOf(host, window), shown, 0).count, 0) << "the rows went back as they were";

    auto* scratch = open<UDocWindow>(window->getFrame(), "alone", window->getStyle());
    raster::PixelMap blank(1, 1, 32);
    raster::PixelMap expected = paintPiecesAlone(host, scratch, [this] { run(); }, pieces, &blank);
    EXPECT_GT(compareImages(shown, blank, 0).count, 5000) << "the parts show";
    // Each row drawn alone at its computed rect, over the list's backdrop where it draws
    // nothing of its own.
    for (size_t i = 0; i < rowViews.size(); ++i) {
        SCOPED_TRACE(i);
        // The list's first column comes from the pane drawn whole: with the rows in place
        // the list draws over them there.
        URect rect = rowRects[i];
        rect.left += 1;
        const raster::PixelMap alone =
            paintPiecesAlone(host, scratch, [this] { run(); }, {{rowViews[i], inWindow(rowViews[i])}});
        int32_t own = 0;
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            for (int32_t x = rect.left; x < rect.right; ++x) {
                const bool drawn = alone.color(x, y).packed() != blank.color(x, y).packed();
                own += drawn ? 1 : 0;
                expected.setColor(x, y, drawn ? alone.color(x, y) : backdrop.color(x, y));
            }
        EXPECT_GT(own, 20) << "the row draws something of its own";
    }
    expectGolden(shown, expected, "project-lanes-seen");
    scratch->close();
    run();
}

}} // namespace
} // namespace lumetra::testing
