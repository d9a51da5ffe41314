// "Acoustic Stamp" with a 100-tap impulse against sox's fir on the same float
// files (samples of 24-bit values, so that sox's integer path holds them
// exactly), mono and stereo, over the whole clip and over a range. sox's fir
// centres its taps: its shift is measured on a unit impulse first.
#include "audio/processing/signal/tests/ConvolutionSupport.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

bool haveSox() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// sox's output of the file through the effect, as floats.
std::vector<float> soxOutput(const std::string& input, const std::string& effect)
{
    std::vector<float> samples;
    FILE* pipe = popen(
        ("sox -D " + quoted(input) + " -t raw -e floating-point -b 32 -L - " + effect + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return samples;
    std::array<uint8_t, 65536> buffer;
    std::vector<uint8_t> bytes;
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + long(got));
    EXPECT_EQ(pclose(pipe), 0) << effect;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
        samples.push_back(std::bit_cast<float>(uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 |
                                               uint32_t(bytes[i + 2]) << 16 | uint32_t(bytes[i + 3]) << 24));
    return samples;
}

// Noise on the 24-bit grid.
std::vector<float> gridNoise(int64_t count, uint32_t seed, float level)
{
    std::vector<float> samples = noiseOf(count, seed, level);
    for (float& s : samples)
        s = std::round(s * 8388608.0f) / 8388608.0f;
    return samples;
}

class ConvolutionInteropTest : public ConvolutionFixture {
protected:
    void SetUp() override
    {
        ConvolutionFixture::SetUp();
        if (!haveSox())
            GTEST_SKIP() << "sox is not installed";
    }
};

TEST_F(ConvolutionInteropTest, AHundredTapImpulseAgreesWithSoxFir)
{
    const int32_t taps = 100;
    std::vector<float> h = gridNoise(taps, 17u, 0.02f);
    h[0] = 0.5f;
    Ref<FNPath> impulse(impulseFile(h, 1));
    const std::string coefficients = folder / "taps.txt";
    {
        FILE* file = std::fopen(coefficients.c_str(), "w");
        ASSERT_NE(file, nullptr);
        for (float c : h)
            std::fprintf(file, "%.9g\n", double(c));
        std::fclose(file);
    }
    const std::string effect = "fir " + quoted(coefficients);

    // sox's shift: where a unit impulse's first tap lands.
    const std::string delta = folder / "delta.wav";
    std::vector<float> unit(1000, 0.0f);
    unit[500] = 1.0f;
    writeFloatWave(delta, 1, 44100.0, unit);
    const std::vector<float> response = soxOutput(delta, effect);
    ASSERT_EQ(response.size(), unit.size());
    int64_t shift = -1;
    for (int64_t i = 0; i < int64_t(response.size()); ++i)
        if (std::fabs(response[size_t(i)] - 0.5f) < 1e-6f) {
            shift = 500 - i;
            break;
        }
    ASSERT_GE(shift, 0) << "no first tap in sox's response";

    struct Row {
        int32_t channels;
        int32_t start, length;
    };
    const Row rows[] = {{1, 0, 30000}, {2, 0, 30000}, {2, 4000, 20000}};
    const int64_t frames = 30000;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.channels) + " channels from " + std::to_string(row.start));
        const std::vector<float> x = gridNoise(frames * row.channels, uint32_t(row.channels + row.start), 0.3f);
        Ref<PAudioClip> clip(makeClip(x, row.channels));
        const std::string piece = folder / ("piece-" + std::to_string(clips) + ".wav");
        writeFloatWave(piece, row.channels, 44100.0,
                       std::vector<float>(x.begin() + long(row.start) * row.channels,
                                          x.begin() + long(row.start + row.length) * row.channels));
        const std::vector<float> theirs = soxOutput(piece, effect);
        ASSERT_EQ(int64_t(theirs.size()), int64_t(row.length) * row.channels);

        Ref<PConvolution> process(new PConvolution);
        process->setImpulsePath(impulse.get());
        ASSERT_TRUE(run(*process, clip.get(), row.start, row.length));
        const std::vector<float> ours = framesOf(clip.get());
        double worst = 0.0;
        int64_t at = 0;
        // sox's m-th frame is our frame m + shift of the range.
        for (int64_t m = 0; m + shift < row.length; ++m)
            for (int32_t c = 0; c < row.channels; ++c) {
                const double a = ours[size_t((row.start + m + shift) * row.channels + c)];
                const double b = theirs[size_t(m * row.channels + c)];
                if (std::fabs(a - b) > worst)
                    worst = std::fabs(a - b), at = m;
            }
        EXPECT_LT(worst, 1e-5) << "frame " << at;
        // Outside the range the clip is as it was.
        for (int64_t f = 0; f < row.start; ++f)
            ASSERT_EQ(ours[size_t(f * row.channels)], x[size_t(f * row.channels)]) << f;
    }
}

}} // namespace
} // namespace lumetra::test
