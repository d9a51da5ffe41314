#include "persistence/streams/FCompressionStream.h"

#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FAutoRelease.h"
#include "persistence/streams/tests/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace lumetra {
namespace {

using testing::Bytes;
using testing::bytesOf;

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
    ASSERT_GE(empty.size(), 6u);
    EXPECT_EQ(empty[0], 0x78);
    EXPECT_EQ(Bytes(empty.end() - 4, empty.end()), (Bytes{0, 0, 0, 1}));
}

TEST(FCompressionStream, RoundTripsAndStopsAtTheEndOfTheData)
{
    const Bytes data = compressible(200000);
    for (double level : {0.0, 0.5, 1.0}) {
        Bytes packed = compress(data, level);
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
        while ((n = s.read(back.data() + got, 7777)) > 0)
            got += n;
        EXPECT_EQ(got, int64_t(data.size()));
        back.resize(size_t(got));
        EXPECT_EQ(back, data) << "level " << level;
        EXPECT_EQ(s.getExpandedSize(), int32_t(data.size()));
        (void)packedSize;
    }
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
    for (size_t i = 2; i < packed.size(); i += 7) {
        Bytes bad = packed;
        bad[i] ^= 0x55;
        FAutoRelease hold(testing::streamOver(bad));
        FCompressionStream s(static_cast<FStream*>(hold.get()), nullptr);
        ASSERT_TRUE(s.beginDecompression(5000));
        Bytes out(6000);
        int64_t total = 0, n;
        while ((n = s.read(out.data() + total, 1000)) > 0 && total < 6000)
            total += n;
        EXPECT_LE(total, 6000);
    }
    FMemoryStream target;
    FCompressionStream s(&target, nullptr);
    EXPECT_FALSE(s.beginCompression(1.2)); // zlib level 10
    FAutoRelease empty(testing::streamOver({}));
    FCompressionStream e(static_cast<FStream*>(empty.get()), nullptr);
    EXPECT_FALSE(e.beginDecompression(0));
    FCompressionStream noEngine;
    EXPECT_FALSE(noEngine.beginCompression(0.5));
    EXPECT_EQ(noEngine.read(nullptr, 1), 0);
}

// A target that refuses its output: the compressing stream's write answers 0.
TEST(FCompressionStream, ATargetThatRefusesMakesWriteFail)
{
    Bytes tiny(8);
    FMemoryStream full(tiny.data(), 8);
    FCompressionStream s(&full, nullptr);
    ASSERT_TRUE(s.beginCompression(0.0)); // stored blocks: output as large as the input
    std::mt19937 r(1);
    Bytes noise(300000);
    for (auto& b : noise)
        b = uint8_t(r());
    EXPECT_EQ(s.write(noise.data(), int64_t(noise.size())), 0);
}

} // namespace
} // namespace lumetra
