/*
 * Checks how the colour space sums up the attached screens: it takes its depth, colour count and
 * pixel layout from the deepest active one. Each test fills a device list, builds a space on it
 * and reads the result back. The space goes back to that same list on update, so the list must
 * outlive it.
 */
#include "ui/draw/UColorSpace.h"

#include "platform/raster/Graphics.h"
#include "ui/draw/UPalette.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Leaves isActive and isScreen at their defaults, under which a device counts as an active screen.
raster::GraphicsDevice screen(int16_t pixelSize, int16_t pixelType, int16_t components, int16_t componentSize)
{
    raster::GraphicsDevice d;
    d.pixelSize = pixelSize;
    d.pixelType = pixelType;
    d.componentCount = components;
    d.componentSize = componentSize;
    return d;
}

TEST(UColorSpace, OneThirtyTwoBitScreenIsDirectColour)
{
    raster::DeviceList devices;
    devices.add(screen(32, 16, 3, 8));
    {
        UColorSpace space(devices);
        EXPECT_EQ(UColorSpace::getInstance(), &space);
        EXPECT_EQ(space.getDepth(), 32);
        // At 32 bits the count is -1, whereas 16 bits give 65536.
        EXPECT_EQ(space.getColorCount(), -1);
        EXPECT_EQ(space.getPixelSize(), 32);
        EXPECT_EQ(space.getPixelType(), 16);
        EXPECT_EQ(space.getComponentCount(), 3);
        EXPECT_EQ(space.getComponentSize(), 8);
        EXPECT_EQ(space.getPalette().getSize(), 256u);
        space.configurationChanged();
        space.bitmapReleased(nullptr);
    }
    EXPECT_EQ(UColorSpace::getInstance(), nullptr);
}

TEST(UColorSpace, TakesTheDeepestActiveScreen)
{
    // Depth never drops below 8 here, even for a 4-bit screen or an empty list. The deepest screen
    // sits in the middle of the last case, so taking the first or last one would fail.
    const struct {
        const char* what;
        std::vector<raster::GraphicsDevice> devices;
        int32_t depth, count;
        int16_t pixelType;
    } cases[] = {
        {"no screens", {}, 8, 256, 0},
        {"4-bit screen", {screen(4, 0, 1, 4)}, 8, 256, 0},
        {"16-bit screen", {screen(8, 0, 1, 8), screen(16, 16, 3, 5)}, 16, 65536, 16},
        {"deepest of several", {screen(16, 16, 3, 5), screen(32, 16, 3, 8), screen(16, 16, 3, 5)}, 32, -1, 16},
    };
    for (const auto& c : cases) {
        raster::DeviceList devices;
        for (const auto& d : c.devices)
            devices.add(d);
        UColorSpace space(devices);
        EXPECT_EQ(space.getDepth(), c.depth) << c.what;
        EXPECT_EQ(space.getColorCount(), c.count) << c.what;
        EXPECT_EQ(space.getPixelType(), c.pixelType) << c.what;
    }

    raster::DeviceList devices;
    raster::GraphicsDevice inactive = screen(32, 16, 3, 8);
    inactive.isActive = false;
    raster::GraphicsDevice printer = screen(32, 16, 3, 8);
    printer.isScreen = false;
    devices.add(inactive);
    devices.add(printer);
    devices.add(screen(16, 16, 3, 5));
    UColorSpace space(devices);
    // Both 32-bit devices are passed over, one inactive and one no screen.
    EXPECT_EQ(space.getDepth(), 16);
    EXPECT_EQ(space.getComponentSize(), 5);
    // A screen that changes depth is seen on the next update.
    devices.clear();
    devices.add(screen(32, 16, 3, 8));
    space.update();
    EXPECT_EQ(space.getColorCount(), -1);
}

}} // namespace
} // namespace lumetra
