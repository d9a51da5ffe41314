// The dock tile: one device shared while held and made again after the last release, the
// view that goes before a device still held, invalidation that only marks the tile, and the
// tile drawn through the device compared with a picture painted at the child's rect.
#include "ui/panels/UDockView.h"

#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/raster/Png.h"
#include "ui/draw/UDrawPort.h"
#include "ui/panels/tests/PanelTestSupport.h"
#include "ui/windows/UDesktop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class DockTest : public PanelTest {};

TEST_F(DockTest, TheDeviceIsSharedWhileHeldAndMadeAgainAfter)
{
    auto* dock = new UDockView;
    EXPECT_EQ(dock->getFrame(), URect(0, 0, 128, 128));
    UPoint offset(5, 6);
    UDrawDevice* first = dock->getDrawDevice(offset);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isA("UDockDrawDevice"));
    EXPECT_EQ(offset, UPoint(5, 6));
    URect clip;
    first->getClipRect(clip);
    EXPECT_EQ(clip, URect(0, 0, 128, 128));
    UDrawDevice* second = dock->getDrawDevice(offset);
    EXPECT_EQ(second, first);
    first->release();
    // Still held once: the same device again.
    UDrawDevice* third = dock->getDrawDevice(offset);
    EXPECT_EQ(third, first);
    third->release();
    second->release();
    // All references gone: a new device (the old one's destructor cleared the view's field).
    UDrawDevice* fresh = dock->getDrawDevice(offset);
    ASSERT_NE(fresh, nullptr);
    fresh->release();
    dock->release();
}

TEST_F(DockTest, AViewGoneBeforeItsDeviceLeavesTheDeviceHarmless)
{
    auto* dock = new UDockView;
    UPoint offset;
    UDrawDevice* device = dock->getDrawDevice(offset);
    dock->release();
    // Drawing and releasing after the view went touch nothing of it.
    device->setBrush(UBrush(0));
    device->fillRect(URect(0, 0, 10, 10));
    device->release();
}

TEST_F(DockTest, InvalidateOnlyMarksTheTileAndTheViewStandsOutsideWindows)
{
    auto* dock = new UDockView;
    EXPECT_FALSE(dock->isDirty());
    EXPECT_TRUE(dock->invalidate(URect(0, 0, 10, 10)));
    EXPECT_TRUE(dock->isDirty());
    EXPECT_FALSE(dock->isUpdateDeferred());
    EXPECT_FALSE(dock->isShown());
    EXPECT_TRUE(dock->show());
    EXPECT_TRUE(dock->isShown());
    EXPECT_TRUE(dock->hide());
    EXPECT_FALSE(dock->isShown());
    EXPECT_EQ(dock->getWindow(), UDesktop::getDesktop());
    UPoint offset(9, 9);
    dock->getWindowOffset(offset);
    EXPECT_EQ(offset, UPoint(0, 0));
    FMessage message("Close");
    EXPECT_FALSE(dock->handleMessage(&message));
    // No dock keeps applications here: the user is never asked, nothing is added.
    EXPECT_FALSE(isMissingFromDock());
    EXPECT_FALSE(addToDock());
    relaunchDock();
    dock->release();
}

// A child that paints a red square and a blue bar.
class Badge : public UView {
public:
    explicit Badge(const URect& frame) : UView(frame, "badge") {}
    void draw(const URect&) override
    {
        UDrawPort port(this);
        port.focus();
        port.setBrush(UBrush(UColor(uint32_t(0xFF0000))));
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        port.setBrush(UBrush(UColor(uint32_t(0x0000FF))));
        port.fillRect(URect(4, 4, getWidth() - 4, 10));
    }
};

const raster::PixelMap* gHooked = nullptr;
int gHookCalls = 0;

TEST_F(DockTest, SeenTheTileDrawnThroughItsDevice)
{
    auto* dock = new UDockView;
    // A child partly outside the tile: the device clips at 128.
    dock->addChild(new Badge(URect(96, 20, 160, 60)));
    dock->show();
    dock->invalidate(URect(0, 0, 128, 128));
    UDockView::setTileHook([](const raster::PixelMap& tile) {
        gHooked = &tile;
        ++gHookCalls;
    });
    ASSERT_TRUE(dock->drawTile());
    EXPECT_FALSE(dock->isDirty());
    EXPECT_EQ(gHookCalls, 1);
    EXPECT_FALSE(dock->drawTile());
    EXPECT_EQ(gHookCalls, 1);
    UDockView::setTileHook(nullptr);
    ASSERT_EQ(gHooked, dock->getTile()->getPixels());

    Painted expected(128, 128);
    // Both bitmaps start alike; only the child's part of the tile is drawn.
    expected.device->setBrush(UBrush(UColor(uint32_t(0xFF0000))));
    expected.device->fillRect(URect(96, 20, 128, 60));
    expected.device->setBrush(UBrush(UColor(uint32_t(0x0000FF))));
    expected.device->fillRect(URect(100, 24, 128, 30));
    expectGolden(*dock->getTile()->getPixels(), expected.pixels(), "dock-tile-seen");
    // Headless, the tile is captured to a PNG.
    std::filesystem::create_directories(ui::UiTestHost::artifactsFolder());
    std::string error;
    EXPECT_TRUE(raster::writePng(*dock->getTile()->getPixels(), ui::UiTestHost::artifactsFolder() + "/dock-tile.png",
                                 false, &error))
        << error;
    dock->release();
}

}} // namespace
} // namespace lumetra::testing
