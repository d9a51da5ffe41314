// The cost of a project-wide range edit: an insert-time walk over 100 tracks of 1,000
// parts each, check-only and doing (its commands collected into a transaction that is
// dropped), against a walk of the same tree that only visits every event. And the edit
// candidate list: 100,000 adds and a clear against a plain std::vector of pairs.
#include "model/MContext.h"
#include "model/MEditCandidateList.h"
#include "model/MEditTransaction.h"
#include "model/MEventVisitor.h"
#include "model/MListNode.h"
#include "model/MRangeOperationVisitor.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "model/MTrackList.h"
#include "model/ModelRegistration.h"
#include "model/tests/TestEvents.h"

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace {

using namespace lumetra;

constexpr int kTracks = 100;
constexpr int kParts = 1000;
constexpr int kCandidates = 100000;

struct Project {
    Project()
    {
        static const bool registered = (registerModel(), test::registerTestEvents(), true);
        (void)registered;
        root = new MRoot(nullptr, "bench");
        root->setFlag(MRoot::kUnattached, false);
        for (int t = 0; t < kTracks; ++t) {
            auto* node = new MListNode("track");
            auto* track = new MTrack(root, PortReference());
            auto* event = new MTrackEvent(node, track);
            for (int p = 0; p < kParts; ++p)
                node->addEvent(new test::TestEvent(p * 2.0, 1.5));
            node->release();
            track->release();
            root->getTrackList()->addEvent(event);
        }
    }
    ~Project() { root->release(); }
    MRoot* root;
};

Project& project()
{
    static Project* shared = new Project;
    return *shared;
}

class VisitEverything : public MEventVisitor {
public:
    int32_t visit(MEvent*, const MContext*) override
    {
        ++count;
        return kLookInside;
    }
    int64_t count = 0;
};

void BM_VisitOnly(benchmark::State& state)
{
    MRoot* root = project().root;
    MContext context(root);
    for (auto _ : state) {
        VisitEverything visitor;
        visitNodeEvents(root->getNode(), &context, visitor);
        benchmark::DoNotOptimize(visitor.count);
    }
}
BENCHMARK(BM_VisitOnly)->Unit(benchmark::kMillisecond);

// The gap at 1 s: every part of every track but the first moves, and one is cut.
void insertTimeWalk(benchmark::State& state, bool checkOnly)
{
    MRoot* root = project().root;
    MContext context(root);
    for (auto _ : state) {
        MEditTransaction transaction(root);
        MInsertTimeVisitor visitor(transaction, 1.0, 2.0, checkOnly, false);
        visitNodeEvents(root->getNode(), &context, visitor);
        benchmark::DoNotOptimize(visitor.getResult());
    }
}

// A check that nothing would change walks every part of every track.
void BM_InsertTimeCheckOnly(benchmark::State& state)
{
    MRoot* root = project().root;
    MContext context(root);
    for (auto _ : state) {
        MEditTransaction transaction(root);
        MInsertTimeVisitor visitor(transaction, 1e6, 2.0, true, false);
        visitNodeEvents(root->getNode(), &context, visitor);
        benchmark::DoNotOptimize(visitor.getResult());
    }
}
BENCHMARK(BM_InsertTimeCheckOnly)->Unit(benchmark::kMillisecond);

void BM_InsertTimeDoing(benchmark::State& state) { insertTimeWalk(state, false); }
BENCHMARK(BM_InsertTimeDoing)->Unit(benchmark::kMillisecond);

void BM_CandidateListAddClear(benchmark::State& state)
{
    static test::TestEvent event;
    static MContext context;
    for (auto _ : state) {
        MEditCandidateList list(0, 0);
        for (int i = 0; i < kCandidates; ++i)
            list.add(&event, &context);
        list.clear();
        benchmark::DoNotOptimize(list.getCount());
    }
}
BENCHMARK(BM_CandidateListAddClear)->Unit(benchmark::kMicrosecond);

void BM_VectorOfPairsAddClear(benchmark::State& state)
{
    static test::TestEvent event;
    static MContext context;
    for (auto _ : state) {
        std::vector<std::pair<CmObject*, MContext*>> list;
        for (int i = 0; i < kCandidates; ++i)
            list.emplace_back(&event, &context);
        list.clear();
        benchmark::DoNotOptimize(list.size());
    }
}
BENCHMARK(BM_VectorOfPairsAddClear)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
