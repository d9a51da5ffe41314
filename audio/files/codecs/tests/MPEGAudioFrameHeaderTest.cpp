#include "audio/files/codecs/MPEGAudioFrameHeader.h"

#include "foundation/text/CmStr.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

MPEGAudioFrameHeader headerOf(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    MPEGAudioFrameHeader header;
    const uint8_t bytes[4] = {b0, b1, b2, b3};
    header.setBytes(bytes);
    return header;
}

TEST(MPEGAudioFrameHeader, DecodesTheFieldsOfKnownHeaders)
{
    struct Case {
        uint8_t bytes[4];
        bool valid;
        int32_t bitRate, sampleRate, frameLength;
        int64_t samples;
    };
    const Case cases[] = {
        // MPEG-1 Layer III 128 kbit/s 44100 Hz joint stereo, without and with padding.
        {{0xFF, 0xFB, 0x90, 0x64}, true, 128000, 44100, 417, 1152},
        {{0xFF, 0xFB, 0x92, 0x64}, true, 128000, 44100, 418, 1152},
        // MPEG-2 Layer III 64 kbit/s 22050 Hz: 72 x 64000 / 22050.
        {{0xFF, 0xF3, 0x80, 0xC4}, true, 64000, 22050, 208, 576},
        // MPEG-2.5 Layer III 8 kbit/s 8000 Hz: 72 x 8000 / 8000.
        {{0xFF, 0xE3, 0x18, 0xC4}, true, 8000, 8000, 72, 576},
        // MPEG-1 Layer II 192 kbit/s 48000 Hz: 144 x 192000 / 48000.
        {{0xFF, 0xFD, 0xA4, 0x00}, true, 192000, 48000, 576, 1152},
        // MPEG-1 Layer I 448 kbit/s 32000 Hz, padded: (12 x 448000 / 32000 + 1) x 4.
        {{0xFF, 0xFF, 0xEA, 0x00}, true, 448000, 32000, 676, 384},
        // Bit-rate index 0 (free format) and 15: no bit rate, no frame.
        {{0xFF, 0xFB, 0x00, 0x64}, false, 0, 44100, 5, 1152},
        {{0xFF, 0xFB, 0xF0, 0x64}, false, 0, 44100, 5, 1152},
        // Reserved version, reserved layer, sample-rate index 3 (valid, but no length).
        {{0xFF, 0xEB, 0x90, 0x64}, false, 0, 0, 5, 0},
        {{0xFF, 0xF9, 0x90, 0x64}, false, 0, 44100, 5, 0},
        {{0xFF, 0xFB, 0x9C, 0x64}, true, 128000, 0, 5, 1152},
        // Sync bits at the limit: byte 1 0xE0 has sync, 0xDF has none (table entry 0).
        {{0xFF, 0xE0, 0x90, 0x00}, false, 0, 11025, 5, 0},
        {{0xFF, 0xDF, 0x90, 0x64}, false, 288000, 44100, 0, 384},
        {{0xFE, 0xFB, 0x90, 0x64}, false, 128000, 44100, 417, 1152},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << int(c.bytes[1]) << ' ' << int(c.bytes[2]));
        MPEGAudioFrameHeader header;
        EXPECT_EQ(header.setBytes(c.bytes), c.valid);
        EXPECT_EQ(header.getBitRate(), c.bitRate);
        EXPECT_EQ(header.getSampleRate(), c.sampleRate);
        EXPECT_EQ(header.getFrameLength(), c.frameLength);
        EXPECT_EQ(header.getSamplesPerFrame(), c.samples);
        if (c.frameLength > 5) {
            EXPECT_EQ(header.computeFrameLength(), c.frameLength);
        }
    }
}

TEST(MPEGAudioFrameHeader, TheTableHoldsEveryComputedLength)
{
    for (int b1 = 0; b1 < 256; ++b1)
        for (int b2 = 0; b2 < 256; ++b2) {
            const MPEGAudioFrameHeader header = headerOf(0xFF, uint8_t(b1), uint8_t(b2), 0);
            int32_t expected = 0;
            if (b1 >= 0xE0)
                expected = header.isValidHeader() && header.computeFrameLength() > 0 ? header.computeFrameLength()
                                                                                       : 5;
            ASSERT_EQ(header.getFrameLength(), expected) << b1 << ' ' << b2;
        }
}

TEST(MPEGAudioFrameHeader, DescribesItselfForTheUser)
{
    CmStr text("Frame:\n");
    headerOf(0xFF, 0xFB, 0x90, 0x64).describe(text);
    EXPECT_STREQ(text.text(), "Frame:\nMPEG 1.0 Layer 3\nBitrate: 128 kbps\nChannel Mode: Joint Stereo (Stereo)\n"
                              "Copyright: Off         Original: On");
    CmStr other;
    headerOf(0xFF, 0xE3, 0x18, 0xCC).describe(other); // 2.5, mono, copyright, original
    EXPECT_STREQ(other.text(), "MPEG 2.5 Layer 3\nBitrate: 8 kbps\nChannel Mode: Single Channel (Mono)\n"
                               "Copyright: On         Original: On");
}

struct Bytes {
    std::vector<uint8_t> data;
    FMemoryStream* stream() { return new FMemoryStream(data.data(), int64_t(data.size())); }
};

TEST(MPEGAudioFrameHeader, SyncFindsAHeaderBehindJunkOnlyWhenSearching)
{
    Bytes bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.data.push_back(uint8_t(i % 2 == 0 ? 0xFF : i % 0xE0)); // 0xFF bytes without sync
    bytes.data.insert(bytes.data.end(), {0xFF, 0xFB, 0x90, 0x64, 0x11});
    MPEGAudioFrameHeader header;
    FMemoryStream* stream = bytes.stream();
    ASSERT_TRUE(header.sync(*stream, true));
    EXPECT_EQ(stream->tell(), 1004);
    EXPECT_EQ(header.getFrameLength(), 417);
    stream->seek(0, kSeekFromStart);
    EXPECT_FALSE(header.sync(*stream, false));
    EXPECT_EQ(stream->tell(), 4);
    // At the start, no search is needed.
    stream->seek(1000, kSeekFromStart);
    EXPECT_TRUE(header.sync(*stream, false));
    stream->release();

    // Too short, and ending in junk.
    Bytes shortBytes{{0xFF, 0xFB, 0x90}};
    stream = shortBytes.stream();
    EXPECT_FALSE(header.sync(*stream, true));
    stream->release();
    Bytes junk{std::vector<uint8_t>(100, 0x00)};
    stream = junk.stream();
    EXPECT_FALSE(header.sync(*stream, true));
    stream->release();
}

TEST(MPEGAudioFrameHeader, SyncGivesUpAfterItsByteLimit)
{
    // A header whose last byte is byte 64000 is found; one byte later it is not.
    for (const int junk : {MPEGAudioFrameHeader::kMaxSyncBytes - 4, MPEGAudioFrameHeader::kMaxSyncBytes - 3}) {
        Bytes bytes{std::vector<uint8_t>(size_t(junk), 0x00)};
        bytes.data.insert(bytes.data.end(), {0xFF, 0xFB, 0x90, 0x64});
        FMemoryStream* stream = bytes.stream();
        MPEGAudioFrameHeader header;
        EXPECT_EQ(header.sync(*stream, true), junk == MPEGAudioFrameHeader::kMaxSyncBytes - 4) << junk;
        stream->release();
    }
}

}} // namespace
} // namespace lumetra
