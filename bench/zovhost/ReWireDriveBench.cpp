// A device of another application with 40 active mono channels at 256 frames: one block's
// drive (the transport fields, the library's call with its 40 buffers, the 40 copies into
// the bus strips, the records back) against the plainest loop over the same bytes, 40
// buffers of 256 floats copied. The ratio of the two, measured in one run.
#include "engine/EngineCalls.h"
#include "engine/EngineRegistration.h"
#include "engine/bsio/BsioHost.h"
#include "engine/builtin/tests/VirtualDeviceWorld.h"
#include "engine/threads/EngineThreads.h"
#include "devices/core/PStudio.h"
#include "platform/audio/VirtualAudio.h"
#include "platform/dialogs/Alerts.h"
#include "platform/interapp/InterAppLibrary.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/deck/ZOVDeckHooks.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/rewire/ReWireRegistration.h"
#include "zovhost/rewire/ZOVReWireDevice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace lumetra;

// Builds a complete engine, deck and mixer on a virtual device, activates 40 channels of a scanned
// device, and times driveBlock() and a bare copy in turn within each iteration. BenchMixer owns
// the channels the deck asks for. Much of the state is process-wide, so the benchmark resets it
// before use and takes it down again at the end, also when the set-up fails. The two counters in
// nanoseconds and their ratio carry the result, since the library's own time covers both halves
// together.
constexpr int32_t kChannels = 40;
constexpr int32_t kFrames = 256;

// The deck's mixer: plain channels in mixer order.
class BenchMixer : public ZOVDeckMixer {
public:
    ~BenchMixer()
    {
        // Releases whatever deleteChannel() has not already taken out. The mixer is a local of the
        // benchmark, so this runs after the deck has been reset.
        for (ZOVChannel* c : channels)
            c->release();
    }
    int32_t getChannelCount() const override { return int32_t(channels.size()); }
    ZOVChannel* getChannel(int32_t i) const override { return i >= 0 && i < getChannelCount() ? channels[size_t(i)] : nullptr; }
    ZOVChannel* createChannel(uint32_t, bool, bool stereo) override
    {
        auto* channel = new ZOVChannel("ReWire", nullptr, -1, stereo);
        channel->setKind(ZOVChannel::kSubmixer);
        // The list keeps the reference from new; the caller gets a borrowed pointer.
        channels.push_back(channel);
        return channel;
    }
    void deleteChannel(ZOVChannel* channel) override
    {
        // Taken out of the list before the release, so getChannel() cannot hand out a channel that
        // has been given up. The others keep their order but move down one index.
        channels.erase(std::remove(channels.begin(), channels.end(), channel), channels.end());
        channel->release();
    }
    std::vector<ZOVChannel*> channels;
};

void BM_DriveFortyChannels(benchmark::State& state)
{
    // The benchmark library may call this function several times while it settles on an iteration
    // count; the static initialiser registers the classes on the first call only, in the order
    // written.
    static const bool registered = (registerEngine(), registerZovHost(), registerReWire(), true);
    (void)registered;
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    freshVirtualDeviceWorld();
    audio::VirtualAudio& va = audio::VirtualAudio::instance();
    // The device and the deck's stored buffer size are both set to 256 frames before the deck
    // starts, so that the engine opens with that block.
    va.setDeviceFrameSize(va.devices().front(), kFrames);
    auto* studio = new PStudio();
    studio->setDefaultValue(ZOVDeck::kDeviceName, "BSIOBufferSize", kFrames);
    engineCallsReset();
    bsioHostReset();
    engineThreads().setThreadsEnabled(false);
    AHostBusses::createInstance();
    ZOVDeck::resetForTesting();
    ZOVDeck::deckStartup();
    BenchMixer mixer;
    ZOVDeck* deck = ZOVDeck::get();
    deck->setMixer(&mixer);
    ::setenv(InterAppLibrary::kEnvironmentVariable, INTERAPP_TEST_LIBRARY, 1);
    ZOVReWireDevice::resetForTesting();
    ZOVReWireDevice* rack = nullptr;
    const bool open = deck->activatePorts();
    const int32_t block = engineGetBlockSize();
    // With any other block size the drive and the copy would handle different amounts of data, so
    // rack stays null and the run is skipped.
    if (open && block == kFrames && ZOVReWireDevice::scanDevices())
        rack = ZOVReWireDevice::findScanned(1);
    if (rack && rack->activatePorts())
        for (int32_t c = 0; c < kChannels; ++c)
            rack->activateChannel(c);
    // Single activations are not checked above; this count catches any that failed.
    if (!rack || rack->getActiveCount() != kChannels) {
        const std::string why = "the device's 40 channels are not in the mixer (engine " + std::to_string(open) +
                                ", block " + std::to_string(block) + ", device " + std::to_string(rack != nullptr) +
                                ", active " + std::to_string(rack ? rack->getActiveCount() : 0) + ")";
        state.SkipWithError(why.c_str());
    } else {
        // 40 buffers of 256 floats make 10,240 samples, or 40,960 bytes, copied per iteration.
        std::vector<float> from(size_t(kChannels) * kFrames, 0.25f), to(from.size());
        double drive = 0.0, copy = 0.0;
        for (auto _ : state) {
            auto t0 = std::chrono::steady_clock::now();
            rack->driveBlock(true);
            // This reading ends the drive and starts the copy, so both are measured side by side
            // in every iteration.
            auto t1 = std::chrono::steady_clock::now();
            for (int32_t c = 0; c < kChannels; ++c)
                std::memcpy(to.data() + size_t(c) * kFrames, from.data() + size_t(c) * kFrames, kFrames * sizeof(float));
            // Makes the copied data count as used before the second interval ends, so the copies
            // cannot be dropped.
            benchmark::DoNotOptimize(to.data());
            auto t2 = std::chrono::steady_clock::now();
            drive += std::chrono::duration<double>(t1 - t0).count();
            copy += std::chrono::duration<double>(t2 - t1).count();
        }
        // Seconds summed over the run become nanoseconds per block: 0.002 s over 1,000 iterations
        // gives 2,000.
        state.counters["drive_ns"] = 1e9 * drive / double(state.iterations());
        state.counters["copy_ns"] = 1e9 * copy / double(state.iterations());
        state.counters["ratio"] = copy > 0.0 ? drive / copy : 0.0;
    }
    // The device goes first, while the deck and busses it was activated with still exist; rack is
    // not used after this.
    ZOVReWireDevice::resetForTesting();
    ::unsetenv(InterAppLibrary::kEnvironmentVariable);
    deck->deactivatePorts(false);
    ZOVDeck::resetForTesting();
    AHostBusses::destroyInstance();
    engineCallsReset();
    engineThreads().reset();
    bsioHostReset();
    releaseVirtualDeviceWorld();
    studio->release();
    // The backend points at the local alerts object, so it is cleared before that object goes out
    // of scope.
    dialogs::setAlertBackend(nullptr);
}
BENCHMARK(BM_DriveFortyChannels)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
