// The project window's rows at scale, each measured as a share of one 16.7 ms frame
// (the "frame_share" counter: 1.0 is a whole frame at 60 Hz; the rebuild aims at 0.3).
// - Rebuild: a track list of 1,000 tracks told that the project changed builds its 1,000
//   rows on both sides: the track views of the track view list and the track controls of
//   the control list (a 190 x 35 panel each), all laid out on the row scale; and the
//   control list's side alone.
// - Repaint: 100 rows of track controls with a skin background (an indent for every
//   other row, every third row selected) drawn into a bitmap offscreen.
#include "bench/editors/BenchEvents.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackViewList.h"
#include "editors/tracklist/TrackListRegistration.h"
#include "editors/tracklist/rows/PTrackControlList.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "foundation/misc/FComponentManager.h"
#include "model/MDataNode.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "project/model/PTrackList.h"
#include "transport/TTime.h"
#include "platform/raster/PixelMap.h"
#include "ui/controls/UImage.h"
#include "ui/controls/UScale.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UOffscreen.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace lumetra;

// Three benchmarks share one fixture, Project, which fills a track list from a model root and
// supplies the context and time scale the views need. The two rebuild runs construct their row
// lists anew in each iteration and keep checks and teardown off the clock. The repaint run builds
// its rows once and times only the drawing. All three end in frameShare, which turns the measured
// time per iteration into a share of a frame, and each reports an error if its result is
// incomplete or blank.
constexpr double kFrameSeconds = 0.0167;

// Factory handed to the component manager in registerOnce. It returns null for a null object or
// one that is not an MTrackEvent, and otherwise gives each call a fresh panel, so rows never share
// a view.
CmObject* makeControls(CmObject* track, CmObject*)
{
    if (!track || !track->isA("MTrackEvent"))
        return nullptr;
    return new PTrackControls(new UView(URect(0, 0, 190, 35), "panel"));
}

// Each Project calls this, but the function-local static lets the registration run only on the
// first call. It has to come before a control list is built, since no benchmark passes
// makeControls to the list itself.
void registerOnce()
{
    static const bool done = [] {
        registerTrackList();
        FComponentManager::registerViewComponent("MTrackEvent", "Track Control View", "Bench Controls",
                                                 &makeControls);
        return true;
    }();
    (void)done;
}

// kIsRate divides the value by the measured seconds and kInvert flips the result, leaving seconds
// / (iterations * 0.0167). With 10 iterations in 0.0835 s that is 0.0835 / 0.167 = 0.5, half a
// frame. Call it after the loop, when the iteration count is final.
void frameShare(benchmark::State& state)
{
    state.counters["frame_share"] = benchmark::Counter(double(state.iterations()) * kFrameSeconds,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct Project {
    explicit Project(int32_t tracks)
    {
        registerOnce();
        root = new MRoot(nullptr, "Bench");
        root->setLength(1000.0);
        // Borrowed from root, so the destructor does not release it; the pointer is good only
        // while root lives.
        list = static_cast<PTrackList*>(root->getTrackListModel());
        for (int32_t t = 0; t < tracks; ++t) {
            auto* content = new MListNode("Content");
            auto* track = new MTrackEvent(content, nullptr);
            content->release();
            root->getNode()->addEvent(track);
        }
        // The flag is raised just for this update and cleared after it, so the list is told of all
        // the added tracks in one pass instead of once per track.
        root->getNode()->setChangeFlags(MDataNode::kChangedEvents);
        list->update(root, 1);
        root->getNode()->clearChangeFlags(MDataNode::kChangedEvents);
        context = new MEditContext(root, root->getNode());
        scale = new PTimeScale();
        scale->setDisplayFormat(kDomainSeconds);
        scale->setEnd(TTime(gSecondsDomain, 1000.0));
        scale->setResolution(0.1);
    }
    ~Project()
    {
        scale->release();
        context->release();
        root->release();
        MProject::resetForTesting();
    }
    MRoot* root = nullptr;
    PTrackList* list = nullptr;
    MEditContext* context = nullptr;
    PTimeScale* scale = nullptr;
};

// The track views need an explicit update after their time scale and observed row scale are set,
// whereas the controls have their rows as soon as the constructor returns.
void BM_RebuildAndLayOut1000Rows(benchmark::State& state)
{
    constexpr int32_t kTracks = 1000;
    Project project(kTracks);
    for (auto _ : state) {
        auto* views = new PTrackViewList(project.list, project.context);
        views->setTimeScale(project.scale);
        views->setObserved(project.list->getScale());
        views->update(project.list, 1);
        auto* controls = new PTrackControlList(URect(0, 0, 190, 40000), project.list);
        benchmark::DoNotOptimize(controls->countRows());
        // Checking and releasing up to 1,000 rows per side would otherwise count as rebuild time.
        // Index 999 is the last row, so a list that stops short is caught.
        state.PauseTiming();
        if (views->countTrackViews() != kTracks || controls->countRows() != kTracks || !controls->getControls(999))
            state.SkipWithError("not every row was built");
        controls->release();
        views->release();
        state.ResumeTiming();
    }
    frameShare(state);
}
BENCHMARK(BM_RebuildAndLayOut1000Rows)->Unit(benchmark::kMillisecond);

// The controls' side of the rebuild alone.
void BM_RebuildTheControlsOf1000Rows(benchmark::State& state)
{
    constexpr int32_t kTracks = 1000;
    Project project(kTracks);
    for (auto _ : state) {
        auto* controls = new PTrackControlList(URect(0, 0, 190, 40000), project.list);
        benchmark::DoNotOptimize(controls->countRows());
        state.PauseTiming();
        if (controls->countRows() != kTracks || !controls->getControls(999))
            state.SkipWithError("not every row was built");
        controls->release();
        state.ResumeTiming();
    }
    frameShare(state);
}
BENCHMARK(BM_RebuildTheControlsOf1000Rows)->Unit(benchmark::kMillisecond);

// Returns a bitmap filled with one colour, which the caller must release. The offscreen is needed
// only for the fill and goes before the return.
UBitmap* solid(int32_t width, int32_t height, int32_t colour)
{
    auto* bitmap = new UBitmap(UPoint(width, height));
    auto* port = new UOffscreen(bitmap);
    port->focus();
    port->setBrushColor(colour);
    port->fillRect(URect(0, 0, width, height));
    port->release();
    return bitmap;
}

// The rows are stacked by hand, 37 pixels each, in a plain column view, so no list or layout code
// runs in the timed loop.
void BM_Repaint100Rows(benchmark::State& state)
{
    constexpr int32_t kRows = 100;
    constexpr int32_t kHeight = 37;
    Project project(kRows);
    UBitmap* tile = solid(16, kHeight, 3);
    auto* canvas = new UBitmap(UPoint(192, kRows * kHeight));
    auto* device = new UOffscreen(canvas);
    device->focus();
    auto* column = new UView(URect(0, 0, 192, kRows * kHeight), "column");
    column->setDrawDevice(device);
    for (int32_t row = 0; row < kRows; ++row) {
        auto* panel = new UView(URect(0, 0, 190, 35), "panel");
        panel->addChild(new URepeatedImage(URect(0, 0, 190, 35), tile, URepeatedImage::kHorizontalTiles));
        auto* controls = new PTrackControls(panel);
        PTrackListEntry* entry = project.list->getEntry(row);
        controls->setEntry(entry);
        // Selects rows 0, 3, 6 up to 99, which makes 34 of the 100.
        entry->setSelected(row % 3 == 0);
        controls->setFrame(URect(0, row * kHeight, 192, (row + 1) * kHeight), false);
        column->addChild(controls);
    }
    const URect all(0, 0, 192, kRows * kHeight);
    for (auto _ : state) {
        column->draw(all);
        benchmark::ClobberMemory();
    }
    // Pixel (100, 47) lies 10 pixels into row 1, which spans 37 to 74 and is not selected, so the
    // check does not depend on a selection being drawn.
    const raster::Rgb seen = canvas->getPixels()->color(100, kHeight + 10);
    const raster::Rgb blank = raster::Rgb::from8(0, 0, 0);
    if (seen == blank)
        state.SkipWithError("the rows drew nothing");
    frameShare(state);
    // The column goes first because it still refers to the device, and the device goes before the
    // bitmap it draws into. The project outlives them all, as the controls hold entries of its
    // list.
    column->release();
    device->release();
    canvas->release();
    tile->release();
}
BENCHMARK(BM_Repaint100Rows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
