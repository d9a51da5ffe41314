// The key editor's note display over 20,000 notes: a 50-pixel strip redrawn (as a scroll by
// 50 pixels exposes it) and the whole 1600-pixel view, through the viewer and its note
// image, onto a device that keeps nothing. The peer is the plainest loop over the same
// notes: each note's bar from its start, end and pitch, filled and framed where it meets the
// strip; the notes are read from a plain array.
#include "bench/editors/BenchEvents.h"
#include "editors/midi/MidiEditorsRegistration.h"
#include "editors/midi/PKeyEditViewer.h"
#include "editors/timeview/PTimeScale.h"
#include "midi/data/MMidiEvent.h"
#include "model/MContext.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UScheme.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using namespace lumetra;

constexpr int32_t kNotes = 20000;
constexpr double kSpacing = 0.05;
constexpr int32_t kWidth = 1600, kHeight = PKeyEditViewer::kHeightAtZoom1;
constexpr int32_t kStrip = 50;
constexpr double kResolution = 0.01; // seconds per pixel: 16 s in view
constexpr double kShownFrom = 500.0;

void setUpOnce()
{
    static const bool done = [] {
        registerMidiEditors();
        auto* scheme = new UScheme();
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        return true;
    }();
    (void)done;
}

MEvent* note(int32_t index, double start, double length)
{
    auto* made = new MMidiNote(24 + index % 80, 100);
    made->setStart(start);
    made->setLength(length);
    return made;
}

struct KeyDisplay {
    KeyDisplay() : project(kNotes, kSpacing, &note), bitmap(new UBitmap(UPoint(kWidth, kHeight))),
                   device(new UOffscreen(bitmap))
    {
        scale = new PTimeScale();
        scale->setDisplayFormat(kDomainSeconds);
        scale->setEnd(TTime(gSecondsDomain, kNotes * kSpacing + 10.0));
        scale->setResolution(kResolution);
        scale->setStart(TTime(gSecondsDomain, kShownFrom));
        viewer = new PKeyEditViewer();
        viewer->setFrame(URect(0, 0, kWidth, kHeight), false);
        viewer->addContext(project.context);
        viewer->setTimeScale(scale);
    }
    ~KeyDisplay()
    {
        viewer->removeAllContexts();
        viewer->release();
        scale->release();
        device->release();
        bitmap->release();
    }
    bench::BenchProject project;
    UBitmap* bitmap;
    UOffscreen* device;
    PTimeScale* scale;
    PKeyEditViewer* viewer;
};

void BM_KeyEditorRedraws50Pixels(benchmark::State& state)
{
    setUpOnce();
    KeyDisplay display;
    const URect strip(kWidth - kStrip, 0, kWidth, kHeight);
    for (auto _ : state) {
        display.viewer->drawBackdrop(*display.device, strip);
        display.viewer->drawEvents(*display.device, strip);
    }
}
BENCHMARK(BM_KeyEditorRedraws50Pixels)->Unit(benchmark::kMicrosecond);

void BM_KeyEditorRedrawsTheWholeView(benchmark::State& state)
{
    setUpOnce();
    KeyDisplay display;
    const URect all(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        display.viewer->drawBackdrop(*display.device, all);
        display.viewer->drawEvents(*display.device, all);
    }
}
BENCHMARK(BM_KeyEditorRedrawsTheWholeView)->Unit(benchmark::kMicrosecond);

// The peer: every note, its bar by the same geometry, drawn where it meets the strip.
void BM_PlainLoopOverEveryNoteFor50Pixels(benchmark::State& state)
{
    setUpOnce();
    KeyDisplay display;
    const URect strip(kWidth - kStrip, 0, kWidth, kHeight);
    // The notes in a plain array, gathered outside the timing.
    std::vector<MMidiNote*> notes;
    MDataNode* node = display.project.node;
    for (int32_t i = 0; i < node->getEventCount(); ++i)
        notes.push_back(static_cast<MMidiNote*>(node->getEvent(i)));
    for (auto _ : state) {
        display.device->setBrush(UBrush(UColor::kWhite));
        display.device->fillRect(strip);
        for (MMidiNote* each : notes) {
            const int32_t x1 = int32_t((each->getStart() - kShownFrom) / kResolution);
            const int32_t x2 = int32_t((each->getStart() + each->getLength() - kShownFrom) / kResolution);
            if (x2 < strip.left || x1 > strip.right)
                continue;
            int32_t top = 0, bottom = 0;
            PKeyEditViewer::barOf(PKeyEditViewer::centreOf(each->getKey(), kHeight, 1.0), 1.0, top, bottom);
            const URect bar(x1, top, std::max(x2, x1 + 1), bottom);
            display.device->setBrush(UBrush(UColor::kWhite));
            display.device->fillRect(bar);
            display.device->setPen(UPen(UColor::kBlack));
            display.device->frameRect(bar);
        }
    }
}
BENCHMARK(BM_PlainLoopOverEveryNoteFor50Pixels)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
