/*
 * Fixes the byte layout of PixelMap at 32, 24, 8 and 4 bits, its refusal of bad shapes and outside
 * coordinates, the standard colour tables, and the way PortSwitch saves and restores. Layout tests
 * write through setColor or setValue and then look at the raw bytes, so a changed byte order fails
 * even if the map could still read its own pixels back.
 */
#include "platform/raster/Raster.h"
#include "platform/raster/PixelMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace lumetra::raster {
namespace { namespace LUMETRA_UNIT {

TEST(PixelMap, RowBytesAreWholeBytesRoundedUpToFour) {
    struct Case {
        int width, depth;
        int32_t rowBytes;
    };
    // Five pixels at 4 bits take 20 bits, so 3 bytes, padded to 4; nine take 36 bits, so 5 bytes,
    // padded to 8.
    const Case cases[] = {{0, 32, 0}, {1, 32, 4}, {3, 32, 12}, {1, 24, 4}, {3, 24, 12}, {4, 24, 12},
                          {5, 8, 8},  {4, 8, 4},  {5, 4, 4},   {8, 4, 4},  {9, 4, 8},   {1280, 32, 5120}};
    for (const Case& c : cases) {
        EXPECT_EQ(PixelMap::rowBytesFor(c.width, c.depth), c.rowBytes) << c.width << " x " << c.depth;
        EXPECT_EQ(PixelMap(c.width, 2, c.depth).rowBytes(), c.rowBytes);
    }
}

TEST(PixelMap, ByteLayoutOfEachDepth) {
    PixelMap m32(2, 1, 32);
    m32.setColor(1, 0, Rgb::fromPacked(0x123456));
    // setColor stores alpha 0xFF ahead of red, green and blue, while an untouched pixel stays
    // zero, alpha included.
    const uint8_t want32[8] = {0, 0, 0, 0, 0xFF, 0x12, 0x34, 0x56};
    EXPECT_EQ(0, std::memcmp(m32.base(), want32, 8));

    PixelMap m24(2, 1, 24);
    m24.setColor(1, 0, Rgb::fromPacked(0x123456));
    // Two pixels fill 6 bytes; the last two are row padding.
    const uint8_t want24[8] = {0, 0, 0, 0x12, 0x34, 0x56, 0, 0};
    EXPECT_EQ(0, std::memcmp(m24.base(), want24, 8));

    PixelMap m8(3, 1, 8);
    m8.setValue(2, 0, 0xAB);
    EXPECT_EQ(m8.base()[2], 0xAB);
    EXPECT_EQ(m8.color(2, 0), ColorTable::standard(8)->color(0xAB));

    // Four bits: the left pixel in the high nibble.
    PixelMap m4(3, 1, 4);
    m4.setValue(0, 0, 0x3);
    m4.setValue(1, 0, 0xC);
    m4.setValue(2, 0, 0xF);
    EXPECT_EQ(m4.base()[0], 0x3C);
    EXPECT_EQ(m4.base()[1], 0xF0);
    EXPECT_EQ(m4.value(1, 0), 0xCu);
}

TEST(PixelMap, OverCallerPixelsUsesTheirRowBytes) {
    uint8_t pixels[2 * 16] = {};
    PixelMap map(pixels, 2, 2, 32, 16);
    map.setColor(0, 1, kWhite);
    // Two 32-bit pixels need only 8 bytes, but the caller's rows are 16 apart, so row 1 starts at
    // byte 16.
    EXPECT_EQ(pixels[16], 0xFF);
    EXPECT_EQ(pixels[17], 0xFF);
    EXPECT_FALSE(map.ownsPixels());
    GWorld world(pixels, 2, 2, 32, 16);
    // The world sees the pixel written through the map, so it uses the caller's memory and does
    // not clear it.
    EXPECT_EQ(world.port().getCPixel(0, 1), kWhite);
}

TEST(PixelMap, RejectsBadShapes) {
    EXPECT_THROW(PixelMap(4, 4, 16), std::invalid_argument);
    EXPECT_THROW(PixelMap(-1, 4, 32), std::invalid_argument);
    EXPECT_THROW(PixelMap(40000, 1, 32), std::invalid_argument);
    uint8_t pixels[8] = {};
    // Three 32-bit pixels need 12 bytes, more than the 8 each row is said to have.
    EXPECT_THROW(PixelMap(pixels, 3, 1, 32, 8), std::invalid_argument);
    EXPECT_THROW(PixelMap(4, 4, 8, std::make_shared<ColorTable>()), std::invalid_argument);
}

TEST(PixelMap, IndexedMapsPickOnlyEntriesTheirDepthAddresses) {
    std::vector<Rgb> entries(32, kWhite);
    entries[20] = Rgb::fromPacked(0xFF0000); // beyond what 4 bits can address
    entries[5] = Rgb::fromPacked(0xEE0000);
    PixelMap map(1, 1, 4, std::make_shared<ColorTable>(entries));
    // Entry 20 matches exactly but does not fit in four bits; cut to a nibble it would be 4, a
    // white entry. The near red of entry 5 must win.
    map.setColor(0, 0, Rgb::fromPacked(0xFF0000));
    EXPECT_EQ(map.value(0, 0), 5u);
}

TEST(PixelMap, OutsideCoordinatesReadZeroAndWriteNothing) {
    PixelMap map(2, 2, 32);
    map.setColor(2, 0, kWhite);
    map.setColor(-1, 0, kWhite);
    EXPECT_EQ(map.value(5, 5), 0u);
    // Column 2 of row 0 would fall on byte 8, the start of row 1, so an unchecked write would show
    // here.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(map.base()[i], 0);
}

TEST(ColorTable, StandardTablesRunFromWhiteToBlack) {
    const auto t8 = ColorTable::standard(8);
    ASSERT_EQ(t8->size(), 256);
    EXPECT_EQ(t8->color(0), kWhite);
    EXPECT_EQ(t8->color(255), kBlack);
    EXPECT_EQ(t8->color(1).packed(), 0xFFFFCCu);
    // With six steps per channel and blue changing fastest, 0x000033 falls at 5 * 36 + 5 * 6 + 4 =
    // 214. Black would come next but sits at 255, and 215 starts another run of colours.
    EXPECT_EQ(t8->color(214).packed(), 0x000033u);
    EXPECT_EQ(t8->color(215).packed(), 0xEE0000u);
    EXPECT_EQ(t8->color(245).packed(), 0xEEEEEEu);
    const auto t4 = ColorTable::standard(4);
    ASSERT_EQ(t4->size(), 16);
    EXPECT_EQ(t4->color(0), kWhite);
    EXPECT_EQ(t4->color(15), kBlack);
    EXPECT_EQ(ColorTable::standard(32), nullptr);
    // Index to colour and back.
    EXPECT_EQ(t8->nearestIndex(Rgb::fromPacked(0xEE0000)), 215);
    EXPECT_EQ(t8->nearestIndex(Rgb::fromPacked(0xFE0101)), t8->nearestIndex(Rgb::fromPacked(0xFF0000)));
    // An index past the end reads as black.
    EXPECT_EQ(t8->color(300), kBlack);
}

TEST(PortSwitch, SavesAndRestoresThePortAndDevice) {
    GWorld a(1, 1, 32), b(1, 1, 32);
    DeviceList devices;
    devices.add({rect(0, 0, 1280, 800), 32, 16, 3, 8, true, true});
    devices.add({rect(1280, 0, 2304, 768), 8, 0, 1, 8, true, false});
    ASSERT_EQ(devices.mainDevice()->bounds, rect(0, 0, 1280, 800));
    PortSwitch current;
    current.setPort(&a.port());
    const auto saved = current.setWorld(&b.port(), devices.mainDevice());
    EXPECT_EQ(current.port(), &b.port());
    EXPECT_EQ(current.device(), devices.mainDevice());
    current.restore(saved);
    EXPECT_EQ(current.port(), &a.port());
    // Only the port was set before setWorld, so the saved device was null and restore must bring
    // that back too.
    EXPECT_EQ(current.device(), nullptr);
}

}} // namespace
} // namespace lumetra::raster
