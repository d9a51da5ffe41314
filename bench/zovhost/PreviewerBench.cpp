// The previewer's slice (a slice of a stereo stream taken from its rings and added to the
// master's inputs) against its peer: memcpy of the same frames (two channels of one slice
// of 32-bit floats). The ring is refilled outside the timing. Compare in ns per frame.
#include <benchmark/benchmark.h>

#include "devices/audio/ANode.h"
#include "devices/audio/AOperatorContainer.h"
#include "devices/audio/AudioGraph.h"
#include "devices/audio/tests/AudioFakes.h"
#include "foundation/threads/FThreadPool.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/player/ZOVAudioStreamPlayer.h"

#include <cstring>
#include <vector>

namespace {

using namespace lumetra;

constexpr int32_t kSlice = 512;

void BM_PreviewerSlice(benchmark::State& state)
{
    FThreadPool::setProcessorCount(1);
    FakeEngine engine;
    FakeHostBusses busses;
    engine.blockSize = kSlice;
    std::vector<float> outputs[2];
    for (int32_t i = 0; i < 2; ++i) {
        outputs[i].assign(kSlice, 0.0f);
        engine.busBuffers[i] = outputs[i].data();
    }
    createOperatorGraph();
    auto* player = static_cast<ZOVAudioStreamPlayer*>(createStreamPlayer(48000, 2));
    player->openInMode(kAudioOpenReadWrite);
    AOperator* previewer = player->getGraphInstance();
    previewer->setCurrentSlice(0);
    const std::vector<float> frames(size_t(2) * 16384, 0.25f);
    for (auto _ : state) {
        if (player->queuedFrames() < kSlice) {
            state.PauseTiming();
            player->writeFrames(16384, frames.data());
            state.ResumeTiming();
        }
        previewer->process(0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSlice);
    player->stop();
    player->release();
    destroyOperatorGraph();
    FThreadPool::setProcessorCount(0);
}
BENCHMARK(BM_PreviewerSlice);

void BM_MemcpyOfASlice(benchmark::State& state)
{
    std::vector<float> source(size_t(2) * 16384, 0.25f);
    std::vector<float> out[2] = {std::vector<float>(kSlice), std::vector<float>(kSlice)};
    size_t at = 0;
    for (auto _ : state) {
        for (int32_t c = 0; c < 2; ++c)
            std::memcpy(out[c].data(), source.data() + size_t(c) * 16384 + at, kSlice * sizeof(float));
        at = (at + kSlice) % 16384;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSlice);
}
BENCHMARK(BM_MemcpyOfASlice);

} // namespace

int main(int argc, char** argv)
{
    registerZovHost();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
