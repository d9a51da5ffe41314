/*
 * Checks how a set of channel buffers carves one allocation into equal blocks, and how a single
 * buffer tracks whether it is already clear. The set tests cover layout, refused sizes and
 * allocations that fail part way, using the engine's process-wide failure switch, which each use
 * has to turn off again.
 */
#include <gtest/gtest.h>

#include "engine/EngineMemory.h"
#include "engine/mixing/BufferSet.h"
#include "foundation/object/ByteOrder.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(BufferSet, MembersLieOneBlockApartInOneAllocation)
{
    BufferSet set(512, 8, fourcc("Send"));
    ASSERT_EQ(set.count, 8);
    EXPECT_EQ(set.setCleared, 1);
    for (int k = 0; k < 8; ++k) {
        const ChannelBuffer* c = set.channels[k];
        // The offset is in bytes: 512 floats of 4 bytes make 2048, so member 3 starts at 6144 with
        // no padding between blocks.
        EXPECT_EQ(reinterpret_cast<const char*>(c->data) - reinterpret_cast<const char*>(set.storage), 2048 * k);
        EXPECT_EQ(c->tag, fourcc("Send"));
        EXPECT_EQ(c->length, 512u);
        EXPECT_EQ(c->ownsData, 0);
        EXPECT_EQ(c->cleared, 1);
        for (uint32_t i = 0; i < 512; ++i)
            ASSERT_EQ(c->data[i], 0.0f);
    }
    EXPECT_EQ(set.channels[8], nullptr);
}

TEST(BufferSet, ImpossibleSetsHaveNoMembers)
{
    // A count of 17 is refused outright, not cut down to a smaller set.
    BufferSet tooMany(64, 17, fourcc("Outb"));
    EXPECT_EQ(tooMany.count, 0);
    EXPECT_EQ(tooMany.storage, nullptr);
    BufferSet none(64, 0, fourcc("Outb"));
    EXPECT_EQ(none.count, 0);
}

// Members come from the engine's allocator: when it runs dry part way, the members made
// so far stay and the failure is flagged.
TEST(BufferSet, MembersThatCannotBeMadeAreLeftOut)
{
    engineClearOutOfMemory();
    engineFailAllocationsAfter(3); // the storage and two members
    {
        BufferSet set(64, 4, fourcc("Outb"));
        engineFailAllocationsAfter(-1);
        EXPECT_EQ(set.count, 2);
        EXPECT_NE(set.channels[1], nullptr);
        EXPECT_EQ(set.channels[2], nullptr);
        // A shortened set keeps its layout: member 1 still starts 64 floats into the storage.
        EXPECT_EQ(set.channels[1]->data, set.storage + 64);
        EXPECT_TRUE(engineOutOfMemory());
    }
    engineClearOutOfMemory();
    // With no allocation allowed, the storage itself fails, so no member is attempted.
    engineFailAllocationsAfter(0);
    BufferSet none(64, 4, fourcc("Outb"));
    engineFailAllocationsAfter(-1);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.storage, nullptr);
    engineClearOutOfMemory();
}

TEST(BufferSet, ClearWrittenResetsEveryMember)
{
    BufferSet set(16, 2, fourcc("Outp"));
    set.channels[0]->written = 1;
    set.channels[1]->written = 1;
    set.clearWritten();
    EXPECT_EQ(set.channels[0]->written, 0);
    EXPECT_EQ(set.channels[1]->written, 0);
}

TEST(ChannelBuffer, ClearWithoutForceSkipsAClearedBuffer)
{
    float storage[4] = {1, 2, 3, 4};
    ChannelBuffer b(4, fourcc("Extn"), storage);
    EXPECT_EQ(storage[0], 0.0f); // construction clears, forced
    storage[1] = 5.0f;           // a writer that did not say so
    // The direct write left the cleared flag at 1, so an unforced clear trusts the flag and the 5
    // survives.
    b.clear();
    EXPECT_EQ(storage[1], 5.0f);
    b.clear(true);
    EXPECT_EQ(storage[1], 0.0f);

    // Without a storage argument the buffer allocates its own samples and marks itself as their
    // owner.
    ChannelBuffer owned(8, fourcc("Extn"));
    EXPECT_EQ(owned.ownsData, 1);
    ASSERT_NE(owned.data, nullptr);
    EXPECT_EQ(owned.data[7], 0.0f);
}

}} // namespace
} // namespace lumetra
