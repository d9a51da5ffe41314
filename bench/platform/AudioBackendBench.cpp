// The I/O thread's CPU time per block on ALSA's null PCM (S32 at 48 kHz, 256 frames, so the
// conversion is measured) and the JACK device's process callback on a jackd of the
// benchmark's own (the dummy driver's 256-frame blocks at 192 kHz, four times as often as at
// 48 kHz; the output ports only, as on the others) against the virtual device's freewheeling
// thread at the same load. The counter period_share is the CPU time per block as a share of a
// 256-frame block's period at 48 kHz, for every backend; it is this process's time, so the JACK
// server's own share is not in it.

#include <benchmark/benchmark.h>

#include <alsa/asoundlib.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/BenchSeconds.h"
#include "platform/audio/AlsaAudio.h"
#include "platform/audio/JackAudio.h"
#include "platform/audio/tests/JackTestServer.h"
#include "platform/audio/VirtualAudio.h"

namespace lumetra::audio {
namespace {

constexpr double kRate = 48000.0;
constexpr double kJackRate = 192000.0;  // the JACK server's: its blocks come four times as often
constexpr uint32_t kFrames = 256;
const uint64_t kBlocks = uint64_t(lumetra::bench::benchScaled(20000, 200));

std::atomic<uint64_t> gBlocks{0};

Status fillProc(DeviceID, const TimeStamp*, const BufferList*, const TimeStamp*, BufferList* output,
                const TimeStamp*, void*) {
    if (output && output->numberBuffers > 0) {
        auto* samples = static_cast<float*>(output->buffers[0].data);
        const uint32_t count = output->buffers[0].dataByteSize / 4;
        for (uint32_t i = 0; i < count; ++i) samples[i] = 0.25f;
    }
    gBlocks.fetch_add(1, std::memory_order_relaxed);
    return kNoError;
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU seconds per block while the started device runs kBlocks blocks.
double measure() {
    while (gBlocks.load() < 100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const uint64_t from = gBlocks.load();
    const double begin = processCpuSeconds();
    while (gBlocks.load() < from + kBlocks) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return (processCpuSeconds() - begin) / static_cast<double>(gBlocks.load() - from);
}

// Runs the device with the filling procedure and reports its CPU time per block.
void runBlocks(benchmark::State& state, Backend& backend, DeviceID device) {
    gBlocks = 0;
    backend.deviceAddIOProc(device, fillProc, nullptr);
    backend.deviceStart(device, fillProc);
    const double perBlock = measure();
    backend.deviceStop(device, fillProc);
    backend.deviceRemoveIOProc(device, fillProc);
    state.SetIterationTime(perBlock);
    state.counters["period_share"] = perBlock / (kFrames / kRate);
}

void BM_AlsaNullPcmBlock(benchmark::State& state) {
    const auto channels = static_cast<uint32_t>(state.range(0));
    const std::string folder = std::filesystem::temp_directory_path() / "lumetra-alsa-bench";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/asound.conf") << "pcm.!default { type null }\n";
    setenv("ALSA_CONFIG_PATH", (folder + "/asound.conf").c_str(), 1);
    snd_config_update_free_global();
    for (auto _ : state) {
        AlsaAudio alsa;
        const DeviceID device = alsa.devices().front();
        StreamID stream = 0;
        uint32_t size = sizeof stream;
        alsa.deviceGetProperty(device, 0, false, kDeviceStreams, &size, &stream);
        StreamFormat format{};
        format.sampleRate = kRate;
        format.channelsPerFrame = channels;
        format.bitsPerChannel = 32;
        const uint32_t frames = kFrames;
        if (alsa.streamSetProperty(stream, 0, kStreamPhysicalFormat, sizeof format, &format) != kNoError ||
            alsa.deviceSetProperty(device, 0, false, kDeviceBufferFrameSize, 4, &frames) != kNoError) {
            state.SkipWithError("the null PCM refused the format");
            break;
        }
        runBlocks(state, alsa, device);
    }
    unsetenv("ALSA_CONFIG_PATH");
    std::filesystem::remove_all(folder);
}

void BM_JackDummyBlock(benchmark::State& state) {
    const auto channels = static_cast<uint32_t>(state.range(0));
    // 256-frame blocks at 192 kHz, one every 1.3 ms: the blocks take seconds, not minutes. (The
    // dummy driver's wait option would not do it: it sets the period, 24 frames for 500 µs.)
    testing::JackTestServer server(kFrames, 0, {"-r", std::to_string(int(kJackRate))});
    if (!server.running()) {
        state.SkipWithError(server.why().c_str());
        return;
    }
    for (auto _ : state) {
        JackAudioOptions options;
        options.serverName = server.name();
        options.connectPorts = false;
        JackAudio jack(options);
        const DeviceID device = jack.device();
        StreamID stream = 0;
        uint32_t size = sizeof stream;
        jack.deviceGetProperty(device, 0, false, kDeviceStreams, &size, &stream);
        StreamFormat format{};
        format.sampleRate = kJackRate;  // a JACK device takes its server's rate only
        format.formatID = kFormatLinearPCM;
        format.formatFlags = kFormatFlagIsFloat | kFormatFlagIsPacked;
        format.channelsPerFrame = channels;
        format.bitsPerChannel = 32;
        alignas(StreamUsage) uint8_t usage[streamUsageSize(1)] = {};
        reinterpret_cast<StreamUsage*>(usage)->numberStreams = 1;  // input off
        if (jack.streamSetProperty(stream, 0, kStreamPhysicalFormat, sizeof format, &format) != kNoError ||
            jack.deviceSetProperty(device, 0, true, kDeviceStreamUsage, sizeof usage, usage) != kNoError) {
            state.SkipWithError("the JACK device refused the format");
            break;
        }
        runBlocks(state, jack, device);
    }
}

void BM_VirtualDeviceBlock(benchmark::State& state) {
    const auto channels = static_cast<uint32_t>(state.range(0));
    VirtualAudio& va = VirtualAudio::instance();
    for (auto _ : state) {
        va.reset();
        VirtualDeviceSpec spec;
        spec.frameSize = kFrames;
        spec.output.streams.push_back({{{kRate, channels, 32}}, 0});
        const DeviceID device = va.addDevice(spec);
        va.setClockMode(ClockMode::freewheel);
        runBlocks(state, va, device);
        va.setClockMode(ClockMode::manual);
        va.reset();
    }
}

BENCHMARK(BM_AlsaNullPcmBlock)->Arg(2)->Arg(32)->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JackDummyBlock)->Arg(2)->Arg(32)->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VirtualDeviceBlock)->Arg(2)->Arg(32)->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace lumetra::audio
BENCHMARK_MAIN();
