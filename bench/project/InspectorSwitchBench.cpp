// The inspector shown beside the project window's rows, switched from track to track over
// 200 tracks of mixed kinds (MIDI, audio, and the project's marker track every tenth place)
// against the peer: building the same 200 panels once each from the program's own skin, with
// nothing shown before them. "switch_over_build" is what the switching adds to the panels'
// own making (the old panel's sections saved, its controller let go, the new one placed).
#include "editors/eventframework/MEventController.h"
#include "editors/eventframework/PInspectorInfoView.h"
#include "devices/core/PStudio.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FInitializer.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "model/MTrackList.h"
#include "model/PMarkerDevice.h"
#include "persistence/files/FPath.h"
#include "project/trackpanels/TrackPanelsRegistration.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "transport/TGTransport.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UView.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace lumetra;
using Clock = std::chrono::steady_clock;

constexpr int32_t kTracks = 200;

struct Tracks {
    Tracks()
    {
        registerTrackPanels();
        FInitializer::runAll();
        if (!UScheme::getCurrentScheme()) {
            auto* scheme = new UScheme;
            UScheme::setSchemes(scheme, scheme, scheme);
            scheme->release();
        }
        ok = UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile));
        TGTransport::resetForTesting();
        studio = new PStudio();
        root = new MRoot(nullptr, "Bench");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(600.0);
        MProject::instance().addRoot(root);
        MProject::instance().activateRoot(root);
        MTrackEvent* markers = root->getMarkerDevice()->getTrack();
        for (int32_t t = 0; t < kTracks; ++t) {
            MTrackEvent* track = nullptr;
            if (t % 10 == 9) {
                track = markers;
            } else if (t % 2 == 0) {
                auto* midi = new MMidiTrackEvent(root, PortReference(), "Keys");
                root->getTrackList()->addEvent(midi);
                midi->activate();
                track = midi;
            } else {
                auto* audio = new MAudioTrackEvent(root, PortReference(), "Take");
                root->getTrackList()->addEvent(audio);
                track = audio;
            }
            tracks.push_back(track);
        }
        ok = ok && int32_t(tracks.size()) == kTracks;
    }
    ~Tracks()
    {
        for (MTrackEvent* track : tracks)
            if (auto* midi = dynamic_cast<MMidiTrackEvent*>(track))
                midi->deactivate();
        MProject::resetForTesting();
        root->release();
        studio->deactivate();
        studio->clear();
        delete studio;
        TGTransport::resetForTesting();
        UIWizard::resetForTests();
    }
    bool ok = false;
    PStudio* studio = nullptr;
    MRoot* root = nullptr;
    std::vector<MTrackEvent*> tracks;
};

// A panel goes as the inspector lets it go: its controller forgets its views first.
void letGo(MTrackEvent* track, CmObject* panel)
{
    if (!panel)
        return;
    if (MEventController* controller = track->hasController() ? MEventController::of(track) : nullptr)
        controller->resetState(panel);
    panel->release();
}

void BM_InspectorSwitchAgainstBuildingThePanels(benchmark::State& state)
{
    Tracks scene;
    if (!scene.ok) {
        state.SkipWithError("the program's skin or the tracks could not be made");
        return;
    }
    auto* inspector = new PInspectorInfoView(URect(0, 20, 160, 900), nullptr);
    double switchSeconds = 0.0, buildSeconds = 0.0;
    int64_t panels = 0;
    // Every track has a panel to show, or the figures would time nothing.
    for (MTrackEvent* track : scene.tracks) {
        CmObject* made = FComponentManager::createView(track, inspector, PInspectorInfoView::kCategory, 0);
        if (!made) {
            inspector->release();
            state.SkipWithError("a track has no inspector panel");
            return;
        }
        letGo(track, made);
    }
    for (auto _ : state) {
        // The peer: each track's panel made and let go, with no inspector around it.
        const auto builtFrom = Clock::now();
        for (MTrackEvent* track : scene.tracks) {
            CmObject* made = FComponentManager::createView(track, inspector, PInspectorInfoView::kCategory, 0);
            benchmark::DoNotOptimize(made);
            letGo(track, made);
        }
        buildSeconds += std::chrono::duration<double>(Clock::now() - builtFrom).count();
        // The inspector moved from each track to the next, as a click on each row does.
        const auto switchedFrom = Clock::now();
        for (MTrackEvent* track : scene.tracks)
            inspector->setObject(track);
        inspector->setObject(nullptr);
        switchSeconds += std::chrono::duration<double>(Clock::now() - switchedFrom).count();
        panels += kTracks;
    }
    inspector->release();
    state.counters["switch_ms_per_200"] = 1e3 * switchSeconds / double(state.iterations());
    state.counters["build_ms_per_200"] = 1e3 * buildSeconds / double(state.iterations());
    state.counters["switch_over_build"] = buildSeconds > 0 ? switchSeconds / buildSeconds : 0.0;
    state.SetItemsProcessed(panels);
}
BENCHMARK(BM_InspectorSwitchAgainstBuildingThePanels)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
