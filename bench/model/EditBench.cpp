// The cost of an edit made through commands: an edit transaction that moves 10,000 events
// of one list node and removes their overlaps, committed through the root's action
// processor and undone, against the same moves there and back through one write accessor
// without commands.
#include "framework/GActionProcessor.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/MRootUpdater.h"
#include "model/ModelRegistration.h"
#include "model/commands/MShuffleCommand.h"
#include "model/tests/TestEvents.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace lumetra;

constexpr int kEvents = 10000;
// Less than the spacing of 1.0 between starts, so event i goes from i to i + 0.25 and stays ahead
// of event i + 1. It is also exact in binary, so adding and then subtracting it gives back the
// same double, which inPlace() relies on.
constexpr double kShift = 0.25;

struct Project {
    Project()
    {
        // The static initialiser registers once per process, however many times a Project is
        // built.
        static const bool registered = (registerModel(), test::registerTestEvents(), true);
        (void)registered;
        root = new MRoot(nullptr, "bench");
        root->setFlag(MRoot::kUnattached, false);
        node = new MListNode("bench");
        node->setRoot(root);
        for (int i = 0; i < kEvents; ++i) {
            events.push_back(new test::TestEvent(i * 1.0, 0.5));
            node->addEvent(events.back());
        }
        context = new MContext(root, node);
    }
    ~Project()
    {
        // The undo history is emptied first, while the events and the node its commands were made
        // for still exist.
        root->getActionProcessor()->clear();
        context->release();
        for (MEvent* event : events) {
            node->removeEvent(event);
            event->release();
        }
        node->setRoot(nullptr);
        node->release();
        root->release();
    }
    // Compares starts exactly, with no tolerance: 7 must come back from 7.25 as 7. The count
    // catches events lost or left over.
    bool inPlace() const
    {
        for (int i = 0; i < kEvents; ++i)
            if (events[size_t(i)]->getStart() != i * 1.0)
                return false;
        return node->getEventCount() == kEvents;
    }
    MRoot* root;
    MListNode* node;
    MContext* context;
    std::vector<MEvent*> events;
};

void BM_TransactionMoveWithOverlapRemovalCommitAndUndo(benchmark::State& state)
{
    Project project;
    for (auto _ : state) {
        MEditTransaction transaction(project.root);
        auto* overlaps = new MRemoveOverlapsPostCommand(project.context, nullptr);
        for (MEvent* event : project.events) {
            // The target comes from the event's current start, so each round depends on the
            // previous undo: without it, event 7 would head for 7.5 instead of 7.25.
            transaction.moveEvent(event, *project.context, event->getStart() + kShift, false, -1);
            overlaps->addEvent(event);
        }
        transaction.addCommand(overlaps);
        transaction.commit("Move");
        project.root->getActionProcessor()->undo();
        // Clearing comes after the undo, which needs the history entry, and keeps history from
        // growing with the iterations.
        project.root->getActionProcessor()->clear();
        project.root->getUpdater()->processUpdates(project.root, 1);
    }
    if (!project.inPlace())
        state.SkipWithError("the undo did not bring the events back");
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void BM_AccessorMoveThereAndBack(benchmark::State& state)
{
    Project project;
    for (auto _ : state) {
        for (double shift : {kShift, -kShift}) {
            MAccessor* accessor = project.node->createAccessor(MAccessor::kWrite);
            for (MEvent* event : project.events) {
                // Taken out before its start changes, so that insert places it by the new start.
                accessor->remove(event);
                event->setStart(event->getStart() + shift);
                accessor->insert(event);
            }
            accessor->release();
        }
        project.root->getUpdater()->processUpdates(project.root, 1);
    }
    if (!project.inPlace())
        state.SkipWithError("the events did not come back");
    // Items are events, not moves: each is moved twice per iteration but counted once, as in the
    // transaction benchmark.
    state.SetItemsProcessed(state.iterations() * kEvents);
}

BENCHMARK(BM_TransactionMoveWithOverlapRemovalCommitAndUndo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccessorMoveThereAndBack)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
