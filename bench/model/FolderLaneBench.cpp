// A folder's summary lane rebuilt from its members: 16 tracks of 500 parts each, placed so
// that the parts at each position overlap (one part of one and a half seconds every four
// seconds, each track 50 ms later than the one before): 500 folder parts of 16 member parts each. The peer reads
// the same parts through the same contexts, sorts their global spans and merges
// overlapping ones in one sweep; the lane also keeps each folder part's member pairs and
// applies its merge rule against every range so far, which the sweep does not.
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MFolderDataTrack.h"
#include "model/MFolderTrack.h"
#include "model/MListNode.h"
#include "model/MPartEvent.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackList.h"
#include "model/ModelRegistration.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using namespace lumetra;

constexpr int kTracks = 16;
constexpr int kParts = 500;

struct Folder {
    Folder()
    {
        static const bool registered = (registerModel(), true);
        (void)registered;
        root = new MRoot(nullptr, "bench");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(4000.0);
        folder = new MFolderTrack(root, "Folder");
        root->getTrackList()->addEvent(folder);
        for (int t = 0; t < kTracks; ++t) {
            auto* node = new MListNode("track");
            auto* track = new MTrack(root, PortReference());
            auto* event = new MTrackEvent(node, track);
            node->release();
            track->release();
            folder->getMemberList()->addEvent(event);
            for (int p = 0; p < kParts; ++p) {
                auto* part = new MPartEvent;
                auto* content = new MPartNode("part");
                part->setNode(content);
                content->release();
                part->setStart(4.0 * p + 0.05 * t);
                part->setLength(1.5);
                node->addEvent(part);
            }
        }
        top = new MEditContext(root);
        context = new MEditContext(top, folder);
    }
    ~Folder()
    {
        context->release();
        top->release();
        root->release();
    }
    MRoot* root;
    MFolderTrack* folder;
    MEditContext* top;
    MEditContext* context;
};

Folder& folder()
{
    static auto* made = new Folder;
    return *made;
}

void BM_LaneRebuild(benchmark::State& state)
{
    Folder& f = folder();
    auto* lane = new MFolderDataTrack(f.context);
    for (auto _ : state) {
        lane->rebuild(true);
        benchmark::DoNotOptimize(lane->getNode()->getEventCount());
    }
    state.counters["parts"] = double(lane->getNode()->getEventCount());
    lane->release();
}
BENCHMARK(BM_LaneRebuild)->Unit(benchmark::kMillisecond);

void BM_SortedSweep(benchmark::State& state)
{
    Folder& f = folder();
    size_t merged = 0;
    std::vector<std::pair<double, double>> spans;
    std::vector<std::pair<double, double>> out;
    for (auto _ : state) {
        spans.clear();
        out.clear();
        MAccessor* members = f.folder->getMemberList()->createAccessor(MAccessor::kRead);
        std::vector<MEvent*> tracks;
        members->first();
        while (MEvent* track = members->next())
            tracks.push_back(track);
        members->release();
        for (MEvent* track : tracks) {
            auto* context = new MEditContext(f.context, track);
            MAccessor* parts = track->getNode()->createAccessor(MAccessor::kRead);
            parts->first();
            while (MEvent* part = parts->next())
                spans.emplace_back(context->eventStartToGlobal(part), context->eventEndToGlobal(part));
            parts->release();
            context->release();
        }
        std::sort(spans.begin(), spans.end());
        for (const auto& span : spans) {
            if (!out.empty() && span.first < out.back().second)
                out.back().second = std::max(out.back().second, span.second);
            else
                out.push_back(span);
        }
        merged = out.size();
        benchmark::DoNotOptimize(merged);
    }
    state.counters["parts"] = double(merged);
}
BENCHMARK(BM_SortedSweep)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
