// The surround panner's slice against its peer: a plain loop over the same two inputs and
// five outputs doing the same multiply-add (sum of the inputs times five gains, added), with
// the gains in locals. Same widths, same buffers, the work timed alone. Compare the two in
// ns per frame; the panner should be within 1.2x of the loop.
#include <benchmark/benchmark.h>

#include "devices/audio/AGainOp.h"
#include "devices/audio/ANode.h"
#include "devices/audio/AOpSurround.h"
#include "devices/audio/AudioGraph.h"

namespace {

using namespace lumetra;

constexpr int32_t kBlock = 512;

struct Rig {
    AOpSurround* op = new AOpSurround("Panner");
    AGainOp* sink = new AGainOp(5);
    Rig()
    {
        AudioGraph::instance().setFormat(kBlock, 1, 44100.0);
        op->initialise();
        sink->initialise();
        for (int32_t k = 0; k < 5; ++k)
            op->connectNodes(op, k, sink, k);
        op->updateBufferTables();
        op->setCurrentSlice(0);
        op->setParameter(0, 0.3f);
        op->setParameter(1, 0.6f);
        for (int32_t i = 0; i < 2; ++i)
            for (int32_t k = 0; k < kBlock; ++k)
                op->getInputNode(i)->getChannelBuffer(0)[k] = float(k % 17) * 0.01f;
        for (int32_t k = 0; k < 5; ++k)
            std::fill_n(sink->getInputNode(k)->getChannelBuffer(0), kBlock, 0.0f);
    }
    ~Rig()
    {
        op->release();
        sink->release();
    }
};

void BM_SurroundProcess(benchmark::State& state)
{
    Rig rig;
    for (auto _ : state) {
        rig.op->process(0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_SurroundProcess);

void BM_FiveOutputMultiplyAddLoop(benchmark::State& state)
{
    Rig rig;
    const float* a = rig.op->getInputNode(0)->getChannelBuffer(0);
    const float* b = rig.op->getInputNode(1)->getChannelBuffer(0);
    float* o[5];
    for (int32_t k = 0; k < 5; ++k)
        o[k] = rig.sink->getInputNode(k)->getChannelBuffer(0);
    const AOpSurround::Gains g = rig.op->getGains();
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        for (int32_t i = 0; i < kBlock; ++i) {
            const float s = a[i] + b[i];
            o[0][i] += g[0] * s;
            o[1][i] += g[1] * s;
            o[2][i] += g[2] * s;
            o[3][i] += g[3] * s;
            o[4][i] += g[4] * s;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_FiveOutputMultiplyAddLoop);

} // namespace

BENCHMARK_MAIN();
