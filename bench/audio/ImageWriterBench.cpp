// Feeding a take's live waveform: AudioImageWriter::append of one 512-frame stereo 16-bit
// block against memcpy of the same 2,048 bytes into a buffer. Compare the pair's times
// from one run; "allocations" counts what the appends allocated (it must read 0).

#include "audio/files/streams/AudioMemoryStream.h"
#include "audio/images/AudioImage.h"
#include "audio/images/AudioImageWriter.h"
#include "bench/CountedAllocations.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace lumetra {
namespace {

constexpr int32_t kFrames = 512;
constexpr int32_t kChannels = 2;
constexpr size_t kBytes = size_t(kFrames) * kChannels * 2;
// Appends before the ring would need the main thread: well inside one lap.
constexpr int32_t kAppendsPerWriter = 2000;

std::vector<uint8_t> blockBytes()
{
    std::vector<uint8_t> bytes(kBytes);
    uint32_t x = 1;
    for (uint8_t& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = uint8_t(x >> 24);
    }
    return bytes;
}

void BM_WriterAppend(benchmark::State& state)
{
    auto* stream = new AudioMemoryStream;
    stream->setNumChannels(kChannels);
    stream->setBitsPerSample(16);
    auto* image = new AudioImage(stream, nullptr, false);
    const std::vector<uint8_t> bytes = blockBytes();
    std::unique_ptr<AudioImageWriter> writer;
    int32_t appends = kAppendsPerWriter;
    long allocated = 0;
    for (auto _ : state) {
        if (appends == kAppendsPerWriter) {
            state.PauseTiming();
            writer = std::make_unique<AudioImageWriter>(*image);
            writer->reset();
            appends = 0;
            state.ResumeTiming();
        }
        const long before = allocations.load(std::memory_order_relaxed);
        benchmark::DoNotOptimize(writer->append(bytes.data(), kFrames));
        allocated += allocations.load(std::memory_order_relaxed) - before;
        ++appends;
    }
    state.counters["allocations"] = double(allocated);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
    writer.reset();
    image->release();
    stream->release();
}
BENCHMARK(BM_WriterAppend);

// The peer: the block's bytes copied as they stand.
void BM_MemcpyBlock(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = blockBytes();
    std::vector<uint8_t> target(kBytes);
    for (auto _ : state) {
        std::memcpy(target.data(), bytes.data(), kBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_MemcpyBlock);

} // namespace
} // namespace lumetra

BENCHMARK_MAIN();
