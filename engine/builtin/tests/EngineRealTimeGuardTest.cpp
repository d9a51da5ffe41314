// The real-time guard over the whole threaded engine: 10,000 blocks of disk streaming
// through EQ and sends, with the application changing volumes, EQ gains and send levels
// meanwhile, on the virtual device's own clock thread, on ALSA's null PCM and on a JACK
// server's dummy driver (a jackd of the test's own). The audio
// thread's callback takes no lock, waits for nothing, allocates nothing and makes no
// system call; the thread allocates nothing between blocks either.

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/EngineCalls.h"
#include "engine/EngineStatus.h"
#include "engine/bsio/BsioHost.h"
#include "engine/builtin/tests/VirtualDeviceWorld.h"
#include "engine/channels/ChannelPool.h"
#include "engine/threads/EngineThreads.h"
#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "engine/tests/support/RealTimeInterposer.h"
#include "platform/audio/AlsaAudio.h"
#include "platform/audio/JackAudio.h"
#include "platform/audio/tests/JackTestServer.h"
#include "platform/audio/VirtualAudio.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace audio;
using namespace std::chrono_literals;

constexpr int32_t kChannels = 8;
constexpr int32_t kWarmBlocks = 1000;  // past the switch-on catch-up, every setup adopted
constexpr int32_t kGuardedBlocks = 10000;
constexpr int32_t kFileFrames = 70 * 44100;
constexpr uint32_t kJackRate = 192000;  // the JACK server's

std::string gPath;
std::atomic<bool> gQueued[kChannels];
std::atomic<int64_t> gBlocks{0};

// Every channel streams the file from disk, each from its own point in it.
int32_t feedFromDisk(int32_t, int32_t, uint32_t channel) {
    if (channel >= uint32_t(kChannels) || gQueued[channel].exchange(true)) return 1;
    EnginePlayRequest r;
    r.file = gPath.c_str();
    r.channel = int32_t(channel);
    r.start = 0;
    r.offset = int32_t(channel) * 4410;
    r.length = kFileFrames - r.offset;
    r.kind = 2;  // 16-bit mono
    engineQueuePlayRequest(r);
    return 1;
}

// A bus client: runs on the audio thread once per block; from its first block on the
// thread's every allocation counts.
// Counts the blocks that play.
void countBlock(void*, bool running) {
    if (!running)
        return;
    if (gBlocks.fetch_add(1, std::memory_order_relaxed) == 0) watchCallingThread();
}

enum class Device { virtualClock, alsaNull, jackDummy };

class EngineRealTimeGuard : public ::testing::TestWithParam<Device> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/lumetra-guard-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        gPath = folder_ + "/tone.raw";
        std::string bytes(size_t(kFileFrames) * 2, '\0');
        for (int32_t n = 0; n < kFileFrames; ++n) {
            const auto v = uint16_t((n * 97) & 0x3fff);
            bytes[size_t(2 * n)] = char(v >> 8);
            bytes[size_t(2 * n + 1)] = char(v);
        }
        std::ofstream(gPath, std::ios::binary) << bytes;
        for (auto& q : gQueued) q = false;
        gBlocks = 0;

        freshVirtualDeviceWorld();
        engineCallsReset();
        bsioHostReset();
        engineThreads().reset();  // threads on: the engine runs as the program runs it
        // The program's own clock: the virtual device's test clock locks the device's state.
        setEngineHostClock(nullptr);
        if (GetParam() == Device::alsaNull) {
            std::ofstream(folder_ + "/asound.conf") << "pcm.!default { type null }\n"
                                                       "pcm.guardnull { type null }\n";
            setenv("ALSA_CONFIG_PATH", (folder_ + "/asound.conf").c_str(), 1);
            snd_config_update_free_global();
            alsa_ = std::make_unique<AlsaAudio>(std::vector<std::string>{"guardnull"});
            installBackends({alsa_.get()});
        } else if (GetParam() == Device::jackDummy) {
#if defined(__SANITIZE_THREAD__)
            // Under ThreadSanitizer the engine misses most of a real-time server's periods.
            GTEST_SKIP() << "the JACK server's periods are checked in the other trees";
#endif
            // In real time: the engine's transport follows the host clock. The guard counts
            // what the audio thread does in a block, not when the block comes: at 192 kHz the
            // server's 256-frame periods come four times as often as at 48 kHz, so the 11,000
            // blocks take 15 s instead of a minute.
            jackd_ = std::make_unique<audio::testing::JackTestServer>(
                256, 0, std::vector<std::string>{"-r", std::to_string(kJackRate)});
            LUMETRA_NEED_JACK(*jackd_);
            JackAudioOptions options;
            options.serverName = jackd_->name();
            jack_ = std::make_unique<JackAudio>(options);
            ASSERT_TRUE(jack_->present());
            installBackends({jack_.get()});
        } else {
            // The device's own thread, as fast as the engine goes.
            VirtualAudio::instance().setClockMode(ClockMode::freewheel);
        }
    }
    void TearDown() override {
        engineSetChannelFeeder(nullptr);
        engineCallsReset();
        engineThreads().reset();
        bsioHostReset();
        releaseVirtualDeviceWorld();
        resetBackends();
        alsa_.reset();
        jack_.reset();
        jackd_.reset();
        if (GetParam() == Device::alsaNull) {
            snd_config_update_free_global();
            unsetenv("ALSA_CONFIG_PATH");
        }
        std::filesystem::remove_all(folder_);
    }

    // The engine opened on the parameter's device, by name where it has one.
    int32_t openParamDevice() const {
        if (GetParam() == Device::alsaNull) setenv("LUMETRA_AUDIO_DEVICE", "guardnull", 1);
        if (GetParam() == Device::jackDummy) setenv("LUMETRA_AUDIO_DEVICE", "JACK", 1);
        const int32_t opened = engineOpen(nullptr);
        unsetenv("LUMETRA_AUDIO_DEVICE");
        return opened;
    }

    static bool waitBlocks(int64_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (gBlocks.load() < count && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        return gBlocks.load() >= count;
    }

    std::string folder_;
    std::unique_ptr<AlsaAudio> alsa_;
    std::unique_ptr<audio::testing::JackTestServer> jackd_;
    std::unique_ptr<JackAudio> jack_;
};

TEST_P(EngineRealTimeGuard, TenThousandBlocksOfStreamingThroughEqAndSendsTouchNothingTheAudioThreadMustNot) {
    ASSERT_TRUE(realTimeGuardCounts());
    ASSERT_TRUE(interposerCounts());
    const int32_t opened = openParamDevice();
    ASSERT_EQ(opened, 1) << std::hex << engineTakeErrorFlags(nullptr);
    if (GetParam() == Device::alsaNull) {
        char name[33] = {};
        ASSERT_EQ(engineGetCurrentDriverName(name), 1);
        EXPECT_STREQ(name, "guardnull");
    }
    if (GetParam() == Device::jackDummy) {
        char name[33] = {};
        ASSERT_EQ(engineGetCurrentDriverName(name), 1);
        EXPECT_STREQ(name, "JACK");
    }
    ASSERT_TRUE(engineThreads().threadsRunning());
    ASSERT_EQ(engineGetChannelCount(), kChannels);

    // Four EQ bands and four sends on every channel, the send busses open.
    for (int32_t c = 0; c < kChannels; ++c) {
        engineSetChannelParameter(c, 1, 12000, 12000, 0);
        for (int32_t band = 0; band < 4; ++band) {
            engineSetChannelParameterFloat(c, 3, 1.0f, 0, band);
            engineSetChannelParameterFloat(c, 5, 0.5f, 0, band);
        }
        for (int32_t slot = 0; slot < 4; ++slot) {
            ASSERT_EQ(engineRouteChannelSend(c, slot, -(slot + 1)), 1);
            engineSetChannelParameterFloat(c, 9, 0.5f, 0, slot);
            engineSetChannelParameterFloat(c, 10, 1.0f, 0, slot);
        }
    }
    for (int32_t slot = 0; slot < 4; ++slot) engineSetChannelParameterFloat(0, 14, 1.0f, 0, slot);
    ASSERT_EQ(engineAddBusClient(&countBlock, nullptr), 1);
    engineSetChannelFeeder(&feedFromDisk);
    ASSERT_EQ(engineLocate(0), 1);
    ASSERT_EQ(engineStart(), 0);
    ASSERT_TRUE(waitBlocks(kWarmBlocks)) << "the engine ran " << gBlocks.load() << " blocks";

    resetRealTimeCounts();
    resetInterposedCounts();
    const int64_t from = gBlocks.load();
    // The application's setters run all the while.
    for (int32_t round = 0; gBlocks.load() < from + kGuardedBlocks; ++round) {
        const int32_t c = round % kChannels;
        engineSetChannelParameter(c, 1, 8000 + round % 8000, 8000 + round % 7000, 0);
        engineSetChannelParameterFloat(c, 5, 0.25f + 0.05f * float(round % 10), 0, round % 4);
        engineSetChannelParameterFloat(c, 9, 0.1f * float(round % 8), 0, round % 4);
        if (round % 64 == 0) std::this_thread::yield();
        if (!waitBlocks(gBlocks.load() + (round % 16 == 0 ? 1 : 0))) break;
    }
    const int64_t ran = gBlocks.load() - from;
    const RealTimeCounts counts = realTimeCounts();
    const InterposedCounts calls = interposedCounts();
    const int32_t position = engineGetPlayPosition();
    engineStop();
    engineRemoveBusClient(&countBlock, nullptr);
    engineClose();

    EXPECT_GE(ran, kGuardedBlocks);
    EXPECT_GE(position, int32_t((kWarmBlocks + kGuardedBlocks - 400) * 256)) << "the transport played through";
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.frees, 0u);
    EXPECT_EQ(counts.violations, 0u);
    EXPECT_EQ(counts.threadAllocations, 0u) << "the audio thread allocated between blocks";
    EXPECT_EQ(counts.threadFrees, 0u) << "the audio thread freed between blocks";
    EXPECT_EQ(calls.locks, 0u);
    EXPECT_EQ(calls.waits, 0u);
    EXPECT_EQ(calls.systemCalls, 0u);
    RecordProperty("futexWakes", std::to_string(calls.wakes));
}

// The application moves the transport while the channels stream: locates during play,
// stops and starts, load queries. The housekeeping and disk threads relink, refill and
// close what blocks in progress read; afterwards every file slot is free again and the
// transport still plays.
TEST_P(EngineRealTimeGuard, LocatesStopsAndStartsDuringPlayLeaveEveryFileSlotFreeAfterTheStop) {
    const int32_t opened = openParamDevice();
    ASSERT_EQ(opened, 1) << std::hex << engineTakeErrorFlags(nullptr);
    ASSERT_TRUE(engineThreads().threadsRunning());
    ASSERT_EQ(engineAddBusClient(&countBlock, nullptr), 1);
    engineSetChannelFeeder(&feedFromDisk);
    ASSERT_EQ(engineLocate(0), 1);
    ASSERT_EQ(engineStart(), 0);
    ASSERT_TRUE(waitBlocks(200));

    for (int32_t round = 0; round < 40; ++round) {
        const int32_t at = (round * 7919 * 64) % (40 * 44100);
        if (round % 5 == 4) engineStop();
        // A locate while playing cues every channel again where the start picks it up.
        for (auto& q : gQueued) q = false;
        ASSERT_EQ(engineLocate(at), 1);
        ASSERT_EQ(engineStart(), at) << "the start answers where it starts";
        const int64_t until = gBlocks.load() + 8 + round % 8;
        while (gBlocks.load() < until) {
            float processing = -1.0f, shortfall = -1.0f;
            engineGetLoad(&processing, &shortfall);
            EXPECT_GE(shortfall, 0.0f);
            ASSERT_LE(shortfall, 1.0f);
            ASSERT_TRUE(waitBlocks(gBlocks.load() + 1)) << "round " << round;
        }
    }
    const int32_t before = engineGetPlayPosition();
    ASSERT_TRUE(waitBlocks(gBlocks.load() + 50));
    EXPECT_GT(engineGetPlayPosition(), before) << "the transport plays after the last start";

    engineStop();
    ChannelPool* pool = channelPool();
    ASSERT_NE(pool, nullptr);
    DiskFileList& files = pool->files();
    // The disk thread works off the closes the stop posted.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (files.countInState(kDiskFileFree) != files.slots() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(files.countInState(kDiskFileFree), files.slots())
        << "taken " << files.countInState(kDiskFileTaken) << ", opening " << files.countInState(kDiskFileOpening)
        << ", open " << files.countInState(kDiskFileOpen) << ", closing " << files.countInState(kDiskFileClosing);
    engineRemoveBusClient(&countBlock, nullptr);
    engineClose();
}

// The device is opened for capture only while a channel is armed, monitors or meters its
// input; each change reopens the device while every channel streams on.
TEST_P(EngineRealTimeGuard, ArmingMonitoringAndMeteringOpenTheInputsWhileTheChannelsPlayOn) {
    const int32_t opened = openParamDevice();
    ASSERT_EQ(opened, 1) << std::hex << engineTakeErrorFlags(nullptr);
    ASSERT_TRUE(engineThreads().threadsRunning());
    ASSERT_EQ(engineGetChannelCount(), kChannels);
    ASSERT_GE(bsioHost().activeInputs(), 2) << "the device has inputs to open";
    // What the device itself was asked for (the JACK backend's capture ports stay registered).
    auto deviceCaptures = [&] {
        if (GetParam() == Device::alsaNull) return alsa_->isCapturing(alsa_->devices().back());
        if (GetParam() == Device::virtualClock) {
            VirtualAudio& va = VirtualAudio::instance();
            const std::vector<uint32_t> usage = va.streamUsage(va.devices().front(), true);
            return std::any_of(usage.begin(), usage.end(), [](uint32_t on) { return on != 0; });
        }
        return bsioHost().inputsOpen();
    };
    EXPECT_FALSE(bsioHost().inputsOpen());
    EXPECT_FALSE(deviceCaptures()) << "nothing records or monitors: the device only plays";

    ASSERT_EQ(engineAddBusClient(&countBlock, nullptr), 1);
    engineSetChannelFeeder(&feedFromDisk);
    ASSERT_EQ(engineLocate(0), 1);
    ASSERT_EQ(engineStart(), 0);
    ASSERT_TRUE(waitBlocks(200));

    struct Step {
        const char* what;
        std::function<int32_t()> call;
        bool inputs;
    };
    const std::vector<Step> steps = {
        {"arm channel 1", [] { return engineSetChannelRecordArmed(1, 1); }, true},
        {"arm channel 5 too", [] { return engineSetChannelRecordArmed(1, 5); }, true},
        {"disarm channel 1", [] { return engineSetChannelRecordArmed(0, 1); }, true},
        {"disarm channel 5", [] { return engineSetChannelRecordArmed(0, 5); }, false},
        {"monitor channel 2", [] { return engineSetChannelMonitor(1, 2); }, true},
        {"monitor off", [] { return engineSetChannelMonitor(0, 2); }, false},
        {"meter channel 3", [] { engineSetInputMetering(3, 1); return 1; }, true},
        {"arm channel 3 while it meters", [] { return engineSetChannelRecordArmed(1, 3); }, true},
        {"metering off", [] { engineSetInputMetering(3, 0); return 1; }, true},
        {"recording stopped disarms", [] { engineSetRecording(0, 0); return 1; }, false},
    };
    for (const Step& step : steps) {
        const int32_t before = engineGetPlayPosition();
        ASSERT_EQ(step.call(), 1) << step.what;
        EXPECT_EQ(bsioHost().inputsOpen(), step.inputs) << step.what;
        EXPECT_EQ(deviceCaptures(), step.inputs) << step.what;
        EXPECT_TRUE(bsioHost().started()) << step.what;
        ASSERT_TRUE(waitBlocks(gBlocks.load() + 40)) << step.what;
        EXPECT_TRUE(channelPool()->running()) << step.what << ": the transport plays on";
        EXPECT_GT(engineGetPlayPosition(), before) << step.what << ": the channels stream on";
    }
    engineStop();
    engineRemoveBusClient(&countBlock, nullptr);
    engineClose();
}

INSTANTIATE_TEST_SUITE_P(Devices, EngineRealTimeGuard, ::testing::Values(Device::virtualClock, Device::alsaNull, Device::jackDummy),
                         [](const auto& p) {
                             return p.param == Device::alsaNull    ? "AlsaNull"
                                    : p.param == Device::jackDummy ? "JackDummy"
                                                                   : "VirtualClock";
                         });

}} // namespace
} // namespace lumetra
