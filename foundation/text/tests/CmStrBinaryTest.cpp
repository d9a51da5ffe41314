/*
 * Pins the binary form of a CmStr: a 32-bit length that counts the closing zero, the characters,
 * then the zero. Values are written to and read from an in-memory stream, directly or through an
 * archive. A value without a block and a block holding the empty text have different records, and
 * both survive reading. The same length bound of 10000 holds in both directions.
 */
#include "foundation/text/CmStr.h"

#include "foundation/object/tests/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using Bytes = std::vector<unsigned char>;
using testing::MemoryByteStream;

// Returns the record of a value. Byte order 1 puts the high byte of the length first, 0 the low
// byte.
Bytes written(const CmStr& value, int16_t byteOrder = 1)
{
    MemoryByteStream stream;
    stream.byteOrder = byteOrder;
    EXPECT_TRUE(value.writeRaw(stream));
    return stream.bytes;
}

TEST(CmStrBinary, WritesLengthCharactersAndZero)
{
    EXPECT_EQ(written(CmStr("abc")), (Bytes{0, 0, 0, 4, 'a', 'b', 'c', 0}));
    EXPECT_EQ(written(CmStr()), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(written(CmStr("abc"), 0), (Bytes{4, 0, 0, 0, 'a', 'b', 'c', 0}));
    CmStr emptyBlock;
    // This value has a block but no characters, so its record has length 1 and a lone zero instead
    // of length 0.
    ASSERT_TRUE(emptyBlock.setLength(3));
    EXPECT_EQ(written(emptyBlock), (Bytes{0, 0, 0, 1, 0}));
}

TEST(CmStrBinary, RoundTripsThroughAnArchive)
{
    // With its zero this text makes 10000 bytes, the longest record allowed.
    const std::string longest(9999, '\xE9');
    for (const char* text : {"x", "\x80\xFF mixed", longest.c_str()}) {
        MemoryByteStream stream;
        testing::StreamOnlyArchive out(&stream, true);
        ASSERT_TRUE(out.writeString(CmStr(text)));
        testing::StreamOnlyArchive in(&stream, false);
        CmStr back("old");
        ASSERT_TRUE(in.readString(back));
        EXPECT_STREQ(back.text(), text);
    }
}

TEST(CmStrBinary, ReadingRefusesBadLengths)
{
    const struct {
        Bytes bytes;
        bool result;
        const char* value; // nullptr: without a block
        bool hasBlock;
    } cases[] = {
        {{0, 0, 0x27, 0x11}, false, "old", true},           // 10001: refused, value kept
        {{0, 0}, false, "old", true},                       // no length
        {{0, 0, 0, 0}, true, "", false},                    // no block
        {{0, 0, 0, 1, 0}, true, "", true},                  // empty text in a block
        {{0xFF, 0xFF, 0xFF, 0xFF}, false, "", false},       // negative: refused, value empty
        {{0, 0, 0, 4, 'a', 'b'}, false, "ab", true},        // short: what came, terminated
        {{0, 0, 0, 3, 'a', 'b', 'c'}, true, "ab", true},    // last byte forced to zero
    };
    for (const auto& c : cases) {
        MemoryByteStream stream(c.bytes);
        // The old text shows whether a failed read kept the value, emptied it or left part of the
        // new text.
        CmStr value("old");
        EXPECT_EQ(value.readRaw(stream), c.result);
        EXPECT_STREQ(value.text(), c.value);
        EXPECT_EQ(value.block() != nullptr, c.hasBlock);
    }
}

TEST(CmStrBinary, WritingRefusesWhatReadingWouldRefuse)
{
    MemoryByteStream stream;
    // The zero brings the length to 10001, and the refusal must come before the first byte is
    // written.
    EXPECT_FALSE(CmStr(std::string(10000, 'x').c_str()).writeRaw(stream));
    EXPECT_TRUE(stream.bytes.empty());

    MemoryByteStream full;
    // The record needs 8 bytes, so the stream gives out in the middle of the characters and the
    // write must report it.
    full.writeLimit = 6;
    EXPECT_FALSE(CmStr("abc").writeRaw(full));
}

}} // namespace
} // namespace lumetra
