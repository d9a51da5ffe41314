// Sample-type converters, output routines and the per-block path, against a plain copy
// loop and memcpy of the same bytes. The in-place converters are timed alone: each
// iteration refreshes a batch of blocks untimed and times the conversion of the batch
// (one clock pair per 16 blocks), and the copy peers are timed the same way. The
// converters and their peers run in cache (blocks of 2 KB of 32-bit samples, a batch of
// 16) and out of it (one block of 8 MB); the argument is the block's bytes.

#include "engine/bsio/BsioHost.h"
#include "engine/bsio/BsioSampleConverters.h"
#include "engine/output/OutputConversion.h"
#include "engine/tests/support/FakeBsioDriver.h"
#include "PeerRatios.h"
#include "PlainCopy.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace lumetra {
namespace {

constexpr int32_t kFrames = 512;
// Blocks converted between two clock reads: 32 KB, which stays in the second-level cache.
constexpr int32_t kBatch = 16;
constexpr int32_t kInCache = 2048, kOutOfCache = 8 << 20;

std::vector<uint8_t> floatBlock(int32_t frames = kFrames)
{
    std::vector<uint8_t> b(size_t(frames) * 4);
    for (int32_t n = 0; n < frames; ++n) {
        const float x = 0.9f * std::sin(0.01f * float(n));
        std::memcpy(b.data() + 4 * n, &x, 4);
    }
    return b;
}

std::vector<uint8_t> intBlock(int32_t frames = kFrames)
{
    std::vector<uint8_t> b(size_t(frames) * 4);
    for (int32_t n = 0; n < frames; ++n) {
        const int32_t x = int32_t(2e9 * std::sin(0.01 * n));
        std::memcpy(b.data() + 4 * n, &x, 4);
    }
    return b;
}

// Refreshes the batch from `src` untimed, then times `work` over it.
template <class Work>
void timedBatches(benchmark::State& state, const std::vector<uint8_t>& src, std::vector<uint8_t>& batch, Work work,
                  int32_t blocks = kBatch)
{
    for (auto _ : state) {
        for (int32_t k = 0; k < blocks; ++k)
            std::memcpy(batch.data() + size_t(k) * src.size(), src.data(), src.size());
        benchmark::ClobberMemory();
        const auto start = std::chrono::steady_clock::now();
        for (int32_t k = 0; k < blocks; ++k)
            work(batch.data() + size_t(k) * src.size());
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(src.size() / 4) * blocks);
    state.SetBytesProcessed(state.iterations() * int64_t(src.size()) * blocks);
}

// The block of `bytes` (32-bit samples) and how many go in one timed batch.
int32_t framesOf(const benchmark::State& state) { return int32_t(state.range(0) / 4); }
int32_t batchOf(const benchmark::State& state) { return state.range(0) <= kInCache ? kBatch : 1; }

// The peers: a block's samples at 2, 3 or 4 bytes each (the second argument), read and
// written once, by the copy loop and by memcpy. At 4 bytes they copy what a conversion from
// 32-bit samples reads; at the output's width, what it writes.
template <bool kLibrary>
void BM_Copy(benchmark::State& state)
{
    const int32_t frames = framesOf(state), blocks = batchOf(state);
    auto src = intBlock(frames);
    src.resize(size_t(frames) * size_t(state.range(1)));
    std::vector<uint8_t> batch(src.size() * size_t(blocks)), out(src.size());
    timedBatches(state, src, batch, [&](uint8_t* block) {
        if constexpr (kLibrary)
            std::memcpy(out.data(), block, src.size());
        else
            copyBytes(out.data(), block, src.size());
    }, blocks);
    state.SetLabel(kLibrary ? "memcpy" : cloneInstructionSet());
}
BENCHMARK(BM_Copy<false>)->Name("BM_CopyLoop")->ArgsProduct({{kInCache, kOutOfCache}, {2, 3, 4}})->UseManualTime();
BENCHMARK(BM_Copy<true>)->Name("BM_Memcpy")->ArgsProduct({{kInCache, kOutOfCache}, {2, 3, 4}})->UseManualTime();

template <void (*Convert)(void*, int32_t), bool kFloatSource>
void BM_Convert(benchmark::State& state)
{
    const int32_t frames = framesOf(state), blocks = batchOf(state);
    const auto src = kFloatSource ? floatBlock(frames) : intBlock(frames);
    std::vector<uint8_t> batch(src.size() * size_t(blocks));
    timedBatches(state, src, batch, [frames](uint8_t* block) { Convert(block, frames); }, blocks);
}
#define LUMETRA_CONVERT(fn, floatSource) \
    BENCHMARK(BM_Convert<fn, floatSource>)->Name("BM_Convert/" #fn)->Arg(kInCache)->Arg(kOutOfCache)->UseManualTime()
LUMETRA_CONVERT(floatToInt16, true);
LUMETRA_CONVERT(floatToInt24, true);
LUMETRA_CONVERT(floatToInt32, true);
LUMETRA_CONVERT(int32ToFloat, false);
LUMETRA_CONVERT(int16ToFloat, false);
LUMETRA_CONVERT(int24ToFloat, false);
LUMETRA_CONVERT(int32ToInt16, false);
LUMETRA_CONVERT(int16ToInt32, false);
LUMETRA_CONVERT(int24ToInt32, false);
LUMETRA_CONVERT(int24ToInt16, false);
LUMETRA_CONVERT(int32ToInt24, false);
LUMETRA_CONVERT(int16ToInt24, false);

void swap4(void* b, int32_t n) { swapSampleBytes(b, 4, n); }
void swap3(void* b, int32_t n) { swapSampleBytes(b, 3, n); }
void align16(void* b, int32_t n) { alignContainer(b, 16, 2, true, n); }
void align24(void* b, int32_t n) { alignContainer(b, 8, 3, false, n); }
void align24Foreign(void* b, int32_t n) { alignContainer(b, 8, 3, true, n); }
void align32Foreign(void* b, int32_t n) { alignContainer(b, 8, 4, true, n); }
LUMETRA_CONVERT(swap4, false);
LUMETRA_CONVERT(swap3, false);
LUMETRA_CONVERT(align16, false);
LUMETRA_CONVERT(align24, false);
LUMETRA_CONVERT(align24Foreign, false);
LUMETRA_CONVERT(align32Foreign, false);
#undef LUMETRA_CONVERT

// Output routines: two float channels in, one driver pair out, floats cleared.
void BM_OutputMemcpy(benchmark::State& state)
{
    const auto src = floatBlock();
    std::vector<uint8_t> l(src.size()), r(src.size()), a(src.size()), b(src.size());
    for (auto _ : state) {
        std::memcpy(l.data(), src.data(), src.size());
        std::memcpy(r.data(), src.data(), src.size());
        std::memcpy(a.data(), l.data(), l.size());
        std::memcpy(b.data(), r.data(), r.size());
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames * 2);
}
BENCHMARK(BM_OutputMemcpy);

const struct OutputFormat {
    int32_t container, shift, code;
    bool le;
} kFormats[] = {{32, 0, 4, false}, {16, 0, 3, false}, {16, 0, 17, true}, {24, 0, 2, false},
                {24, 0, 16, true}, {32, 0, 1, false}, {32, 0, 15, true}, {32, 8, 9, false}};
const char* const kFormatNames[] = {"float", "int16 BE", "int16 LE", "int24 BE", "int24 LE", "int32 BE", "int32 LE", "int32 shifted BE"};

void BM_Output(benchmark::State& state)
{
    const auto& f = kFormats[state.range(0)];
    const bool ramp = state.range(1) != 0;
    const auto src = floatBlock();
    std::vector<float> l(kFrames), r(kFrames);
    std::vector<uint8_t> a(kFrames * 4), b(kFrames * 4);
    OutputPairTarget t;
    t.buffers[0] = a.data();
    t.buffers[1] = b.data();
    t.containerBits = f.container;
    t.shift = f.shift;
    t.littleEndian = f.le;
    t.formatCode = f.code;
    BusOutputGains gains;
    gains.setOutputGains(2, 0.8, 0.7);
    gains.snapToTargets();
    for (auto _ : state) {
        std::memcpy(l.data(), src.data(), src.size());
        std::memcpy(r.data(), src.data(), src.size());
        if (ramp)
            gains.silenceCurrent();
        convertOutputs(gains, 2, t, l.data(), r.data(), kFrames);
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames * 2);
    state.SetLabel(std::string(kFormatNames[state.range(0)]) + (ramp ? ", ramp" : ""));
}
BENCHMARK(BM_Output)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1}});

// The main pair as one mono sum on both outputs, steady gains.
void BM_OutputMono(benchmark::State& state)
{
    const auto& f = kFormats[state.range(0)];
    const auto src = floatBlock();
    std::vector<float> l(kFrames), r(kFrames);
    std::vector<uint8_t> a(kFrames * 4), b(kFrames * 4);
    OutputPairTarget t;
    t.buffers[0] = a.data();
    t.buffers[1] = b.data();
    t.containerBits = f.container;
    t.shift = f.shift;
    t.littleEndian = f.le;
    t.formatCode = f.code;
    BusOutputGains gains;
    gains.setMainGains(0.8, 0.7);
    gains.monoOutput.store(true);
    gains.snapToTargets();
    for (auto _ : state) {
        std::memcpy(l.data(), src.data(), src.size());
        std::memcpy(r.data(), src.data(), src.size());
        convertOutputs(gains, 0, t, l.data(), r.data(), kFrames);
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames * 2);
    state.SetLabel(std::string(kFormatNames[state.range(0)]) + ", mono");
}
BENCHMARK(BM_OutputMono)->DenseRange(0, 7);

// One driver block through the host without a bus engine (input copy, output clearing,
// output-ready call), with two Int32 LSB inputs converted to float on demand.
void BM_BlockPath(benchmark::State& state)
{
    FakeBsioConfig config;
    config.inputType = kBsioInt32LSB;
    config.outputType = kBsioInt32LSB;
    config.preferredBlock = kFrames;
    FakeBsioHostSetup fake("Bench", config);
    FakeBsioDriver& driver = fake.driver;
    BsioHost& host = bsioHost();
    host.setTimeSmoothing(state.range(0) != 0);
    if (!host.loadDriver("Bench", "", true)) {
        state.SkipWithError("driver did not load");
        return;
    }
    host.setSampleFormat(kEngineFormatFloat);
    driver.runBlocks(20); // past the first eighth of a second
    for (auto _ : state) {
        driver.runBlocks(1);
        benchmark::DoNotOptimize(host.inputBufferByIndex(0));
        benchmark::DoNotOptimize(host.inputBufferByIndex(1));
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetLabel(state.range(0) ? "time smoothing" : "no smoothing");
    host.exit();
    host.setDriver(nullptr, nullptr);
}
BENCHMARK(BM_BlockPath)->Arg(0)->Arg(1);

// Each in-place converter against the copies of the bytes it reads (32-bit samples in)
// and of those it writes, at both block sizes.
void addRatioRows(PeerRatioReporter& reporter)
{
    const struct {
        const char* name;
        int32_t inBytes, outBytes;
    } converters[] = {{"floatToInt16", 4, 2}, {"floatToInt24", 4, 3}, {"floatToInt32", 4, 4},
                      {"int32ToFloat", 4, 4}, {"int16ToFloat", 2, 4}, {"int24ToFloat", 3, 4},
                      {"int32ToInt16", 4, 2}, {"int32ToInt24", 4, 3}};
    for (const int32_t size : {kInCache, kOutOfCache})
        for (const auto& c : converters) {
            const std::string block = joined({"/", std::to_string(size)});
            const std::string in = joined({block, "/", std::to_string(c.inBytes)});
            const std::string out = joined({block, "/", std::to_string(c.outBytes)});
            const int32_t batch = size <= kInCache ? kBatch : 1;
            reporter.add({joined({c.name, block}),
                          joined({"BM_Convert/", c.name, block}),
                          int64_t(size / 4) * batch,
                          {{"memcpy(in)", joined({"BM_Memcpy", in})},
                           {"copy loop(in)", joined({"BM_CopyLoop", in})},
                           {"memcpy(out)", joined({"BM_Memcpy", out})},
                           {"copy loop(out)", joined({"BM_CopyLoop", out})}}});
        }
}

} // namespace
} // namespace lumetra

int main(int argc, char** argv)
{
    return lumetra::runWithPeerRatios(
        argc, argv, lumetra::PeerRatioReporter::Clock::wall,
        lumetra::joined({"In-place converters against copies, copy loop in ", lumetra::cloneInstructionSet()}),
        [](lumetra::PeerRatioReporter& reporter) { lumetra::addRatioRows(reporter); });
}
