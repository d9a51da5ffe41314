// The crossfade's mix view over two 10-minute stereo clips and the scaled clip view of one,
// each 600 pixels wide (the crossfade dialog's strips), against their peer: the waveform
// library's plain drawPeaks of the same clip at the same width into the same offscreen.
// The views draw from the peaks they keep for their width (filled before timing, as after
// their first draw); drawPeaks takes its columns from the image on every call. Compare the
// times from one run: the views' extra work is the per-column scaling and mixing.

#include "audio/clips/PAudioClip.h"
#include "audio/fades/MInterpolator.h"
#include "audio/fades/editors/FadeEditorsRegistration.h"
#include "audio/fades/editors/PClipInterpolatorView.h"
#include "audio/fades/editors/PCurveLink.h"
#include "audio/fades/editors/PFadeMixView.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "audio/images/AudioImage.h"
#include "project/tracks/waveform/PAudioImageStyle.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UOffscreen.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace lumetra {
namespace {

constexpr int32_t kWidth = 600;
constexpr int32_t kHeight = 120;
constexpr double kRate = 44100.0;
constexpr int64_t kFrames = int64_t(600 * kRate); // ten minutes

// Ten minutes of stereo 16-bit audio in memory, a swelling sine per channel.
AudioMemoryStream* tenMinutes(double cycles)
{
    auto* stream = new AudioMemoryStream;
    stream->setNumChannels(2);
    stream->setBitsPerSample(16);
    stream->setSampleRate(kRate);
    std::vector<uint8_t> bytes;
    constexpr int64_t kChunk = 1 << 16;
    stream->setPosition(0);
    for (int64_t first = 0; first < kFrames; first += kChunk) {
        const int64_t count = std::min(kChunk, kFrames - first);
        bytes.clear();
        for (int64_t i = first; i < first + count; ++i) {
            const double level = 0.2 + 0.7 * std::fabs(std::sin(double(i) / kRate * 0.05));
            for (int32_t c = 0; c < 2; ++c) {
                const auto v = uint16_t(int16_t(32767.0 * level * std::sin(2.0 * M_PI * cycles * double(i) / kRate + c)));
                bytes.push_back(uint8_t(v >> 8));
                bytes.push_back(uint8_t(v));
            }
        }
        stream->writeFrames(count, bytes.data());
    }
    stream->setPosition(0);
    return stream;
}

MInterpolator* line(double y0, double y1)
{
    auto* curve = new MLinearInterpolator;
    curve->storeRanges(0, 100, 0, 100);
    curve->addPoint(MPoint(0, y0));
    curve->addPoint(MPoint(100, y1));
    curve->pointsChanged();
    return curve;
}

struct Scene {
    Scene()
    {
        registerFadeEditors();
        for (int32_t i = 0; i < 2; ++i) {
            AudioMemoryStream* stream = tenMinutes(i == 0 ? 220.0 : 330.0);
            clips[i] = new PAudioClip(stream);
            stream->release();
            PAudioImage* image = clips[i]->getImage(true);
            built = built && image && image->getImage()->build(0, 0);
        }
        out = line(100, 0);
        in = line(0, 100);
        link = new PCurveLink();
        out->retain();
        in->retain();
        link->addPart(out);
        link->addPart(in);
        left = new PClipInterpolatorView(URect(0, 0, kWidth, kHeight), clips[0], out);
        right = new PClipInterpolatorView(URect(0, 0, kWidth, kHeight), clips[1], in);
        mix = new PFadeMixView(URect(0, 0, kWidth + 2, kHeight + 2));
        mix->setLink(link);
        mix->setClipViews(left, right);
        mix->setWaveformColour(4);
        mix->setBackgroundColour(7);
        bitmap = new UBitmap(UPoint(kWidth + 2, kHeight + 2));
        device = new UOffscreen(bitmap);
        built = built && left->ensurePeaks() && right->ensurePeaks();
    }
    PAudioClip* clips[2] = {};
    MInterpolator* out = nullptr;
    MInterpolator* in = nullptr;
    PCurveLink* link = nullptr;
    PClipInterpolatorView* left = nullptr;
    PClipInterpolatorView* right = nullptr;
    PFadeMixView* mix = nullptr;
    UBitmap* bitmap = nullptr;
    UOffscreen* device = nullptr;
    bool built = true;
};

// Made once and kept to the end: the clips are large and every case shares them.
Scene& scene()
{
    static Scene* made = new Scene;
    return *made;
}

void BM_PlainDrawPeaks(benchmark::State& state)
{
    Scene& s = scene();
    PAudioImage* image = s.clips[0]->getImage(false);
    PAudioImageStyle style(0, 1.0);
    const double framesPerPixel = double(kFrames) / kWidth;
    if (!s.built || !image->drawPeaks(*s.device, URect(0, 1, kWidth - 1, kHeight - 1), 0, framesPerPixel, style)) {
        state.SkipWithError("the clip was not drawn");
        return;
    }
    for (auto _ : state) {
        image->drawPeaks(*s.device, URect(0, 1, kWidth - 1, kHeight - 1), 0, framesPerPixel, style);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth);
}
BENCHMARK(BM_PlainDrawPeaks)->Unit(benchmark::kMicrosecond);

void BM_ScaledClipView(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.built) {
        state.SkipWithError("the clips were not built");
        return;
    }
    for (auto _ : state) {
        s.left->drawClip(*s.device, URect(0, 0, kWidth - 1, kHeight), 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth);
}
BENCHMARK(BM_ScaledClipView)->Unit(benchmark::kMicrosecond);

void BM_MixView(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.built) {
        state.SkipWithError("the clips were not built");
        return;
    }
    for (auto _ : state) {
        s.mix->drawMix(*s.device);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth);
}
BENCHMARK(BM_MixView)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace lumetra

BENCHMARK_MAIN();
