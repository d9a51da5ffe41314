/*
 * Checks the typed reads and writes of a byte stream, and the fixed-size record that gathers
 * values for a single write, against an in-memory stream. The stream's byteOrder decides the
 * layout, with 1 for big-endian and 0 for little-endian, and both are compared byte by byte. Short
 * reads, a write limit and an overfull record cover the failures.
 */
#include "foundation/object/FByteStream.h"

#include "foundation/object/tests/MemoryByteStream.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using Bytes = std::vector<unsigned char>;
using testing::MemoryByteStream;

TEST(FByteStream, TypedValuesFollowTheStreamsByteOrder)
{
    for (int16_t order : {int16_t(1), int16_t(0)}) {
        MemoryByteStream s;
        s.byteOrder = order;
        ASSERT_TRUE(s.writeInt32(0x52494646));
        ASSERT_TRUE(s.writeInt16(0x0102));
        ASSERT_TRUE(s.writeUInt16(0xFFFE));
        ASSERT_TRUE(s.writeUInt32(0x80000001u));
        // A long takes four bytes in the stream whatever the platform's own long is, so the five
        // values fill 16 bytes.
        ASSERT_TRUE(s.writeLong(-2));
        const Bytes big = {0x52, 0x49, 0x46, 0x46, 1, 2, 0xFF, 0xFE, 0x80, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE};
        const Bytes little = {0x46, 0x46, 0x49, 0x52, 2, 1, 0xFE, 0xFF, 1, 0, 0, 0x80, 0xFE, 0xFF, 0xFF, 0xFF};
        EXPECT_EQ(s.bytes, order == 1 ? big : little);

        int32_t i32;
        int16_t i16;
        uint16_t u16;
        uint32_t u32;
        int32_t l;
        ASSERT_TRUE(s.readInt32(i32) && s.readInt16(i16) && s.readUInt16(u16) && s.readUInt32(u32) &&
                    s.readLong(l));
        EXPECT_EQ(i32, 0x52494646);
        EXPECT_EQ(i16, 0x0102);
        EXPECT_EQ(u16, 0xFFFE);
        EXPECT_EQ(u32, 0x80000001u);
        EXPECT_EQ(l, -2);
    }
}

// A record holds the bytes the typed writers write, in either order, and goes out in one
// write; a value that would pass its capacity refuses the record (filled to the capacity,
// one byte under and one over).
TEST(FByteRecord, HoldsWhatTheTypedWritersWriteAndRefusesAValuePastItsCapacity)
{
    for (int16_t order : {int16_t(1), int16_t(0)}) {
        MemoryByteStream typed;
        typed.byteOrder = order;
        ASSERT_TRUE(typed.writeDouble(-1.5) && typed.writeUInt8(0x90) && typed.writeInt16(-2) &&
                    typed.writeInt32(0x01020304));
        MemoryByteStream recorded;
        recorded.byteOrder = order;
        // The capacity is exactly the 8 + 1 + 2 + 4 bytes put in below.
        FByteRecord<15> record(recorded);
        record.putDouble(-1.5);
        record.putUInt8(0x90);
        record.putInt16(-2);
        record.putInt32(0x01020304);
        EXPECT_EQ(record.size(), 15);
        ASSERT_TRUE(record.writeTo(recorded));
        EXPECT_EQ(recorded.bytes, typed.bytes) << "order " << order;
    }
    struct Case {
        int filled; // bytes put before the last value, a 16-bit one
        bool fits;
    };
    // The last value needs two bytes: after 6 it ends at 8 and fits, after 7 it would end at 9 and
    // is refused.
    for (const Case c : {Case{6, true}, Case{5, true}, Case{7, false}}) {
        MemoryByteStream out;
        FByteRecord<8> record(out);
        for (int i = 0; i < c.filled; ++i)
            record.putUInt8(uint8_t(i));
        record.putInt16(0x0A0B);
        EXPECT_EQ(record.writeTo(out), c.fits) << c.filled << " bytes before";
        // A refused record writes nothing at all, not even the bytes that did fit.
        EXPECT_EQ(out.bytes.size(), c.fits ? size_t(c.filled + 2) : size_t(0)) << c.filled << " bytes before";
    }
}

TEST(FByteStream, FailedReadsAndStrings)
{
    MemoryByteStream s(Bytes{1, 2, 3});
    int32_t i32 = 7, l = 7;
    int16_t i16 = 7;
    uint32_t u32 = 7;
    EXPECT_FALSE(s.readInt32(i32));
    // The readers differ on failure: readInt32 and readUInt32 set the value to zero, while
    // readLong and readInt16 leave it as it was. Callers have to go by the returned result.
    EXPECT_EQ(i32, 0);
    s.position = 0;
    EXPECT_FALSE(s.readUInt32(u32));
    EXPECT_EQ(u32, 0u);
    s.position = 0;
    EXPECT_FALSE(s.readLong(l));
    EXPECT_EQ(l, 7);
    // Only one of the two bytes needed is left from here.
    s.position = 2;
    EXPECT_FALSE(s.readInt16(i16));
    EXPECT_EQ(i16, 7);

    MemoryByteStream out;
    ASSERT_TRUE(out.writeCString("ab"));
    ASSERT_TRUE(out.writeCString(nullptr));
    // The length is a four-byte count that includes the terminator, so "ab" gives 3; null gives a
    // zero length with no bytes after it.
    EXPECT_EQ(out.bytes, (Bytes{0, 0, 0, 3, 'a', 'b', 0, 0, 0, 0, 0}));
    // Room for two more bytes, where the next write needs four.
    out.writeLimit = int64_t(out.bytes.size()) + 2;
    EXPECT_FALSE(out.writeInt32(1));
}

}} // namespace
} // namespace lumetra
