// A MIDI part of 10,000 events (notes every 0.1 s, a controller after each) on a 10,000
// pixel row, drawn in each style through a 50-pixel update rectangle in its middle and,
// as the peer, through the part's full width on the same offscreen. The "visited" counter
// is the number of events the walk read: the Scores and Drums styles seek to the window,
// every style stops at its end, so the narrow redraw visits a few dozen events where the
// Lines style starts from the first.
#include "editors/midi/MidiEditorsRegistration.h"
#include "editors/midi/PMidiPartImage.h"
#include "editors/midi/PMidiTrackView.h"
#include "editors/timeview/PTimeScale.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "transport/TTime.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UOffscreen.h"

#include <benchmark/benchmark.h>

namespace {

using namespace lumetra;

constexpr int32_t kEvents = 10000;
constexpr int32_t kWidth = 10000;
constexpr int32_t kHeight = 40;
constexpr int32_t kWindow = 50;

struct Row {
    Row()
    {
        static const bool registered = (registerMidiEditors(), true);
        (void)registered;
        root = new MRoot(nullptr, "Bench");
        root->setLength(2000.0);
        track = new MMidiTrackEvent(root, PortReference(), "Bench");
        root->getNode()->addEvent(track);
        part = new MMidiPartEvent("Part", TTimeDomain());
        part->setStart(0.0);
        part->setLength(1000.0);
        track->getNode()->addEvent(part);
        for (int32_t i = 0; i < kEvents / 2; ++i) {
            auto* note = new MMidiNote(36 + i % 48, 100);
            note->setStart(0.2 * i);
            note->setLength(0.15);
            part->getNode()->addEvent(note);
            auto* controller = new MMidiController(7, i % 128);
            controller->setStart(0.2 * i + 0.1);
            part->getNode()->addEvent(controller);
        }
        rootContext = new MEditContext(root, root->getNode());
        context = new MEditContext(rootContext, track);
        scale = new PTimeScale();
        scale->setDisplayFormat(kDomainSeconds);
        scale->setEnd(TTime(gSecondsDomain, 2000.0));
        scale->setResolution(0.1);
        view = new PMidiTrackView(track, context);
        view->setFrame(URect(0, 0, kWidth, kHeight), false);
        view->setTimeScale(scale);
        image = static_cast<PMidiPartImage*>(view->getEventImage());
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
        MProject::resetForTesting();
    }
    MRoot* root = nullptr;
    MMidiTrackEvent* track = nullptr;
    MMidiPartEvent* part = nullptr;
    MEditContext* rootContext = nullptr;
    MEditContext* context = nullptr;
    PTimeScale* scale = nullptr;
    PMidiTrackView* view = nullptr;
    PMidiPartImage* image = nullptr;
    UBitmap* canvas = nullptr;
    UOffscreen* device = nullptr;
};

// Arguments: the style (1 Lines, 2 Scores, 3 Drums) and the update width (50 or all).
void BM_RedrawMidiPart(benchmark::State& state)
{
    Row row;
    const auto style = int32_t(state.range(0));
    const auto width = int32_t(state.range(1));
    const URect rect(0, 0, kWidth, kHeight);
    const int32_t left = (kWidth - width) / 2;
    const URect area(left, 0, left + width, kHeight);
    int32_t visited = 0;
    for (auto _ : state) {
        visited = row.image->drawPartData(style, row.part, row.context, *row.device, rect, area);
        benchmark::ClobberMemory();
    }
    if (visited <= 0)
        state.SkipWithError("the part was not read");
    state.counters["visited"] = visited;
}
BENCHMARK(BM_RedrawMidiPart)
    ->ArgNames({"style", "width"})
    ->ArgsProduct({{1, 2, 3}, {kWindow, kWidth}})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
