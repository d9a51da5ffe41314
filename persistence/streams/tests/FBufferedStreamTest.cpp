/*
 * Drives the buffered stream and the block reader over memory streams and compares bytes,
 * positions and returned counts with worked-out or directly written results. Blocks of a few dozen
 * bytes at most make the data cross block edges often. Final target bytes are compared after a
 * flush, because bytes still in the buffer have not reached the target. Memory streams over fixed
 * arrays play the medium that runs full.
 */
#include "persistence/streams/FBufferedStream.h"

#include "foundation/object/FAutoRelease.h"
#include "persistence/streams/tests/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::Bytes;
using testing::bytesOf;
using testing::streamOver;

// Each byte equals its own offset (modulo 256), so a value read back tells which position it came
// from.
Bytes counting(int n)
{
    Bytes bytes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        bytes[size_t(i)] = uint8_t(i);
    return bytes;
}

TEST(FBufferedStream, WriteModeFlushesBlocksAsThePositionLeavesThem)
{
    FMemoryStream target;
    FBufferedStream s(&target, 16, true);
    const Bytes data = counting(20);
    EXPECT_EQ(s.write(data.data(), 10), 10);
    EXPECT_EQ(s.write(data.data() + 10, 10), 10);
    // The second write runs from 10 to 20 and crosses the block edge at 16. Only the finished
    // block has reached the target; the last 4 bytes wait for the flush.
    EXPECT_EQ(bytesOf(target), Bytes(data.begin(), data.begin() + 16));
    s.flush();
    EXPECT_EQ(bytesOf(target), data);
    EXPECT_EQ(s.seek(0, kSeekFromEnd), 20);
    // A negative offset counts back from the end, as in FMemoryStream: 20 - 4 = 16.
    EXPECT_EQ(s.seek(-4, kSeekFromEnd), 16);
    EXPECT_EQ(s.seek(0, kSeekFromEnd), 20);
    EXPECT_EQ(s.tell(), 20);
}

TEST(FBufferedStream, PatchesInTheBlockAndInEarlierBlocks)
{
    FMemoryStream target;
    {
        FBufferedStream s(&target, 16, true);
        s.write("abcd", 4);
        // The position goes from 4 back to 2, so the X replaces the c while all four bytes are
        // still in the first block.
        s.seek(-2, kSeekFromCurrent);
        s.write("X", 1);
        s.flush();
    }
    EXPECT_EQ(bytesOf(target), (Bytes{'a', 'b', 'X', 'd'}));

    FMemoryStream t2;
    FBufferedStream s(&t2, 8, true);
    const Bytes data = counting(30);
    s.write(data.data(), 30);
    // Offsets 2 to 5 lie in the first 8-byte block, which the 30-byte write has long left, so the
    // patch has to reach bytes that are no longer the current block.
    s.seek(2, kSeekFromStart);
    s.write("WXYZ", 4);
    s.seek(30, kSeekFromStart);
    s.flush();
    Bytes expect = data;
    std::copy_n("WXYZ", 4, expect.begin() + 2);
    EXPECT_EQ(bytesOf(t2), expect);
}

// The writers' pattern: nested records whose lengths are patched after their contents,
// innermost first. Through a small buffer it must give exactly the direct bytes.
TEST(FBufferedStream, NestedLengthPatchingMatchesADirectWrite)
{
    // Writes one record: a 4-byte length, then up to three parts, each a payload or a nested
    // record. The generator is passed by reference so that nested records continue the same random
    // sequence.
    std::function<void(FStream&, int, std::mt19937&)> record = [&](FStream& s, int depth, std::mt19937& r) {
        const int64_t start = s.tell();
        s.writeInt32(0); // length, patched below
        const int parts = int(r() % 4);
        for (int i = 0; i < parts; ++i) {
            // Nesting stops at depth 4, where only payloads are written, so the recursion is
            // bounded.
            if (depth < 4 && r() % 2)
                record(s, depth + 1, r);
            else {
                Bytes payload(r() % 40, uint8_t(r()));
                s.write(payload.data(), int64_t(payload.size()));
            }
        }
        const int64_t end = s.tell();
        s.seek(start, kSeekFromStart);
        // The length leaves out its own 4 bytes: a record from 0 with a 10-byte payload ends at 14
        // and stores 10.
        s.writeInt32(int32_t(end - start - 4));
        // Without the return to the end, the next record would overwrite this one's contents.
        s.seek(end, kSeekFromStart);
    };
    for (uint32_t seed = 0; seed < 20; ++seed) {
        FMemoryStream direct, target;
        // Two generators with equal seeds yield the same sequence, so both runs write the same
        // records and a difference can only come from the buffering.
        std::mt19937 a(seed), b(seed);
        for (int i = 0; i < 5; ++i)
            record(direct, 0, a);
        {
            // Buffer sizes from 16 to 35 shift the block edges from seed to seed, so length fields
            // and payloads are split at different places.
            FBufferedStream s(&target, 16 + seed, true);
            for (int i = 0; i < 5; ++i)
                record(s, 0, b);
            s.flush();
        }
        EXPECT_EQ(bytesOf(target), bytesOf(direct)) << "seed " << seed;
    }
}

// No byte the caller did not write may change, whatever the order of writes in a block.
TEST(FBufferedStream, WritesOnlyTheBytesItWasGiven)
{
    const std::string before = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    // Plays the given writes through a 16-byte buffer onto a target that already holds the 32
    // known characters, and returns what the target holds afterwards. A character that changes
    // without being written shows up in the result.
    auto run = [&](const std::function<void(FStream&)>& writes) {
        FAutoRelease hold(streamOver(Bytes(before.begin(), before.end())));
        auto* target = static_cast<FStream*>(hold.get());
        {
            FBufferedStream s(target, 16, true);
            writes(s);
            s.flush();
            EXPECT_FALSE(s.hasWriteFailed());
        }
        Bytes after = bytesOf(*static_cast<FMemoryStream*>(target));
        return std::string(after.begin(), after.end());
    };
    // A write below the range left from the previous block's bytes.
    EXPECT_EQ(run([](FStream& s) {
                  s.write("xxxxxxxxxxxxxxxx", 16);
                  s.seek(20, kSeekFromStart);
                  s.write("yy", 2);
                  // The second block now has y at 20 and 21 and z at 16. Offsets 17 to 19 were not
                  // written and must keep R, S and T.
                  s.seek(16, kSeekFromStart);
                  s.write("z", 1);
              }),
              "xxxxxxxxxxxxxxxxzRSTyyWXYZ012345");
    // A write above the range with a gap.
    EXPECT_EQ(run([](FStream& s) {
                  s.write("ab", 2);
                  // Offsets 2 to 9 lie between the two pieces and must keep C to J; only the K at
                  // 10 becomes c.
                  s.seek(10, kSeekFromStart);
                  s.write("c", 1);
              }),
              "abCDEFGHIJcLMNOPQRSTUVWXYZ012345");
    // Pieces that meet or overlap the range join it.
    EXPECT_EQ(run([](FStream& s) {
                  s.seek(4, kSeekFromStart);
                  s.write("ef", 2);
                  // The piece at 2 and 3 ends exactly where the one at 4 begins.
                  s.seek(2, kSeekFromStart);
                  s.write("cd", 2);
                  // This piece covers 5 to 7, so it overwrites the f at 5 and extends the range by
                  // two; the later write must win.
                  s.seek(5, kSeekFromStart);
                  s.write("FGh", 3);
              }),
              "ABcdeFGhIJKLMNOPQRSTUVWXYZ012345");

    // A piece that continues the written range ends one before the block's end, at it, or
    // one past it.
    for (const auto& [length, expected] :
         std::vector<std::pair<int64_t, std::string>>{{13, "abmmmmmmmmmmmmmPQRSTUVWXYZ012345"},
                                                      {14, "abmmmmmmmmmmmmmmQRSTUVWXYZ012345"},
                                                      {15, "abmmmmmmmmmmmmmmmRSTUVWXYZ012345"}}) {
        // Starting at 2, the lengths 13, 14 and 15 end at 15, 16 and 17 against a block edge at
        // 16, so the last one puts a single byte into the next block.
        EXPECT_EQ(run([length = length](FStream& s) {
                      s.write("ab", 2);
                      const std::string piece(size_t(length), 'm');
                      s.write(piece.data(), length);
                      EXPECT_EQ(s.tell(), 2 + length);
                  }),
                  expected)
            << length;
    }

    // Random patterns give what direct writes give.
    for (uint32_t seed = 0; seed < 50; ++seed) {
        std::mt19937 random(seed);
        // The writes are drawn once and stored, so the direct and the buffered run replay the same
        // list in the same order. Later pieces may overlap earlier ones.
        std::vector<std::pair<int64_t, std::string>> writes;
        for (int i = 0; i < 12; ++i) {
            std::string piece(1 + random() % 6, char('a' + random() % 26));
            // The start is below 32 minus the piece's length, so a piece stays inside the existing
            // bytes and the target never grows.
            writes.emplace_back(int64_t(random() % (before.size() - piece.size())), piece);
        }
        auto play = [&](FStream& s) {
            for (const auto& [at, piece] : writes) {
                s.seek(at, kSeekFromStart);
                s.write(piece.data(), int64_t(piece.size()));
            }
        };
        FAutoRelease hold(streamOver(Bytes(before.begin(), before.end())));
        play(*static_cast<FStream*>(hold.get()));
        Bytes direct = bytesOf(*static_cast<FMemoryStream*>(hold.get()));
        EXPECT_EQ(run(play), std::string(direct.begin(), direct.end())) << "seed " << seed;
    }
}

// A target that takes fewer bytes than offered (a full disk) must show, at the write that
// noticed it, in every later write and after flush.
TEST(FBufferedStream, ShortUnderlyingWritesAreReported)
{
    const Bytes data = counting(64);
    {
        uint8_t block[40];
        // A memory stream over a caller's array never grows: its write answers fewer bytes than
        // offered once the 40 are used up.
        FMemoryStream target(block, sizeof block);
        FBufferedStream s(&target, 16, true);
        EXPECT_EQ(s.write(data.data(), 16), 16);
        EXPECT_EQ(s.write(data.data(), 16), 16);
        EXPECT_FALSE(s.hasWriteFailed());
        // Leaving the third block writes it out: only 8 of its 16 bytes fit.
        EXPECT_EQ(s.write(data.data(), 16), 0);
        EXPECT_TRUE(s.hasWriteFailed());
        // The failure sticks: a small write that would fit the buffer is refused as well as one
        // larger than it.
        EXPECT_EQ(s.write(data.data(), 4), 0);
        EXPECT_EQ(s.write(data.data(), 20), 0);
    }
    {
        // The last block fails only when flushed.
        uint8_t block[40];
        FMemoryStream target(block, sizeof block);
        FBufferedStream s(&target, 16, true);
        // Seven writes of 6 make 42 bytes. The two full blocks take 32 of the 40 places, and the
        // remaining 10 bytes wait in the buffer, where only 8 of them can still be placed.
        for (int i = 0; i < 42; i += 6)
            EXPECT_EQ(s.write(data.data() + i, 6), 6) << i;
        EXPECT_FALSE(s.hasWriteFailed());
        s.flush();
        EXPECT_TRUE(s.hasWriteFailed());
    }
    {
        // A write that would fill two blocks bypasses the buffer: it answers what arrived.
        uint8_t block[10];
        FMemoryStream target(block, sizeof block);
        FMemoryStream roomy;
        FBufferedStream s(&target, 16, true);
        EXPECT_EQ(s.write(data.data(), 20), 10);
        EXPECT_TRUE(s.hasWriteFailed());
        // A new stream starts afresh.
        s.setStream(&roomy);
        EXPECT_FALSE(s.hasWriteFailed());
        EXPECT_EQ(s.write(data.data(), 20), 20);
    }
    {
        // Exactly full is no failure.
        uint8_t block[32];
        FMemoryStream target(block, sizeof block);
        FBufferedStream s(&target, 16, true);
        EXPECT_EQ(s.write(data.data(), 16), 16);
        EXPECT_EQ(s.write(data.data() + 16, 16), 16);
        s.flush();
        EXPECT_FALSE(s.hasWriteFailed());
        EXPECT_EQ(Bytes(block, block + 32), Bytes(data.begin(), data.begin() + 32));
    }
}

TEST(FBufferedStream, ReadModeServesFromTheBlock)
{
    FAutoRelease hold(streamOver(counting(10)));
    FBufferedStream s(static_cast<FStream*>(hold.get()), 8, false);
    uint8_t out[20];
    EXPECT_EQ(s.read(out, 6), 6);
    // Two bytes remain in the 8-byte block and the source has two more, so a request for 6 answers
    // 4 and the last byte is 9.
    EXPECT_EQ(s.read(out, 6), 4);
    EXPECT_EQ(out[3], 9);
    s.seek(1, kSeekFromStart);
    EXPECT_EQ(s.read(out, 20), 9); // larger than the buffer: straight through
    EXPECT_EQ(s.tell(), 10);
    int32_t v;
    // Bytes 6 and 7 end the first block, 8 and 9 begin the next. The expected value has the first
    // byte as its highest, the order this stream uses when none is set.
    s.seek(6, kSeekFromStart);
    ASSERT_TRUE(s.readInt32(v)); // across the block boundary
    EXPECT_EQ(v, 0x06070809);
    EXPECT_TRUE(s.isValid());
    FBufferedStream detached;
    EXPECT_FALSE(detached.isValid());
    EXPECT_EQ(detached.read(out, 4), 0);
}

TEST(FBlockStreamReader, SeeksWithinTheBlockOrThroughTheStream)
{
    FAutoRelease hold(streamOver(counting(20)));
    auto* source = static_cast<FStream*>(hold.get());
    {
        FBlockStreamReader r(source, 8);
        uint8_t out[16];
        ASSERT_EQ(r.read(out, 3), 3);
        // The step back from 3 to 1 stays inside the block already read, so the next bytes are 1
        // and 2 again.
        EXPECT_EQ(r.seek(-2, kSeekFromCurrent), 1);
        ASSERT_EQ(r.read(out, 2), 2);
        EXPECT_EQ(out[0], 1);
        EXPECT_EQ(out[1], 2);
    }
    // The second reader starts where the source stands, so the source goes back to byte 0 first.
    source->rewind();
    {
        FBlockStreamReader r(source, 8);
        uint8_t out[16];
        ASSERT_EQ(r.read(out, 3), 3);
        ASSERT_EQ(r.read(out, 13), 13); // 5 from the block, 8 read directly
        EXPECT_EQ(out[12], 15);
        // The position was 16 after the direct read, and the bytes at 14 and 15 must come back
        // although they bypassed the block.
        EXPECT_EQ(r.seek(-2, kSeekFromCurrent), 14);
        ASSERT_EQ(r.read(out, 2), 2);
        EXPECT_EQ(out[0], 0x0E);
        EXPECT_EQ(out[1], 0x0F);
        // From 16, the 20-byte source has 4 bytes left; the next read answers 0 for the end.
        EXPECT_EQ(r.read(out, 16), 4);
        EXPECT_EQ(r.read(out, 16), 0);
        // This reader refuses to seek from the end and takes no writes.
        EXPECT_EQ(r.seek(0, kSeekFromEnd), -1);
        EXPECT_EQ(r.write(out, 1), 0);
    }
}

TEST(FBlockStreamReader, WithoutABlockReadsStraightThrough)
{
    FAutoRelease hold(streamOver(counting(20)));
    // Block size 0 leaves nothing to serve from, so the counts, positions and backward seek must
    // match those of the source itself: 3 + 17 = 20, then 20 - 2 = 18.
    FBlockStreamReader r(static_cast<FStream*>(hold.get()), 0);
    uint8_t out[32] = {};
    ASSERT_EQ(r.read(out, 3), 3);
    EXPECT_EQ(out[2], 2);
    EXPECT_EQ(r.read(out, 32), 17);
    EXPECT_EQ(out[16], 19);
    EXPECT_EQ(r.tell(), 20);
    EXPECT_EQ(r.seek(-2, kSeekFromCurrent), 18);
    ASSERT_EQ(r.read(out, 2), 2);
    EXPECT_EQ(out[0], 18);
    EXPECT_EQ(r.read(out, 2), 0);
}

}} // namespace
} // namespace lumetra
