// An audio row 1920 pixels wide showing 200 events over four 10-second clips, each with a
// fade-in and a fade-out, drawn by the row as the project window draws it: the whole row,
// and a 100-pixel update in its middle. The peer draws the same events' waveforms on the
// same offscreen with the plain clip image drawing (no fades, volume or handles): the
// same columns, the same clips and widths, the row's own walk left out. The image's
// content alone (without the event boxes) is timed as well.
#include "audio/clips/PAudioClip.h"
#include "audio/editing/eventimage/EventImageRegistration.h"
#include "audio/editing/eventimage/PAudioEventImage.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/images/AudioImage.h"
#include "devices/core/PortReference.h"
#include "editors/eventframework/MEventImageScheme.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/rows/PAudioTrackView.h"
#include "foundation/object/FInitializer.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackList.h"
#include "persistence/files/FPath.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/tracks/waveform/PAudioImageStyle.h"
#include "transport/TTime.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UOffscreen.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace lumetra;

constexpr int32_t kEvents = 200;
constexpr int32_t kClips = 4;
constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 40;
constexpr int32_t kUpdate = 100;
constexpr double kRate = 44100.0;
constexpr double kSpacing = 2.0; // seconds from one event's start to the next

// A 10-second mono Wave file of a swelling sine, written unless it exists.
std::string clipFile(int32_t index)
{
    const std::string name = std::string(LUMETRA_BENCH_DATA_DIR) + "/event-image-" + std::to_string(index) + ".wav";
    std::error_code e;
    if (std::filesystem::exists(name, e))
        return name;
    auto* path = new FNPath(name.c_str(), kPathFile);
    auto* file = new AudioFile(path);
    path->release();
    file->setNumChannels(1);
    file->setBitsPerSample(16);
    file->setSampleRate(kRate);
    if (file->create()) {
        const bool big = file->isBigEndian() != 0;
        std::vector<uint8_t> bytes;
        for (int32_t i = 0; i < int32_t(kRate) * 10; ++i) {
            const double swell = 0.3 + 0.7 * std::fabs(std::sin(M_PI * i / (kRate * (1 + index))));
            const auto value = uint16_t(int16_t(std::lround(30000.0 * swell * std::sin(2.0 * M_PI * 5.0 * i / kRate))));
            bytes.push_back(uint8_t(big ? value >> 8 : value));
            bytes.push_back(uint8_t(big ? value : value >> 8));
        }
        file->writeFrames(int64_t(bytes.size() / 2), bytes.data());
        file->close();
    }
    file->release();
    return name;
}

struct Row {
    Row()
    {
        // The audio file formats come with the registrations.
        static const bool registered = (registerAudioEventImage(), FInitializer::runAll(), true);
        (void)registered;
        root = new MRoot(nullptr, "Bench");
        root->setLength(1000.0);
        track = new MAudioTrackEvent(root, PortReference(), "Bench");
        root->getTrackList()->addEvent(track);
        for (int32_t c = 0; c < kClips; ++c) {
            auto* path = new FNPath(clipFile(c).c_str(), kPathFile);
            auto* clip = new PAudioClip(path);
            path->release();
            if (PAudioImage* image = clip->getImage(true))
                image->getImage()->build(0, 0);
            clips.push_back(clip);
        }
        for (int32_t i = 0; i < kEvents; ++i) {
            auto* event = new MAudioEvent(clips[size_t(i % kClips)]);
            event->setStart(kSpacing * i);
            event->setOffset(kRate * (i % 5));
            event->setLength(kRate * 1.9);
            event->setFadeInLength(kRate * 0.4);
            event->setFadeOutLength(kRate * 0.6);
            track->getNode()->addEvent(event);
            events.push_back(event);
        }
        rootContext = new MEditContext(root, root->getNode());
        context = new MEditContext(rootContext, track);
        scale = new PTimeScale();
        scale->setDisplayFormat(kDomainSeconds);
        scale->setEnd(TTime(gSecondsDomain, 1000.0));
        scale->setResolution(kSpacing * kEvents / kWidth);
        view = new PAudioTrackView(track, context);
        view->setFrame(URect(0, 0, kWidth, kHeight), false);
        view->setTimeScale(scale);
        canvas = new UBitmap(UPoint(kWidth, kHeight));
        device = new UOffscreen(canvas);
        device->focus();
    }
    ~Row()
    {
        device->release();
        canvas->release();
        view->release();
        scale->release();
        context->release();
        rootContext->release();
        root->release();
        for (PAudioClip* clip : clips)
            clip->release();
        MProject::resetForTesting();
    }
    bool ready() const
    {
        for (PAudioClip* clip : clips)
            if (PAudioImage* image = clip->getImage(false);
                clip->getFileStatus() != PAudioClip::kStatusPresent || !image || !image->isValid())
                return false;
        return dynamic_cast<PAudioEventImage*>(view->getEventImage()) != nullptr;
    }
    MRoot* root = nullptr;
    MAudioTrackEvent* track = nullptr;
    std::vector<PAudioClip*> clips;
    std::vector<MAudioEvent*> events; // the track holds them
    MEditContext* rootContext = nullptr;
    MEditContext* context = nullptr;
    PTimeScale* scale = nullptr;
    PAudioTrackView* view = nullptr;
    UBitmap* canvas = nullptr;
    UOffscreen* device = nullptr;
};

// Argument: the update's width (100 in the middle, or the whole row).
void BM_FadedEventsRow(benchmark::State& state)
{
    Row row;
    if (!row.ready()) {
        state.SkipWithError("the clips, their images or the audio event image are missing");
        return;
    }
    const auto width = int32_t(state.range(0));
    const int32_t left = (kWidth - width) / 2;
    const URect area(left, 0, left + width, kHeight);
    for (auto _ : state) {
        row.device->setClipRect(area);
        row.view->drawEvents(*row.device, area);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FadedEventsRow)->ArgName("width")->Arg(kUpdate)->Arg(kWidth)->Unit(benchmark::kMicrosecond);

// The image's content of each event (waveform under its fades, volume line, handles),
// without the boxes the row draws around them.
void BM_FadedEventsContent(benchmark::State& state)
{
    Row row;
    if (!row.ready()) {
        state.SkipWithError("the clips, their images or the audio event image are missing");
        return;
    }
    auto* image = static_cast<PAudioEventImage*>(row.view->getEventImage());
    MEventImageScheme& scheme = MEventImageScheme::getScheme();
    std::vector<URect> contents;
    for (MAudioEvent* event : row.events) {
        URect rect, content;
        if (row.view->getEventRect(event, row.context, rect) && scheme.getContentRect(rect, content))
            contents.push_back(content);
    }
    const URect all(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        row.device->setClipRect(all);
        for (size_t i = 0; i < contents.size(); ++i)
            image->drawContent(row.events[i], row.context, *row.device, contents[i], all, all);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FadedEventsContent)->Unit(benchmark::kMicrosecond);

// The peer: each event's waveform alone through the clip image, as the row would draw it
// without fades, over the same content rectangles.
void BM_PlainWaveforms(benchmark::State& state)
{
    Row row;
    if (!row.ready()) {
        state.SkipWithError("the clips or their images are missing");
        return;
    }
    struct Placed {
        PAudioImage* image;
        URect content;
        double startPixel;
    };
    std::vector<Placed> placed;
    MEventImageScheme& scheme = MEventImageScheme::getScheme();
    const auto pixelOf = [&](double seconds) {
        int32_t x = 0;
        row.scale->timeToPixel(TTime(gSecondsDomain, seconds), x);
        return x;
    };
    for (MAudioEvent* event : row.events) {
        URect rect, content;
        if (!row.view->getEventRect(event, row.context, rect) || !scheme.getContentRect(rect, content))
            continue;
        const double startPixel = double(pixelOf(row.context->eventStartToGlobal(event)) -
                                         pixelOf(row.context->eventContentStartToGlobal(event)));
        placed.push_back({event->getClip()->getImage(false), content, startPixel});
    }
    const double framesPerPixel = row.scale->getResolution() * kRate;
    const URect all(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        row.device->setClipRect(all);
        for (const Placed& p : placed) {
            PAudioImageStyle style(PAudioImageStyle::kZeroLines | PAudioImageStyle::kFilledOutline, 1.0);
            if (p.content.getWidth() < 10)
                p.image->draw(*row.device, p.content, p.startPixel, framesPerPixel, style);
            else
                p.image->drawPeaks(*row.device, p.content, p.startPixel, framesPerPixel, style);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainWaveforms)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
