/*
 * Pins down what the base stream builds on top of plain read, write and seek: typed values in both
 * byte orders, length-prefixed strings, arrays, copies and text lines, with FMemoryStream standing
 * in as the storage. Several tests compare exact bytes, so a change of the stored form shows up
 * even if reading and writing still agree with each other. Others fix what a failed read leaves in
 * its output variable, which differs from call to call. The last test covers FStreamCounter, which
 * keeps a size and a position but no data.
 */
#include "persistence/streams/FStream.h"

#include "foundation/containers/CmBuffer.h"
#include "foundation/object/FAutoRelease.h"
#include "persistence/streams/tests/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::Bytes;
using testing::bytesOf;
using testing::streamOver;

TEST(FStream, GoldenBytesOfTypedValues)
{
    for (int16_t order : {int16_t(1), int16_t(0)}) {
        FMemoryStream s;
        // 1 stores the high byte first, 0 the low byte first. The same setting must be in force
        // when the values are read back.
        s.byteOrder = order;
        ASSERT_TRUE(s.writeInt32(0x52494646));
        ASSERT_TRUE(s.writeUInt16(0x0102));
        ASSERT_TRUE(s.writeBool(true));
        ASSERT_TRUE(s.writeInt64(0x0102030405060708));
        ASSERT_TRUE(s.writeFloat(1.0));
        ASSERT_TRUE(s.writeDouble(-2.0));
        ASSERT_TRUE(s.writeInt8(-1));
        // 29 bytes: the bool takes two of them (0, 1), 1.0 as a float is 3F800000, and -2.0 as a
        // double is C0 followed by seven zeros.
        const Bytes big = {'R', 'I', 'F', 'F', 1, 2, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 0x3F, 0x80, 0, 0,
                           0xC0, 0, 0, 0, 0, 0, 0, 0, 0xFF};
        // Each value is reversed on its own, the two-byte bool included; only the single byte at
        // the end looks the same in both orders.
        Bytes little = {'F', 'F', 'I', 'R', 2, 1, 1, 0, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0x80, 0x3F,
                        0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF};
        EXPECT_EQ(bytesOf(s), order == 1 ? big : little);

        s.rewind();
        int32_t code;
        uint16_t u16;
        bool flag;
        int64_t i64;
        float f;
        double d;
        int8_t i8;
        // The && keeps the reads in the order of the writes and stops at the first failure.
        ASSERT_TRUE(s.readInt32(code) && s.readUInt16(u16) && s.readBool(flag) && s.readInt64(i64) &&
                    s.readFloat(f) && s.readDouble(d) && s.readInt8(i8));
        EXPECT_EQ(code, 0x52494646);
        EXPECT_EQ(u16, 0x0102);
        EXPECT_TRUE(flag);
        EXPECT_EQ(i64, 0x0102030405060708);
        EXPECT_EQ(f, 1.0f);
        EXPECT_EQ(d, -2.0);
        EXPECT_EQ(i8, -1);
    }
}

TEST(FStream, BoolsReadAnyNonZeroAsTrueAndFailedReadsFollowTheTable)
{
    // Two bytes for each bool: 0, 2 is true, 0, 0 is false, and the lone 9 is too short for a
    // third.
    FAutoRelease hold(streamOver({0, 2, 0, 0, 9}));
    auto& s = *static_cast<FMemoryStream*>(hold.get());
    bool b = false;
    EXPECT_TRUE(s.readBool(b) && b);
    EXPECT_TRUE(s.readBool(b) && !b);
    // Set to true so that the failed read can be seen to clear it.
    b = true;
    EXPECT_FALSE(s.readBool(b));
    EXPECT_FALSE(b);

    // At the end: readInt32 zeroes, readLong keeps, readInt8 keeps, readInt64/Float zero.
    s.seek(0, kSeekFromEnd);
    // Each variable starts at 7, which tells a value that was kept from one that was zeroed.
    int32_t i = 7, l = 7;
    int8_t c = 7;
    int64_t w = 7;
    float f = 7;
    EXPECT_FALSE(s.readInt32(i));
    EXPECT_EQ(i, 0);
    EXPECT_FALSE(s.readLong(l));
    EXPECT_EQ(l, 7);
    EXPECT_FALSE(s.readInt8(c));
    EXPECT_EQ(c, 7);
    EXPECT_FALSE(s.readInt64(w));
    EXPECT_EQ(w, 0);
    EXPECT_FALSE(s.readFloat(f));
    EXPECT_EQ(f, 0.0f);
}

TEST(FStream, CStringsAndArrays)
{
    FMemoryStream s;
    ASSERT_TRUE(s.writeCString("ab"));
    ASSERT_TRUE(s.writeCString(nullptr));
    // The length counts the terminator, so "ab" is stored as 3. A null pointer is stored as the
    // length 0 with nothing after it.
    EXPECT_EQ(bytesOf(s), (Bytes{0, 0, 0, 3, 'a', 'b', 0, 0, 0, 0, 0}));
    // Four bytes of length, two characters and the terminator.
    EXPECT_EQ(FByteStream::getCStringSize("ab"), 7);
    s.rewind();
    // The text comes back in an array that the caller owns and frees with delete[].
    std::unique_ptr<char[]> text(s.readCString());
    ASSERT_TRUE(text);
    EXPECT_STREQ(text.get(), "ab");
    // The length 0 reads back as null, so this result does not by itself mean damage.
    EXPECT_EQ(s.readCString(), nullptr);

    const int32_t values[] = {1, -2, 3};
    FMemoryStream a;
    ASSERT_TRUE(a.writeInt32Array(values, 3));
    ASSERT_TRUE(a.writeInt32Array(values, 0));
    a.rewind();
    int32_t back[4] = {};
    EXPECT_FALSE(a.readInt32Array(back, 4)); // the fourth fails; three are stored
    EXPECT_EQ(back[0], 1);
    EXPECT_EQ(back[2], 3);
    EXPECT_EQ(a.readItems(back, 4, 1), 0);
}

// A damaged length must neither allocate what it claims nor hand out undefined bytes.
TEST(FStream, ReadCStringRefusesLengthsTheStreamCannotHold)
{
    const Bytes cases[] = {
        {0x7F, 0xFF, 0xFF, 0xFF, 'a', 'b'}, // two billion claimed, two bytes there
        {0, 0, 0, 5, 'a', 'b', 'c'},        // one short
        {0xFF, 0xFF, 0xFF, 0xFF},           // negative
        {0, 0},                              // no length
    };
    for (const Bytes& bytes : cases) {
        FAutoRelease hold(streamOver(bytes));
        EXPECT_EQ(static_cast<FStream*>(hold.get())->readCString(), nullptr);
    }
    // A stored text without its terminator still comes back terminated.
    FAutoRelease hold(streamOver({0, 0, 0, 3, 'a', 'b', 'c'}));
    // The last of the three stored bytes gives way to the terminator: the c is lost and "ab"
    // remains.
    std::unique_ptr<char[]> text(static_cast<FStream*>(hold.get())->readCString());
    ASSERT_TRUE(text);
    EXPECT_STREQ(text.get(), "ab");
}

TEST(FStream, CopiesStopAtTheEndOfTheSource)
{
    Bytes data(21);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i);
    FAutoRelease hold(streamOver(data));
    auto& source = *static_cast<FMemoryStream*>(hold.get());
    FMemoryStream target;
    EXPECT_TRUE(target.copyFrom(source, 19));
    // Reaching the end of the source counts as success, so a caller cannot tell from the result
    // that 2 bytes were copied instead of 10.
    EXPECT_TRUE(source.copyTo(target, 10)); // only 2 left
    EXPECT_EQ(bytesOf(target), data);
}

TEST(FStream, ReadLineOfTheBaseStream)
{
    FAutoRelease hold(streamOver({'a', 'b', 13, 10, 'c', 'd'}));
    auto& s = *static_cast<FStream*>(hold.get());
    char line[16];
    // Both bytes of the line break are consumed but neither is counted or stored.
    EXPECT_EQ(s.readLine(line, 16), 2);
    EXPECT_STREQ(line, "ab");
    EXPECT_EQ(s.readLine(line, 16), 2);
    EXPECT_STREQ(line, "cd");

    FAutoRelease hold2(streamOver({'a', 'b', 'c', 'd', 'e', 'f'}));
    auto& t = *static_cast<FStream*>(hold2.get());
    // Room for two characters and the terminator. The c has already been taken from the stream
    // when the terminator replaces it, so the next call starts at d.
    EXPECT_EQ(t.readLine(line, 3), 2);
    EXPECT_STREQ(line, "ab");
    EXPECT_EQ(t.readLine(line, 3), 2);
    EXPECT_STREQ(line, "de"); // the c was lost to the terminator
}

TEST(FStream, ReadTextLineTrimsAndSwallowsEmptyLines)
{
    const Bytes bytes = {0x20, 0x20, 0x78, 0x20, 0x79, 0x20, 13, 10, 13, 10, 0x7A};
    FAutoRelease hold(streamOver(bytes));
    auto& s = *static_cast<FStream*>(hold.get());
    CmBuffer text;
    // Mode 1 trims blanks at both ends and keeps the one between x and y.
    ASSERT_TRUE(s.readTextLine(text, 1));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text.getData()), text.getLength()), "x y");
    // The buffer carries a terminating 0 behind the text that its length does not count.
    EXPECT_EQ(text.getData()[text.getLength()], 0);
    // The empty line between the two texts is passed over and never comes back as a text of its
    // own.
    ASSERT_TRUE(s.readTextLine(text, 1));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text.getData()), text.getLength()), "z");
    EXPECT_FALSE(s.readTextLine(text, 1));
    // At the end of the stream the buffer keeps the "z" of the previous call, so the result has to
    // be checked before the text is used.
    EXPECT_EQ(text.getLength(), 1u); // untouched

    s.rewind();
    // Mode 0 leaves the blanks at both ends in place.
    ASSERT_TRUE(s.readTextLine(text, 0));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text.getData()), text.getLength()), "  x y ");

    // A line of blanks only is an empty text under mode 1.
    FAutoRelease hold2(streamOver({' ', '\t', 10, 'q'}));
    auto& t = *static_cast<FStream*>(hold2.get());
    ASSERT_TRUE(t.readTextLine(text, 1));
    EXPECT_EQ(text.getLength(), 0u);
    // Both blanks and the line break are consumed and q is left for the next call. Unlike an empty
    // line, a line of blanks does yield a text.
    EXPECT_EQ(t.tell(), 3);
}

TEST(FStreamCounter, CountsWithoutStoring)
{
    FStreamCounter c;
    char bytes[10] = {};
    EXPECT_EQ(c.write(bytes, 10), 10);
    EXPECT_EQ(c.write(bytes, 6), 6);
    EXPECT_EQ(c.seek(4, kSeekFromStart), 4);
    // Writes inside the 16 bytes already counted, so the position moves to 6 and the size stays.
    c.write(bytes, 2);
    EXPECT_EQ(c.getSize(), 16);
    EXPECT_EQ(c.tell(), 6);
    // The offset is subtracted: 16 - 3 = 13. FMemoryStream adds it, so there the same place takes
    // a negative offset.
    EXPECT_EQ(c.seek(3, kSeekFromEnd), 13); // size - offset
    // 13 - 100 is held at 0, where a memory stream would go negative.
    EXPECT_EQ(c.seek(-100, kSeekFromCurrent), 0);
    // 7 is none of the seek modes and is answered with -1.
    EXPECT_EQ(c.seek(0, 7), -1);
    EXPECT_EQ(c.read(bytes, 4), 0);
    EXPECT_EQ(c.writeString("ab", true), 3);
    // Also resets the count, which a seek to the start does not do.
    c.rewind();
    EXPECT_EQ(c.getSize(), 0);
    EXPECT_EQ(c.tell(), 0);
}

}} // namespace
} // namespace lumetra
