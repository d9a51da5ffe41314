/*
 * Checks FMemoryStream in its two forms: with a buffer of its own, which grows in steps, and over
 * a caller's block, which is fixed. Most tests move the position, read or write, and then compare
 * size, capacity and position, because truncation and the next transfer both depend on where the
 * stream stands. The archive test writes streams into another memory stream and loads them back
 * from it.
 */
#include "persistence/streams/FMemoryStream.h"

#include "foundation/object/tests/MemoryByteStream.h"
#include "persistence/streams/tests/StreamTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::Bytes;
using testing::bytesOf;

using StreamArchive = testing::StreamOnlyArchive;

TEST(FMemoryStream, GrowsInSteps)
{
    FMemoryStream s;
    const Bytes big(4097, 7);
    EXPECT_EQ(s.write(big.data(), 1), 1);
    EXPECT_EQ(s.getCapacity(), 4096);
    // 4097 bytes in all, one more than the first step holds, so a second step of 4096 is added.
    EXPECT_EQ(s.write(big.data(), 4096), 4096);
    EXPECT_EQ(s.getCapacity(), 8192);
    // Steps start from the current capacity, which need not be a multiple of 4096.
    s.seek(0, kSeekFromEnd);
    // Cuts at the current position, hence the seek before it, and shrinks the capacity to the size
    // as well.
    s.truncate();
    EXPECT_EQ(s.getCapacity(), 4097);
    ASSERT_TRUE(s.reserve(4098));
    // 4097 + 4096: one step on top of the odd capacity, not rounded to a multiple.
    EXPECT_EQ(s.getCapacity(), 8193);
    ASSERT_TRUE(s.reserve(0));
    EXPECT_EQ(s.getBuffer(), nullptr);
    EXPECT_EQ(s.getCapacity(), 0);
}

TEST(FMemoryStream, SeekReadAndTruncate)
{
    Bytes block(10);
    for (int i = 0; i < 10; ++i)
        block[size_t(i)] = uint8_t(i);
    FMemoryStream s(block.data(), 10);
    uint8_t out[20];
    EXPECT_EQ(s.read(out, 20), 10);
    EXPECT_EQ(s.tell(), 10);
    EXPECT_EQ(s.read(out, 1), 0);
    EXPECT_EQ(s.seek(-3, kSeekFromEnd), 7);
    // Seeking from the end is clamped to the size: 10 + 5 gives 10.
    EXPECT_EQ(s.seek(5, kSeekFromEnd), 10);
    EXPECT_EQ(s.seek(30, kSeekFromStart), 30); // modes 0 and 1 do not clamp
    EXPECT_EQ(s.read(out, 1), 0);
    // The failed read at 30 pulled the position back to the end, so the next relative seek counts
    // from 10: 10 - 20 = -10.
    EXPECT_EQ(s.tell(), 10);
    EXPECT_EQ(s.seek(-20, kSeekFromCurrent), -10);
    EXPECT_EQ(s.read(out, 1), 0);

    FMemoryStream own;
    own.write(block.data(), 10);
    own.seek(4, kSeekFromStart);
    own.truncate();
    EXPECT_EQ(own.getSize(), 4);
    EXPECT_EQ(own.getCapacity(), 4);
    EXPECT_EQ(own.writeString("ab", true), 3); // the base stream writes the terminator
}

// The caller's block cannot grow: a write takes what fits and the size never claims more.
TEST(FMemoryStream, WritesOnACallersBlockStopAtItsEnd)
{
    Bytes block(6, 0);
    FMemoryStream s(block.data(), 6);
    s.seek(4, kSeekFromStart);
    const Bytes data = {1, 2, 3, 4};
    // From position 4 only two of the six bytes are left, so 1 and 2 are stored and the rest is
    // dropped.
    EXPECT_EQ(s.write(data.data(), 4), 2);
    EXPECT_EQ(s.getSize(), 6);
    EXPECT_EQ(block, (Bytes{0, 0, 0, 0, 1, 2}));
    EXPECT_EQ(s.write(data.data(), 4), 0);
    EXPECT_EQ(s.tell(), 6);
    EXPECT_FALSE(s.reserve(100));
    EXPECT_FALSE(s.compact());

    FMemoryStream empty;
    empty.seek(-1, kSeekFromStart);
    // A negative position is refused before anything is stored, so the stream stays empty.
    EXPECT_EQ(empty.write(data.data(), 4), 0);
    EXPECT_EQ(empty.getSize(), 0);
}

TEST(FMemoryStream, ArchiveForm)
{
    FMemoryStream three;
    three.write("abc", 3);
    FMemoryStream out;
    StreamArchive writer(&out, true);
    ASSERT_TRUE(three.write(writer));
    FMemoryStream none;
    ASSERT_TRUE(none.write(writer));
    // Each stream is a four-byte length, high byte first, followed by its bytes; an empty stream
    // is the length 0 alone.
    EXPECT_EQ(bytesOf(out), (Bytes{0, 0, 0, 3, 'a', 'b', 'c', 0, 0, 0, 0}));

    out.rewind();
    StreamArchive reader(&out, false);
    FMemoryStream back, back2;
    ASSERT_TRUE(back.read(reader));
    EXPECT_EQ(bytesOf(back), (Bytes{'a', 'b', 'c'}));
    // Loading leaves the stream at its start, ready to be read.
    EXPECT_EQ(back.tell(), 0);
    ASSERT_TRUE(back2.read(reader));
    EXPECT_EQ(back2.getSize(), 0);

    // A size beyond the data fails without taking what it claims.
    for (const Bytes& bad : {Bytes{0x7F, 0, 0, 0, 1, 2}, Bytes{0xFF, 0xFF, 0xFF, 0xFE}, Bytes{0, 0}}) {
        // The three cases claim about two billion bytes with two present, claim a negative size,
        // and break off inside the length itself.
        FMemoryStream in;
        in.write(bad.data(), int64_t(bad.size()));
        in.rewind();
        StreamArchive r(&in, false);
        FMemoryStream target;
        EXPECT_FALSE(target.read(r));
        // Some buffer may be taken before the data runs out, but no more than 64 KB, whatever the
        // length claims.
        EXPECT_LE(target.getCapacity(), 1 << 16);
    }
}

TEST(FMemoryStream, CloneOwnsACopy)
{
    FMemoryStream s;
    s.write("xyz", 3);
    CmObject* copy = s.clone();
    auto* c = static_cast<FMemoryStream*>(copy);
    EXPECT_NE(c->getBuffer(), s.getBuffer());
    EXPECT_EQ(bytesOf(*c), bytesOf(s));
    // The clone comes with a reference that the caller must give up.
    copy->release();
}

}} // namespace
} // namespace lumetra
