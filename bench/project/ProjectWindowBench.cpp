// The project window's rows at scale, each reported as its share of a 16.7 ms frame
// ("frame_share"; the rebuild's target is 5 ms, a share of 0.3): a track structure change
// over 1,000 tracks rebuilds the track list (the look-up of every entry, the reorder, the
// row layout) and brings the controls column and the track view list in step with it;
// its three parts are timed alone too. A repaint of a project window showing 100 rows (the
// whole window invalidated and drawn by the headless window server).
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackViewList.h"
#include "editors/tracklist/rows/PTrackControlList.h"
#include "foundation/messaging/FDependencies.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "project/model/PTrackList.h"
#include "platform/ui/UiTestHost.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "project/window/ProjectWindowRegistration.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"
#include "transport/TTime.h"
#include "ui/controls/UScale.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace lumetra;

constexpr double kFrame = 0.0167;
constexpr int32_t kTracks = 1000;

void registerOnce()
{
    static const bool done = (registerProjectWindow(), true);
    (void)done;
}

struct Rows {
    Rows()
    {
        registerOnce();
        root = new MRoot(nullptr, "Bench");
        root->setLength(1000.0);
        list = static_cast<PTrackList*>(root->getTrackListModel());
        for (int32_t t = 0; t < kTracks; ++t) {
            auto* content = new MListNode("Content");
            auto* track = new MTrackEvent(content, nullptr);
            content->release();
            root->getNode()->addEvent(track);
        }
        rebuild();
        context = new MEditContext(root, root->getNode());
        scale = new PTimeScale();
        scale->setDisplayFormat(kDomainSeconds);
        scale->setEnd(TTime(gSecondsDomain, 1000.0));
        controls = new PTrackControlList(URect(0, 0, 190, 600), list);
        views = new PTrackViewList(list, context);
        views->setTimeScale(scale);
        views->setObserved(list->getScale());
        views->update(list, 1);
    }
    ~Rows()
    {
        views->release();
        controls->release();
        scale->release();
        context->release();
        root->release();
        MProject::resetForTesting();
    }
    void rebuild()
    {
        root->getNode()->setChangeFlags(MDataNode::kChangedEvents);
        list->update(root, 1);
        root->getNode()->clearChangeFlags(MDataNode::kChangedEvents);
    }
    MRoot* root = nullptr;
    PTrackList* list = nullptr;
    MEditContext* context = nullptr;
    PTimeScale* scale = nullptr;
    PTrackControlList* controls = nullptr;
    PTrackViewList* views = nullptr;
};

void frameShare(benchmark::State& state)
{
    state.counters["frame_share"] =
        benchmark::Counter(kFrame, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The rebuild a track structure change starts, with the row views following it.
void BM_Rebuild1000Rows(benchmark::State& state)
{
    Rows rows;
    for (auto _ : state) {
        rows.rebuild();
        rows.controls->sync();
        rows.views->update(rows.list, 1);
        FDependencies::getTable().flushDeferred(nullptr);
    }
    frameShare(state);
}
BENCHMARK(BM_Rebuild1000Rows)->Unit(benchmark::kMillisecond);

// Its parts: the track list's rebuild alone, the controls column's sync, the views' update.
void BM_RebuildPart(benchmark::State& state)
{
    Rows rows;
    const int64_t part = state.range(0);
    for (auto _ : state) {
        if (part == 0)
            rows.rebuild();
        else if (part == 1)
            rows.controls->sync();
        else
            rows.views->update(rows.list, 1);
        FDependencies::getTable().flushDeferred(nullptr);
    }
    frameShare(state);
}
BENCHMARK(BM_RebuildPart)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A project window of 100 rows of 13 pixels, all of them in view.
struct Window {
    Window()
    {
        registerOnce();
        document = new PArrangement(nullptr);
        MRoot* root = document->getRoot();
        for (int32_t t = 0; t < kShownRows; ++t) {
            auto* content = new MListNode("Content");
            auto* track = new MTrackEvent(content, nullptr);
            content->release();
            track->setHeight(PTrackList::kMinPixels);
            root->getNode()->addEvent(track);
        }
        window = PArrangeController::createProjectWindow(document);
        if (!window)
            std::abort();
        window->setFrame(URect(0, 40, 900, 40 + 1500), false);
        window->show();
        auto* list = static_cast<PTrackList*>(root->getTrackListModel());
        if (list->getEntryCount() != kShownRows)
            std::abort();
    }
    ~Window()
    {
        controller.removeWindow(window);
        window->release();
        document->release();
        MProject::resetForTesting();
    }
    static constexpr int32_t kShownRows = 100;
    ui::UiTestHost host;
    UController controller;
    PArrangement* document = nullptr;
    UWindow* window = nullptr;
};

void BM_Repaint100Rows(benchmark::State& state)
{
    Window shown;
    for (auto _ : state) {
        shown.window->invalidateAll();
        shown.window->handleUpdateEvent();
    }
    frameShare(state);
}
BENCHMARK(BM_Repaint100Rows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
