// A project of 16 MIDI tracks and 50,000 notes read out through the project filters' host
// interfaces (every track by the project interface, every part and note through event
// cursors: start, length, channel and both data bytes of each note) against the plainest
// walk over the same events that reads the same fields from the model. The ratio cursors /
// walk is what the interfaces' time conversions and class tests cost a component.
#include "devices/core/PortReference.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MAccessor.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "persistence/files/FPath.h"
#include "project/document/PArrangement.h"
#include "project/projectfilter/PFilterProject.h"
#include "project/projectfilter/ProjectFilterRegistration.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using namespace lumetra;

constexpr int32_t kTracks = 16;
constexpr int32_t kEvents = 50000;

PArrangement* benchProject()
{
    static PArrangement* document = [] {
        registerProjectFilter();
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "filter-export-bench";
        std::filesystem::create_directories(folder);
        FNPath where(folder.c_str(), kPathFolder);
        auto* made = new PArrangement(&where);
        MRoot* root = made->getRoot();
        const TTimeDomain musical(root->getTempoMap(), root->getSignatureMap());
        for (int32_t t = 0; t < kTracks; ++t) {
            auto* track = new MMidiTrackEvent(root, PortReference(), "Track");
            track->setDomain(musical);
            root->getNode()->addEvent(track);
            auto* part = new MMidiPartEvent("Part", musical);
            part->setLength(480.0 * 4 * 200);
            track->getNode()->addEvent(part);
            for (int32_t e = 0; e < kEvents / kTracks; ++e) {
                auto* note = new MMidiNote(36 + e % 48, 100);
                note->setStart(240.0 * e);
                note->setLength(120.0);
                note->setChannel(t % 16);
                part->getNode()->addEvent(note);
            }
        }
        return made;
    }();
    return document;
}

void exportThroughCursors(benchmark::State& state)
{
    PArrangement* document = benchProject();
    for (auto _ : state) {
        PFilterProject project(document);
        double sum = 0.0;
        int32_t tracks = 0;
        project.getTrackCount(kFilterMidiTrack, &tracks);
        for (int32_t t = 0; t < tracks; ++t) {
            void* track = nullptr;
            project.getTrack(t, kFilterMidiTrack, &track);
            PFilterEventInterface* parts = nullptr;
            project.openTrackEvents(track, kFilterRead, &parts);
            void* part = nullptr;
            while (parts->next(&part) == 0) {
                PFilterEventInterface* notes = nullptr;
                parts->openEvent(part, kFilterRead, &notes);
                void* note = nullptr;
                while (notes->next(&note) == 0) {
                    PFilterTime start{0.0, 480.0, kFilterTicks}, length{0.0, 480.0, kFilterTicks};
                    int16_t channel = 0, key = 0, velocity = 0;
                    notes->getStart(note, &start);
                    notes->getLength(note, &length);
                    notes->getMidiChannel(note, &channel);
                    notes->getMidiData1(note, &key);
                    notes->getMidiData2(note, &velocity);
                    sum += start.value + length.value + channel + key + velocity;
                }
                notes->release();
            }
            parts->release();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEvents);
}
BENCHMARK(exportThroughCursors)->Unit(benchmark::kMillisecond);

// The peer: the same fields of the same events, read from the model directly through the
// nodes' own accessors (a list node's index lookup walks its list, so no loop goes by index).
template <class Visit>
void walk(MDataNode* node, Visit visit)
{
    MAccessor* accessor = node ? node->createAccessor(MDataNode::kUnlocked) : nullptr;
    if (!accessor)
        return;
    accessor->first();
    while (!accessor->isDone())
        if (MEvent* event = accessor->next())
            visit(event);
    accessor->release();
}

void directWalk(benchmark::State& state)
{
    PArrangement* document = benchProject();
    MDataNode* list = document->getRoot()->getNode();
    for (auto _ : state) {
        double sum = 0.0;
        walk(list, [&](MEvent* track) {
            walk(track->getNode(), [&](MEvent* part) {
                walk(part->getNode(), [&](MEvent* event) {
                    auto* note = static_cast<MMidiEvent*>(event);
                    sum += note->getStart() + part->getStart() + note->getLength() + note->getChannel() +
                           note->getData1() + note->getData2();
                });
            });
        });
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEvents);
}
BENCHMARK(directWalk)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
