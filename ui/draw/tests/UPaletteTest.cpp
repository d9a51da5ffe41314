/*
 * Checks an indexed palette whose entries pair a colour with a use count, and a second palette in
 * which a 24-bit colour is its own index. A test sets up entries, then uses, releases and looks
 * them up, comparing the returned index or count and the changed flag. Steps within a test build
 * on one another: counts carry over, and setChanged(false) comes just before the steps whose
 * effect on the flag is watched. Cloning and creation by class name go through the common object
 * interface.
 */
#include "ui/draw/UPalette.h"

#include "foundation/object/FClassRegistry.h"
#include "ui/draw/UColor.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(UPalette, NewPaletteIsUnsetAndUnused)
{
    UPalette palette;
    EXPECT_TRUE(palette.isValid());
    EXPECT_EQ(palette.getSize(), 256u);
    EXPECT_EQ(palette.getUsedCount(), 0u);
    // An unset entry reads as 0xFFFFFFFF, so searching for that value finds the first unset one,
    // index 0. A 24-bit colour such as 0x123456 matches nothing and gives -1.
    EXPECT_EQ(palette.findEntry(0xFFFFFFFF), 0);
    EXPECT_EQ(palette.getEntry(255), 0xFFFFFFFFu);
    EXPECT_TRUE(palette.hasChanged());
    EXPECT_EQ(palette.getPlatformPalette(), 0u);
    EXPECT_EQ(palette.findEntry(0x123456), -1);
}

TEST(UPalette, IndicesOutsideThePalette)
{
    UPalette palette;
    const uint32_t outside[] = {256, 257, 0xFFFFFFFF};
    for (uint32_t index : outside) {
        EXPECT_EQ(palette.getEntry(index), 0u) << index;
        EXPECT_EQ(palette.getUseCount(index), 0u) << index;
        EXPECT_EQ(palette.addUse(index), 0u) << index;
        EXPECT_EQ(palette.removeUse(index), 0u) << index;
        palette.setEntry(0x111111, index, 5);
        palette.setEntryAndUse(0x222222, index);
    }
    // Both setters must drop the call. Had 256 wrapped round to slot 0, one of these searches
    // would find its colour there.
    EXPECT_EQ(palette.findEntry(0x111111), -1);
    EXPECT_EQ(palette.findEntry(0x222222), -1);
    palette.setEntry(0x333333, 255, 1);
    EXPECT_EQ(palette.getEntry(255), 0x333333u);
    EXPECT_EQ(palette.getUsedCount(), 1u);
}

TEST(UPalette, UseCounts)
{
    UPalette palette;
    palette.setChanged(false);
    palette.setEntryAndUse(0x00FF00, 5);
    EXPECT_TRUE(palette.hasChanged());
    EXPECT_EQ(palette.useEntry(0x00FF00), 5);
    EXPECT_EQ(palette.getUseCount(5), 2u);
    EXPECT_EQ(palette.getUsedCount(), 1u);
    EXPECT_EQ(palette.useEntry(0xABCDEF), 0); // absent: answers 0 and uses nothing
    // Index 0 is also a valid answer, so the count of entry 0 is what shows that nothing was used.
    EXPECT_EQ(palette.getUseCount(0), 0u);

    palette.setChanged(false);
    palette.setEntryAndUse(0x00FF00, 5); // same colour: only the use is added
    EXPECT_FALSE(palette.hasChanged());
    EXPECT_EQ(palette.getUseCount(5), 3u);

    // useEntry answers with the index, releaseEntry with the uses that remain: 3 goes down to 2
    // here.
    EXPECT_EQ(palette.releaseEntry(0x00FF00), 2);
    EXPECT_EQ(palette.releaseEntry(0xABCDEF), 0);
    EXPECT_EQ(palette.removeUse(5), 1u);
    EXPECT_FALSE(palette.hasChanged());
    EXPECT_EQ(palette.removeUse(5), 0u); // count 1 -> 0
    EXPECT_TRUE(palette.hasChanged());
    palette.setChanged(false);
    EXPECT_EQ(palette.removeUse(5), 0u); // already 0
    EXPECT_EQ(palette.getUseCount(5), 0u);
    EXPECT_FALSE(palette.hasChanged());
    EXPECT_EQ(palette.getUsedCount(), 0u);

    palette.setEntry(0x0000FF, 7, 4);
    EXPECT_EQ(palette.getUseCount(7), 4u);
    // setEntry replaces the count and does not add to it: 4 becomes 0.
    palette.setEntry(0x0000FF, 7, 0);
    EXPECT_EQ(palette.getUseCount(7), 0u);
}

TEST(UPalette, ColoursOfEntries)
{
    UPalette palette;
    palette.setEntry(0x123456, 3, 0);
    UColor out(UColor::kGold);
    EXPECT_TRUE(palette.getColor(3, out));
    EXPECT_EQ(out.getRGB(), 0x123456u);
    UColor kept(UColor::kGold);
    EXPECT_FALSE(palette.getColor(4, kept)); // never set
    EXPECT_FALSE(palette.getColor(256, kept));
    // A failed getColor leaves the caller's colour as it was, still gold after both misses.
    EXPECT_EQ(kept, UColor(UColor::kGold));
}

TEST(UPalette, EmptyPaletteAndCopies)
{
    UPalette none(0);
    EXPECT_FALSE(none.initDefaults());
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.getUsedCount(), 0u);
    EXPECT_EQ(none.findEntry(0), -1);
    EXPECT_EQ(none.getEntry(0), 0u);

    UPalette palette(4);
    palette.setEntryAndUse(0x010101, 1);
    std::unique_ptr<CmObject> cloned(palette.clone());
    auto& copy = static_cast<UPalette&>(*cloned);
    // The clone brings the count of 1 along, so a new colour at the same index makes it 2, while
    // the source keeps its own colour and count.
    copy.setEntryAndUse(0x020202, 1);
    EXPECT_EQ(palette.getEntry(1), 0x010101u);
    EXPECT_EQ(palette.getUseCount(1), 1u);
    EXPECT_EQ(copy.getEntry(1), 0x020202u);
    EXPECT_EQ(copy.getUseCount(1), 2u);
    std::unique_ptr<CmObject> emptyCopy(none.clone());
    EXPECT_FALSE(emptyCopy->isValid());

    std::unique_ptr<CmObject> made(FClassRegistry::getRegistry().createObject("UPalette"));
    ASSERT_TRUE(made);
    EXPECT_EQ(static_cast<UPalette&>(*made).getSize(), 256u);
    EXPECT_TRUE(made->isA("UAbstractPalette"));
    EXPECT_EQ(FClassRegistry::getRegistry().createObject("UAbstractPalette"), nullptr);
}

TEST(URgbPalette, EveryColourIsItsOwnEntry)
{
    URgbPalette palette;
    EXPECT_EQ(palette.getSize(), 16777216u);
    EXPECT_EQ(palette.getUsedCount(), 16777216u);
    for (uint32_t c : {0x000000u, 0x123456u, 0xFFFFFFu}) {
        EXPECT_EQ(palette.findEntry(c), int32_t(c));
        EXPECT_EQ(palette.getEntry(c), c);
        EXPECT_EQ(palette.useEntry(c), int32_t(c));
        EXPECT_EQ(palette.releaseEntry(c), 1);
    }
    EXPECT_EQ(palette.getUseCount(9), 1u);
    EXPECT_EQ(palette.addUse(9), 1u);
    EXPECT_EQ(palette.removeUse(9), 1u);
    // Entries are fixed: setting entry 2 changes nothing, and it still reads as colour 2. The use
    // count likewise stays at 1 through addUse and removeUse.
    palette.setEntry(0x111111, 2, 3);
    EXPECT_EQ(palette.getEntry(2), 2u);
    EXPECT_EQ(palette.getPlatformPalette(), 0u);
    UColor out;
    EXPECT_TRUE(palette.getColor(0xFFFFFF, out));
    EXPECT_EQ(out.getRGB(), 0xFFFFFFu);
    EXPECT_FALSE(palette.getColor(0x1000000, out));
    std::unique_ptr<CmObject> cloned(palette.clone());
    EXPECT_TRUE(cloned->isTypeOf("URgbPalette"));
}

}} // namespace
} // namespace lumetra
