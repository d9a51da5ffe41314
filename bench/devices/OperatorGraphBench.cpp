// One engine block through the operator graph against a hand-written loop doing the same
// arithmetic on the same buffers: the standard graph (virtual busses, send bus, master
// inserts, master gain, master bus) and a chain of 32 gain operators, at 64, 256 and 1024
// frames, 2 and 6 channels, over 1, 2 and 4 slices. The difference per block is the graph's
// non-DSP overhead (the budget is 2 % of a 64-frame period at 48 kHz: 27 µs); the chain's
// growth from 1 to 2 and 4 slices, divided by its 32 operators, is the slice hand-off cost
// per operator.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "devices/audio/ABusOps.h"
#include "devices/audio/AGainOp.h"
#include "devices/audio/ANode.h"
#include "devices/audio/AOpXYZ.h"
#include "devices/audio/AOperatorContainer.h"
#include "devices/audio/AOperatorList.h"
#include "devices/audio/AudioGraph.h"
#include "devices/audio/tests/AudioFakes.h"
#include "foundation/threads/FThreadPool.h"

namespace {

using namespace lumetra;

constexpr int32_t kChainLength = 32;

// The engine's output and send busses for one configuration.
struct Engine {
    Engine(int32_t frames, int32_t channels, int32_t slices) {
        FThreadPool::setProcessorCount(slices);
        busses.multiProcessing = slices > 1;
        busses.activeOutputs = channels;
        busses.outputs = channels;
        engine.blockSize = frames;
        engine.sampleRate = 48000.0;
        for (int32_t i = 0; i < channels; ++i) {
            outputs.emplace_back(static_cast<size_t>(frames), 0.25f);
            engine.busBuffers[i] = outputs.back().data();
        }
        for (int32_t i = 0; i < 4; ++i) {
            sends.emplace_back(static_cast<size_t>(frames), 0.0f);
            engine.busSlots[i] = sends.back().data();
        }
    }
    ~Engine() {
        AudioGraph::resetInstance();
        AOperatorList::resetListIndex();
        AOpVirtualBus::resetBusNumbers();
        FThreadPool::setProcessorCount(0);
    }
    FakeEngine engine;
    FakeHostBusses busses;
    std::vector<std::vector<float>> outputs;
    std::vector<std::vector<float>> sends;
};

void label(benchmark::State& state, int32_t frames, int32_t channels) {
    state.SetItemsProcessed(state.iterations() * frames * channels);
}

void BM_StandardGraph(benchmark::State& state) {
    const auto frames = static_cast<int32_t>(state.range(0));
    const auto channels = static_cast<int32_t>(state.range(1));
    const auto slices = static_cast<int32_t>(state.range(2));
    Engine rig(frames, channels, slices);
    createOperatorGraph();
    if (AudioGraph::instance().sliceCount() != slices)
        state.SkipWithError("slice count not reached");
    AOperatorContainer* root = rootContainer();
    for (auto _ : state) {
        root->processAll();
        benchmark::ClobberMemory();
    }
    label(state, frames, channels);
    destroyOperatorGraph();
    AOpXYZ::instance().clear();
}
BENCHMARK(BM_StandardGraph)->ArgsProduct({{64, 256, 1024}, {2, 6}, {1, 2, 4}});

// The standard graph's arithmetic: the two virtual busses add (silence) into the engine's
// output pair, the master inserts move the pair out and clear it, the master gain writes it
// back scaled, and the graph clears the inputs it owns.
void BM_StandardGraphPeer(benchmark::State& state) {
    const auto frames = static_cast<size_t>(state.range(0));
    const auto channels = static_cast<int32_t>(state.range(1));
    std::vector<std::vector<float>> out(static_cast<size_t>(channels), std::vector<float>(frames, 0.25f));
    std::vector<float> left(frames), right(frames), gainIn[2] = {std::vector<float>(frames), std::vector<float>(frames)};
    volatile float gainSource = 1.0f;
    for (auto _ : state) {
        const float gain = gainSource;
        for (size_t k = 0; k < frames; ++k) {
            out[0][k] += left[k] + right[k];
            left[k] = right[k] = 0.0f;
        }
        for (int32_t c = 0; c < 2; ++c) {
            float* e = out[static_cast<size_t>(c)].data();
            float* g = gainIn[c].data();
            for (size_t k = 0; k < frames; ++k) {
                g[k] = e[k];
                e[k] = 0.0f;
            }
            for (size_t k = 0; k < frames; ++k)
                e[k] = g[k] * gain;
            std::memset(g, 0, frames * sizeof(float));
        }
        benchmark::ClobberMemory();
    }
    label(state, static_cast<int32_t>(frames), channels);
}
BENCHMARK(BM_StandardGraphPeer)->ArgsProduct({{64, 256, 1024}, {2, 6}, {1}});

void BM_GainChain(benchmark::State& state) {
    const auto frames = static_cast<int32_t>(state.range(0));
    const auto channels = static_cast<int32_t>(state.range(1));
    const auto slices = static_cast<int32_t>(state.range(2));
    Engine rig(frames, channels, slices);
    auto* templ = new AGainOp(channels);
    {
        AOperatorContainer container;
        std::vector<AOperator*> ops;
        for (int32_t i = 0; i < kChainLength; ++i)
            ops.push_back(container.addOperator(templ, nullptr));
        container.suspend();
        container.resume();
        if (AudioGraph::instance().sliceCount() != slices)
            state.SkipWithError("slice count not reached");
        ops.front()->setFedExternally(true);
        for (int32_t i = 0; i + 1 < kChainLength; ++i)
            for (int32_t c = 0; c < channels; ++c)
                container.connectNodes(ops[static_cast<size_t>(i)], c, ops[static_cast<size_t>(i) + 1], c);
        for (AOperator* op : ops)
            op->setActive(true);
        container.orderChain();
        for (auto _ : state) {
            container.processAll();
            benchmark::ClobberMemory();
        }
        while (container.getFirstOperator() != nullptr)
            container.removeOperator(container.getFirstOperator());
    }
    templ->release();
    label(state, frames, channels);
}
BENCHMARK(BM_GainChain)->ArgsProduct({{64, 256, 1024}, {2, 6}, {1, 2, 4}});

// The chain's arithmetic: each of the 32 stages scales its input into the next one's, and
// every input is cleared after the block.
void BM_GainChainPeer(benchmark::State& state) {
    const auto frames = static_cast<size_t>(state.range(0));
    const auto channels = static_cast<size_t>(state.range(1));
    std::vector<std::vector<float>> inputs(kChainLength, std::vector<float>(frames * channels, 0.0f));
    std::vector<float> sink(frames * channels);
    volatile float gainSource = 1.0f;
    for (auto _ : state) {
        const float gain = gainSource;
        for (size_t i = 0; i < kChainLength; ++i) {
            const float* in = inputs[i].data();
            float* out = i + 1 < kChainLength ? inputs[i + 1].data() : sink.data();
            for (size_t k = 0; k < frames * channels; ++k)
                out[k] = in[k] * gain;
        }
        for (auto& input : inputs)
            std::memset(input.data(), 0, input.size() * sizeof(float));
        benchmark::ClobberMemory();
    }
    label(state, static_cast<int32_t>(frames), static_cast<int32_t>(channels));
}
BENCHMARK(BM_GainChainPeer)->ArgsProduct({{64, 256, 1024}, {2, 6}, {1}});

} // namespace

BENCHMARK_MAIN();
