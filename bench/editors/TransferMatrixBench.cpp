// Copying 10,000 events of 50 edit contexts into a transfer matrix and pasting the matrix
// back (the paste collects the insert commands of new copies, as an editor's paste does
// before it performs them). The peer makes the same copies with the bare copyEvents calls:
// per context once for the copy and once for the paste, each list of events handed to the
// context's operations as it is, the copies released. Both sides release what they made
// inside the timed loop.
#include "bench/editors/BenchEvents.h"
#include "editors/eventframework/MEditContextHolder.h"
#include "editors/timeview/MTransferMatrix.h"
#include "foundation/containers/CmLinkedList.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MEventOperations.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/commands/MCommand.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace lumetra;

// 50 contexts of 200 events give the 10,000 events of one pass.
constexpr int kContexts = 50;
constexpr int kEventsPerContext = 200;
constexpr int kEvents = kContexts * kEventsPerContext;

using bench::BenchEvent;
using bench::registerOnce;

class BenchOperations : public MEventOperations {
public:
    // A null pointer is refused as well, because dynamic_cast turns it into null.
    bool accepts(CmObject* object) override { return dynamic_cast<BenchEvent*>(object) != nullptr; }
};

BenchOperations& operations()
{
    // Allocated once and not deleted, so the object stays valid for tracks destroyed late,
    // whatever the order of destruction at exit.
    static BenchOperations* ops = new BenchOperations;
    return *ops;
}

class BenchTrack : public MEvent {
public:
    BenchTrack() = default;
    // Detaches the content through the same exchange that setNode uses to install it, so the node
    // is given up in one place.
    ~BenchTrack() override { setNode(nullptr); }
    CmObject* clone() const override { return nullptr; }
    // Long enough for the content: the last event starts at 199 * 0.25 + 49 * 0.01 = 50.24 and
    // ends at 50.44.
    double getLength() const override { return 3600.0; }
    bool isTrackEvent() const override { return true; }
    MEventOperations* getOperations() const override { return &operations(); }
    bool setNode(MDataNode* node) override { return exchangeNode(node_, node); }
    MDataNode* getNode() const override { return node_; }
    MDataNode* getParentNode() const override { return parent_; }
    void setParentNode(MDataNode* node) override { parent_ = node; }

private:
    MDataNode* node_ = nullptr;
    // A plain back pointer, stored without taking a reference.
    MDataNode* parent_ = nullptr;
};

// One model for both benchmarks. The holder and the flat event list serve the matrix, the lists
// per context serve the peer, and both refer to the same events.
struct Scene {
    Scene()
    {
        registerOnce();
        rootNode = new MListNode("Tracks");
        root = new MRoot(nullptr, "Tracks");
        root->setNode(rootNode);
        rootNode->release();
        rootContext = new MEditContext(root, rootNode);
        // The list merely refers to the events, which belong to the track nodes. As a member it is
        // destroyed after the destructor's body has released the root, so it must not touch them
        // then.
        events.setOwnershipMode(CmContainer::kModeNone);
        for (int c = 0; c < kContexts; ++c) {
            auto* node = new MListNode("Track");
            auto* track = new BenchTrack();
            track->setNode(node);
            node->release();
            rootNode->addEvent(track);
            auto* context = new MEditContext(rootContext, track);
            holder.addContext(context);
            context->release();
            auto* perContext = new CmLinkedList();
            for (int i = 0; i < kEventsPerContext; ++i) {
                // Events start 0.25 apart and last 0.2, so they do not overlap within a track. The
                // term c * 0.01 shifts the tracks against each other: event 4 of track 2 starts at
                // 1.02.
                auto* event = new BenchEvent(i * 0.25 + c * 0.01, 0.2);
                node->addEvent(event);
                events.add(event);
                perContext->add(event);
            }
            lists.push_back(perContext);
        }
    }
    ~Scene()
    {
        for (CmLinkedList* list : lists)
            list->release();
        // The contexts under the root's are dropped before the root context and the root. Left to
        // the holder's own destructor, this would come after both.
        holder.removeAllContexts();
        rootContext->release();
        root->release();
    }
    MListNode* rootNode;
    MRoot* root;
    MEditContext* rootContext;
    MEditContextHolder holder;
    CmLinkedList events;
    std::vector<CmLinkedList*> lists;
};

void BM_CopyAndPasteMatrix(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        MTransferMatrix* matrix = scene.holder.copyObjects(scene.events);
        // The macro only collects the insert commands and is released without being performed. The
        // scene therefore stays unchanged, and each pass starts from the same state without an
        // undo.
        auto* macro = new MMacroCommand();
        const bool pasted = scene.holder.pasteMatrix(1000.0, matrix, macro, -1, 0, nullptr, nullptr);
        benchmark::DoNotOptimize(pasted);
        macro->release();
        matrix->release();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_CopyAndPasteMatrix)->Unit(benchmark::kMillisecond);

void BM_BareCopyEventsPeer(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        // Two rounds stand for the two copies the matrix makes: one into it and one out of it on
        // pasting.
        for (int pass = 0; pass < 2; ++pass)
            for (CmLinkedList* list : scene.lists) {
                CmLinkedList copies;
                // The list owns the copies, so they are released when it leaves scope at the end
                // of each context, inside the timing.
                copies.setOwnershipMode(CmContainer::kModeOwned);
                const bool copied = operations().copyEvents(scene.root, *list, copies, 0);
                benchmark::DoNotOptimize(copied);
            }
    }
    // Counts the source events, not the 20,000 copies, as the matrix benchmark does, so that the
    // two rates can be compared.
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_BareCopyEventsPeer)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
