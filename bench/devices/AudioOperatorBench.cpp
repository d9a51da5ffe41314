// The built-in operators per sample against the plainest loop over the same buffers: the
// gain against a multiply loop, the delay and the splitter against memcpy, the merger
// against an add loop. Compare each operator with its peer, in ns per sample.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "devices/audio/ADelayOp.h"
#include "devices/audio/AGainOp.h"
#include "devices/audio/ANode.h"
#include "devices/audio/AudioGraph.h"
#include "devices/audio/SplitMergeOps.h"

namespace {

using namespace lumetra;

// Measures process() on single operators wired into a small test rig, each followed by a
// hand-written loop or memcpy over blocks of the same length. The rig sets the graph's format,
// builds and connects the operator, fills its inputs and activates it, all before timing starts.
// The timed loops then call process(0) on that operator alone, never on its helpers. Each
// benchmark reports its items through finish(), so an operator and its peer must pass the same
// channel count to be comparable.
constexpr int32_t kBlock = 512;

// An operator with a source feeding every input and a sink taking every output.
struct Rig {
    template <class Make>
    explicit Rig(Make make) {
        // The graph is a shared instance, so its format is set before the operator exists. That is
        // why the constructor takes a factory and not a finished operator.
        AudioGraph::instance().setFormat(kBlock, 1, 44100.0);
        op = make();
        op->initialise();
        for (int32_t i = 0; i < op->getNumInputs(); ++i) {
            auto* source = new SplitIn2Op;
            source->initialise();
            op->connectNodes(source, 0, op, i);
            helpers.push_back(source);
            // The sources are never processed, so this pattern is written once and serves every
            // iteration. It climbs from 0 to 0.16 over 17 samples, then starts again.
            float* buffer = op->getInputNode(i)->getChannelBuffer(0);
            for (int32_t k = 0; k < kBlock; ++k)
                buffer[k] = static_cast<float>(k % 17) * 0.01f;
        }
        for (int32_t i = 0; i < op->getNumOutputs(); ++i) {
            auto* sink = new Merge2to1Op;
            sink->initialise();
            op->connectNodes(op, i, sink, 0);
            helpers.push_back(sink);
        }
        op->setActive(true);
        op->setCurrentSlice(0);
    }
    ~Rig() {
        op->release();
        for (AOperator* helper : helpers)
            helper->release();
    }
    AOperator* op;
    std::vector<AOperator*> helpers;
};

void finish(benchmark::State& state, int64_t channels) {
    // One iteration with two channels counts as 512 x 2 = 1024 items.
    state.SetItemsProcessed(state.iterations() * kBlock * channels);
}

void BM_GainOperator(benchmark::State& state) {
    Rig rig([] { return new AGainOp(2); });
    for (auto _ : state) {
        rig.op->process(0);
        benchmark::ClobberMemory();
    }
    finish(state, 2);
}
BENCHMARK(BM_GainOperator);

void BM_GainPeerMultiply(benchmark::State& state) {
    std::vector<float> in(kBlock * 2, 0.5f), out(kBlock * 2);
    // The volatile read stops the compiler from folding 0.7 into the loop as a constant. Copying
    // it to a local once per block leaves the inner loop free to be vectorised.
    volatile float gainSource = 0.7f;
    for (auto _ : state) {
        const float gain = gainSource;
        for (int32_t c = 0; c < 2; ++c)
            for (int32_t k = 0; k < kBlock; ++k)
                out[c * kBlock + k] = in[c * kBlock + k] * gain;
        benchmark::ClobberMemory();
    }
    finish(state, 2);
}
BENCHMARK(BM_GainPeerMultiply);

void BM_DelayOperator(benchmark::State& state) {
    Rig rig([] { return new ADelayOp(2, 300); });
    for (auto _ : state) {
        rig.op->process(0);
        benchmark::ClobberMemory();
    }
    finish(state, 2);
}
BENCHMARK(BM_DelayOperator);

// The delay reads and writes its line: two copies per sample.
void BM_DelayPeerMemcpy(benchmark::State& state) {
    std::vector<float> in(kBlock * 2, 0.5f), line(kBlock * 2), out(kBlock * 2);
    for (auto _ : state) {
        // The line is read before it is overwritten, so each block's output is the previous
        // block's input, and zeros the first time.
        std::memcpy(out.data(), line.data(), sizeof(float) * kBlock * 2);
        std::memcpy(line.data(), in.data(), sizeof(float) * kBlock * 2);
        benchmark::ClobberMemory();
    }
    finish(state, 2);
}
BENCHMARK(BM_DelayPeerMemcpy);

void BM_SplitOperator(benchmark::State& state) {
    Rig rig([] { return new SplitIn2Op; });
    for (auto _ : state) {
        rig.op->process(0);
        benchmark::ClobberMemory();
    }
    // Counted by input samples: writing both outputs of a 512-sample block is still 512 items, as
    // in the peer.
    finish(state, 1);
}
BENCHMARK(BM_SplitOperator);

void BM_SplitPeerMemcpy(benchmark::State& state) {
    std::vector<float> in(kBlock, 0.5f), a(kBlock), b(kBlock);
    for (auto _ : state) {
        std::memcpy(a.data(), in.data(), sizeof(float) * kBlock);
        std::memcpy(b.data(), in.data(), sizeof(float) * kBlock);
        benchmark::ClobberMemory();
    }
    finish(state, 1);
}
BENCHMARK(BM_SplitPeerMemcpy);

void BM_MergeOperator(benchmark::State& state) {
    Rig rig([] { return new Merge2to1Op; });
    for (auto _ : state) {
        rig.op->process(0);
        benchmark::ClobberMemory();
    }
    // Counted by output samples, so two inputs summed into one block make 512 items.
    finish(state, 1);
}
BENCHMARK(BM_MergeOperator);

void BM_MergePeerAdd(benchmark::State& state) {
    std::vector<float> a(kBlock, 0.5f), b(kBlock, 0.25f), out(kBlock);
    for (auto _ : state) {
        for (int32_t k = 0; k < kBlock; ++k)
            out[k] = a[k] + b[k];
        benchmark::ClobberMemory();
    }
    finish(state, 1);
}
BENCHMARK(BM_MergePeerAdd);

} // namespace

BENCHMARK_MAIN();
