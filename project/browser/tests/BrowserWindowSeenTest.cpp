// The project browser as the headless window server shows it: the tool bars over the tree
// and the open part's table, the whole window compared with its golden.
#include <gtest/gtest.h>

#include "framework/treeviewers/GFolderViewer.h"
#include "platform/raster/Fonts.h"
#include "project/browser/PArrExplorer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/browser/tests/BrowserWindowScene.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/PiecesAlone.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class BrowserWindowSeen : public WindowTest {};

TEST_F(BrowserWindowSeen, TheBrowserShowsTheOpenPartsEventsInTheirColumns)
{
    BrowserWindowScene scene;
    ASSERT_NE(scene.window(), nullptr);
    ASSERT_TRUE(raster::testFontMode());
    run();
    host.server().flush();
    auto* shown = static_cast<ui::Window*>(scene.window()->getWindowRef());
    const raster::PixelMap capture = host.server().captureWindow(shown);
    ASSERT_EQ(capture.width(), shown->structureRect().width());
    // The table lists the part's six events: each of its rows has ink in the Type column.
    PArrExplorerController* unit = scene.controller();
    ASSERT_NE(unit, nullptr);
    GFolderViewer* table = unit->getFolderViewer();
    ASSERT_EQ(table->getRowCount(), 6);
    const raster::PixelMap content = windowContentOf(host, scene.window());
    for (int32_t row = 0; row < table->getRowCount(); ++row) {
        RowPosition position;
        position.index = row;
        ASSERT_TRUE(table->locateRow(position));
        URect rect;
        ASSERT_TRUE(table->getRowRect(position, rect));
        UPoint topLeft(rect.left, rect.top);
        table->localToGlobal(topLeft);
        UPoint origin(0, 0);
        scene.window()->localToGlobal(origin);
        const int32_t y = topLeft.y - origin.y + rect.getHeight() / 2;
        const uint32_t paper = content.color(topLeft.x - origin.x + 95, y).packed();
        int32_t ink = 0;
        for (int32_t x = topLeft.x - origin.x; x < topLeft.x - origin.x + 90; ++x)
            ink += content.color(x, y).packed() != paper ? 1 : 0;
        EXPECT_GT(ink, 0) << "row " << row;
    }
    expectGolden(capture, LUMETRA_PROJECT_BROWSER_TEST_DATA, "project-browser-seen", 0);
}

// The audio track's table: its events' names, times, volumes and mute states, and the
// waveform cells framed with the parts outside each event shaded.
TEST_F(BrowserWindowSeen, TheAudioTracksTableShowsItsEventsWithTheirImageCells)
{
    BrowserAudioScene scene;
    ASSERT_NE(scene.window(), nullptr);
    run();
    host.server().flush();
    PArrExplorerController* unit = scene.controller();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->getFolderViewer()->getRowCount(), 2);
    auto* shown = static_cast<ui::Window*>(scene.window()->getWindowRef());
    expectGolden(host.server().captureWindow(shown), LUMETRA_PROJECT_BROWSER_TEST_DATA, "project-browser-audio-seen", 0);
}

}} // namespace
} // namespace lumetra::testing
