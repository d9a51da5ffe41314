/*
 * Checks a streaming sample-rate converter by running signals through it and measuring what comes
 * out: stream length, level, noise, clipping, and the rates and channel counts it refuses. The
 * longer signals go through runStream, which cuts them into blocks, marks the last one as the end
 * and then drains what the converter still holds. The converter keeps state between calls, so
 * blocks must arrive in order and the output is complete only after the end flag and the drain.
 * For noise, multitoneSnr puts tones on exact bins of fft and compares the power in those bins
 * with the rest.
 */
#include "audio/files/streams/ALSampleRateConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Runs a whole stream through the converter in blocks of blockFrames, flushing at the
// end, and checks that no call goes past its bound.
template <class T, class Process>
std::vector<T> runStream(ALSampleRateConverter& rate, const std::vector<T>& in, int32_t channels,
                         int64_t blockFrames, Process process)
{
    std::vector<T> out;
    // Samples are interleaved, so positions in the vectors are frames times channels: frame 500 of
    // a stereo stream starts at sample 1000. The channel count must not be 0.
    const int64_t frames = int64_t(in.size()) / channels;
    int64_t done = 0;
    // The body runs once even for empty input, with block 0 and last true, so the converter still
    // gets its end flag.
    do {
        const int64_t block = std::min(blockFrames, frames - done);
        // True for the block that reaches the end: 1000 frames in blocks of 333 give three full
        // blocks and a last one of a single frame.
        const bool last = done + block >= frames;
        const int64_t bound =
            ALSampleRateConverter::maxOutputFrames(block, rate.getSourceRate(), rate.getTargetRate(), rate.getMode());
        // The extra sample keeps the buffer from being empty when the bound is 0, as it is for a
        // refused pair of rates.
        std::vector<T> piece(size_t(bound) * channels + 1);
        const int64_t made = process(in.data() + done * channels, piece.data(), block, channels, last);
        EXPECT_LE(made, bound);
        out.insert(out.end(), piece.begin(), piece.begin() + made * channels);
        done += block;
    } while (done < frames);
    // The filter's delay can leave more frames than the last block's bound allows. They are
    // fetched with no input and the end flag still set, each call within the bound for zero input
    // frames.
    while (rate.hasPendingOutput()) {
        const int64_t bound =
            ALSampleRateConverter::maxOutputFrames(0, rate.getSourceRate(), rate.getTargetRate(), rate.getMode());
        std::vector<T> piece(size_t(bound) * channels + 1);
        const int64_t made = process(nullptr, piece.data(), 0, channels, true);
        EXPECT_LE(made, bound);
        // Without this exit, a converter that reports pending output but delivers none would loop
        // forever.
        if (made == 0) {
            ADD_FAILURE() << "pending output that never comes";
            break;
        }
        out.insert(out.end(), piece.begin(), piece.begin() + made * channels);
    }
    return out;
}

std::vector<float> runFloat(ALSampleRateConverter& rate, const std::vector<float>& in, int32_t channels,
                            int64_t blockFrames)
{
    return runStream(rate, in, channels, blockFrames,
                     [&](const float* i, float* o, int64_t n, int32_t c, bool e) { return rate.processFloat(i, o, n, c, e); });
}

TEST(SampleRateConverterTest, BoundsAndInputEstimates)
{
    // The exact count is 1000 * 48000 / 44100 = 1088.4. The bound adds room on top of it, and mode
    // 1 needs more than mode 0.
    EXPECT_EQ(ALSampleRateConverter::maxOutputFrames(1000, 44100, 48000, 0), 1099);
    EXPECT_EQ(ALSampleRateConverter::maxOutputFrames(1000, 44100, 48000, 1), 1125);
    // The estimate is frames * first / second, cut down to a whole number: 1088.4 gives 1088 and,
    // with the rates exchanged, 918.75 gives 918.
    EXPECT_EQ(ALSampleRateConverter::inputFramesFor(1000, 48000, 44100), 1088);
    EXPECT_EQ(ALSampleRateConverter::inputFramesFor(1000, 44100, 48000), 918);
    // The converter's ratio bounds, at each limit and either side; a refused pair asks for none.
    EXPECT_EQ(ALSampleRateConverter::inputFramesFor(1000, 480, 48000), 10);
    EXPECT_EQ(ALSampleRateConverter::inputFramesFor(1000, 481, 48000), 10);
    EXPECT_EQ(ALSampleRateConverter::inputFramesFor(1000, 479, 48000), 0);
    EXPECT_EQ(ALSampleRateConverter::inputFramesFor(1000, 4800000, 48000), 100000);
    EXPECT_EQ(ALSampleRateConverter::inputFramesFor(1000, 4799999, 48000), 99999);
    EXPECT_EQ(ALSampleRateConverter::inputFramesFor(1000, 4800001, 48000), 0);
    EXPECT_EQ(ALSampleRateConverter::inputFramesFor(1000, 1e300, 48000), 0);
    EXPECT_EQ(ALSampleRateConverter::inputFramesFor(1000, 48000, 0), 0);
}

// A damaged rate's estimate saturates at the type's range instead of converting out of it.
TEST(SampleRateConverterTest, InputEstimatesStayInTheirRange)
{
    // Twice a count near the type's top passes it: just below, at and above 2^63.
    constexpr int64_t kBelow = (int64_t(1) << 62) - 1024; // doubles there are 1,024 apart
    // Doubling 2^62 gives 2^63, one more than INT64_MAX, so this is the smallest power of two
    // whose double must saturate.
    constexpr int64_t kAt = int64_t(1) << 62;
    const struct {
        int64_t frames;
        double first;
        double second;
        int64_t wanted;
    } cases[] = {
        {kBelow, 2, 1, 2 * kBelow}, // rates whose products are exact
        {kAt, 2, 1, INT64_MAX},
        {INT64_MAX, 2, 1, INT64_MAX},
        {INT64_MAX, 100, 1, INT64_MAX},
        {-1000, 48000, 48000, 0},
        {1000, std::nan(""), 48000, 0},
        {1000, -48000, 48000, 0},
        {1000, 48000, std::nan(""), 0},
    };
    // Negative counts and negative or NaN rates must come out as 0, while results that are too
    // large stop at INT64_MAX.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " x " << c.first << " / " << c.second);
        EXPECT_EQ(ALSampleRateConverter::inputFramesFor(c.frames, c.first, c.second), c.wanted);
    }
}

TEST(SampleRateConverterTest, FactoryDefaults)
{
    ALSampleRateConverter rate;
    EXPECT_EQ(rate.getChannels(), 1);
    EXPECT_EQ(rate.getSourceRate(), 44100.0);
    EXPECT_EQ(rate.getTargetRate(), 48000.0);
    EXPECT_EQ(rate.getMode(), 0);
    // The ratio is source over target, here 0.91875, so a value below 1 means that the stream gets
    // longer.
    EXPECT_DOUBLE_EQ(rate.getRatio(), 44100.0 / 48000.0);
}

TEST(SampleRateConverterTest, RatioLimits)
{
    struct Case {
        double source, target;
        bool enabled;
    };
    const Case cases[] = {
        {1000, 100000, true},    // 0.01
        {999, 100000, false},    // just below 0.01
        {1001, 100000, true},
        {100000, 1000, true},    // 100
        {100100, 1000, false},   // just above 100
        {99900, 1000, true},
        {1000, 200000, false},   // a factor of 200
        {1e-30, 48000, false},   // a damaged stored rate: its bound would overflow
        {48000, 1e-300, false},
        {0, 48000, false},
        {44100, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " -> " + std::to_string(c.target));
        // The constructor accepts a refused pair without an error; the refusal shows as a ratio of
        // 0, a bound of 0 and calls that make no frames.
        ALSampleRateConverter rate(1, c.source, c.target, 1);
        EXPECT_EQ(rate.getRatio() != 0, c.enabled);
        EXPECT_EQ(ALSampleRateConverter::maxOutputFrames(1000, c.source, c.target, 1) > 0, c.enabled);
        std::vector<float> in(1000, 0.5f);
        // Sized for the largest stretch allowed, 1 to 100, so one buffer has room for the enabled
        // cases in the table, whatever their rates.
        std::vector<float> out(size_t(ALSampleRateConverter::maxOutputFrames(1000, 1, 100, 1)) + 1);
        const int64_t made = rate.processFloat(in.data(), out.data(), 1000, 1, true);
        if (!c.enabled) {
            EXPECT_EQ(made, 0);
        }
    }
}

TEST(SampleRateConverterTest, ChannelCountsEachPathTakes)
{
    // Six channels go through the float path alone; the integer paths take one or two, and a
    // refused call returns 0 frames.
    ALSampleRateConverter rate(6, 44100, 48000, 1);
    std::vector<float> in(6 * 100, 0.0f), out(6 * 200);
    EXPECT_EQ(rate.processFloat(in.data(), out.data(), 100, 5, false), 0); // not the stream's count
    EXPECT_TRUE(rate.canProcessFloat(6));
    EXPECT_FALSE(rate.canProcessInteger(6));
    std::vector<int16_t> in16(600), out16(1200);
    EXPECT_EQ(rate.process16(in16.data(), out16.data(), 100, 6, false), 0);
    // A channel count of 0 disables the converter in the same way as a refused pair of rates: the
    // ratio becomes 0, and a call that passes the matching count of 0 still makes nothing.
    rate.setChannels(0);
    EXPECT_EQ(rate.getRatio(), 0.0);
    EXPECT_EQ(rate.processFloat(in.data(), out.data(), 100, 0, false), 0);
    for (const int32_t channels : {1, 2}) {
        ALSampleRateConverter pair(channels, 44100, 48000, 0);
        EXPECT_TRUE(pair.canProcessInteger(channels));
    }
    // Three is the first count above what the integer path takes, so it pins the limit that the
    // six-channel case leaves open.
    ALSampleRateConverter three(3, 44100, 48000, 0);
    EXPECT_FALSE(three.canProcessInteger(3));
    std::vector<uint8_t> in8(300), out8(600);
    EXPECT_EQ(three.process8(in8.data(), out8.data(), 100, 3, false), 0);
}

TEST(SampleRateConverterTest, StreamLengthIsExactAtTheEnd)
{
    struct Case {
        double source, target;
        int32_t mode;
        int64_t frames, block;
    };
    const Case cases[] = {
        {44100, 48000, 0, 44100, 4096}, {44100, 48000, 1, 44100, 4096}, {44100, 48000, 1, 44100, 44100},
        {48000, 44100, 1, 48000, 1000}, {44100, 22050, 0, 44101, 777},  {8000, 96000, 1, 8000, 100000},
        {96000, 8000, 0, 9999, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " -> " + std::to_string(c.target) + " mode " + std::to_string(c.mode));
        ALSampleRateConverter rate(2, c.source, c.target, c.mode);
        std::vector<float> in(size_t(c.frames) * 2, 0.25f);
        const std::vector<float> out = runFloat(rate, in, 2, c.block);
        // A part frame at the end is dropped: 44101 frames at half the rate are 22050.5 and give
        // 22050, and 9999 frames from 96000 to 8000 are 833.25 and give 833. Multiplying before
        // dividing keeps the product exact, so whole results are not cut one short.
        EXPECT_EQ(int64_t(out.size()) / 2, int64_t(double(c.frames) * c.target / c.source));
        EXPECT_FALSE(rate.hasPendingOutput());
    }
}

TEST(SampleRateConverterTest, ConstantStaysConstantBetweenTheStreamsEnds)
{
    for (const int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        ALSampleRateConverter rate(1, 44100, 48000, mode);
        const std::vector<float> in(44100, 0.6f);
        const std::vector<float> out = runFloat(rate, in, 1, 4096);
        ASSERT_EQ(out.size(), 48000u);
        // The filter's own reach at the two ends sees the silence around the stream.
        const size_t edge = 1000;
        // The largest error relative to the constant; the limit of 1e-4 allows about 0.00006
        // around 0.6.
        float worst = 0;
        for (size_t i = edge; i + edge < out.size(); ++i)
            worst = std::max(worst, std::fabs(out[i] - 0.6f) / 0.6f);
        EXPECT_LE(worst, 1e-4f);
    }
}

TEST(SampleRateConverterTest, BlockByBlockEqualsOneBlock)
{
    // Neighbouring samples belong to different channels and differ by up to 0.008, far above the
    // tolerance of 1e-6, so swapped channels would fail too.
    std::vector<float> in(2 * 30000);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = float(std::sin(double(i) * 0.01) * 0.8);
    for (const int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        ALSampleRateConverter whole(2, 48000, 44100, mode);
        ALSampleRateConverter pieces(2, 48000, 44100, mode);
        const std::vector<float> once = runFloat(whole, in, 2, 30000);
        // 30000 frames in blocks of 333 make 90 full blocks and a last one of 30, so the block
        // edges fall at many different phases of the conversion.
        const std::vector<float> blocks = runFloat(pieces, in, 2, 333);
        // Must stop the test on a mismatch, because the loop below indexes both vectors by the
        // size of the first.
        ASSERT_EQ(once.size(), blocks.size());
        for (size_t i = 0; i < once.size(); ++i)
            ASSERT_NEAR(once[i], blocks[i], 1e-6f) << i;
    }
}

TEST(SampleRateConverterTest, SineKeepsItsLevel)
{
    ALSampleRateConverter rate(1, 44100, 48000, 1);
    std::vector<float> in(44100);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = float(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * double(i) / 44100.0));
    const std::vector<float> out = runFloat(rate, in, 1, 4096);
    double sum = 0;
    // Skips 50 ms at each end. Of 48000 frames 43200 remain, which is 900 whole periods of 1 kHz,
    // so no part period shifts the mean.
    const size_t edge = 2400;
    for (size_t i = edge; i + edge < out.size(); ++i)
        sum += double(out[i]) * out[i];
    const double rms = std::sqrt(sum / double(out.size() - 2 * edge));
    // A sine of peak 0.5 has an RMS of 0.5 / sqrt(2), so an unchanged level reads 0 dB. The limit
    // of 0.1 dB is a change of about 1.2 percent.
    const double level = 20 * std::log10(rms / (0.5 / std::sqrt(2.0)));
    EXPECT_LE(std::fabs(level), 0.1);
}

// In-place radix-2 transform of a power-of-two length.
void fft(std::vector<std::complex<double>>& x)
{
    const size_t n = x.size();
    // Puts the input into bit-reversed order, which the in-place passes below need. j counts like
    // i but carries from the top bit down: for 8 points it runs 4, 2, 6, 1, 5, 3, 7.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j |= bit;
        // Swapping only when i is the smaller index exchanges each pair once; without the test a
        // second swap would undo the first.
        if (i < j)
            std::swap(x[i], x[j]);
    }
    // Each pass joins two finished transforms of half the length into one, from pairs up to the
    // whole vector.
    for (size_t length = 2; length <= n; length <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi / double(length));
        for (size_t start = 0; start < n; start += length) {
            std::complex<double> w = 1.0;
            for (size_t k = 0; k < length / 2; ++k, w *= step) {
                // Both values are copied before either slot is overwritten, since the result goes
                // back into the same places.
                const std::complex<double> a = x[start + k], b = x[start + k + length / 2] * w;
                x[start + k] = a + b;
                x[start + k + length / 2] = a - b;
            }
        }
    }
}

// The SNR in dB of a multitone taken from 48 kHz to 44.1 kHz in the given mode: five tones
// from 1 to 19 kHz that must stay, and one at 23 kHz, above the new Nyquist frequency, that
// must go. Each tone sits on a bin of the 16,384-point analysis of the result, so that a
// plain window shows no leakage: everything outside the five bins is noise (aliases, the
// 23 kHz tone's remains, filter error).
double multitoneSnr(int32_t mode)
{
    constexpr size_t kPoints = 16384;
    constexpr double kIn = 48000.0, kOut = 44100.0;
    const int32_t kept[] = {372, 1858, 3715, 5573, 7059}; // 1.00, 5.00, 10.0, 15.0, 19.0 kHz
    // Bin 8545 lies above the middle bin, 8192, so what remains of this tone folds back to 16384 -
    // 8545 = 7839, about 21.1 kHz. That is not a kept bin, so it counts as noise.
    const int32_t removed = 8545;                          // 23.0 kHz of a 44.1 kHz grid
    std::vector<float> in(48000);
    for (size_t i = 0; i < in.size(); ++i) {
        double v = 0;
        // A bin's frequency is bin * kOut / kPoints, taken on the output grid although the samples
        // are made at the input rate; 372 gives 1001.3 Hz. The six tones of 0.1 peak at 0.6 at
        // most, below full scale.
        for (int32_t bin : kept)
            v += 0.1 * std::sin(2 * std::numbers::pi * double(bin) * kOut / kPoints * double(i) / kIn);
        v += 0.1 * std::sin(2 * std::numbers::pi * double(removed) * kOut / kPoints * double(i) / kIn);
        in[i] = float(v);
    }
    ALSampleRateConverter rate(1, kIn, kOut, mode);
    const std::vector<float> out = runFloat(rate, in, 1, 4096);
    constexpr size_t kSkip = 8192; // past the filter's start
    // Too short a result reads as 0 dB, which fails the high-quality bound instead of reading past
    // the end.
    if (out.size() < kSkip + kPoints)
        return 0;
    std::vector<std::complex<double>> spectrum(kPoints);
    for (size_t i = 0; i < kPoints; ++i)
        spectrum[i] = double(out[kSkip + i]);
    fft(spectrum);
    double signal = 0, noise = 0;
    // The upper half mirrors the lower one for real input and is left out. Bin 0 is skipped, so a
    // constant offset does not count as noise.
    for (size_t bin = 1; bin < kPoints / 2; ++bin) {
        const double power = std::norm(spectrum[bin]);
        if (std::find(std::begin(kept), std::end(kept), int32_t(bin)) != std::end(kept))
            signal += power;
        else
            noise += power;
    }
    // The floor keeps the division defined if the noise sum is exactly 0.
    return 10 * std::log10(signal / std::max(noise, 1e-300));
}

TEST(SampleRateConverterTest, HighQualityKeepsAMultitoneClean)
{
    // Files that stay are converted in the high-quality mode: 130 dB is the bound, the
    // measure has no leakage of its own and float samples keep about 140 dB.
    const double high = multitoneSnr(ALSampleRateConverter::kHighQuality);
    const double quick = multitoneSnr(ALSampleRateConverter::kQuick);
    // Recorded as test properties so that both figures reach the report when the test passes as
    // well.
    RecordProperty("snr_high_db", std::to_string(high));
    RecordProperty("snr_quick_db", std::to_string(quick));
    EXPECT_GE(high, 130.0) << "quick: " << quick;
    // The quick mode (previews, scrubbing) is far from it.
    EXPECT_LT(quick, 60.0) << "high: " << high;
}

TEST(SampleRateConverterTest, SixteenBitFullScaleClips)
{
    ALSampleRateConverter rate(1, 44100, 48000, 1);
    std::vector<int16_t> in(8000);
    // A full-scale square wave with 50 samples on each rail, the hardest input for a filter that
    // overshoots at edges.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (i / 50) % 2 ? int16_t(-32768) : int16_t(32767);
    const std::vector<int16_t> out =
        runStream(rate, in, 1, 1024, [&](const int16_t* i, int16_t* o, int64_t n, int32_t c, bool e) {
            return rate.process16(i, o, n, c, e);
        });
    // 8000 * 48000 / 44100 is 8707.48, cut down to whole frames.
    ASSERT_EQ(out.size(), 8707u);
    int high = 0, low = 0;
    for (int16_t v : out) {
        high += v == 32767;
        low += v == -32768;
    }
    // The square's ringing overshoots both rails; the samples stop there.
    EXPECT_GT(high, 0);
    EXPECT_GT(low, 0);
}

TEST(SampleRateConverterTest, EightBitSamplesAroundTheirMiddle)
{
    ALSampleRateConverter rate(2, 22050, 44100, 0);
    // Unsigned 8-bit samples have their zero level at 0x80. Padding the stream's ends with 0 bytes
    // would mean full negative level and would show near the first and last samples.
    const std::vector<uint8_t> in(2 * 2205, 0x80);
    const std::vector<uint8_t> out =
        runStream(rate, in, 2, 500, [&](const uint8_t* i, uint8_t* o, int64_t n, int32_t c, bool e) {
            return rate.process8(i, o, n, c, e);
        });
    ASSERT_EQ(out.size(), 2u * 4410);
    for (uint8_t v : out)
        ASSERT_EQ(v, 0x80); // silence stays silence, also at the stream's ends
}

TEST(SampleRateConverterTest, EqualRatesCopy)
{
    ALSampleRateConverter rate(1, 48000, 48000, 1);
    const std::vector<float> in{0.1f, -0.2f, 0.3f, 0.4f};
    std::vector<float> out(40);
    EXPECT_EQ(rate.processFloat(in.data(), out.data(), 4, 1, true), 4);
    // Compared exactly: equal rates must pass samples through untouched and without delay, so all
    // four come back from the one call.
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4), in);
}

TEST(SampleRateConverterTest, ChangingChannelsOrRatesStartsAFreshStream)
{
    ALSampleRateConverter rate(1, 44100, 48000, 1);
    std::vector<float> in(4410, 0.5f), out(20000);
    // The filter's delay holds frames back that a one-frame last block cannot carry.
    const auto endWithPending = [&] {
        rate.processFloat(in.data(), out.data(), 4410, 1, false);
        // One input frame gives this call a small output bound, so the rest of the delayed frames
        // stay pending although the stream has ended.
        rate.processFloat(in.data(), out.data(), 1, 1, true);
        return rate.hasPendingOutput();
    };
    ASSERT_TRUE(endWithPending());
    // The new rate and the ratio update together must drop the old stream's pending frames, which
    // were made for the old rate.
    rate.setTargetRate(96000);
    rate.updateRatio();
    EXPECT_FALSE(rate.hasPendingOutput());
    ASSERT_TRUE(endWithPending());
    // The count is the same as before, yet setting it still starts a fresh stream.
    rate.setChannels(1);
    EXPECT_FALSE(rate.hasPendingOutput());
    ASSERT_TRUE(endWithPending());
    // Input after the end begins a new stream.
    rate.processFloat(in.data(), out.data(), 10, 1, false);
    // Pending output belongs to an ended stream: input without the end flag clears it, even though
    // the call made no attempt to drain it.
    EXPECT_FALSE(rate.hasPendingOutput());
}

}} // namespace
} // namespace lumetra
