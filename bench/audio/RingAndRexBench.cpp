// The audio ring stream carrying 16-bit stereo from a writer thread to a reader, against
// memcpy of the same bytes in the same 4096-byte blocks on one thread; and a 1000-slice
// REX2 loop (through the REX library's test double) read with readFrames in 4096-frame
// blocks, against copying the same number of float frames. Each reports "ratio": our time
// over the peer's, timed in the same run. The ring's writer yields where it would sleep,
// until the reader has made room, so the figure is the ring's own cost, not its 50-ms
// waits, and nothing is dropped.
#include "audio/AudioRegistration.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/files/streams/AudioRingStream.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"
#include "platform/rex/tests/double/Rex2DoubleFormat.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace lumetra {
namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// In place of the 50-ms sleep: yield until the reader has taken the ring below half full,
// which is what the writer waits for.
void waitForReader(void* context, int32_t)
{
    auto& ring = *static_cast<AudioRingStream*>(context);
    while ((ring.getLength() - ring.getPosition()) * 2 > ring.getCapacity())
        std::this_thread::yield();
}

constexpr int64_t kRingFrames = 1 << 22; // 16 MB of 16-bit stereo
constexpr int64_t kBlock = 1024;          // frames: 4096 bytes

void BM_RingAgainstMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> source(size_t(kRingFrames * 4)), sink(source.size());
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i * 31);
    double ring = 0, peer = 0;
    for (auto _ : state) {
        AudioRingStream stream(65536);
        stream.setNumChannels(2);
        stream.setBitsPerSample(16);
        stream.setSleeper(&waitForReader, &stream);
        const auto start = Clock::now();
        std::thread writer([&] {
            for (int64_t at = 0; at < kRingFrames; at += kBlock)
                stream.writeFrames(kBlock, source.data() + at * 4);
        });
        int64_t got = 0;
        while (got + stream.getDroppedFrames() < kRingFrames) {
            const int64_t n = stream.readFrames(kBlock, sink.data() + got * 4);
            got += n;
            if (n == 0)
                std::this_thread::yield();
        }
        writer.join();
        ring += seconds(start);
        benchmark::DoNotOptimize(sink.data());

        const auto copyStart = Clock::now();
        for (int64_t at = 0; at < kRingFrames; at += kBlock)
            std::memcpy(sink.data() + at * 4, source.data() + at * 4, size_t(kBlock * 4));
        benchmark::ClobberMemory();
        peer += seconds(copyStart);
        state.counters["dropped"] = double(stream.getDroppedFrames());
    }
    state.counters["ratio"] = ring / peer;
    state.counters["ring_MBps"] = double(kRingFrames * 4) * double(state.iterations()) / ring / 1e6;
    state.counters["memcpy_MBps"] = double(kRingFrames * 4) * double(state.iterations()) / peer / 1e6;
}
BENCHMARK(BM_RingAgainstMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RexLoopAgainstCopy(benchmark::State& state)
{
    static const bool started = [] {
        registerAudio();
        return FInitializer::runAll();
    }();
    (void)started;
    rex::RexDoubleLoop loop;
    loop.channels = 2;
    for (int32_t i = 0; i < 1000; ++i)
        loop.slices.push_back({i * 3840, 1000, 0});
    const std::string path = (std::filesystem::temp_directory_path() / "lumetra-bench-1000-slices.rx2").string();
    const std::string bytes = rex::makeRexDoubleFile(loop);
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    double ours = 0, peer = 0;
    std::vector<float> buffer(4096 * 2), copy;
    for (auto _ : state) {
        auto* p = new FNPath(path.c_str(), kPathFile);
        auto* file = new AudioFile(p);
        p->release();
        if (!file->openInMode(kAudioOpenRead)) {
            state.SkipWithError("the REX library's double is not beside the benchmark");
            file->release();
            return;
        }
        const int64_t frames = file->getLength();
        const auto start = Clock::now();
        for (int64_t at = 0; at < frames; at += 4096)
            file->readFrames(std::min<int64_t>(4096, frames - at), buffer.data());
        ours += seconds(start);
        file->close();
        file->release();

        std::vector<float> all(size_t(frames * 2), 0.25f);
        copy.resize(4096 * 2);
        const auto copyStart = Clock::now();
        for (int64_t at = 0; at < frames; at += 4096)
            std::memcpy(copy.data(), all.data() + at * 2, size_t(std::min<int64_t>(4096, frames - at) * 2) * sizeof(float));
        benchmark::ClobberMemory();
        peer += seconds(copyStart);
        state.counters["frames"] = double(frames);
    }
    state.counters["ratio"] = ours / peer;
    std::filesystem::remove(path);
}
BENCHMARK(BM_RexLoopAgainstCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace lumetra

BENCHMARK_MAIN();
