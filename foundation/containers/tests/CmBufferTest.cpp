/*
 * Pins down how a byte buffer keeps its capacity, the bytes it has allocated, apart from its
 * length, the part in use. Growth, equality and the archived form all depend on that difference:
 * equality and archiving cover the whole capacity, whatever the length says. Other cases cover
 * out-of-range access, handing the block over to the caller, and streams that end too early or
 * refuse more bytes.
 */
#include "foundation/containers/CmBuffer.h"

#include "foundation/object/tests/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using Bytes = std::vector<unsigned char>;

TEST(CmBuffer, AppendsGrowByWhatTheyNeedPlusAStep)
{
    CmBuffer sized(8, 0);
    EXPECT_EQ(sized.getCapacity(), 8u);
    EXPECT_EQ(sized.getLength(), 0u);
    ASSERT_TRUE(sized.appendByte(0x5A));
    EXPECT_EQ(sized.getData()[0], 0x5A);

    CmBuffer buffer;
    const std::vector<uint8_t> bytes(5000, 7);
    ASSERT_TRUE(buffer.append(bytes.data(), 5000));
    // The append needs 5000 bytes and adds a step of 4096, giving 9096.
    EXPECT_EQ(buffer.getCapacity(), 9096u);
    EXPECT_EQ(buffer.getLength(), 5000u);
    EXPECT_FALSE(buffer.append(nullptr, 1));

    CmBuffer small;
    for (int i = 0; i < 4097; ++i)
        ASSERT_TRUE(small.appendByte(uint8_t(i)));
    // Single bytes grow the buffer by the step alone: 0 to 4096, then to 8192 for the 4097th byte.
    EXPECT_EQ(small.getCapacity(), 8192u);
    EXPECT_EQ(small.getData()[4096], uint8_t(4096));
}

TEST(CmBuffer, CapacityLengthAndSpace)
{
    CmBuffer buffer("abcd", 4);
    EXPECT_FALSE(buffer.setLength(5));
    ASSERT_TRUE(buffer.setLength(4));
    // The space opens at the front and is zeroed, and capacity and length both rise from 4 to 6.
    buffer.insertSpace(2);
    EXPECT_EQ(buffer.getCapacity(), 6u);
    EXPECT_EQ(buffer.getLength(), 6u);
    EXPECT_EQ(Bytes(buffer.getData(), buffer.getData() + 6), (Bytes{0, 0, 'a', 'b', 'c', 'd'}));

    // With false only the bytes added by the resize get the fill value; with true, as below, the
    // whole buffer is overwritten.
    buffer.resize(8, 'x', false);
    EXPECT_EQ(Bytes(buffer.getData(), buffer.getData() + 8), (Bytes{0, 0, 'a', 'b', 'c', 'd', 'x', 'x'}));
    buffer.resize(3, 'y', true);
    EXPECT_EQ(buffer.getLength(), 3u); // limited to the new capacity
    EXPECT_EQ(Bytes(buffer.getData(), buffer.getData() + 3), (Bytes{'y', 'y', 'y'}));
    // Asking for less than the present capacity changes nothing, so reserve never shrinks here.
    buffer.reserve(2);
    EXPECT_EQ(buffer.getCapacity(), 3u);
    buffer.clear();
    EXPECT_EQ(buffer.getLength(), 0u);
    EXPECT_EQ(buffer.getCapacity(), 3u);

    // The caller now owns the block and must free it with std::free. The 'y' is still there
    // because clear reset only the length.
    uint8_t* block = buffer.detach();
    EXPECT_EQ(block[0], 'y');
    std::free(block);
    EXPECT_EQ(buffer.getCapacity(), 0u);
    EXPECT_EQ(buffer.getData(), nullptr);
}

TEST(CmBuffer, OutOfRangeAtAnswersAZeroByteOfTheThread)
{
    CmBuffer buffer(4, 1);
    EXPECT_EQ(buffer.at(3), buffer.getData() + 3);
    uint8_t* outside = buffer.at(4);
    EXPECT_EQ(*outside, 0);
    *outside = 9;
    EXPECT_EQ(*buffer.at(100), 0); // reset by every such call
    uint8_t* other = nullptr;
    // The other thread's byte is gone once it has joined, so the pointer is only compared and
    // never read.
    std::thread([&] { other = CmBuffer().at(0); }).join();
    EXPECT_NE(other, outside);
}

TEST(CmBuffer, EqualityIgnoresTheUsedLength)
{
    CmBuffer a("xyz", 3), b("xyz", 3);
    b.setLength(2);
    EXPECT_TRUE(a.equals(b));
    EXPECT_TRUE(a.isEqual(&b));
    CmBuffer wider("xyz", 3);
    wider.setCapacity(4);
    // Gives the added byte a known value. The first three bytes match a, so the differing capacity
    // decides the result.
    wider.getData()[3] = 0;
    EXPECT_FALSE(a.equals(wider));
    CmObject plain;
    EXPECT_FALSE(a.isEqual(&plain));

    CmBuffer copy(b);
    EXPECT_EQ(copy.getLength(), 2u);
    EXPECT_TRUE(copy.equals(b));
    CmBuffer assigned;
    assigned = wider;
    EXPECT_TRUE(assigned.equals(wider));
    // The clone carries a reference of its own, which the release below gives up.
    auto* clone = static_cast<CmBuffer*>(a.clone());
    EXPECT_TRUE(clone->equals(a));
    clone->release();
}

TEST(CmBuffer, ArchiveFormRoundTrips)
{
    CmBuffer buffer("\x01\x02\x03", 3);
    buffer.setLength(2);
    testing::MemoryByteStream stream;
    testing::StreamOnlyArchive out(&stream, true);
    ASSERT_TRUE(buffer.write(out));
    // Capacity 3 and length 2 come first, each in four bytes with the high byte first. All three
    // bytes follow, including the one beyond the used length.
    EXPECT_EQ(stream.bytes, (Bytes{0, 0, 0, 3, 0, 0, 0, 2, 1, 2, 3}));

    testing::StreamOnlyArchive in(&stream, false);
    CmBuffer back;
    ASSERT_TRUE(back.read(in));
    EXPECT_TRUE(back.equals(buffer));
    EXPECT_EQ(back.getLength(), 2u);

    // A used length beyond the capacity is limited to it; a short body fails.
    testing::MemoryByteStream wide(Bytes{0, 0, 0, 1, 0, 0, 0, 9, 0x42});
    testing::StreamOnlyArchive wideIn(&wide, false);
    ASSERT_TRUE(back.read(wideIn));
    EXPECT_EQ(back.getLength(), 1u);
    testing::MemoryByteStream huge(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 2});
    testing::StreamOnlyArchive hugeIn(&huge, false);
    EXPECT_FALSE(back.read(hugeIn));
    // The stream claims 4294967295 bytes but holds two. The failed read must not leave the buffer
    // with room for the claimed amount.
    EXPECT_LE(back.getCapacity(), 1u << 16);

    testing::MemoryByteStream full;
    // Eight bytes is just what the two counts take, so the write has to report that the body did
    // not fit.
    full.writeLimit = 8;
    testing::StreamOnlyArchive fullOut(&full, true);
    EXPECT_FALSE(buffer.write(fullOut));
}

}} // namespace
} // namespace lumetra
