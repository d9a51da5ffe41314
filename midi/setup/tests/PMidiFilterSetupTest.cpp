// Record, thru and chase filters: kinds by status byte, channels and controllers, and
// their stored forms.
#include "midi/setup/PMidiFilterSetup.h"

#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Checks how a status byte maps to one of seven event kinds and how the filters use that kind as a
// bit number. The record and thru filters share one word, channels have a mask of their own and
// controllers a bit set, and the chase filter keeps a single word of kinds. The last two tests
// send a filter through an archive and through named attributes and compare it with a fresh or
// equal one. Each test builds its own filters, so no state passes between them.
TEST(MidiFilter, KindsByHighNibble)
{
    EXPECT_EQ(midiEventKind(0x7F), -1);
    EXPECT_EQ(midiEventKind(0x80), kMidiKindNote);
    EXPECT_EQ(midiEventKind(0x9F), kMidiKindNote);
    EXPECT_EQ(midiEventKind(0xA0), kMidiKindPolyPressure);
    EXPECT_EQ(midiEventKind(0xB3), kMidiKindController);
    EXPECT_EQ(midiEventKind(0xC0), kMidiKindProgramChange);
    EXPECT_EQ(midiEventKind(0xD0), kMidiKindAftertouch);
    EXPECT_EQ(midiEventKind(0xEF), kMidiKindPitchbend);
    for (int status = 0xF0; status <= 0xFF; ++status)
        EXPECT_EQ(midiEventKind(uint8_t(status)), kMidiKindSysex);
}

TEST(MidiFilter, Defaults)
{
    PMidiFilterSetup filter;
    // 0x2040 is bit 6 and bit 13. Sysex is kind 6, so it is shut out of recording at bit 6 and out
    // of thru at 7 + 6 = 13.
    EXPECT_EQ(filter.getFilterStates(), 0x2040);
    for (int status = 0x80; status <= 0xFF; ++status) {
        const bool system = status >= 0xF0;
        EXPECT_EQ(filter.isRecordFiltered(uint8_t(status)), system) << status;
        EXPECT_EQ(filter.isThruFiltered(uint8_t(status)), system) << status;
    }
    EXPECT_TRUE(filter.isControllerFiltered(123));
    EXPECT_FALSE(filter.isControllerFiltered(122));
    // Numbers outside 0 to 127 answer false instead of reading past the bit set.
    EXPECT_FALSE(filter.isControllerFiltered(-1));
    EXPECT_FALSE(filter.isControllerFiltered(128));
    for (int channel = 0; channel < 16; ++channel)
        EXPECT_FALSE(filter.isChannelFiltered(channel));

    PMidiChaseFilterSetup chase;
    // 65 is 64 + 1: Sysex at bit 6 and notes at bit 0. The chase filter therefore blocks notes by
    // default, which the record filter lets through.
    EXPECT_EQ(chase.getChaseStates(), 65);
    EXPECT_TRUE(chase.isFiltered(0x90));
    EXPECT_TRUE(chase.isFiltered(0xF0));
    for (int status : {0xA0, 0xB0, 0xC0, 0xD0, 0xE0})
        EXPECT_FALSE(chase.isFiltered(uint8_t(status)));
}

TEST(MidiFilter, ThruBitsSitAboveRecordBits)
{
    PMidiFilterSetup filter;
    filter.setFilterStates(1 << (7 + kMidiKindController));
    EXPECT_TRUE(filter.isThruFiltered(0xB0));
    EXPECT_FALSE(filter.isRecordFiltered(0xB0));
    filter.setFilterStates(1 << kMidiKindController);
    EXPECT_FALSE(filter.isThruFiltered(0xB0));
    EXPECT_TRUE(filter.isRecordFiltered(0xB0));
}

TEST(MidiFilter, Channels)
{
    PMidiFilterSetup filter;
    filter.setChannelFiltered(0, true);
    EXPECT_EQ(filter.getChannelStates(), 1);
    filter.setChannelFiltered(15, true);
    // 16 and -1 must leave the mask alone. Only bits 0 and 15 remain set, which gives 0x8001.
    filter.setChannelFiltered(16, true);
    filter.setChannelFiltered(-1, true);
    EXPECT_EQ(filter.getChannelStates(), 0x8001);
    EXPECT_TRUE(filter.isChannelFiltered(15));
    EXPECT_FALSE(filter.isChannelFiltered(16));
    filter.setChannelFiltered(0, false);
    EXPECT_EQ(filter.getChannelStates(), 0x8000);
}

TEST(MidiFilter, ArchiveForm)
{
    PMidiFilterSetup filter;
    filter.setFilterStates(0x1234);
    filter.setChannelStates(0x00F0);
    filter.getControllers().set(7);
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        ASSERT_TRUE(filter.write(archive));
    }
    // Two int32, the bit set (count and four words), the transformer's module count.
    EXPECT_EQ(stream->getSize(), 4 + 4 + 4 + 16 + 4);
    stream->seek(0, 0);
    PMidiFilterSetup back;
    {
        FBinaryArchive archive(stream, false);
        ASSERT_TRUE(back.read(archive));
    }
    EXPECT_TRUE(back == filter);

    // A transformer with modules cannot be read yet: refused, nothing changed.
    stream->seek(-4, 2);
    // The module count is the last of the 32 bytes, so this replaces the 0 at offset 28 with 4.
    stream->writeInt32(4);
    stream->seek(0, 0);
    PMidiFilterSetup untouched;
    {
        FBinaryArchive archive(stream, false);
        EXPECT_FALSE(untouched.read(archive));
    }
    // The states and the controllers come before the module count in the stream, so a reader that
    // stored them as it went would fail here. The object may change only once the count is
    // accepted.
    EXPECT_TRUE(untouched == PMidiFilterSetup());
    stream->release();
}

TEST(MidiFilter, AttributeFormKeepsMissingNames)
{
    PMidiFilterSetup filter;
    filter.setFilterStates(0x7F);
    filter.setChannelStates(3);
    filter.getControllers().set(1);
    auto* tree = new FAttributes;
    ASSERT_TRUE(filter.saveAttributes(*tree));
    PMidiFilterSetup back;
    back.loadAttributes(*tree);
    EXPECT_TRUE(back == filter);
    tree->release();

    auto* partial = new FAttributes;
    // Only one name is present. The other two values must stay at the defaults of a new filter,
    // not drop to zero.
    partial->setInt("channelStates", 5);
    PMidiFilterSetup kept;
    kept.loadAttributes(*partial);
    EXPECT_EQ(kept.getChannelStates(), 5);
    EXPECT_EQ(kept.getFilterStates(), 0x2040);
    EXPECT_TRUE(kept.isControllerFiltered(123));
    partial->release();

    PMidiChaseFilterSetup chase;
    chase.setChaseStates(3);
    auto* chaseTree = new FAttributes;
    chase.saveAttributes(*chaseTree);
    PMidiChaseFilterSetup chaseBack;
    chaseBack.loadAttributes(*chaseTree);
    EXPECT_EQ(chaseBack.getChaseStates(), 3);
    chaseTree->release();
}

}} // namespace
} // namespace lumetra
