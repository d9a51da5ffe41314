// The converter's layout and channel-count routines for each sample width, the handler's
// default bit rate, and the stream lock guard.
#include "audio/files/streams/AudioConverter.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/files/streams/AudioFileHandler.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "audio/files/streams/AudioStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Both lists hold two frames, so in has 2 * from samples and out has 2 * to; the second frame
// shows a wrong stride that one frame would hide.
struct ChannelCase {
    const char* what;
    int32_t from;
    int32_t to;
    std::vector<int32_t> in;  // two frames
    std::vector<int32_t> out; // two frames
};

// Two frames of distinct samples per case, in the units of each width.
const std::vector<ChannelCase>& channelCases()
{
    // When one count divides the other, channels are averaged or repeated in groups; otherwise the
    // first ones are kept or the last one is repeated. 6 -> 3 gives (50 + 70) / 2 = 60, but 6 -> 4
    // drops the fifth and sixth channels. Every average here is a whole number, so float and
    // integer widths can share one expected list.
    static const std::vector<ChannelCase> cases = {
        {"2 -> 1 averages", 2, 1, {10, 20, 30, 50}, {15, 40}},
        {"1 -> 2 repeats", 1, 2, {10, 30}, {10, 10, 30, 30}},
        {"2 -> 3 pads with the last", 2, 3, {10, 20, 30, 40}, {10, 20, 20, 30, 40, 40}},
        {"2 -> 4 repeats by the ratio", 2, 4, {10, 20, 30, 40}, {10, 10, 20, 20, 30, 30, 40, 40}},
        {"6 -> 4 keeps the first", 6, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {1, 2, 3, 4, 7, 8, 9, 10}},
        {"6 -> 3 averages pairs", 6, 3, {10, 20, 30, 40, 50, 70, 1, 3, 5, 7, 9, 11}, {15, 35, 60, 2, 6, 10}},
        {"3 -> 2 keeps the first", 3, 2, {10, 20, 30, 40, 50, 60}, {10, 20, 40, 50}},
        {"4 -> 2 averages pairs", 4, 2, {10, 20, 30, 40, 50, 60, 70, 80}, {15, 35, 55, 75}},
        {"2 -> 2 copies", 2, 2, {10, 20, 30, 40}, {10, 20, 30, 40}},
    };
    return cases;
}

// Shifts the samples by offset on the way in and back on the way out, which works because
// averaging, copying and repeating all carry a constant shift through. One table can then serve
// signed and unsigned ranges.
template <class T>
std::vector<int32_t> convert(const ChannelCase& c, int32_t offset)
{
    std::vector<T> in;
    for (const int32_t v : c.in)
        in.push_back(T(v + offset));
    // With offset 0, a sample the converter leaves unwritten comes back as -99, which no case
    // expects.
    std::vector<T> out(size_t(2 * c.to), T(-99));
    EXPECT_TRUE(AudioConverter::convertChannels(in.data(), out.data(), 2, c.from, c.to));
    std::vector<int32_t> result;
    for (const T v : out)
        result.push_back(int32_t(v) - offset);
    return result;
}

TEST(ChannelLayoutTest, ChannelCountsConvertInEveryWidth)
{
    for (const ChannelCase& c : channelCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(convert<float>(c, 0), c.out);
        EXPECT_EQ(convert<int16_t>(c, 0), c.out);
        EXPECT_EQ(convert<int16_t>(c, -100), c.out) << "negative samples";
        EXPECT_EQ(convert<uint8_t>(c, 100), c.out);
    }
}

TEST(ChannelLayoutTest, IntegerAveragesTruncateTowardZero)
{
    // -3 / 2 gives -1, where an arithmetic shift would give -2. The third and fourth pairs sum to
    // -65535 and 65533, past 16 bits, so the sum has to be wider than the samples.
    const int16_t in16[] = {-3, 0, 3, 0, -32768, -32767, 32767, 32766};
    int16_t out16[4] = {};
    AudioConverter::convertChannels(in16, out16, 4, 2, 1);
    EXPECT_EQ(out16[0], -1);
    EXPECT_EQ(out16[1], 1);
    EXPECT_EQ(out16[2], -32767);
    EXPECT_EQ(out16[3], 32766);
    // 254 + 255 = 509 would wrap in 8 bits; halved in a wider type it gives 254.
    const uint8_t in8[] = {0, 255, 254, 255, 1, 2};
    uint8_t out8[3] = {};
    AudioConverter::convertChannels(in8, out8, 3, 2, 1);
    EXPECT_EQ(out8[0], 127);
    EXPECT_EQ(out8[1], 254);
    EXPECT_EQ(out8[2], 1);
    const float inF[] = {-3.0f, 0.0f};
    float outF[1] = {};
    AudioConverter::convertChannels(inF, outF, 1, 2, 1);
    EXPECT_EQ(outF[0], -1.5f) << "floats keep the fraction";
}

template <class T>
void checkLayout(int32_t channels, int64_t frames)
{
    std::vector<T> interleaved(size_t(frames * channels)), runs(interleaved.size()), back(interleaved.size());
    // At most 6 * 5 = 30 samples, so the values stay distinct even in 8 bits.
    for (size_t i = 0; i < interleaved.size(); ++i)
        interleaved[i] = T(i + 1);
    ASSERT_TRUE(AudioConverter::deinterleave(interleaved.data(), runs.data(), frames, 1, channels));
    // Sample f of channel c moves from f * channels + c to c * frames + f: with 2 channels and 5
    // frames, index 5 (frame 2, channel 1) goes to 7.
    for (int64_t c = 0; c < channels; ++c)
        for (int64_t f = 0; f < frames; ++f)
            ASSERT_EQ(runs[size_t(c * frames + f)], interleaved[size_t(f * channels + c)]);
    ASSERT_TRUE(AudioConverter::interleave(runs.data(), back.data(), frames, 0, channels));
    EXPECT_EQ(back, interleaved);
}

TEST(ChannelLayoutTest, LayoutsRoundTrip)
{
    // L0 R0 L1 R1 L2 R2 <-> L0 L1 L2 R0 R1 R2.
    const int16_t lr[] = {0, 100, 1, 101, 2, 102};
    int16_t split[6] = {};
    AudioConverter::deinterleave(lr, split, 3, 1, 2);
    EXPECT_EQ(std::vector<int16_t>(split, split + 6), (std::vector<int16_t>{0, 1, 2, 100, 101, 102}));
    int16_t back[6] = {};
    AudioConverter::interleave(split, back, 3, 7, 2) ;
    EXPECT_EQ(std::vector<int16_t>(back, back + 6), std::vector<int16_t>(lr, lr + 6)) << "any mode but 1 interleaves";
    for (const int32_t channels : {1, 2, 3, 6}) {
        SCOPED_TRACE(channels);
        checkLayout<float>(channels, 5);
        checkLayout<int16_t>(channels, 5);
        checkLayout<uint8_t>(channels, 5);
    }
}

class CountingLockStream : public AudioMemoryStream {
public:
    void lock() override { ++locks; }
    void unlock() override { ++unlocks; }
    int32_t locks = 0;
    int32_t unlocks = 0;
};

TEST(ChannelLayoutTest, TheLockGuardUnlocksWhatItHolds)
{
    auto* stream = new CountingLockStream();
    {
        // The guard calls unlock on the stream when it leaves this block, so the block has to end
        // before the stream is released.
        AudioStreamLock guard(stream);
        EXPECT_EQ(stream->locks, 1);
        EXPECT_EQ(stream->unlocks, 0);
    }
    EXPECT_EQ(stream->unlocks, 1);
    { AudioStreamLock none(nullptr); }
    EXPECT_EQ(stream->forceClose(), 0);
    EXPECT_FALSE(stream->isReadOnly());
    stream->release();
}

}} // namespace
} // namespace lumetra
