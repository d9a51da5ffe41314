// The cost of giving a time edit controller the context of a node of 100,000 plain events:
// addContext marks each event with its node ('PNod'). The peer is a plain read walk of the
// same node through its accessor, touching every event and nothing else.
#include "editors/eventframework/EventFrameworkRegistration.h"
#include "editors/eventframework/MTimeEditController.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MRoot.h"

#include <benchmark/benchmark.h>

namespace {

using namespace lumetra;

constexpr int kEvents = 100000;

void registerOnce()
{
    static const bool done = (registerEventFramework(), true);
    (void)done;
}

// A plain event: it does not know the node it lies in.
class BenchEvent : public MEvent {
public:
    explicit BenchEvent(double start) : start_(start) {}
    CmObject* clone() const override { return new BenchEvent(*this); }
    void setStart(double v) override { start_ = v; }
    double getStart() const override { return start_; }
    double getLength() const override { return 0.5; }

private:
    double start_;
};

struct Scene {
    Scene()
    {
        registerOnce();
        root = new MRoot(nullptr, "Tracks");
        node = new MListNode("Part");
        for (int i = 0; i < kEvents; ++i) {
            auto* event = new BenchEvent(i * 0.5);
            node->addEvent(event);
        }
        context = new MEditContext(root, node);
        editor = new MTimeEditController();
    }
    ~Scene()
    {
        editor->release();
        context->release();
        node->release();
        root->release();
    }
    MRoot* root;
    MListNode* node;
    MEditContext* context;
    MTimeEditController* editor;
};

void BM_AddContext(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        scene.editor->addContext(scene.context);
        state.PauseTiming();
        scene.editor->removeContext(scene.context);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_AddContext)->Unit(benchmark::kMillisecond);

void BM_AccessorWalkPeer(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        MAccessor* accessor = scene.node->createAccessor(MAccessor::kRead);
        while (MEvent* event = accessor->next())
            benchmark::DoNotOptimize(event->getParentNode());
        accessor->release();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_AccessorWalkPeer)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
