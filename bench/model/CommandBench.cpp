// The cost of undo bookkeeping: a macro of 10,000 insert commands into one list node,
// executed and undone, against the same 10,000 events inserted and removed through one
// write accessor with no commands. Both nodes belong to a root, so both take its lock.
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/MRootUpdater.h"
#include "model/ModelRegistration.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "model/tests/TestEvents.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace lumetra;

constexpr int kEvents = 10000;

struct Project {
    Project()
    {
        static const bool registered = (registerModel(), test::registerTestEvents(), true);
        (void)registered;
        node = new MListNode("bench");
        root = new MRoot(nullptr, "bench");
        // Attached, as an activated project is: the node's changes are queued.
        root->setFlag(MRoot::kUnattached, false);
        node->setRoot(root);
    }
    ~Project()
    {
        node->setRoot(nullptr);
        node->release();
        root->release();
    }
    MListNode* node;
    MRoot* root;
};

void BM_MacroOfInsertsExecuteAndUndo(benchmark::State& state)
{
    Project project;
    auto* macro = new MMacroCommand;
    for (int i = 0; i < kEvents; ++i)
        macro->addCommand(new MInsertCommand(new test::TestEvent(i * 0.01, 0.01), project.node));
    for (auto _ : state) {
        macro->execute();
        macro->setState(MCommand::kDone);
        macro->undo();
        macro->setState(MCommand::kUndone);
        project.root->getUpdater()->processUpdates(project.root, 1);
    }
    if (macro->getCommandCount() != kEvents || project.node->getEventCount() != 0)
        state.SkipWithError("the macro did not keep its inserts");
    state.SetItemsProcessed(state.iterations() * kEvents);
    macro->release();
}

void BM_AccessorInsertAndRemove(benchmark::State& state)
{
    Project project;
    std::vector<MEvent*> events;
    for (int i = 0; i < kEvents; ++i)
        events.push_back(new test::TestEvent(i * 0.01, 0.01));
    for (auto _ : state) {
        MAccessor* accessor = project.node->createAccessor(MAccessor::kWrite);
        for (MEvent* event : events)
            accessor->insert(event);
        for (MEvent* event : events)
            accessor->remove(event);
        accessor->release();
        project.root->getUpdater()->processUpdates(project.root, 1);
    }
    if (project.node->getEventCount() != 0)
        state.SkipWithError("events left behind");
    state.SetItemsProcessed(state.iterations() * kEvents);
    for (MEvent* event : events)
        event->release();
}

BENCHMARK(BM_MacroOfInsertsExecuteAndUndo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccessorInsertAndRemove)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
