// Drawing a 1920-pixel stereo waveform lane from its image at 256 to 65,536 frames per
// pixel (the largest values under each column, filled, with zero lines) into an offscreen,
// against its peer: the same vertical segments, made beforehand, handed to the device in
// drawLines calls of 512 segments, which is the device's share of the work alone. The
// budget is 1 ms a lane; compare the pairs' times from one run.

#include "audio/files/streams/AudioMemoryStream.h"
#include "audio/images/AudioImage.h"
#include "platform/raster/Fonts.h"
#include "project/tracks/waveform/PAudioImageStyle.h"
#include "project/tracks/waveform/WaveformRegistration.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UOffscreen.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace lumetra {
namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 200;
constexpr int64_t kFrames = int64_t(kWidth + 2) * 65536;

// A stereo stream that says how long it is: at these zooms nothing reads its frames.
class LongStream : public AudioMemoryStream {
public:
    LongStream()
    {
        setNumChannels(2);
        setBitsPerSample(16);
    }
    int64_t getLength() override { return kFrames; }
};

// An owner whose image holds a moving waveform for the whole length.
struct Lane {
    Lane() : stream(new LongStream), owner(new PAudioImage(stream, nullptr, 0))
    {
        AudioImage* image = owner->getImage();
        const int64_t values = (kFrames + 255) / 256 * 2;
        image->reserveForGrowth(kFrames, 256);
        std::vector<uint8_t> chunk;
        for (int64_t v = 0; v < values; ++v) {
            chunk.push_back(uint8_t((v * 37) % 251));
            chunk.push_back(uint8_t((v * 53) % 241));
            if (chunk.size() == 65536 || v + 1 == values) {
                image->appendValues(chunk.data(), uint32_t(chunk.size()));
                chunk.clear();
            }
        }
        bitmap = new UBitmap(UPoint(kWidth + 2, kHeight));
        device = new UOffscreen(bitmap);
    }
    ~Lane()
    {
        device->release();
        bitmap->release();
        owner->release();
        stream->release();
    }
    LongStream* stream;
    PAudioImage* owner;
    UBitmap* bitmap;
    UOffscreen* device;
};

Lane& lane()
{
    static Lane* made = [] {
        registerWaveform();
        return new Lane;
    }();
    return *made;
}

void BM_WaveformLane(benchmark::State& state)
{
    Lane& l = lane();
    const auto fpp = double(state.range(0));
    PAudioImageStyle style(PAudioImageStyle::kZeroLines, 1.0);
    if (!l.owner->drawPeaks(*l.device, URect(0, 0, kWidth - 1, kHeight), 1, fpp, style)) {
        state.SkipWithError("the lane was not drawn");
        return;
    }
    for (auto _ : state) {
        l.owner->drawPeaks(*l.device, URect(0, 0, kWidth - 1, kHeight), 1, fpp, style);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth);
}
BENCHMARK(BM_WaveformLane)->RangeMultiplier(4)->Range(256, 65536)->Unit(benchmark::kMicrosecond);

// The peer: two lanes of 1920 vertical segments of the same reach, drawn in batches.
void BM_DeviceSegmentsAlone(benchmark::State& state)
{
    Lane& l = lane();
    std::vector<int32_t> segments;
    for (int32_t c = 0; c < 2; ++c)
        for (int32_t x = 0; x < kWidth; ++x) {
            const int32_t centre = 50 + 100 * c;
            segments.insert(segments.end(), {x, centre - (x * 37) % 50, x, centre + (x * 53) % 50});
        }
    l.device->setPen(UPen(UColor(UColor::kBlack)));
    for (auto _ : state) {
        l.device->moveTo(UPoint(kWidth, 50));
        l.device->lineTo(UPoint(0, 50));
        l.device->moveTo(UPoint(kWidth, 150));
        l.device->lineTo(UPoint(0, 150));
        for (size_t at = 0; at < segments.size(); at += 2048)
            l.device->drawLines(segments.data() + at, int32_t(std::min<size_t>(2048, segments.size() - at)));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth);
}
BENCHMARK(BM_DeviceSegmentsAlone)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace lumetra

BENCHMARK_MAIN();
