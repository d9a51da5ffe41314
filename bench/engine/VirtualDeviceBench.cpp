// N mono 16-bit channels, each streaming from a file on disk (the page cache), through the
// whole engine over the built-in driver on the virtual device at 44.1 kHz and 256 frames.
//
// BM_VirtualDeviceRealTime/N: the threaded clock, each block on its deadline, for
// LUMETRA_BENCH_SECONDS of audio (default 60). The peer is real time: `shortage` and
// `overload` are 1 when the disk or the render fell behind at any point (the largest N with
// both 0 is the figure), `realtime` is audio seconds per wall second.
// BM_VirtualDeviceFreewheel/N: the same from memory streams without deadlines: `realtime`
// is how many times faster than real time the engine renders. (From disk the freewheeling
// engine outruns its prefetch, which the housekeeping thread tops up every 100 ms of real
// time, and its channels starve.)
// `playing` counts the channels still playing at the end, `cpu_per_audio_s` the processor
// seconds of all threads per second of audio.

#include <benchmark/benchmark.h>

#include "bench/BenchSeconds.h"

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/EngineCalls.h"
#include "engine/EngineLifecycle.h"
#include "engine/EngineStatus.h"
#include "engine/bsio/BsioHost.h"
#include "engine/bus/BusEngine.h"
#include "engine/builtin/tests/VirtualDeviceWorld.h"
#include "engine/channels/ChannelPool.h"
#include "engine/channels/PlaybackChannel.h"
#include "platform/audio/VirtualAudio.h"

namespace lumetra {
namespace {

using namespace audio;

constexpr int32_t kRate = 44100;

using bench::benchSeconds;

// One file of 16-bit big-endian noise, long enough for the run and the start.
const std::string& sourceFile() {
    static const std::string path = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "lumetra-bench-virtual";
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = folder / "source.raw";
        const auto frames = static_cast<size_t>((benchSeconds() + 5) * kRate);
        std::vector<char> bytes(frames * 2);
        uint32_t seed = 12345;
        for (char& b : bytes) {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<char>(seed >> 24);
        }
        if (FILE* f = std::fopen(file.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return file.string();
    }();
    return path;
}

bool gFromDisk = true;

int32_t feedFile(int32_t from, int32_t to, uint32_t channel) {
    const auto frames = static_cast<int32_t>((benchSeconds() + 5) * kRate);
    if (from >= frames || to <= 0) return 1;
    static std::vector<uint8_t> memory(static_cast<size_t>(frames) * 2, 0x11);
    EnginePlayRequest r;
    r.channel = static_cast<int32_t>(channel);
    if (gFromDisk)
        r.file = sourceFile().c_str();
    else
        r.memory = memory.data();
    r.length = frames;
    r.kind = 2;
    r.bits = 16;
    engineQueuePlayRequest(r);
    return 1;
}


// Processor time of every thread of the process.
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Opens the engine with `channels` channels on the virtual device, in `mode`, and plays.
bool openAndPlay(int32_t channels, ClockMode mode) {
    // The engine keeps the device's time, which the freewheeling clock runs ahead of.
    freshVirtualDeviceWorld();
    registerCoreAudioDriver();
    engineCallsReset();
    bsioHostReset();
    sourceFile();
    EngineSettings settings;
    settings.channels = static_cast<int16_t>(channels);
    settings.bufferCount = static_cast<int16_t>(8 * channels);
    settings.bufferSize = 32768;
    uint8_t record[EngineSettings::kSize] = {};
    writeEngineSettings(settings, record);
    if (engineOpen(record) != 1) return false;
    engineSetChannelFeeder(&feedFile);
    if (engineLocate(0) != 1) return false;
    VirtualAudio::instance().setClockMode(mode);
    engineStart();
    return true;
}

void closeEngine() {
    engineSetChannelFeeder(nullptr);
    engineCallsReset();
    VirtualAudio::instance().setClockMode(ClockMode::manual);
    bsioHostReset();
    releaseVirtualDeviceWorld();
}

void run(benchmark::State& state, ClockMode mode, bool fromDisk) {
    gFromDisk = fromDisk;
    const auto channels = static_cast<int32_t>(state.range(0));
    const double seconds = benchSeconds();
    double shortage = 0, overload = 0, realtime = 0, playing = 0, load = 0;
    for (auto _ : state) {
        if (!openAndPlay(channels, mode)) {
            state.SkipWithError("the engine could not be opened on the virtual device");
            closeEngine();
            return;
        }
        VirtualAudio& va = VirtualAudio::instance();
        const DeviceID device = va.devices().front();
        // Past the start's catch-up, then measured.
        while (va.sampleTime(device) < uint64_t(2 * kRate)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        engineTakeDiskShortage();
        engineTakePendingReport();
        const uint64_t from = va.sampleTime(device);
        const auto begin = std::chrono::steady_clock::now();
        const double cpuBegin = processCpuSeconds();
        const auto target = from + static_cast<uint64_t>(seconds * kRate);
        while (va.sampleTime(device) < target) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        const double audio = static_cast<double>(va.sampleTime(device) - from) / kRate;
        load = (processCpuSeconds() - cpuBegin) / audio;
        playing = 0;
        for (int32_t c = 0; c < channels; ++c)
            if (channelPool()->channel(c)->playing.load()) ++playing;
        shortage = engineTakeDiskShortage() ? 1 : 0;
        overload = engineTakePendingReport() ? 1 : 0;
        realtime = audio / wall;
        closeEngine();
    }
    state.counters["shortage"] = shortage;
    state.counters["overload"] = overload;
    state.counters["realtime"] = realtime;
    state.counters["playing"] = playing;
    state.counters["cpu_per_audio_s"] = load;
}

void BM_VirtualDeviceRealTime(benchmark::State& state) { run(state, ClockMode::threaded, true); }
void BM_VirtualDeviceFreewheel(benchmark::State& state) { run(state, ClockMode::freewheel, false); }

BENCHMARK(BM_VirtualDeviceRealTime)->Arg(64)->Arg(256)->Arg(502)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_VirtualDeviceFreewheel)->Arg(64)->Arg(256)->Arg(502)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace lumetra

BENCHMARK_MAIN();
