/*
 * Checks how values are packed into MIDI message bytes and taken out again, over single, combined
 * and offset messages, and how the value objects are written to and loaded from archives. A
 * typical test builds a message from a byte list, writes through a slot, compares the raw bytes
 * and reads the value back. Combined, repeated and alias slots hand the halves of a combined
 * message to the slots inside them, so message and slot must have matching shapes. The storage
 * tests build the expected record by hand, compare it with what is written, then vary one field to
 * see which records load. Later steps in a test often reuse the bytes left by earlier ones, so
 * their order matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/MidiMessage.h"
#include "midi/devicemanager/MidiValue.h"
#include "midi/devicemanager/tests/ArchiveFixture.h"

using namespace lumetra;
using lumetra::stored::Fixture;
using lumetra::stored::Ref;
using lumetra::stored::bytesOf;

namespace {

using Bytes = std::vector<uint8_t>;

// Length and data come from the same vector, so they cannot disagree. The result is a raw pointer
// that a Ref or a combined message has to take.
MidiSimpleKnownMessage* message(Bytes bytes) { return new MidiSimpleKnownMessage(bytes.data(), uint32_t(bytes.size())); }

class MidiMessageTest : public ::testing::Test {
protected:
    // gtest calls this once before the suite's first test, so the initialisers do not run again
    // for each test.
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
};

} // namespace

TEST_F(MidiMessageTest, BytesOutsideAMessageReadAsZeroAndRefuseWrites)
{
    Ref m(message({0x90, 0x3C, 0x40}));
    EXPECT_EQ(m->getByte(2), 0x40);
    // A three-byte message ends at index 2. Reading index 3 gives 0, which looks the same as a
    // stored zero, so only setByte's result tells the caller that the index is outside.
    EXPECT_EQ(m->getByte(3), 0);
    EXPECT_FALSE(m->setByte(3, 1));
    EXPECT_EQ(bytesOf(*m), (Bytes{0x90, 0x3C, 0x40}));
    MidiBuffer empty;
    EXPECT_EQ(empty.getByte(0), 0);
    EXPECT_FALSE(empty.setByte(0, 1));
    // Appending nothing reports failure, while a null source with a length of 2 succeeds and adds
    // two zero bytes. The later append of 7 therefore lands at index 2.
    EXPECT_FALSE(empty.append(nullptr, 0));
    EXPECT_TRUE(empty.append(nullptr, 2));
    const uint8_t more[] = {7};
    EXPECT_TRUE(empty.append(more, 1));
    EXPECT_EQ(bytesOf(empty), (Bytes{0, 0, 7}));
}

TEST_F(MidiMessageTest, AFoundMessageClonedStartsAtPositionZero)
{
    const uint8_t b[] = {0xB0, 7, 100};
    Ref found(new MidiSimpleKnownMessage(b, 3, 12));
    EXPECT_EQ(found->getPosition(), 12u);
    Ref copy(static_cast<MidiSimpleKnownMessage*>(found->clone()));
    // A clone copies the bytes but not the position: 12 in the original becomes 0 in the copy.
    EXPECT_EQ(copy->getPosition(), 0u);
    EXPECT_EQ(bytesOf(*copy), bytesOf(*found));
}

TEST_F(MidiMessageTest, ACombinedMessageIsItsHalvesInOrderAndAnOffsetViewShiftsThem)
{
    // The raw pointers stay in use after the halves are joined, so that writes made through the
    // combined message can be seen in the halves themselves.
    auto* first = new MidiSimpleKnownMessage((const uint8_t[]){0xB0, 99, 1}, 3, 10);
    auto* second = new MidiSimpleKnownMessage((const uint8_t[]){0xB0, 98, 2}, 3, 4);
    Ref combined(new MidiCombinedKnownMessage(first, second));
    EXPECT_EQ(combined->getLength(), 6u);
    EXPECT_EQ(bytesOf(*combined), (Bytes{0xB0, 99, 1, 0xB0, 98, 2}));
    EXPECT_EQ(combined->getPosition(), 4u);
    // Index 5 lies past the three bytes of the first half, so it becomes index 2 of the second.
    // Index 6 equals the total length and is refused.
    EXPECT_TRUE(combined->setByte(5, 3));
    EXPECT_EQ(second->getByte(2), 3);
    EXPECT_FALSE(combined->setByte(6, 3));

    // The view skips two bytes: its length is 6 - 2 = 4, its byte 0 is the first half's last byte,
    // and its byte 1 is byte 0 of the second half. Writes pass through to the half that holds the
    // byte.
    Ref view(new MidiOffsetKnownMessage(combined.p, 2));
    EXPECT_EQ(view->getLength(), 4u);
    EXPECT_EQ(view->getByte(0), 1);
    EXPECT_TRUE(view->setByte(1, 0xB5));
    EXPECT_EQ(first->getByte(0), 0xB0);
    EXPECT_EQ(second->getByte(0), 0xB5);
    // An offset of 9 exceeds the length of 6. The length must come out as 0, because an unsigned 6
    // - 9 would wrap to a huge number.
    Ref beyond(new MidiOffsetKnownMessage(combined.p, 9));
    EXPECT_EQ(beyond->getLength(), 0u);

    // Half a combined message is no message at all.
    Ref half(new MidiCombinedKnownMessage(static_cast<MidiKnownMessage*>(first->clone()), nullptr));
    EXPECT_EQ(half->getLength(), 0u);
    EXPECT_EQ(half->getByte(0), 0);
}

TEST_F(MidiMessageTest, BitMasksAreSixtyFourBitAndSaturate)
{
    // A mask has its lowest n bits set, so 7 gives 127. The rows around 31, 32 and 33 catch a
    // shift done in 32 bits; from 63 bits up the result stays at INT64_MAX, since one more bit
    // would reach the sign. Negative counts give 0.
    struct Case {
        int32_t bits;
        int64_t mask;
    } cases[] = {
        {-1, 0}, {0, 0}, {1, 1}, {7, 127}, {31, 0x7FFFFFFF}, {32, 0xFFFFFFFFll}, {33, 0x1FFFFFFFFll},
        {62, 0x3FFFFFFFFFFFFFFFll}, {63, INT64_MAX}, {64, INT64_MAX}, {65, INT64_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(midiBitMask(c.bits), c.mask) << c.bits;
}

TEST_F(MidiMessageTest, ASimpleSlotSpreadsItsValueOverLowBitsLowGroupFirst)
{
    // 14 bits, 7 per byte, in bytes 1 and 2: a pitch bend.
    Ref bend(new MidiSimpleValue(14, 7, kMidiMainValue, 3, 1, 2));
    Ref m(message({0xE0, 0x00, 0x00}));
    // 0x2000 is 64 * 128 + 0, so the low group 0x00 goes to byte 1 and the high group 0x40 to byte
    // 2.
    ASSERT_TRUE(bend->writeTo(*m, 0x2000));
    EXPECT_EQ(bytesOf(*m), (Bytes{0xE0, 0x00, 0x40}));
    int32_t out = -1;
    ASSERT_TRUE(bend->readFrom(*m, out));
    EXPECT_EQ(out, 0x2000);

    // The maximum, one below and one above; the refused value leaves the bytes.
    struct Case {
        int32_t value;
        bool ok;
        Bytes bytes;
    } cases[] = {
        {0x3FFE, true, {0xE0, 0x7E, 0x7F}},
        {0x3FFF, true, {0xE0, 0x7F, 0x7F}},
        {0x4000, false, {0xE0, 0x7F, 0x7F}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bend->writeTo(*m, c.value), c.ok) << c.value;
        EXPECT_EQ(bytesOf(*m), c.bytes) << c.value;
    }
    // Bits above the slot's mask stay as they were.
    Ref channel(new MidiSimpleValue(4, 4, 0, 0, 0));
    // Only the low four bits of byte 0 belong to this slot, so writing channel 9 turns 0xE0 into
    // 0xE9 and keeps the message type.
    ASSERT_TRUE(channel->writeTo(*m, 9));
    EXPECT_EQ(m->getByte(0), 0xE9);
    // A byte beyond the message fails both ways.
    Ref far(new MidiSimpleValue(7, 7, 0, 1, 3));
    EXPECT_FALSE(far->readFrom(*m, out));
    EXPECT_FALSE(far->writeTo(*m, 1));
    // Positions count bits from the top of byte 0. Value bit 0 is the lowest bit of byte 1, 1 * 8
    // + 7 = 15; value bit 7 starts the next group in byte 2, 2 * 8 + 7 = 23. Bit 14 is past the
    // slot's 14 bits and gives -1.
    EXPECT_EQ(bend->getBitPosition(0), 15);
    EXPECT_EQ(bend->getBitPosition(7), 23);
    EXPECT_EQ(bend->getBitPosition(14), -1);
}

TEST_F(MidiMessageTest, BitsPerByteOutsideOneToEightReadAndWriteNothing)
{
    // The value is a single bit, so both usable widths leave 1 in the byte and only the width
    // itself decides the result. With 0 or 9 the write must fail and leave the byte at 0.
    struct Case {
        int8_t bitsPerByte;
        bool usable;
    } cases[] = {{0, false}, {1, true}, {8, true}, {9, false}};
    for (const Case& c : cases) {
        Ref slot(new MidiSimpleValue(1, c.bitsPerByte, 0, 1, 0));
        Ref m(message({0x00}));
        int32_t out = 0;
        EXPECT_EQ(slot->writeTo(*m, 1), c.usable) << int(c.bitsPerByte);
        EXPECT_EQ(slot->readFrom(*m, out), c.usable) << int(c.bitsPerByte);
        EXPECT_EQ(m->getByte(0), c.usable ? 1 : 0);
    }
}

TEST_F(MidiMessageTest, AGeneralSlotAddressesBitsFromTheTopOfEachByteAndStartsAtOne)
{
    // Value bit 0 at position 15 (the low bit of byte 1), bit 1 at 8 (its top bit), bit 2 at 1.
    const int32_t positions[] = {15, 8, 1};
    Ref slot(new MidiGeneralValue(positions, 3, 0, 4));
    Ref m(message({0x00, 0x00}));
    // With all three bits set, position 1 gives 0x40 in byte 0, and positions 8 and 15 give 0x80
    // and 0x01 in byte 1, together 0x81.
    ASSERT_TRUE(slot->writeTo(*m, 7));
    EXPECT_EQ(bytesOf(*m), (Bytes{0x40, 0x81}));
    int32_t out = 0;
    ASSERT_TRUE(slot->readFrom(*m, out));
    EXPECT_EQ(out, 7);
    EXPECT_FALSE(slot->writeTo(*m, 8)); // above 3 bits

    // Position 0, the top bit of byte 0, is not addressable, so a slot holding it fails in both
    // directions.
    const int32_t zero[] = {0};
    Ref atZero(new MidiGeneralValue(zero, 1, 0, 4));
    EXPECT_FALSE(atZero->readFrom(*m, out));
    EXPECT_FALSE(atZero->writeTo(*m, 1));
    // Two bytes hold positions up to 15, so 16 falls in a third byte that the message does not
    // have.
    const int32_t outside[] = {16};
    Ref beyond(new MidiGeneralValue(outside, 1, 0, 4));
    EXPECT_FALSE(beyond->readFrom(*m, out));

    // Counts: at the 64-bit limit, and above it (taken as none).
    std::vector<int32_t> many(65, 1);
    Ref full(new MidiGeneralValue(many.data(), 64, 0, 1));
    EXPECT_EQ(full->getBitCount(), 64);
    EXPECT_EQ(full->getMax(), INT64_MAX);
    Ref over(new MidiGeneralValue(many.data(), 65, 0, 1));
    EXPECT_EQ(over->getBitCount(), 0);
}

TEST_F(MidiMessageTest, ACombinedValueSplitsHighAndLowOverTheHalves)
{
    Ref value(new MidiSimpleValue(7, 7, kMidiMainValue, 9, 2));
    Ref fourteen(new MidiCombinedValue(kMidiMainValue, 10, value.p, value.p));
    Ref combined(new MidiCombinedKnownMessage(message({0xB0, 0, 0}), message({0xB0, 32, 0})));
    // 300 is 2 * 128 + 44: the first half takes the high seven bits, 2, and the second the low
    // seven, 44. Both halves use the same slot object, which is possible because each is applied
    // to its own message.
    ASSERT_TRUE(fourteen->writeTo(*combined, 300));
    EXPECT_EQ(combined->getMessage1()->getByte(2), 2);
    EXPECT_EQ(combined->getMessage2()->getByte(2), 44);
    int32_t out = 0;
    ASSERT_TRUE(fourteen->readFrom(*combined, out));
    EXPECT_EQ(out, 300);
    EXPECT_EQ(fourteen->getBitCount(), 14);
    EXPECT_TRUE(fourteen->writeTo(*combined, 16383));
    // 16383 is the largest 14-bit value; 16384 needs one bit more and is refused.
    EXPECT_FALSE(fourteen->writeTo(*combined, 16384));
    // A single message is the wrong kind.
    Ref single(message({0xB0, 0, 0}));
    EXPECT_FALSE(fourteen->readFrom(*single, out));
    EXPECT_FALSE(fourteen->writeTo(*single, 1));
}

TEST_F(MidiMessageTest, AValueThatOccursTwiceMustBeEqualInBoth)
{
    Ref channel(new MidiSimpleValue(4, 4, 0, 0, 0));
    Ref other(new MidiSimpleValue(4, 4, 0, 7, 0));
    Ref same(new MidiMultiOccuranceValue(0, channel.p, channel.p));
    Ref differing(new MidiMultiOccuranceValue(0, channel.p, other.p));
    // Equal tags in both slots carry over to the wrapper. Tags 0 and 7 disagree, so the wrapper
    // has none.
    EXPECT_EQ(same->getTag(), 0);
    EXPECT_EQ(differing->getTag(), kMidiNoTag);
    int32_t out = 0;
    Ref apart(new MidiCombinedKnownMessage(message({0xB0, 0, 1}), message({0xB1, 32, 2})));
    // The halves start on channels 0 and 1, so there is no single value to report and the read
    // fails. Writing 5 sets both halves, after which the same read succeeds.
    EXPECT_FALSE(same->readFrom(*apart, out));
    ASSERT_TRUE(same->writeTo(*apart, 5));
    EXPECT_EQ(bytesOf(*apart), (Bytes{0xB5, 0, 1, 0xB5, 32, 2}));
    ASSERT_TRUE(same->readFrom(*apart, out));
    EXPECT_EQ(out, 5);

    // The flag picks the half: true for the first message, false for the second. Writing 3 through
    // the second alias changes 0xB5 to 0xB3 there, and the first alias still reads 5.
    Ref first(new MidiAliasValue(0, channel.p, true));
    Ref second(new MidiAliasValue(0, channel.p, false));
    ASSERT_TRUE(second->writeTo(*apart, 3));
    EXPECT_EQ(bytesOf(*apart), (Bytes{0xB5, 0, 1, 0xB3, 32, 2}));
    ASSERT_TRUE(first->readFrom(*apart, out));
    EXPECT_EQ(out, 5);
}

TEST_F(MidiMessageTest, ConditionsTestDefaultAndBoundByTheirOperator)
{
    Ref value(new MidiSimpleValue(7, 7, 0, 9, 2));
    struct Case {
        int32_t op, a, b;
        std::vector<std::pair<int32_t, bool>> tests;
        bool defaultOk;
        int32_t defaultValue; // what applyDefault leaves in the byte (starting at 99)
        int64_t max, min;
    } cases[] = {
        {0, 0, 0, {{0, true}, {127, true}}, true, 99, 127, 0},
        {1, 64, 0, {{63, false}, {64, true}, {65, false}}, true, 64, 64, 64},
        {2, 0, 0, {{0, false}, {1, true}}, true, 1, 127, 0},
        {2, 5, 0, {{5, false}, {0, true}}, true, 0, 127, 0},
        {3, 10, 0, {{9, true}, {10, true}, {11, false}}, true, 0, 10, 0},
        {3, 0, 0, {{0, true}, {1, false}}, false, 99, 0, 0},
        {4, 10, 3, {{9, false}, {10, true}, {11, true}}, true, 127, 127, 3},
        {5, 10, 5, {{4, false}, {5, true}, {10, true}, {11, false}}, true, 5, 5, 10},
        {6, 10, 5, {{4, true}, {5, false}, {10, false}, {11, true}}, true, 4, 127, 0},
        {6, 0, 5, {{0, false}, {6, true}}, true, 6, 127, 0},
        {7, 0, 0, {{0, false}}, false, 99, 0, 0},
    };
    for (const Case& c : cases) {
        Ref condition(new MidiValueCondition(c.a, c.b, c.op, value.p));
        for (auto [v, met] : c.tests) {
            Ref m(message({0xB0, 7, uint8_t(v)}));
            EXPECT_EQ(condition->isMet(*m), met) << "operator " << c.op << " value " << v;
        }
        // 99 differs from the default of every operator in the table, so finding it afterwards
        // shows that nothing was written.
        Ref fresh(message({0xB0, 7, 99}));
        EXPECT_EQ(condition->applyDefault(*fresh), c.defaultOk) << "operator " << c.op;
        EXPECT_EQ(fresh->getByte(2), c.defaultValue) << "operator " << c.op;
        EXPECT_EQ(condition->getMax(), c.max) << "operator " << c.op;
        EXPECT_EQ(condition->getMin(), c.min) << "operator " << c.op;
    }
    // Without a slot there is no value to test or set, so both calls report failure.
    Ref empty(new MidiValueCondition(1, 2, 1, nullptr));
    Ref m(message({0xB0, 7, 1}));
    EXPECT_FALSE(empty->isMet(*m));
    EXPECT_FALSE(empty->applyDefault(*m));
}

TEST_F(MidiMessageTest, TheRolandChecksumCoversTheRegionTheModelDecides)
{
    // The checksum brings the sum of the region to a multiple of 128. In the first row bytes 5 to
    // 8 add up to 0x40 + 0x7F = 191, which is 63 modulo 128, and 128 - 63 = 65 = 0x41. In the
    // extended row two zeros precede the identifier, so the region starts at byte 7 instead of 5
    // and 5 + 6 = 11 gives 117 = 0x75.
    struct Case {
        const char* what;
        Bytes bytes;
        int32_t index; // -1: no place for a checksum
        uint8_t checksum;
    } cases[] = {
        {"model 0x42, three address bytes and one data byte",
         {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x00, 0xF7}, 9, 0x41},
        {"model 0x16", {0xF0, 0x41, 0x10, 0x16, 0x12, 0x01, 0x02, 0x03, 0x04, 0x00, 0xF7}, 9, 0x76},
        {"model 0x2A, five bytes",
         {0xF0, 0x41, 0x10, 0x2A, 0x12, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0xF7}, 11, 0x7A},
        {"another model runs to the byte before the status byte",
         {0xF0, 0x41, 0x10, 0x6A, 0x12, 0x10, 0x20, 0x30, 0x00, 0xF7}, 8, 0x20},
        {"an extended model identifier moves the start past its zeros",
         {0xF0, 0x41, 0x10, 0x00, 0x00, 0x0C, 0x12, 0x05, 0x06, 0x00, 0xF7}, 9, 0x75},
        {"another maker keeps the default region",
         {0xF0, 0x43, 0x10, 0x42, 0x12, 0x01, 0x02, 0x00, 0xF7}, 7, 0x7D},
        {"no status byte before the end: the scan stops there",
         {0xF0, 0x41, 0x10, 0x6A, 0x12, 0x10, 0x20, 0x30, 0x00}, -1, 0},
        {"too short for its fixed region", {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00}, -1, 0},
    };
    RolandChecksum roland;
    for (const Case& c : cases) {
        Ref m(message(c.bytes));
        uint32_t index = 0;
        uint8_t checksum = 0;
        // compute runs before apply so that index is known when the byte written by apply is
        // looked up below.
        EXPECT_EQ(RolandChecksum::compute(*m, index, checksum), c.index >= 0) << c.what;
        roland.apply(*m);
        // Without a place for a checksum, apply must leave the message alone and verify must fail.
        // The index means nothing here, so the remaining checks are skipped.
        if (c.index < 0) {
            EXPECT_EQ(bytesOf(*m), c.bytes) << c.what;
            EXPECT_FALSE(roland.verify(*m)) << c.what;
            continue;
        }
        EXPECT_EQ(int32_t(index), c.index) << c.what;
        EXPECT_EQ(m->getByte(index), c.checksum) << c.what;
        EXPECT_TRUE(roland.verify(*m)) << c.what;
        // Changing the lowest bit moves the sum by one, which is enough for verify to fail.
        m->setByte(index, uint8_t(c.checksum ^ 1));
        EXPECT_FALSE(roland.verify(*m)) << c.what;
    }
}

// ---- stored forms

TEST_F(MidiMessageTest, ASimpleSlotIsStoredFieldByField)
{
    Ref slot(new MidiSimpleValue(14, 7, 0x100, 10, 1, 2));
    Fixture f;
    // The names run from the most derived class to the root. The fields are version, flags, tag,
    // bit count, bits per byte and four byte positions, with -1 for the unused ones; this order
    // differs from the constructor's, which takes the bit counts first.
    f.begin({"MidiSimpleValue", "MidiSimpleMessageValue", "MidiValue", "FShared", "CmObject"})
        .i32(0).i32(0x100).i32(10).i8(14).i8(7).i32(1).i32(2).i32(-1).i32(-1)
        .end();
    // Comparing hex text makes a mismatch readable in the test output.
    EXPECT_EQ(stored::hex(stored::written(slot.p)), stored::hex(f.bytes));
    Ref back(dynamic_cast<MidiSimpleValue*>(stored::readBack(f.bytes, "MidiValue")));
    ASSERT_TRUE(back.p);
    EXPECT_EQ(back->getBitCount(), 14);
    EXPECT_EQ(back->getBitsPerByte(), 7);
    EXPECT_EQ(back->getTag(), 10);
    EXPECT_EQ(back->getFlags(), 0x100);
    EXPECT_EQ(back->getBytePosition(1), 2);
    EXPECT_EQ(back->getBytePosition(2), -1);

    // Bits per byte in the record: at the bounds and beyond them.
    for (auto [bitsPerByte, loads] : {std::pair{0, false}, {1, true}, {8, true}, {9, false}}) {
        Fixture g;
        g.begin({"MidiSimpleValue", "MidiSimpleMessageValue", "MidiValue", "FShared", "CmObject"})
            .i32(0).i32(0).i32(1).i8(7).i8(int8_t(bitsPerByte)).i32(1).i32(-1).i32(-1).i32(-1)
            .end();
        // A record that is refused comes back as null. One that loads is held by a raw pointer
        // here, so the test has to release it.
        CmObject* read = stored::readBack(g.bytes, "MidiValue");
        EXPECT_EQ(read != nullptr, loads) << bitsPerByte;
        if (read)
            read->release();
    }
}

TEST_F(MidiMessageTest, AGeneralSlotStoresAllSixtyFourPositions)
{
    const int32_t positions[] = {9, 10};
    Ref slot(new MidiGeneralValue(positions, 2, 0, 6));
    Fixture f;
    f.begin({"MidiGeneralValue", "MidiSimpleMessageValue", "MidiValue", "FShared", "CmObject"})
        .i32(0).i32(0).i32(6).i8(2).i32(9).i32(10);
    // The record has a fixed size: positions beyond the bit count are still written, as zeros.
    for (int i = 2; i < 64; ++i)
        f.i32(0);
    f.end();
    EXPECT_EQ(stored::hex(stored::written(slot.p)), stored::hex(f.bytes));

    // 0 and 64 are the limits of a valid count. A stored count of 65 stops the load, whereas the
    // constructor turns 65 into 0.
    for (auto [count, loads] : {std::pair{-1, false}, {0, true}, {64, true}, {65, false}}) {
        Fixture g;
        g.begin({"MidiGeneralValue", "MidiSimpleMessageValue", "MidiValue", "FShared", "CmObject"})
            .i32(0).i32(0).i32(6).i8(int8_t(count));
        for (int i = 0; i < 64; ++i)
            g.i32(8 + i);
        g.end();
        CmObject* read = stored::readBack(g.bytes, "MidiValue");
        EXPECT_EQ(read != nullptr, loads) << count;
        if (read)
            read->release();
    }
}

TEST_F(MidiMessageTest, WrappingSlotsStoreTheirSlotsAsNestedRecords)
{
    Ref value(new MidiSimpleValue(7, 7, 0x100, 9, 2));
    Ref fourteen(new MidiCombinedValue(0x100, 10, value.p, value.p));
    Ref alias(new MidiAliasValue(0x100, fourteen.p, false));
    Ref condition(new MidiValueCondition(10, 5, 5, alias.p));

    // The second occurrence of the slot is a reference to its record's size field.
    Fixture g;
    g.begin({"MidiValueCondition", "MidiValue", "FShared", "CmObject"}).i32(0).i32(10).i32(5).i32(5);
    // The first record already names the classes above MidiValue, so the chains of the nested
    // records stop there.
    g.begin({"MidiAliasValue", "MidiValue"}).i32(0).i32(0x100).i16(0);
    g.begin({"MidiCombinedValue", "MidiValue"}).i32(0).i32(0x100).i32(10);
    g.begin({"MidiSimpleValue", "MidiSimpleMessageValue", "MidiValue"});
    // begin has just written the four-byte size field, so its offset is the current one minus 4.
    // That offset later stands where the second copy of the slot would be.
    const int32_t slotSize = int32_t(g.here()) - 4;
    g.i32(0).i32(0x100).i32(9).i8(7).i8(7).i32(2).i32(-1).i32(-1).i32(-1).end();
    g.i32(slotSize);
    g.end().end().end();
    EXPECT_EQ(stored::hex(stored::written(condition.p)), stored::hex(g.bytes));

    Ref back(dynamic_cast<MidiValueCondition*>(stored::readBack(g.bytes, "MidiValue")));
    ASSERT_TRUE(back.p);
    // The alias reads the 14-bit value from the second pair of a nested message.
    Ref m(new MidiCombinedKnownMessage(
        new MidiCombinedKnownMessage(message({0xB0, 99, 0}), message({0xB0, 98, 0})),
        new MidiCombinedKnownMessage(message({0xB0, 6, 0}), message({0xB0, 38, 7}))));
    EXPECT_TRUE(back->isMet(*m));
    m->setByte(11, 11);
    EXPECT_FALSE(back->isMet(*m));

    // An operator outside 0 to 6 does not load.
    for (auto [op, loads] : {std::pair{-1, false}, {0, true}, {6, true}, {7, false}}) {
        Fixture h;
        h.begin({"MidiValueCondition", "MidiValue", "FShared", "CmObject"}).i32(0).i32(1).i32(2).i32(op);
        h.begin({"MidiSimpleValue", "MidiSimpleMessageValue", "MidiValue"})
            .i32(0).i32(0).i32(9).i8(7).i8(7).i32(2).i32(-1).i32(-1).i32(-1).end();
        h.end();
        CmObject* read = stored::readBack(h.bytes, "MidiValue");
        EXPECT_EQ(read != nullptr, loads) << op;
        if (read)
            read->release();
    }
    // A wrapping slot without its nested slot does not load.
    Fixture missing;
    // The two closing zeros are empty references in place of the high and low slots.
    missing.begin({"MidiCombinedValue", "MidiValue", "FShared", "CmObject"}).i32(0).i32(0).i32(10).i32(0).i32(0).end();
    EXPECT_EQ(stored::readBack(missing.bytes, "MidiValue"), nullptr);
}
