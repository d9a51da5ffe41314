// The marker window as the headless server shows it, listing all markers and only the
// cycle markers, against its checked-in goldens; and the device's way of opening it, which
// brings an open window to the front instead of opening a second.

#include "project/tracks/markers/tests/MarkerWindowScene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "model/MRoot.h"
#include "model/PMarkerDevice.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/Png.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/tracks/markers/PMarkerWindow.h"
#include "ui/controls/UMatrixView.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/PiecesAlone.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class MarkerWindowSeen : public WindowTest {
protected:
    raster::PixelMap shown(UWindow* window, const char* name)
    {
        window->invalidateAll();
        run();
        raster::PixelMap capture = windowContentOf(host, window);
        if (const char* dump = std::getenv("LUMETRA_DUMP_SEEN"))
            raster::writePng(capture, std::string(dump) + "-" + name + ".png");
        return capture;
    }
};

TEST_F(MarkerWindowSeen, AllMarkersWithTheLocatorsAndTheCycleInBrackets)
{
    ASSERT_TRUE(raster::testFontMode());
    MarkerWindowScene scene;
    ASSERT_NE(scene.window(), nullptr);
    ASSERT_NE(scene.pane(), nullptr);
    run();
    EXPECT_EQ(scene.pane()->getTable()->getRowCount(), 5);
    EXPECT_EQ(std::string(scene.window()->getName().text()), std::string("Marker - ") + scene.root()->getName());
    expectGolden(shown(scene.window(), "marker-window-all"), LUMETRA_MARKERS_TEST_DATA, "marker-window-all-seen", 0);
}

TEST_F(MarkerWindowSeen, OnlyTheCycleMarkers)
{
    ASSERT_TRUE(raster::testFontMode());
    CycleMarkerWindowScene scene;
    ASSERT_NE(scene.pane(), nullptr);
    run();
    EXPECT_EQ(scene.pane()->getTable()->getRowCount(), 1);
    expectGolden(shown(scene.window(), "marker-window-cycles"), LUMETRA_MARKERS_TEST_DATA, "marker-window-cycles-seen",
                 0);
}

TEST_F(MarkerWindowSeen, OpeningAgainBringsTheOpenWindowToTheFront)
{
    MarkerWindowScene scene;
    ASSERT_NE(scene.window(), nullptr);
    run();
    PMarkerDevice* device = scene.root()->getMarkerDevice();
    EXPECT_EQ(device->openWindow(), scene.window());
    EXPECT_EQ(device->openWindow(), scene.window());
    // Without the window's maker (headless) the device opens none.
    PMarkerDevice::setWindowMaker(nullptr);
    EXPECT_EQ(device->openWindow(), nullptr);
    PMarkerWindow::installWindowMaker();
    EXPECT_EQ(device->openWindow(), scene.window());
}

}} // namespace
} // namespace lumetra::testing
