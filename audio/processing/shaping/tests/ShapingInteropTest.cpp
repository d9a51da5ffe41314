// The shaping processes against sox on the same float files (samples on the
// 24-bit grid): fades against "fade t" (within one ramp step), phase reverse
// against "vol -1" (exact), the stereo modes against "remix" and the echo
// against "echo" (within 1e-6).
#include "audio/processing/shaping/PChannelProcesses.h"
#include "audio/processing/shaping/PEcho.h"
#include "audio/processing/shaping/PFadeProcess.h"
#include "audio/processing/shaping/tests/ShapingTestSupport.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Feeds the same generated samples to a shaping process and to the sox command line program and
// compares the results sample by sample. Each test passes compare() a factory for the process, the
// equivalent sox effect and a tolerance. compare() writes the input as a wave file for sox, runs
// the process on a clip with the same samples and reads sox's output back through a pipe. The
// set-up skips the tests where sox cannot be found.
bool haveSox() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// The file's samples as sox reads them, as floats.
std::vector<float> soxSamples(const std::string& path, int& status)
{
    std::string raw;
    // sox decodes the wave file and writes headerless little-endian floats to stdout. A status of
    // 0 means that it succeeded.
    FILE* pipe = popen(("sox " + quoted(path) + " -t raw -e floating-point -b 32 -L - 2>/dev/null").c_str(), "r");
    if (!pipe) {
        status = -1;
        return {};
    }
    std::array<char, 65536> buffer;
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        raw.append(buffer.data(), got);
    status = pclose(pipe);
    std::vector<float> samples;
    for (size_t i = 0; i + 4 <= raw.size(); i += 4) {
        // Low byte first, matching -L whatever the host's order; the uint8_t cast prevents sign
        // extension. Bytes 00 00 80 3F give 0x3F800000, which is 1.0f.
        uint32_t bits = 0;
        for (int b = 0; b < 4; ++b)
            bits |= uint32_t(uint8_t(raw[i + size_t(b)])) << (8 * b);
        samples.push_back(std::bit_cast<float>(bits));
    }
    return samples;
}

// Samples on the 24-bit grid within +-0.45, so that no sum of two leaves [-1,
// 1].
std::vector<float> gridded(int64_t frames, int32_t channels)
{
    std::vector<float> samples = tones(frames, channels);
    for (float& s : samples)
        s = float(std::round(double(s) * 0.5 * 8388608.0) / 8388608.0);
    return samples;
}

class ShapingInteropTest : public ShapingFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it empties the sections that startUp() fills below.
        ShapingFixture::SetUp();
        if (!haveSox())
            GTEST_SKIP() << "sox is not installed";
        // The default curves, which the fixture's emptied sections no longer hold.
        PFadeIn::startUp();
        PFadeOut::startUp();
    }
    // Our process over the whole file and sox's effect over a copy of it.
    void compare(const std::function<PAudioProcess*()>& make, const std::string& effect, int32_t channels,
        int64_t frames, double tolerance)
    {
        const std::vector<float> input = gridded(frames, channels);
        Ref<PAudioClip> clip(makeClip(input, channels));
        const std::string original = (folder / "original.wav").c_str();
        const std::string theirs = (folder / "theirs.wav").c_str();
        writeFloatWave(original, channels, 44100.0, input);
        // -D turns dithering off, which would add noise, and the format options before the second
        // path make sox write floats.
        const std::string command = "sox -D " + quoted(original) + " -e floating-point -b 32 " + quoted(theirs) + " "
            + effect + " 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        Ref<PAudioProcess> process(make());
        ASSERT_TRUE(run(*process, clip.get(), 0, int32_t(frames)));
        const std::vector<float> ours = framesOf(clip.get());
        int status = 0;
        const std::vector<float> reference = soxSamples(theirs, status);
        ASSERT_EQ(status, 0);
        // sox may write more frames than it read, as its echo does for the tail; only our length
        // is compared.
        ASSERT_GE(reference.size(), ours.size()) << effect;
        double worst = 0.0;
        size_t at = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            if (const double e = std::fabs(double(ours[i]) - double(reference[i])); e > worst)
                worst = e, at = i;
        EXPECT_LE(worst, tolerance) << effect << ": sample " << at << " ours " << ours[at] << " sox " << reference[at];
    }
};

template <class T> std::function<PAudioProcess*()> withMode(int32_t mode)
{
    return [mode] {
        auto* p = new T;
        p->setMode(mode);
        return static_cast<PAudioProcess*>(p);
    };
}

TEST_F(ShapingInteropTest, FadesAgreeWithSoxLinearFades)
{
    for (int64_t frames : {1000, 44100}) {
        SCOPED_TRACE(frames);
        // One ramp step is the allowed gain difference: at 1000 frames 0.001, which moves a sample
        // of 0.45 by 0.00045.
        const double step = 1.0 / double(frames) + 1e-6;
        const std::string length = std::to_string(frames) + "s";
        compare([] { return static_cast<PAudioProcess*>(new PFadeIn); }, "fade t " + length, 2, frames, step);
        compare([] { return static_cast<PAudioProcess*>(new PFadeOut); }, "fade t 0 " + length + " " + length, 2,
            frames, step);
    }
}

TEST_F(ShapingInteropTest, PhaseReverseAgreesWithSoxVolMinusOne)
{
    for (int32_t channels : {1, 2})
        compare(withMode<PPhaseReverse>(0), "vol -1", channels, 30000, 0.0);
    // Negating a float is exact, so no tolerance is needed. Mode 1 inverts the left channel alone.
    compare(withMode<PPhaseReverse>(1), "remix 1v-1 2", 2, 30000, 0.0);
}

TEST_F(ShapingInteropTest, StereoModesAgreeWithSoxRemix)
{
    struct Row {
        int32_t mode;
        const char* effect;
    };
    // Each remix word describes one output channel: mode 3 averages both inputs, mode 4 gives
    // right minus left. With inputs within 0.45 the difference stays within 0.9, so neither side
    // clips.
    const Row rows[] = {
        {0, "remix 2 1"},
        {1, "remix 1 1"},
        {2, "remix 2 2"},
        {3, "remix 1v0.5,2v0.5 1v0.5,2v0.5"},
        {4, "remix 1i,2 1i,2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.effect);
        compare(withMode<PStereoProcess>(row.mode), row.effect, 2, 30000, 1e-6);
    }
}

TEST_F(ShapingInteropTest, EchoAgreesWithSoxEcho)
{
    for (int32_t ms : {100, 500}) {
        SCOPED_TRACE(ms);
        // sox computes 0.5 * (x[t] + 1 * x[t - D]), which equals a relation of 0.5. The 60000
        // frames outlast both delays, 4410 and 22050 frames.
        compare(
            [ms] {
                auto* echo = new PEcho;
                echo->setEchoTime(ms);
                echo->setRelation(0.5);
                return static_cast<PAudioProcess*>(echo);
            },
            "echo 1 0.5 " + std::to_string(ms) + " 1", 2, 60000, 1e-6);
    }
}

}} // namespace
} // namespace lumetra::test
