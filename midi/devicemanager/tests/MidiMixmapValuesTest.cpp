/*
 * Checks the slots that store a 7-bit mixer map value in one, two or four message bytes, one
 * layout per numbered kind. Two helpers write a value into given bytes and read it back, so tables
 * of kind, value and bytes can pin each layout in both directions. Other tests cover the range
 * limits, the comparison of encodings and the stored form. The slots come from
 * mixmapvalues::valueOfKind, which returns null outside its range, so the helpers may only be
 * given valid kinds.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/object/FClassRegistry.h"
#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/MidiMessage.h"
#include "midi/devicemanager/MidiMixmapValues.h"
#include "midi/devicemanager/tests/ArchiveFixture.h"

using namespace lumetra;
using lumetra::stored::bytesOf;
using lumetra::stored::Fixture;
using lumetra::stored::hex;
using lumetra::stored::Ref;

namespace {

using Bytes = std::vector<uint8_t>;

class MidiMixmapValuesTest : public ::testing::Test {
protected:
    // Must succeed before the storage test, which creates objects by class name through the class
    // registry.
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
};

// The message a kind's value leaves in bytes that held `before`.
Bytes put(int32_t kind, int32_t value, Bytes before, bool* written = nullptr)
{
    // before is the function's own copy, so a caller can use the same starting bytes for several
    // writes.
    MidiBuffer message(before.data(), uint32_t(before.size()));
    const bool ok = mixmapvalues::valueOfKind(kind)->writeTo(message, value);
    // The result is optional; callers that expect a refusal pass a pointer, since unchanged bytes
    // alone would not prove one.
    if (written)
        *written = ok;
    return bytesOf(message);
}

int32_t taken(int32_t kind, Bytes bytes)
{
    const MidiBuffer message(bytes.data(), uint32_t(bytes.size()));
    // No 7-bit value is -1, so a failed read cannot pass for a correct one.
    int32_t value = -1;
    EXPECT_TRUE(mixmapvalues::valueOfKind(kind)->readFrom(message, value));
    return value;
}

TEST_F(MidiMixmapValuesTest, EachKindPutsItsValueInItsOwnBitsAndTakesItBack)
{
    // The before bytes matter where a layout touches bits outside the value. For kind 2, 90 is
    // binary 1011010: bit 0 is 0, bits 1-4 are 0x0D, and bits 5-6 are 2, which with 0x08 gives
    // 0x0A. For kind 3 with 127, 0xFC takes the upper bits 7 to become 0xFF, and adding 4 wraps to
    // 0x03. For kind 6, 63 stands for -1, so its low six bits, 63, are stored one place up as 0x7E
    // and the sign fills byte 0 with 0x7F.
    const struct {
        int32_t kind;
        int32_t value;
        Bytes before;
        Bytes after;
    } cases[] = {
        {0, 90, {0}, {0x5A}},
        {1, 127, {0}, {0x7F}},
        // Mode 0: value bit 0 in byte 2's 0x08, bits 1-4 in byte 1, bits 5-6 in byte 0,
        // which also takes 0x08.
        {2, 90, {0, 0, 0, 0}, {0x0A, 0x0D, 0x00, 0x00}},
        {2, 1, {0, 0, 0, 0}, {0x08, 0x00, 0x08, 0x00}},
        // Mode 1: low nibble in byte 1, the rest in byte 0, which is raised by 4 (modulo 256).
        {3, 90, {0, 0, 0, 0}, {0x09, 0x0A, 0x00, 0x00}},
        {3, 127, {0xFC, 0, 0, 0}, {0x03, 0x0F, 0x00, 0x00}},
        {4, 90, {0, 0}, {0x05, 0x0A}},
        {5, 90, {0, 0}, {0x0B, 0x04}},
        // Signed 7 bits shown from 0: the sign in byte 0's bit 0 makes that byte 127.
        {6, 0, {0, 0}, {0x7F, 0x00}},
        {6, 63, {0, 0}, {0x7F, 0x7E}},
        {6, 64, {0x55, 0}, {0x00, 0x00}},
        {6, 127, {0, 0}, {0x00, 0x7E}},
        {7, 90, {0, 0}, {0x01, 0x34}},
        {7, 127, {0, 0}, {0x01, 0x7E}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " value " + std::to_string(c.value));
        bool written = false;
        const Bytes after = put(c.kind, c.value, c.before, &written);
        ASSERT_TRUE(written);
        EXPECT_EQ(hex(after), hex(c.after));
        // Reading starts from the bytes just written, so the extra bits and the added 4 must be
        // undone, not merely ignored by the writer.
        EXPECT_EQ(taken(c.kind, after), c.value);
        EXPECT_EQ(mixmapvalues::bytesSpanned(c.kind), c.kind <= 1 ? 1 : c.kind <= 3 ? 4 : 2);
    }
    EXPECT_EQ(mixmapvalues::valueOfKind(0), mixmapvalues::valueOfKind(1)) << "one shared plain byte";
    // One below the first kind and one past the last give no slot and no span.
    for (int32_t outside : {-1, mixmapvalues::kKinds}) {
        EXPECT_EQ(mixmapvalues::valueOfKind(outside), nullptr);
        EXPECT_EQ(mixmapvalues::bytesSpanned(outside), 0);
    }
}

TEST_F(MidiMixmapValuesTest, ValuesOutsideSevenBitsAreRefusedAndLeaveTheMessage)
{
    for (int32_t kind = 0; kind < mixmapvalues::kKinds; ++kind) {
        SCOPED_TRACE(kind);
        // The buffer is exactly as long as the kind's span, so a slot that reached beyond it would
        // fail the writes of 0 and 127.
        const Bytes zeros(size_t(mixmapvalues::bytesSpanned(kind)), 0);
        for (const int32_t value : {0, 127}) {
            bool written = false;
            put(kind, value, zeros, &written);
            EXPECT_TRUE(written) << value;
        }
        // Starts as true so that the later check proves the refusal was reported.
        bool written = true;
        EXPECT_EQ(put(kind, 128, zeros, &written), zeros);
        EXPECT_FALSE(written);
        EXPECT_EQ(mixmapvalues::valueOfKind(kind)->getMax(), 127);
    }
    bool written = true;
    // Kind 6 subtracts 64 before storing, so -1 would become -65, whose low seven bits are 63, and
    // that is shown as 127. The range has to be checked before the conversion.
    EXPECT_EQ(put(6, -1, {0, 0}, &written), (Bytes{0, 0})) << "-1 would read back as 127";
    EXPECT_FALSE(written);
}

TEST_F(MidiMixmapValuesTest, OnlyTheSameEncodingHasTheSameBits)
{
    // Positions are listed from value bit 0 upwards: the low nibble is 15 to 12 in byte 1, and the
    // upper three bits are 7 to 5 in byte 0. The general slots built on these lists share the bits
    // but not the added 4 or the sign byte.
    const int32_t modeOneBits[] = {15, 14, 13, 12, 7, 6, 5};
    const int32_t korgBits[] = {14, 13, 12, 11, 10, 9, 7};
    Ref modeZero(new MidiLxp1MixmapValue(0));
    Ref otherModeZero(new MidiLxp1MixmapValue(0));
    Ref modeOne(new MidiLxp1MixmapValue(1));
    Ref plainModeOne(new MidiGeneralValue(modeOneBits, 7, kMidiMainValue, kMidiNoTag));
    Ref korg(new MidiKorg14BitMixmapValue);
    Ref otherKorg(new MidiKorg14BitMixmapValue);
    Ref plainKorg(new MidiGeneralValue(korgBits, 7, kMidiMainValue, kMidiNoTag));
    Ref copy(static_cast<MidiLxp1MixmapValue*>(modeOne->clone()));
    const struct {
        const char* what;
        // The table holds references, so the Refs above must stay alive until the loop is done.
        const MidiSimpleMessageValue& a;
        const MidiSimpleMessageValue& b;
        bool same;
    } cases[] = {
        {"two of mode 0", *modeZero, *otherModeZero, true},
        {"mode 0 and mode 1", *modeZero, *modeOne, false},
        {"mode 1 and its clone", *modeOne, *copy, true},
        {"mode 1 and a general slot on its bits", *modeOne, *plainModeOne, false},
        {"a general slot on mode 1's bits and mode 1", *plainModeOne, *modeOne, false},
        {"two signed slots", *korg, *otherKorg, true},
        {"signed and general on the same bits", *korg, *plainKorg, false},
        {"general and signed on the same bits", *plainKorg, *korg, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a.hasSameBits(c.b), c.same) << c.what;
    EXPECT_EQ(copy->getMode(), 1);
    EXPECT_EQ(copy->getFlags(), kMidiMainValue);
    EXPECT_EQ(copy->getTag(), kMidiNoTag);
}

TEST_F(MidiMixmapValuesTest, StoredFormsKeepTheModeBeforeTheGeneralSlot)
{
    // A mode-1 record written by hand: the mode, then the general slot (version, flags,
    // tag, bit count, 64 positions).
    Fixture f;
    f.begin({"MidiLxp1MixmapValue", "MidiGeneralValue", "MidiSimpleMessageValue", "MidiValue", "FShared", "CmObject"})
        .i32(1)
        .i32(0)
        .i32(kMidiMainValue)
        .i32(kMidiNoTag)
        .i8(7);
    // Seven real positions come first, then zeros up to kMaxBits, because the general slot stores
    // its full array whatever the bit count.
    for (int32_t position : {15, 14, 13, 12, 7, 6, 5})
        f.i32(position);
    for (int32_t k = 7; k < MidiGeneralValue::kMaxBits; ++k)
        f.i32(0);
    f.end();
    Ref read(dynamic_cast<MidiLxp1MixmapValue*>(stored::readBack(f.bytes, "MidiLxp1MixmapValue")));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getMode(), 1);
    // Kind 3 is the mode 1 layout, so a record read correctly must match the built-in slot both in
    // its bits and in the bytes it writes.
    EXPECT_TRUE(read->hasSameBits(*mixmapvalues::valueOfKind(3)));
    EXPECT_EQ(stored::written(read.p), stored::written(mixmapvalues::valueOfKind(3))) << "written as read";

    // Made by name: the Lxp1 slot has no bits until read, the signed slot its own.
    Ref bare(dynamic_cast<MidiLxp1MixmapValue*>(FClassRegistry::getRegistry().createObject("MidiLxp1MixmapValue")));
    ASSERT_TRUE(bare);
    // The class name alone does not tell the mode, so no positions can be set yet; the record
    // supplies mode and bits together.
    EXPECT_EQ(bare->getBitCount(), 0);
    EXPECT_EQ(bare->getTag(), kMidiNoTag);
    Ref signedSlot(
        dynamic_cast<MidiKorg14BitMixmapValue*>(FClassRegistry::getRegistry().createObject("MidiKorg14BitMixmapValue")));
    ASSERT_TRUE(signedSlot);
    EXPECT_TRUE(signedSlot->hasSameBits(*mixmapvalues::valueOfKind(6)));
    // The signed slot has a single layout, so it should come back from storage equal to the one
    // created by name, which already matches kind 6.
    Ref signedBack(dynamic_cast<MidiKorg14BitMixmapValue*>(
        stored::readBack(stored::written(signedSlot.p), "MidiKorg14BitMixmapValue")));
    ASSERT_TRUE(signedBack);
    EXPECT_TRUE(signedBack->hasSameBits(*signedSlot));
}

} // namespace
