// The sample editor viewer's column values: PAudioImage::getColumnValues for 2000 columns
// of a 10-minute 44.1 kHz stereo clip at 1, 100 and 10000 frames per column, against the
// plainest min/max loop over the same 16-bit frames held in memory. And the viewer's full
// redraw of 2000 columns at the same zooms (its peak cache made anew each time), against the
// plainest loop that finds each column's peaks in memory and draws them as a line per
// channel onto the same device. Compare the pairs' times from one run.
// And the overview's column cache over a one-hour clip (2000 columns, made anew from the
// clip's image), against the plainest loop that takes each column's peaks from the same
// image values held in memory.
// And a pencil stroke across 2000 columns at 0.5 frames per column (1000 stereo frames of the
// clip drawn through the working copy, without the release's edit file), against the
// plainest loop that draws the same steps' lines into the same frames held in memory.
// And "Hitpoints" / "Calculate" over the whole 10-minute clip (a short run: its share), against
// the plainest pass that finds the loudest sample of each 512 frames of the same 16-bit frames
// held in memory. And "Calculate" over a clip a sixtieth as long (10 s in a full run) against
// the whole clip, in one run: the frames a second of each, and the long clip's over the short
// one's, 1 when the pass's cost grows as the clip does (it was 0.30 when every hitpoint went
// in as a command of its own).

#include "audio/clips/PAudioClip.h"
#include "model/MEvent.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/images/AudioImage.h"
#include "audio/sampleeditor/PSampleOverview.h"
#include "audio/sampleeditor/PSampleViewer.h"
#include "audio/sampleeditor/SampleEditorRegistration.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "platform/dialogs/Alerts.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/UScheme.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"

#include "bench/BenchSeconds.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace {

constexpr int64_t kTenMinutes = 44100LL * 600;
constexpr int64_t kOneHour = 44100LL * 3600;
constexpr int32_t kColumns = 2000;
constexpr int64_t kChunk = 16384;
constexpr int32_t kHeight = 300;

int16_t sampleAt(int64_t i) { return int16_t((i * 7919) % 65536 - 32768); }

std::string clipFile(const char* fileName, int64_t frames)
{
    const std::string name = std::string(LUMETRA_BENCH_DATA_DIR) + "/" + fileName;
    std::error_code e;
    if (std::filesystem::exists(name, e))
        return name;
    FNPath* path = new FNPath(name.c_str(), kPathFile);
    auto* file = new AudioFile(path);
    path->release();
    file->setNumChannels(2);
    file->setBitsPerSample(16);
    file->setSampleRate(44100.0);
    if (file->create()) {
        const bool big = file->isBigEndian() != 0;
        std::vector<uint8_t> block(size_t(kChunk * 4));
        for (int64_t done = 0; done < frames; done += kChunk) {
            const int64_t n = std::min(kChunk, frames - done);
            for (int64_t i = 0; i < n * 2; ++i) {
                const auto v = uint16_t(sampleAt(done * 2 + i));
                block[size_t(2 * i)] = uint8_t(big ? v >> 8 : v);
                block[size_t(2 * i + 1)] = uint8_t(big ? v : v >> 8);
            }
            file->writeFrames(n, block.data());
        }
        file->close();
    }
    file->release();
    return name;
}

// A clip of the file with its image built.
PAudioClip* makeClip(const char* fileName, int64_t frames)
{
    static const bool ready = [] {
        registerSampleEditor();
        FInitializer::runAll();
        auto* scheme = new UScheme();
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        return true;
    }();
    (void)ready;
    FNPath* path = new FNPath(clipFile(fileName, frames).c_str(), kPathFile);
    auto* made = new PAudioClip(path);
    path->release();
    if (PAudioImage* image = made->getImage(true))
        image->getImage()->build(0, 0);
    return made;
}

// Once for the run.
PAudioClip* benchClip()
{
    static PAudioClip* clip = makeClip("sample-viewer.wav", kTenMinutes);
    return clip;
}

// "Calculate" is the run's longest pass by far: a short run (LUMETRA_BENCH_SECONDS) takes it, and
// its peer, over its share of the ten minutes, in a clip of its own.
const int64_t kHitpointFrames = 44100LL * bench::benchScaled(600, 10);

PAudioClip* hitpointClip()
{
    static PAudioClip* clip =
        kHitpointFrames == kTenMinutes
            ? benchClip()
            : makeClip(("sample-hitpoints-" + std::to_string(kHitpointFrames) + ".wav").c_str(), kHitpointFrames);
    return clip;
}

// The same frames as the hitpoint clip's first sixtieth, in a file of its own.
const int64_t kShortHitpointFrames = std::max<int64_t>(44100, kHitpointFrames / 60);

PAudioClip* shortHitpointClip()
{
    static PAudioClip* clip =
        makeClip(("sample-hitpoints-" + std::to_string(kShortHitpointFrames) + ".wav").c_str(), kShortHitpointFrames);
    return clip;
}

PAudioClip* hourClip()
{
    static PAudioClip* clip = makeClip("sample-overview-hour.wav", kOneHour);
    return clip;
}

void computeColumns(benchmark::State& state)
{
    const double spp = double(state.range(0));
    PAudioImage* image = benchClip()->getImage(false);
    if (!image) {
        state.SkipWithError("no image");
        return;
    }
    std::vector<uint8_t> columns(size_t(kColumns + 2) * 4);
    for (auto _ : state) {
        if (!image->getColumnValues(columns.data(), 0.0, kColumns, spp)) {
            state.SkipWithError("no column values");
            return;
        }
        benchmark::DoNotOptimize(columns.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(double(kColumns) * spp));
}

// The plain peaks of one column of interleaved stereo frames, as 16-bit magnitudes.
void peaksOf(const std::vector<int16_t>& samples, int64_t from, int64_t to, int32_t channel, int32_t& hi, int32_t& lo)
{
    hi = 0;
    lo = 0;
    for (int64_t f = from; f < to; ++f) {
        const int32_t v = samples[size_t(f * 2 + channel)];
        hi = std::max(hi, v);
        lo = std::min(lo, v);
    }
}

void plainMinMax(benchmark::State& state)
{
    const double spp = double(state.range(0));
    const int64_t frames = int64_t(double(kColumns) * spp) + 1;
    std::vector<int16_t> samples(size_t(frames * 2));
    for (int64_t i = 0; i < frames * 2; ++i)
        samples[size_t(i)] = sampleAt(i);
    std::vector<uint8_t> columns(size_t(kColumns + 2) * 4);
    for (auto _ : state) {
        for (int32_t c = 0; c < kColumns; ++c) {
            const int64_t from = int64_t(c * spp), to = std::max(int64_t((c + 1) * spp), from + 1);
            for (int32_t ch = 0; ch < 2; ++ch) {
                int32_t hi = 0, lo = 0;
                peaksOf(samples, from, to, ch, hi, lo);
                columns[size_t(c * 4 + ch * 2)] = uint8_t(hi >> 7);
                columns[size_t(c * 4 + ch * 2 + 1)] = uint8_t((-lo) >> 7);
            }
        }
        benchmark::DoNotOptimize(columns.data());
    }
    state.SetItemsProcessed(state.iterations() * (frames - 1));
}

struct Surface {
    Surface() : bitmap(new UBitmap(UPoint(kColumns, kHeight))), device(new UOffscreen(bitmap)) {}
    ~Surface()
    {
        device->release();
        bitmap->release();
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    UBitmap* bitmap;
    UOffscreen* device;
};

void viewerRedraw(benchmark::State& state)
{
    const double spp = double(state.range(0));
    PAudioClip* clip = benchClip();
    Surface surface;
    auto* viewer = new PSampleViewer(URect(0, 0, kColumns, kHeight), clip, nullptr);
    viewer->setSamplesPerPixel(spp);
    const URect all(0, 0, kColumns, kHeight);
    for (auto _ : state) {
        viewer->resetPeakCache();
        viewer->drawContent(*surface.device, all);
    }
    state.counters["cached"] = viewer->isCacheInUse() ? 1 : 0;
    state.SetItemsProcessed(state.iterations() * int64_t(double(kColumns) * spp));
    viewer->release();
}

void plainRedraw(benchmark::State& state)
{
    const double spp = double(state.range(0));
    const int64_t frames = int64_t(double(kColumns) * spp) + 1;
    std::vector<int16_t> samples(size_t(frames * 2));
    for (int64_t i = 0; i < frames * 2; ++i)
        samples[size_t(i)] = sampleAt(i);
    Surface surface;
    UDrawDevice& device = *surface.device;
    const int32_t lane = kHeight / 2;
    for (auto _ : state) {
        device.setBrushColor(UColor::kWhite);
        device.fillRect(URect(0, 0, kColumns, kHeight));
        device.setPenColor(UColor::kBlack);
        for (int32_t c = 0; c < kColumns; ++c) {
            const int64_t from = int64_t(c * spp), to = std::max(int64_t((c + 1) * spp), from + 1);
            for (int32_t ch = 0; ch < 2; ++ch) {
                int32_t hi = 0, lo = 0;
                peaksOf(samples, from, to, ch, hi, lo);
                const int32_t centre = ch * lane + lane / 2;
                device.moveTo(UPoint(c, centre - hi * (lane / 2) / 32768));
                device.lineTo(UPoint(c, centre - lo * (lane / 2) / 32768));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * (frames - 1));
}

void overviewCache(benchmark::State& state)
{
    PAudioClip* clip = hourClip();
    auto* overview = new PSampleOverview(URect(0, 0, kColumns, kHeight), clip, nullptr, nullptr);
    Surface surface;
    overview->drawOverviewContent(*surface.device, URect(0, 0, kColumns, kHeight));
    if (!overview->hasPeakCache()) {
        state.SkipWithError("no overview cache");
        overview->release();
        return;
    }
    for (auto _ : state)
        overview->clipChanged(0, clip->getLength(), true);
    state.counters["framesPerColumn"] = overview->framesPerColumn();
    state.SetItemsProcessed(state.iterations() * clip->getLength());
    overview->release();
}

// The same columns from the image's values copied into memory: per column the largest of
// its values' peaks, channel by channel.
void plainOverview(benchmark::State& state)
{
    PAudioClip* clip = hourClip();
    AudioImage* image = clip->getImage(false) ? clip->getImage(false)->getImage() : nullptr;
    if (!image || image->getValueCount() <= 0) {
        state.SkipWithError("no image values");
        return;
    }
    constexpr int32_t channels = 2;
    std::vector<uint8_t> values(size_t(image->getValueCount()) * 2);
    for (int32_t i = 0; i < image->getValueCount(); ++i) {
        const uint8_t* v = image->valueAt(i);
        values[size_t(2 * i)] = v[0];
        values[size_t(2 * i + 1)] = v[1];
    }
    const int64_t blocks = image->getValueCount() / channels;
    const double perColumn = double(blocks) / kColumns;
    std::vector<uint8_t> columns(size_t(kColumns + 2) * channels * 2);
    for (auto _ : state) {
        for (int32_t c = 0; c < kColumns; ++c) {
            const int64_t from = int64_t(c * perColumn), to = std::max(int64_t((c + 1) * perColumn), from + 1);
            for (int32_t ch = 0; ch < channels; ++ch) {
                uint8_t hi = 0, lo = 0;
                for (int64_t b = from; b < to && b < blocks; ++b) {
                    hi = std::max(hi, values[size_t((b * channels + ch) * 2)]);
                    lo = std::max(lo, values[size_t((b * channels + ch) * 2 + 1)]);
                }
                columns[size_t((c * channels + ch) * 2)] = hi;
                columns[size_t((c * channels + ch) * 2 + 1)] = lo;
            }
        }
        benchmark::DoNotOptimize(columns.data());
    }
    state.SetItemsProcessed(state.iterations() * clip->getLength());
}


constexpr double kStrokeSpp = 0.5;

// The mouse's height at each column of the stroke: a slow wave over the lower lane.
int32_t strokeY(int32_t column) { return kHeight / 2 + 10 + (column * 7) % (kHeight / 2 - 20); }

void pencilStroke(benchmark::State& state)
{
    PAudioClip* clip = benchClip();
    // The clip is in no pool: the release keeps nothing and notes so, here to no one.
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    auto* viewer = new PSampleViewer(URect(0, 0, kColumns, kHeight), clip, nullptr);
    viewer->setSamplesPerPixel(kStrokeSpp);
    viewer->setFirstColumn(2 * 44100 * 60); // a minute into the clip
    viewer->setTool(new GDrawTool());
    for (auto _ : state) {
        auto* manipulator = new GManipulator(viewer, UPoint(0, strokeY(0)), 0);
        manipulator->setState(GManipulator::kStarting);
        viewer->manipulate(manipulator, UPoint(0, strokeY(0)));
        manipulator->setState(GManipulator::kDragging);
        for (int32_t x = 1; x < kColumns; ++x)
            viewer->manipulate(manipulator, UPoint(x, strokeY(x)));
        state.PauseTiming();
        if (viewer->getDrawnLast() - viewer->getDrawnFirst() + 1 != int64_t(kColumns * kStrokeSpp))
            state.SkipWithError("the stroke drew other frames");
        manipulator->setState(GManipulator::kEnding);
        viewer->manipulate(manipulator, UPoint(kColumns - 1, strokeY(kColumns - 1)));
        manipulator->release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kColumns * kStrokeSpp));
    viewer->release();
    dialogs::setAlertBackend(nullptr);
}

void plainStroke(benchmark::State& state)
{
    const int64_t frames = int64_t(kColumns * kStrokeSpp);
    std::vector<float> samples(size_t(frames * 2));
    for (int64_t i = 0; i < frames * 2; ++i)
        samples[size_t(i)] = float(sampleAt(i)) / 32768.0f;
    const int32_t lane = kHeight / 2;
    for (auto _ : state) {
        int64_t previous = 0;
        for (int32_t x = 0; x < kColumns; ++x) {
            const float level = float(2.0 * (double(lane - (strokeY(x) - lane)) / lane - 0.5) / 0.9);
            const int64_t frame = int64_t(x * kStrokeSpp);
            const int64_t from = std::min(frame, previous), to = std::max(frame, previous);
            const float start = samples[size_t(previous * 2 + 1)];
            for (int64_t f = from; f <= to; ++f)
                samples[size_t(f * 2 + 1)] =
                    to == from ? level : start + (level - start) * float(f - previous) / float(frame - previous);
            previous = frame;
        }
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

void calculateHitpoints(benchmark::State& state)
{
    PAudioClip* clip = hitpointClip();
    auto* viewer = new PSampleViewer(URect(0, 0, kColumns, kHeight), clip, nullptr);
    for (auto _ : state) {
        if (viewer->calculateHitpoints(false) != 1) {
            state.SkipWithError("the detection failed");
            break;
        }
    }
    int32_t hits = 0;
    for (MEvent* event = clip->getEventList().firstEvent(); event; event = event->nextEvent())
        hits += event->isA("MHitPointEvent") ? 1 : 0;
    state.counters["hitpoints"] = hits;
    state.SetItemsProcessed(state.iterations() * clip->getLength());
    viewer->release();
}

void hitpointsShortAgainstLong(benchmark::State& state)
{
    PAudioClip* clips[2] = {shortHitpointClip(), hitpointClip()};
    PSampleViewer* viewers[2];
    for (int k = 0; k < 2; ++k)
        viewers[k] = new PSampleViewer(URect(0, 0, kColumns, kHeight), clips[k], nullptr);
    // The short clip as often as makes the long one's frames, so both passes read as much.
    const int64_t repeats = std::max<int64_t>(1, clips[1]->getLength() / clips[0]->getLength());
    double seconds[2] = {0.0, 0.0};
    bool failed = false;
    for (auto _ : state) {
        seconds[0] += bench::secondsOf([&] {
            for (int64_t r = 0; r < repeats; ++r)
                failed |= viewers[0]->calculateHitpoints(false) != 1;
        });
        seconds[1] += bench::secondsOf([&] { failed |= viewers[1]->calculateHitpoints(false) != 1; });
        if (failed) {
            state.SkipWithError("the detection failed");
            break;
        }
    }
    const double iterations = double(state.iterations());
    const double shortRate = double(repeats * clips[0]->getLength()) * iterations / seconds[0];
    const double longRate = double(clips[1]->getLength()) * iterations / seconds[1];
    state.counters["short_frames_per_s"] = shortRate;
    state.counters["long_frames_per_s"] = longRate;
    state.counters["long_over_short"] = longRate / shortRate;
    for (PSampleViewer* viewer : viewers)
        viewer->release();
}

void plainPeakPass(benchmark::State& state)
{
    std::vector<int16_t> samples(size_t(kHitpointFrames * 2));
    for (int64_t i = 0; i < kHitpointFrames * 2; ++i)
        samples[size_t(i)] = sampleAt(i);
    std::vector<int32_t> peaks(size_t(kHitpointFrames / 512 + 1));
    for (auto _ : state) {
        for (int64_t block = 0; block * 512 < kHitpointFrames; ++block) {
            int32_t peak = 0;
            const int64_t end = std::min<int64_t>((block + 1) * 512, kHitpointFrames) * 2;
            for (int64_t i = block * 512 * 2; i < end; ++i)
                peak = std::max(peak, std::abs(int32_t(samples[size_t(i)])));
            peaks[size_t(block)] = peak;
        }
        benchmark::DoNotOptimize(peaks.data());
    }
    state.SetItemsProcessed(state.iterations() * kHitpointFrames);
}

BENCHMARK(computeColumns)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(plainMinMax)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(viewerRedraw)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(plainRedraw)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(overviewCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(plainOverview)->Unit(benchmark::kMicrosecond);
BENCHMARK(pencilStroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(plainStroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(calculateHitpoints)->Unit(benchmark::kMillisecond);
BENCHMARK(plainPeakPass)->Unit(benchmark::kMillisecond);
BENCHMARK(hitpointsShortAgainstLong)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace lumetra


int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
