// MPEGDecoder against a scripted module that echoes what it is fed: what reaches the module
// (never a byte of an ID3v2 tag), the one-at-a-time guard, flush, errors and the end. Only
// "mpeg2decoder" lies beside this program, so every open here also shows the second name
// is looked for.
#include "audio/files/codecs/MPEGDecoder.h"
#include "audio/files/codecs/tests/OggTestSupport.h"
#include "platform/bundle/FDynamicLibrary.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::Held;

struct Fake {
    using ScriptFn = void (*)(int32_t, int32_t, int32_t, int32_t);
    using FedFn = const unsigned char* (*)(int32_t*);
    using CountsFn = void (*)(int32_t*, int32_t*, int32_t*);

    Fake() : library("mpeg2decoder")
    {
        script = reinterpret_cast<ScriptFn>(library.getSymbol("FakeMpegScript"));
        fed = reinterpret_cast<FedFn>(library.getSymbol("FakeMpegFed"));
        counts = reinterpret_cast<CountsFn>(library.getSymbol("FakeMpegCounts"));
    }
    std::vector<uint8_t> fedBytes() const
    {
        int32_t n = 0;
        const unsigned char* p = fed(&n);
        return std::vector<uint8_t>(p, p + n);
    }

    FDynamicLibrary library;
    ScriptFn script = nullptr;
    FedFn fed = nullptr;
    CountsFn counts = nullptr;
};

// An ID3v2 header announcing a tag of `size` bytes after it, then the tag's body.
std::vector<uint8_t> tag(uint32_t size, bool footer)
{
    // Made at its full size, then the header written over the front: growing the 10-byte
    // header is misread by GCC 12's optimiser as writing past it (-Warray-bounds).
    std::vector<uint8_t> bytes(10 + size + (footer ? 10 : 0), 0xAA);
    const uint8_t header[10] = {'I', 'D', '3', 4, 0, uint8_t(footer ? 0x10 : 0),
                                uint8_t((size >> 21) & 0x7f), uint8_t((size >> 14) & 0x7f),
                                uint8_t((size >> 7) & 0x7f), uint8_t(size & 0x7f)};
    std::copy(header, header + 10, bytes.begin());
    return bytes;
}

std::vector<uint8_t> audio(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(0xFF - (i * 7) % 0x40); // never 0xAA, the tag's filler
    return bytes;
}

std::vector<uint8_t> readAll(MPEGDecoder& decoder, int64_t chunk = 4096)
{
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(static_cast<size_t>(chunk));
    while (true) {
        const int64_t n = decoder.read(buffer.data(), chunk);
        if (n <= 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    return out;
}

class MPEGDecoderFakeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.library.isLoaded());
        ASSERT_NE(fake.script, nullptr);
        fake.script(1, 8192, 0, 0);
    }
    Fake fake;
};

TEST_F(MPEGDecoderFakeTest, TagBytesNeverReachTheModuleAtAnyBlockBoundary)
{
    struct Case {
        const char* name;
        int32_t tagBody; // -1: no tag
        bool footer;
        int32_t inputFree;
    };
    // Skips (body + 10, + 10 with a footer) below, at and above one 8192-byte block, and
    // across several blocks; also a module that takes less than a block at a time.
    const Case cases[] = {
        {"no tag", -1, false, 8192},
        {"empty tag", 0, false, 8192},
        {"footer", 100, true, 8192},
        {"skip one below a block", 8181, false, 8192},
        {"skip a whole block", 8182, false, 8192},
        {"skip one above a block", 8183, false, 8192},
        {"footer ends the block", 8172, true, 8192},
        {"tag across three blocks", 20000, true, 8192},
        {"small module window", 3000, false, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.script(1, c.inputFree, 0, 0);
        std::vector<uint8_t> file = c.tagBody < 0 ? std::vector<uint8_t>() : tag(uint32_t(c.tagBody), c.footer);
        const std::vector<uint8_t> pcm = audio(30000);
        file.insert(file.end(), pcm.begin(), pcm.end());

        Held<FMemoryStream> input(new FMemoryStream(file.data(), int64_t(file.size())));
        Held<MPEGDecoder> decoder(new MPEGDecoder());
        ASSERT_TRUE(decoder->open(input.get()));
        const std::vector<uint8_t> out = readAll(*decoder.get());
        EXPECT_EQ(fake.fedBytes(), pcm);
        EXPECT_EQ(out, pcm);
        EXPECT_EQ(decoder->tell(), int64_t(pcm.size()));
        decoder->close();
    }
}

TEST_F(MPEGDecoderFakeTest, ATagLaterInTheStreamIsAudio)
{
    // Only the start of the input is looked at: once bytes were handed over, "ID3" is data.
    std::vector<uint8_t> file = audio(100);
    const std::vector<uint8_t> later = tag(50, false);
    file.insert(file.end(), later.begin(), later.end());
    fake.script(1, 100, 0, 0);
    Held<FMemoryStream> input(new FMemoryStream(file.data(), int64_t(file.size())));
    Held<MPEGDecoder> decoder(new MPEGDecoder());
    ASSERT_TRUE(decoder->open(input.get()));
    EXPECT_EQ(readAll(*decoder.get()), file);
}

TEST_F(MPEGDecoderFakeTest, DecodesThatProduceNothingLoseNoInput)
{
    std::vector<uint8_t> file = tag(500, false);
    const std::vector<uint8_t> pcm = audio(5000);
    file.insert(file.end(), pcm.begin(), pcm.end());
    fake.script(1, 600, 4, 0);
    Held<FMemoryStream> input(new FMemoryStream(file.data(), int64_t(file.size())));
    Held<MPEGDecoder> decoder(new MPEGDecoder());
    ASSERT_TRUE(decoder->open(input.get()));
    EXPECT_EQ(readAll(*decoder.get(), 333), pcm);
}

TEST(MPEGDecoderSkip, TagSizeIsFourSevenBitGroups)
{
    struct Case {
        std::vector<uint8_t> header;
        int64_t skip;
    };
    const Case cases[] = {
        {{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0}, 10},
        {{'I', 'D', '3', 4, 0, 0x10, 0, 0, 0, 0}, 20},
        {{'I', 'D', '3', 4, 0, 0, 0, 0, 1, 0}, 128 + 10},
        // The high bit of each group is not part of the size.
        {{'I', 'D', '3', 4, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, (int64_t(1) << 28) - 1 + 10},
        {{'I', 'D', '3', 4, 0, 0xEF, 0x7F, 0, 0, 0}, (int64_t(0x7F) << 21) + 10},
        {{'I', 'D', '2', 4, 0, 0, 0, 0, 0, 0}, 0},
        // Nine bytes cannot hold the size.
        {{'I', 'D', '3', 4, 0, 0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MPEGDecoder::id3v2SkipBytes(c.header.data(), int64_t(c.header.size())), c.skip);
}

TEST_F(MPEGDecoderFakeTest, OneDecoderAtATimeAndARefusingModuleFailsTheOpen)
{
    const std::vector<uint8_t> pcm = audio(100);
    Held<FMemoryStream> input(new FMemoryStream(const_cast<uint8_t*>(pcm.data()), int64_t(pcm.size())));
    Held<MPEGDecoder> first(new MPEGDecoder());
    Held<MPEGDecoder> second(new MPEGDecoder());
    EXPECT_FALSE(first->open(nullptr));
    ASSERT_TRUE(first->open(input.get()));
    EXPECT_FALSE(second->open(input.get()));
    EXPECT_TRUE(first->isOpen());
    EXPECT_TRUE(first->close());
    EXPECT_TRUE(second->open(input.get()));
    second->close();

    fake.script(0x100, 8192, 0, 0); // only the low byte counts
    EXPECT_FALSE(first->open(input.get()));
    EXPECT_EQ(first->read(nullptr, 0), 0);
    // A failed open gives the module back.
    fake.script(1, 8192, 0, 0);
    EXPECT_TRUE(second->open(input.get()));
}

TEST_F(MPEGDecoderFakeTest, FlushRestartsTheModuleSoNothingFromBeforeComesOut)
{
    const std::vector<uint8_t> pcm = audio(20000);
    Held<FMemoryStream> input(new FMemoryStream(const_cast<uint8_t*>(pcm.data()), int64_t(pcm.size())));
    Held<MPEGDecoder> decoder(new MPEGDecoder());
    ASSERT_TRUE(decoder->open(input.get()));
    std::vector<uint8_t> buffer(100);
    ASSERT_EQ(decoder->read(buffer.data(), 100), 100); // the module holds 8092 more
    input->seek(10000, 0);
    decoder->flush();
    EXPECT_EQ(decoder->tell(), 0);
    int32_t inits = 0, terminates = 0, eof = 0;
    fake.counts(&inits, &terminates, &eof);
    EXPECT_EQ(inits, 2);
    EXPECT_EQ(terminates, 1);
    EXPECT_EQ(readAll(*decoder.get()), std::vector<uint8_t>(pcm.begin() + 10000, pcm.end()));
    decoder->close();
    fake.counts(&inits, &terminates, &eof);
    EXPECT_EQ(terminates, 2);
}

TEST_F(MPEGDecoderFakeTest, ADecodingErrorOrTheEndAnswersZero)
{
    const std::vector<uint8_t> pcm = audio(100);
    Held<FMemoryStream> input(new FMemoryStream(const_cast<uint8_t*>(pcm.data()), int64_t(pcm.size())));
    Held<MPEGDecoder> decoder(new MPEGDecoder());
    std::vector<uint8_t> buffer(1000);

    fake.script(1, 8192, 0, 1);
    ASSERT_TRUE(decoder->open(input.get()));
    EXPECT_EQ(decoder->read(buffer.data(), 1000), 0);
    decoder->close();

    // An input that ends before anything decodes: the read ends instead of asking forever.
    Held<FMemoryStream> empty(new FMemoryStream());
    fake.script(1, 8192, 0, 0);
    ASSERT_TRUE(decoder->open(empty.get()));
    EXPECT_EQ(decoder->read(buffer.data(), 1000), 0);
    int32_t inits = 0, terminates = 0, eof = 0;
    fake.counts(&inits, &terminates, &eof);
    EXPECT_EQ(eof, 1);
}

}} // namespace
} // namespace lumetra
