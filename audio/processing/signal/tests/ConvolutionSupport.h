#pragma once
// What the convolution tests share: clips and impulse files in the fixture's
// folder, a direct time-domain convolution in double, and the envelope as the
// shaping rule states it.
#include "audio/processing/signal/PConvolution.h"
#include "audio/processing/tests/ProcessTestSupport.h"
#include "foundation/settings/FDefaultPool.h"
#include "persistence/files/FPath.h"

#include <cmath>
#include <random>

namespace lumetra::test {

inline std::vector<float> noiseOf(int64_t count, uint32_t seed, float level)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-level, level);
    std::vector<float> samples(static_cast<size_t>(count));
    for (float& s : samples)
        s = value(random);
    return samples;
}

// y[n] = sum over k of x[n - k] h[k], per channel, of interleaved x; h holds
// one impulse per source channel (interleaved the same way when it has as many
// channels).
inline std::vector<double> directConvolution(const std::vector<float>& x, int32_t channels,
                                             const std::vector<std::vector<double>>& impulses)
{
    const int64_t frames = int64_t(x.size()) / channels;
    std::vector<double> y(x.size(), 0.0);
    for (int32_t c = 0; c < channels; ++c) {
        const std::vector<double>& h = impulses[size_t(c)];
        for (int64_t n = 0; n < frames; ++n) {
            double sum = 0.0;
            const int64_t last = std::min<int64_t>(n, int64_t(h.size()) - 1);
            for (int64_t k = 0; k <= last; ++k)
                sum += double(x[size_t((n - k) * channels + c)]) * h[size_t(k)];
            y[size_t(n * channels + c)] = sum;
        }
    }
    return y;
}

// The envelope gain as the shaping rule reads: e the float e, ratios in single
// precision.
inline double shapingGain(int64_t i, int64_t q, int64_t a, double first, double after)
{
    const double e = 2.7182817459106445;
    const double d = e - std::pow(e, -5.0);
    const bool rising = a <= q || i < q;
    const double x = rising ? first : after;
    const float y = rising ? 6.0f * float(i) / float(q) - 5.0f : -6.0f * float(i - q) / float(a - q) + 1.0f;
    const double k = (1.0 - x) / d;
    return k * std::exp(double(y)) + (1.0 - k * e);
}

class ConvolutionFixture : public ProcessFixture {
protected:
    void SetUp() override
    {
        ProcessFixture::SetUp();
        FDefaultPool::resetForTesting();
        std::filesystem::create_directories(folder / "Audio");
        std::filesystem::create_directories(folder / "Impulses");
    }
    void TearDown() override
    {
        PConvolutionWorker::setPackedFftLimitForTesting(0);
        FDefaultPool::resetForTesting();
        ProcessFixture::TearDown();
    }
    PAudioClip* makeClip(const std::vector<float>& samples, int32_t channels, double rate = 44100.0)
    {
        return floatClip(folder / ("Audio/Take " + std::to_string(++clips) + ".wav"), channels, rate, samples);
    }
    // An impulse file (its path, one reference for the caller).
    FNPath* impulseFile(const std::vector<float>& samples, int32_t channels, double rate = 44100.0,
                        const std::string& name = "")
    {
        const std::string path =
            folder / ("Impulses/" + (name.empty() ? "Room " + std::to_string(++impulses) + ".wav" : name));
        writeFloatWave(path, channels, rate, samples);
        return new FNPath(path.c_str(), kPathFile);
    }
    bool run(PAudioProcess& process, PAudioClip* clip, int32_t start, int32_t length)
    {
        process.setSource(clip);
        process.setStart(start);
        process.setLength(length);
        Ref<FNPath> project(projectFolder());
        return process.process(project.get());
    }
    int clips = 0;
    int impulses = 0;
};

} // namespace lumetra::test
