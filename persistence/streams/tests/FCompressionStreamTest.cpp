/*
 * Packs bytes with zlib through FCompressionStream and expands them again, all over in-memory
 * streams. compress() supplies the packed bytes; the tests then lay a second stream over them,
 * begin decompression with a stated size and read until the answer is 0. That 0 stands for the
 * proper end as well as for damage, so the tests tell the two apart by how many bytes came out
 * before it. A stream works in one direction, chosen by its begin call.
 */
#include "persistence/streams/FCompressionStream.h"

#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FAutoRelease.h"
#include "persistence/streams/tests/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::Bytes;
using testing::bytesOf;

// Repeats an eight-character text in which about one character in sixteen is raised by one, so it
// packs well without being trivial. The fixed seed gives the same bytes on every run, which the
// size limits in the tests rely on.
Bytes compressible(size_t n)
{
    Bytes b(n);
    std::mt19937 r(3);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t("lumetra "[i % 8] + (r() % 16 == 0 ? 1 : 0));
    return b;
}

Bytes compress(const Bytes& data, double level)
{
    FMemoryStream target;
    {
        // The inner scope matters: no call ends the compression, so the remaining output and the
        // closing check reach the target when this stream is destroyed. Reading the target before
        // that would give cut-off data.
        FCompressionStream s(&target, nullptr);
        EXPECT_TRUE(s.beginCompression(level));
        if (!data.empty()) {
            EXPECT_EQ(s.write(data.data(), int64_t(data.size())), int64_t(data.size()));
        }
    }
    return bytesOf(target);
}

TEST(FCompressionStream, TheEngineIsFoundByCategoryAndIdentifier)
{
    // 32 hexadecimal digits and the terminator.
    char text[33];
    PZlibCompressor::classID().toString(text);
    EXPECT_STREQ(text, "443752F15680439CAC5CB48A13A8D6DE");
    CmObject* made = FComponentManager::createComponentByUID(nullptr, PZlibCompressor::classID());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isA("FCompressionEngine"));
    UniqueID id;
    EXPECT_EQ(static_cast<FCompressionEngine*>(made)->getComponentID(id), PZlibCompressor::classID());
    made->release();
    PZlibCompressor::registerEngine(); // a second call does nothing
    EXPECT_EQ(FComponentManager::countComponents(kCompressionEngineCategory), 1);
}

TEST(FCompressionStream, EmptyDataIsACompleteZlibStream)
{
    const Bytes empty = compress({}, 0.5);
    // The least a zlib stream carries around its data: two header bytes and four check bytes.
    ASSERT_GE(empty.size(), 6u);
    EXPECT_EQ(empty[0], 0x78);
    // The check is an Adler-32, which starts at 1 and stays there when no byte is added; it is
    // stored with the high byte first.
    EXPECT_EQ(Bytes(empty.end() - 4, empty.end()), (Bytes{0, 0, 0, 1}));
}

TEST(FCompressionStream, RoundTripsAndStopsAtTheEndOfTheData)
{
    const Bytes data = compressible(200000);
    for (double level : {0.0, 0.5, 1.0}) {
        Bytes packed = compress(data, level);
        // Level 0 only stores the data, so the limit of a quarter (50000 of 200000 bytes) holds
        // for the other levels alone.
        if (level > 0) {
            EXPECT_LT(packed.size(), data.size() / 4);
        }
        EXPECT_EQ(packed[0], 0x78);
        const size_t packedSize = packed.size();
        packed.insert(packed.end(), {9, 9, 9, 9}); // unrelated bytes after the data
        FAutoRelease hold(testing::streamOver(packed));
        FCompressionStream s(static_cast<FStream*>(hold.get()), nullptr);
        ASSERT_TRUE(s.beginDecompression(int32_t(data.size())));
        Bytes back(data.size() + 100);
        int64_t got = 0, n;
        // 7777 does not divide 200000, so the end of the data falls inside a read: 25 full pieces
        // make 194425 and 5575 remain.
        while ((n = s.read(back.data() + got, 7777)) > 0)
            got += n;
        EXPECT_EQ(got, int64_t(data.size()));
        back.resize(size_t(got));
        EXPECT_EQ(back, data) << "level " << level;
        EXPECT_EQ(s.getExpandedSize(), int32_t(data.size()));
        // The read-ahead took the unrelated bytes from the source too.
        EXPECT_EQ(static_cast<FStream*>(hold.get())->tell(), int64_t(packedSize + 4)) << "level " << level;
    }
}

// Expanded data must agree with the size it was opened with: a few hostile bytes may not
// expand without end, and a stream that ends early, or goes on, is damaged.
TEST(FCompressionStream, ExpansionIsBoundedByTheStatedSize)
{
    // Answers the size of every successful read, followed by one 0. The 0 that ends the loop is
    // not recorded; the recorded one comes from a further read, so a stream that recovered after
    // its end or after damage would show here.
    auto expand = [](const Bytes& packed, int32_t expandedSize, int64_t piece) {
        FAutoRelease hold(testing::streamOver(packed));
        FCompressionStream s(static_cast<FStream*>(hold.get()), nullptr);
        EXPECT_TRUE(s.beginDecompression(expandedSize));
        std::vector<int64_t> reads;
        Bytes out(static_cast<size_t>(piece));
        // The limit of 100 reads keeps an expansion that never ends from hanging the test.
        for (int64_t n; (n = s.read(out.data(), piece)) > 0 && reads.size() < 100;)
            reads.push_back(n);
        reads.push_back(s.read(out.data(), piece)); // stays at 0
        return reads;
    };
    using Reads = std::vector<int64_t>;
    // A megabyte of zeros in about a kilobyte.
    const Bytes zeros = compress(Bytes(1 << 20, 0), 1.0);
    ASSERT_LT(zeros.size(), 1100u);
    // A read that runs into data beyond the stated size fails as a whole: the answer is 0, not the
    // 16 bytes that were allowed.
    EXPECT_EQ(expand(zeros, 16, 4096), (Reads{0}));
    // The first 8 bytes stay inside the limit of 16. The second read reaches it, finds that the
    // data goes on and fails.
    EXPECT_EQ(expand(zeros, 16, 8), (Reads{8, 0}));
    EXPECT_EQ(expand(zeros, 1 << 20, 1 << 20), (Reads{1 << 20, 0}));
    EXPECT_EQ(expand(zeros, (1 << 20) - 1, 1 << 20), (Reads{0}));
    // The one missing byte goes unnoticed while the read can be filled completely; only the next
    // read meets the early end.
    EXPECT_EQ(expand(zeros, (1 << 20) + 1, 1 << 20), (Reads{1 << 20, 0}));

    const Bytes data = compressible(100);
    const Bytes packed = compress(data, 0.5);
    EXPECT_EQ(expand(packed, 100, 60), (Reads{60, 40, 0}));
    EXPECT_EQ(expand(packed, 100, 100), (Reads{100, 0}));
    // The second read finds 40 more bytes, but the stream ends at 100 instead of 101, so those 40
    // are withheld.
    EXPECT_EQ(expand(packed, 101, 60), (Reads{60, 0}));  // ends early
    EXPECT_EQ(expand(packed, 99, 60), (Reads{60, 0}));   // goes on
    EXPECT_EQ(expand(packed, 0, 60), (Reads{0}));
    // Cut off, or with a damaged check: the read that would finish fails.
    EXPECT_EQ(expand(Bytes(packed.begin(), packed.end() - 1), 100, 60), (Reads{60, 0}));
    Bytes badCheck = packed;
    // Flips a bit in the last byte of the check; the packed data before it is intact.
    badCheck.back() ^= 1;
    EXPECT_EQ(expand(badCheck, 100, 60), (Reads{60, 0}));
    // Without a stated size the expansion runs to the end of the compressed stream.
    EXPECT_EQ(expand(packed, -1, 60), (Reads{60, 40, 0}));

    // Rewinding starts afresh after damage.
    FAutoRelease hold(testing::streamOver(packed));
    FCompressionStream s(static_cast<FStream*>(hold.get()), nullptr);
    ASSERT_TRUE(s.beginDecompression(99));
    uint8_t out[100];
    EXPECT_EQ(s.read(out, 100), 0);
    // The stated size of 99 still applies after this, but ten bytes stay well below it, so the
    // next read succeeds.
    s.rewind();
    EXPECT_EQ(s.read(out, 10), 10);
    EXPECT_EQ(out[9], data[9]);
}

TEST(FCompressionStream, SeekSkipsForwardAndRewindRestarts)
{
    Bytes data(100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i);
    FAutoRelease hold(testing::streamOver(compress(data, 0.5)));
    FCompressionStream s(static_cast<FStream*>(hold.get()), nullptr);
    ASSERT_TRUE(s.beginDecompression(100));
    uint8_t out[4];
    ASSERT_EQ(s.read(out, 4), 4);
    EXPECT_EQ(s.seek(10, kSeekFromStart), 10);
    // Going back would mean expanding again from the start, so seek refuses and answers the
    // unchanged place.
    EXPECT_EQ(s.seek(2, kSeekFromStart), 10);
    ASSERT_EQ(s.read(out, 1), 1);
    EXPECT_EQ(out[0], 10);
    s.rewind();
    EXPECT_EQ(s.tell(), 0);
    ASSERT_EQ(s.read(out, 2), 2);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(s.write(out, 1), 0); // an expanding stream cannot write
    EXPECT_FALSE(s.beginCompression(0.5));
}

TEST(FCompressionStream, DamagedDataAndRefusedLevels)
{
    Bytes packed = compress(compressible(5000), 0.5);
    // Starts behind the two header bytes, since a damaged header is not the subject here, and
    // damages one byte per round.
    for (size_t i = 2; i < packed.size(); i += 7) {
        Bytes bad = packed;
        bad[i] ^= 0x55;
        FAutoRelease hold(testing::streamOver(bad));
        FCompressionStream s(static_cast<FStream*>(hold.get()), nullptr);
        ASSERT_TRUE(s.beginDecompression(5000));
        Bytes out(5000);
        int64_t total = 0, n = 0;
        // The loop ends either with all 5000 bytes or with a read of 0, so n tells which one it
        // was.
        while (total < 5000 && (n = s.read(out.data() + total, 1000)) > 0)
            total += n;
        // A read answered 0 before the whole was out: the damage was noticed.
        EXPECT_EQ(n, 0) << "byte " << i;
        EXPECT_LT(total, 5000) << "byte " << i;
    }
    FMemoryStream target;
    FCompressionStream s(&target, nullptr);
    EXPECT_FALSE(s.beginCompression(1.2)); // zlib level 10
    FAutoRelease empty(testing::streamOver({}));
    FCompressionStream e(static_cast<FStream*>(empty.get()), nullptr);
    // Without any source bytes the begin call itself fails, even though the stated size of 0 would
    // agree.
    EXPECT_FALSE(e.beginDecompression(0));
    FCompressionStream noEngine;
    EXPECT_FALSE(noEngine.beginCompression(0.5));
    EXPECT_EQ(noEngine.read(nullptr, 1), 0);
}

// A target that refuses its output: the compressing stream's write answers 0.
TEST(FCompressionStream, ATargetThatRefusesMakesWriteFail)
{
    Bytes tiny(8);
    // A caller's block cannot grow, so everything past 8 bytes is refused.
    FMemoryStream full(tiny.data(), 8);
    FCompressionStream s(&full, nullptr);
    ASSERT_TRUE(s.beginCompression(0.0)); // stored blocks: output as large as the input
    std::mt19937 r(1);
    Bytes noise(300000);
    for (auto& b : noise)
        b = uint8_t(r());
    EXPECT_EQ(s.write(noise.data(), int64_t(noise.size())), 0);
}

}} // namespace
} // namespace lumetra
