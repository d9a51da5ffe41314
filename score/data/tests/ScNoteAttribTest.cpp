// A note's display options: the stored form against a hand-written fixture, the defaults a
// new record starts from, and a record cut short refused without change.
#include "score/data/ScNoteAttrib.h"
#include "score/data/tests/ScoreDataTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace test;

// A fresh record is checked slot by slot, so a failure prints the index of the flag or value that
// was off.
TEST(ScNoteAttribTest, ANewRecordHasNoValueSetAndEverythingElseClear)
{
    ScNoteAttrib attrib;
    for (int32_t i = 0; i < ScNoteAttrib::kFlagCount; ++i)
        EXPECT_FALSE(attrib.flags[i]) << i;
    // Slot 1 is the one value that does not start at 0. It starts at 99, so the fixture in the
    // next test has to hold 99 there although that test never assigns it.
    for (int32_t i = 0; i < ScNoteAttrib::kValueCount; ++i)
        EXPECT_EQ(attrib.values[i], i == 1 ? 99 : 0) << i;
    EXPECT_EQ(attrib.displayLength, 0);
    EXPECT_EQ(attrib.staffValue, 0);
    for (bool option : attrib.options)
        EXPECT_FALSE(option);
    EXPECT_EQ(ScNoteAttrib::kAttributeId, eventAttributeId("ScNt"));
}

TEST(ScNoteAttribTest, TheStoredFormMatchesItsFixtureAndACutRecordIsRefused)
{
    ScNoteAttrib attrib;
    attrib.flags[1] = true;
    attrib.flags[7] = true;
    attrib.values[0] = -2;
    attrib.values[9] = 127;
    attrib.displayLength = 1440;
    attrib.staffValue = -1;
    attrib.options[2] = true;

    // The fixture is 38 bytes, in stored order: eight 16-bit flags, ten single-byte values, the
    // 32-bit length, the 16-bit staff value and three 16-bit options.
    Bytes b;
    for (int i = 0; i < 8; ++i)
        put16(b, i == 1 || i == 7 ? 1 : 0);
    // The value -2 is stored as its two's complement byte, 0xFE.
    for (int i = 0; i < 10; ++i)
        put8(b, i == 0 ? 0xFE : i == 1 ? 99 : i == 9 ? 127 : 0);
    put32(b, 1440);
    put16(b, 0xFFFF);
    put16(b, 0);
    put16(b, 0);
    put16(b, 1);
    EXPECT_EQ(contentsOf(attrib), b);

    ScNoteAttrib back;
    ASSERT_TRUE(readContents(back, b));
    EXPECT_TRUE(back.sameFields(attrib));
    auto* copy = static_cast<ScNoteAttrib*>(attrib.clone());
    EXPECT_TRUE(copy->sameFields(attrib));
    EXPECT_EQ(copy->getRetainCount(), 1);
    copy->release();

    // Any stored 16-bit value but 0 is a set flag.
    Bytes two = b;
    // Byte 1 is the low half of flag 0, so that flag now reads as 0x0002.
    two[1] = 2;
    ScNoteAttrib fromTwo;
    ASSERT_TRUE(readContents(fromTwo, two));
    EXPECT_TRUE(fromTwo.flags[0]);

    // The last round removes all 38 bytes and reads an empty record. A refused read has to leave
    // the fields it had already passed untouched as well, so values[1] must still be 99.
    for (size_t cut = 1; cut <= b.size(); ++cut) {
        ScNoteAttrib damaged;
        EXPECT_FALSE(readContents(damaged, Bytes(b.begin(), b.end() - long(cut)))) << cut;
        EXPECT_TRUE(damaged.sameFields(ScNoteAttrib())) << cut;
    }
}

TEST(ScNoteAttribTest, ATextReferenceCopiesItsValue)
{
    TextRef ref;
    EXPECT_EQ(ref.value, 0);
    ref.value = -7;
    auto* copy = static_cast<TextRef*>(ref.clone());
    EXPECT_EQ(copy->value, -7);
    EXPECT_EQ(copy->getRetainCount(), 1);
    copy->release();
}

}} // namespace
} // namespace lumetra
