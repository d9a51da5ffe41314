/*
 * Checks two drawing attribute types, a pen and a brush, for their defaults, stored byte layout,
 * behaviour on truncated input, reference counting and creation by class name. Expected bytes are
 * spelled out with be16 and be32, so a changed field order or width fails even when writer and
 * reader still agree. The archive tests write an object, read it into a fresh one, then read a
 * shortened copy into another to show that a failed read leaves the target alone. The brush tests
 * also follow the retain count of a shared bitmap through copying, assignment and destruction.
 */
#include "ui/draw/UDrawAttributes.h"

#include "ArchiveBytes.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/object/FShared.h"
#include "persistence/attributes/FAttributes.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::be16;
using test::operator+;
using test::be32;
using test::Bytes;
using test::readBytes;
using test::writeBytes;

TEST(UPen, Defaults)
{
    const UPen plain;
    EXPECT_EQ(plain.color, UColor(UColor::kBlack));
    EXPECT_EQ(plain.mode, 0);
    EXPECT_EQ(plain.pattern, 0);
    EXPECT_EQ(plain.width, 1);
    EXPECT_EQ(plain.alpha, 1.0f);
    EXPECT_FALSE(plain.flag);
    EXPECT_EQ(UPen(UColor::kRed).color, UColor(UColor::kRed));
    const UPen fromColor(UColor(uint32_t(0x123456)));
    EXPECT_EQ(fromColor.color.getRGB(), 0x123456u);
    EXPECT_EQ(fromColor.width, 1);
}

TEST(UPen, ArchiveFormAndShortReads)
{
    UPen pen(UColor(uint16_t(0x1100), uint16_t(0x2200), uint16_t(0x3300)));
    pen.mode = 2;
    pen.pattern = 3;
    pen.width = 5;
    pen.alpha = 0.5f;
    pen.flag = true;
    const Bytes bytes = writeBytes(pen);
    // Red, blue, green; mode, pattern; width; 0.5f; true.
    EXPECT_EQ(bytes, be16({0x1100, 0x3300, 0x2200, 2, 3}) + be32({5, 0x3F000000}) + be16({1}));

    UPen back;
    EXPECT_TRUE(readBytes(back, bytes));
    EXPECT_EQ(back.color, pen.color);
    EXPECT_EQ(back.mode, 2);
    EXPECT_EQ(back.pattern, 3);
    EXPECT_EQ(back.width, 5);
    EXPECT_EQ(back.alpha, 0.5f);
    EXPECT_TRUE(back.flag);

    UPen kept;
    // The record is 20 bytes: five 16-bit values, two of 32 bits and a 16-bit flag. With 19 just
    // the flag is damaged, yet width and colour must keep their defaults too, so a reader that
    // stored fields as it went would fail here.
    EXPECT_FALSE(readBytes(kept, Bytes(bytes.begin(), bytes.end() - 1)));
    EXPECT_EQ(kept.width, 1);
    EXPECT_FALSE(kept.flag);
    EXPECT_EQ(kept.color, UColor(UColor::kBlack));
}

TEST(UBrush, Defaults)
{
    const UBrush plain;
    EXPECT_EQ(plain.getColor(), UColor(UColor::kWhite));
    EXPECT_EQ(plain.mode, 0);
    EXPECT_EQ(plain.pattern, 1);
    EXPECT_EQ(plain.alpha, 1.0f);
    EXPECT_EQ(plain.getBitmapPattern(), nullptr);
    EXPECT_EQ(UBrush(UColor::kGold).getColor(), UColor(UColor::kGold));
    EXPECT_EQ(UBrush(UColor(uint32_t(0xABCDEF))).getColor().getRGB(), 0xABCDEFu);
}

TEST(UBrush, CopyResetsAlphaWhileAssignmentCopiesIt)
{
    auto* bitmap = new FShared;
    {
        UBrush source(bitmap);
        EXPECT_EQ(bitmap->getRetainCount(), 2);
        EXPECT_EQ(source.getColor(), UColor(UColor::kBlack));
        EXPECT_EQ(source.pattern, 1);
        source.alpha = 0.25f;
        source.mode = 2;

        UBrush copied(source);
        // Copy construction starts from alpha 1.0, whereas the assignment below takes the source's
        // 0.25; mode and bitmap carry over here as well.
        EXPECT_EQ(copied.alpha, 1.0f);
        EXPECT_EQ(copied.mode, 2);
        EXPECT_EQ(copied.getBitmapPattern(), bitmap);
        EXPECT_EQ(bitmap->getRetainCount(), 3);

        UBrush assigned(UColor::kRed);
        assigned = source;
        EXPECT_EQ(assigned.alpha, 0.25f);
        EXPECT_EQ(assigned.getColor(), UColor(UColor::kBlack));
        // Four holders now: the creating test, source, copied and assigned.
        EXPECT_EQ(bitmap->getRetainCount(), 4);
        const auto& self = assigned; // itself, named so that the compiler does not flag "x = x"
        assigned = self;
        // Self-assignment must neither leak a reference nor drop the bitmap while it is still in
        // use.
        EXPECT_EQ(bitmap->getRetainCount(), 4);

        copied.setBitmapPattern(nullptr);
        EXPECT_EQ(bitmap->getRetainCount(), 3);
    }
    // The three brushes are gone and the creator's reference is what remains.
    EXPECT_EQ(bitmap->getRetainCount(), 1);
    bitmap->release();
}

TEST(UBrush, ArchiveAndAttributeForms)
{
    UBrush brush(UColor(uint16_t(0xAA00), uint16_t(0xBB00), uint16_t(0xCC00)));
    brush.mode = 1;
    brush.pattern = 4;
    brush.alpha = 0.75f;
    auto* bitmap = new FShared;
    brush.setBitmapPattern(bitmap);
    const Bytes bytes = writeBytes(brush);
    // 0x3F400000 is 0.75f as an IEEE single. The bitmap set above adds no bytes, which is why the
    // brush read back has none.
    EXPECT_EQ(bytes, be16({0xAA00, 0xCC00, 0xBB00, 1, 4}) + be32({0x3F400000}));

    UBrush back;
    EXPECT_TRUE(readBytes(back, bytes));
    EXPECT_EQ(back.getColor(), brush.getColor());
    EXPECT_EQ(back.mode, 1);
    EXPECT_EQ(back.pattern, 4);
    EXPECT_EQ(back.alpha, 0.75f);
    EXPECT_EQ(back.getBitmapPattern(), nullptr);
    UBrush kept;
    // Two bytes less cuts alpha in half, after mode and pattern were already available.
    EXPECT_FALSE(readBytes(kept, Bytes(bytes.begin(), bytes.end() - 2)));
    EXPECT_EQ(kept.pattern, 1);

    auto* tree = new FAttributes;
    EXPECT_TRUE(brush.saveAttributes(*tree));
    EXPECT_EQ(tree->getInt("Mode"), 1);
    EXPECT_EQ(tree->getInt("Pattern"), 4);
    ASSERT_NE(tree->getAttributes("Color"), nullptr);
    EXPECT_EQ(tree->getAttributes("Color")->getInt("Red"), 0xAA00);
    UBrush loaded;
    EXPECT_TRUE(loaded.loadAttributes(*tree));
    EXPECT_EQ(loaded.getColor(), brush.getColor());
    EXPECT_EQ(loaded.mode, 1);
    EXPECT_EQ(loaded.pattern, 4);
    EXPECT_EQ(loaded.alpha, 0.75f);
    tree->release();
    brush.setBitmapPattern(nullptr);
    bitmap->release();
}

TEST(DrawAttributeClasses, RegisteredWithDefaultFactories)
{
    std::unique_ptr<CmObject> pen(FClassRegistry::getRegistry().createObject("UPen"));
    ASSERT_TRUE(pen);
    EXPECT_EQ(static_cast<UPen&>(*pen).width, 1);
    std::unique_ptr<CmObject> brush(FClassRegistry::getRegistry().createObject("UBrush"));
    ASSERT_TRUE(brush);
    EXPECT_EQ(static_cast<UBrush&>(*brush).pattern, 1);
    std::unique_ptr<CmObject> clone(brush->clone());
    EXPECT_TRUE(clone->isTypeOf("UBrush"));
}

}} // namespace
} // namespace lumetra
