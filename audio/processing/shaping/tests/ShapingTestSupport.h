#pragma once
// What the shaping tests share: float clips in a temporary folder, a run over a
// range, and settings sections emptied before each test so that every process
// starts from its constructor's values.

#include "audio/processing/tests/ProcessTestSupport.h"
#include "foundation/settings/FDefaultPool.h"

#include <cmath>
#include <string>
#include <vector>

namespace lumetra::test {

class ShapingFixture : public ProcessFixture {
protected:
    void SetUp() override
    {
        ProcessFixture::SetUp();
        for (const char* name : {"Fade In", "Fade Out", "Envelope", "Simple Echo", "Phase Reverse", "Stereo Flip",
                 "Noise Gate", "Merge Clipboard"})
            FDefaultPool::removeSection(name, 0);
    }
    PAudioClip* makeClip(const std::vector<float>& samples, int32_t channels, double rate = 44100.0)
    {
        std::filesystem::create_directories(folder / "Audio");
        return floatClip(folder / ("Audio/Take " + std::to_string(++clips) + " \xc3\xa9.wav"), channels, rate, samples);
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
};

// Frames of distinct values in -0.9 .. 0.9, each channel its own sine.
inline std::vector<float> tones(int64_t frames, int32_t channels)
{
    std::vector<float> samples(size_t(frames * channels));
    for (int64_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channels; ++c)
            samples[size_t(f * channels + c)] = float(0.9 * std::sin(0.013 * double(f) * (c + 1) + 0.3 * c));
    return samples;
}

} // namespace lumetra::test
