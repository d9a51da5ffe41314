// The device browser as the headless server shows it: the explorer fills the window, its
// list pane shows the selected device's values, and the whole window matches its golden; an
// installed MIDI device stands below the device manager with its channel nodes.
#include <gtest/gtest.h>

#include "devices/browser/tests/BrowserScene.h"
#include "devices/browser/tests/InstalledDeviceScene.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class BrowserSeen : public WindowTest {};

TEST_F(BrowserSeen, TheBrowserShowsTheDevicesValuesInItsColumns)
{
    ASSERT_TRUE(raster::testFontMode());
    BrowserScene scene;
    ASSERT_NE(scene.window(), nullptr);
    run();
    host.server().flush();
    auto* shown = static_cast<ui::Window*>(scene.window()->getWindowRef());
    const raster::PixelMap capture = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect();
    EXPECT_EQ(capture.width(), structure.width());
    EXPECT_EQ(capture.height(), structure.height());
    // Something is drawn in both panes: the tree's rows and the list's cells.
    const raster::Rect content = shown->contentRect();
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    const uint32_t corner = capture.color(ox + content.width() - 2, oy + content.height() - 2).packed();
    int32_t inkedLeft = 0, inkedRight = 0;
    for (int y = 30; y < 120; ++y)
        for (int x = 0; x < content.width(); ++x)
            if (capture.color(ox + x, oy + y).packed() != corner)
                ++(x < content.width() / 2 ? inkedLeft : inkedRight);
    EXPECT_GT(inkedLeft, 0);
    EXPECT_GT(inkedRight, 0);
    expectGolden(capture, LUMETRA_DEVICES_BROWSER_TEST_DATA, "device-browser-seen", 0);
}

TEST_F(BrowserSeen, AnInstalledMidiDeviceShowsBelowTheManagerWithItsChannelNodes)
{
    ASSERT_TRUE(raster::testFontMode());
    InstalledDeviceScene scene;
    ASSERT_NE(scene.window(), nullptr);
    std::vector<std::string> channels;
    for (int32_t channel = 1; channel <= 16; ++channel)
        channels.push_back("Channel " + std::to_string(channel));
    EXPECT_EQ(deviceBrowserRows(deviceBrowserUnitOf(scene.window())), channels);
    run();
    host.server().flush();
    const raster::PixelMap capture = host.server().captureWindow(static_cast<ui::Window*>(scene.window()->getWindowRef()));
    expectGolden(capture, LUMETRA_DEVICES_BROWSER_TEST_DATA, "installed-device-browser-seen", 0);
}

}} // namespace
} // namespace lumetra::testing
