// The whole engine over the built-in driver on the virtual device: what a headless render
// or a machine without a sound card runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/EngineCalls.h"
#include "engine/EngineLifecycle.h"
#include "engine/EngineStatus.h"
#include "engine/bsio/BsioHost.h"
#include "engine/bus/BusEngine.h"
#include "engine/builtin/tests/TestSine.h"
#include "engine/builtin/tests/VirtualDeviceWorld.h"
#include "engine/channels/ChannelPool.h"
#include "engine/channels/Recorder.h"
#include "engine/channels/ScrubPlayer.h"
#include "engine/threads/EngineThreads.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/audio/VirtualAudio.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace audio;

constexpr int32_t kFrames = 44100;
constexpr int32_t kStart = 2 * 44100;

std::vector<uint8_t> gSine;

int32_t feedSine(int32_t from, int32_t to, uint32_t channel) {
    if (channel != 0 || from >= kStart + kFrames || to <= kStart) return 1;
    engineQueuePlayRequest(testing::sineRequest(gSine, kStart));
    return 1;
}

class EngineOnVirtualDevice : public ::testing::Test {
protected:
    void SetUp() override {
        freshVirtualDeviceWorld();
        engineCallsReset();
        bsioHostReset();
        // Housekeeping and disk passes run here, between the device's cycles.
        engineThreads().setThreadsEnabled(false);
        engineErrorFlags().clear();
        gSine = testing::sineWords(kFrames);
    }
    void TearDown() override {
        engineSetChannelFeeder(nullptr);
        engineCallsReset();
        engineThreads().reset();
        bsioHostReset();
        releaseVirtualDeviceWorld();
    }
    static void cycle(DeviceID device, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            VirtualAudio::instance().runCycles(1, {device});
            if (Recorder* recorder = audioRecorder()) recorder->serviceDisk();
            channelPool()->clusters().service();
            if (i % 16 == 0) channelPool()->housekeeping();
        }
    }
};

TEST_F(EngineOnVirtualDevice, OpensTheVirtualDevicePlaysAMemoryRequestAndRecordsItsLoopback) {
    VirtualAudio& va = VirtualAudio::instance();
    const DeviceID device = va.devices().front();
    // The device hears its own left output on its right input.
    va.setLoopback(device, 0, device, 1);

    ASSERT_EQ(engineOpen(nullptr), 1) << std::hex << engineTakeErrorFlags(nullptr);
    char name[33] = {};
    ASSERT_EQ(engineGetCurrentDriverName(name), 1);
    EXPECT_STREQ(name, "Virtual Audio") << "the default name matches no device: the first one serves";
    EXPECT_TRUE(bsioHost().started());
    EXPECT_EQ(engineGetBlockSize(), 256);
    EXPECT_EQ(engineGetSampleRate(), 44100.0);
    EXPECT_EQ(engineSetTimeCodeRead(0, 1), 0) << "the built-in driver reads no time code";

    testing::TempFolder folder;
    const std::string take = folder / "take.raw";
    testing::writeFile(take, std::string(44, 'H'));
    ASSERT_EQ(engineSetRecordFile(take.c_str(), 44, 1), 1);
    ASSERT_EQ(engineSetChannelRecordArmed(1, 1), 1);

    engineSetChannelParameter(0, 1, 16384, 16384, 0);  // unity volume
    engineSetChannelFeeder(&feedSine);
    ASSERT_EQ(engineLocate(0), 1);
    channelPool()->clusters().service();
    va.enableCapture(device, true);
    ASSERT_EQ(engineStart(), 0);
    ASSERT_EQ(engineSetRecording(1, 0x2), 0x2u);
    // The sine starts two seconds in, once the start's catch-up is over.
    for (int32_t i = 0; i < 2000 && engineGetPlayPosition() < kStart + 25000; ++i) cycle(device, 1);
    ASSERT_FALSE(busEngine()->catchingUp());
    engineSetRecording(0, 0x2);
    cycle(device, 4);
    engineStop();

    // The output: the sine at one gain per side, sample for sample, from its first frame.
    const std::vector<float> out = va.captured(device);
    const size_t frames = out.size() / 2;
    size_t first = 0;
    while (first < frames && out[2 * first] == 0.0f) ++first;
    ASSERT_LT(first + 20000, frames) << "the sine was heard";
    for (int32_t side = 0; side < 2; ++side) {
        const double gain = out[2 * (first + 10) + side] / (testing::sineAt(10) / 32768.0);
        EXPECT_GT(gain, 0.1);
        double worst = 0;
        for (size_t n = 0; n < 20000; ++n)
            worst = std::max(worst, std::abs(out[2 * (first + n) + side] - gain * testing::sineAt(int32_t(n)) / 32768.0));
        EXPECT_LT(worst, 1e-5) << "side " << side;
    }

    // The take: the looped-back left output as 16-bit big-endian words after the header.
    const std::string bytes = testing::readFile(take);
    ASSERT_GT(bytes.size(), 44u + 2 * 20000);
    EXPECT_EQ(bytes.substr(0, 44), std::string(44, 'H'));
    auto word = [&](size_t i) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + 44 + 2 * i;
        return static_cast<int16_t>(p[0] << 8 | p[1]);
    };
    const size_t words = (bytes.size() - 44) / 2;
    size_t start = 0;
    while (start < words && word(start) == 0) ++start;
    ASSERT_LT(start + 20000, words);
    int32_t worst = 0;
    for (size_t n = 0; n < 20000; ++n) {
        const auto expected = static_cast<int32_t>(std::lround(out[2 * (first + n)] * 32768.0));
        worst = std::max(worst, std::abs(word(start + n) - expected));
    }
    EXPECT_LE(worst, 1) << "the recorded words are the played samples";
    engineClose();
}

// A playing channel's meter is the peak of what it played since the last clear, at its
// fader: the loudest output sample of those blocks. A clear takes it to 0; an index past the
// pool's channels reads 0.
TEST_F(EngineOnVirtualDevice, APlayingChannelsMeterIsItsPeakSinceTheLastClearAtItsFader) {
    VirtualAudio& va = VirtualAudio::instance();
    const DeviceID device = va.devices().front();
    ASSERT_EQ(engineOpen(nullptr), 1) << std::hex << engineTakeErrorFlags(nullptr);
    engineSetChannelParameter(0, 1, 8192, 16384, 0);  // left at half, right at unity
    engineSetChannelFeeder(&feedSine);
    ASSERT_EQ(engineLocate(0), 1);
    channelPool()->clusters().service();
    ASSERT_EQ(engineStart(), 0);
    for (int32_t i = 0; i < 2000 && engineGetPlayPosition() < kStart - 4096; ++i) cycle(device, 1);
    engineClearMeters();
    cycle(device, 4);
    EXPECT_EQ(engineGetChannelMeter(0), 0.0f) << "silence before the sine";
    for (int32_t i = 0; i < 2000 && engineGetPlayPosition() < kStart + 8192; ++i) cycle(device, 1);
    engineClearMeters();
    EXPECT_EQ(engineGetChannelMeter(0), 0.0f) << "a clear";
    va.enableCapture(device, true);
    cycle(device, 8);
    const std::vector<float> out = va.captured(device);
    ASSERT_FALSE(out.empty());
    float loudest = 0.0f;
    for (float sample : out) loudest = std::max(loudest, std::fabs(sample));
    EXPECT_GT(loudest, 0.1f);
    EXPECT_NEAR(engineGetChannelMeter(0), loudest, 1e-4f);
    EXPECT_EQ(engineGetChannelMeter(int16_t(channelPool()->channelCount())), 0.0f);
    engineStop();
    engineClose();
    EXPECT_EQ(engineGetChannelMeter(0), 0.0f) << "no engine, no level";
}

TEST_F(EngineOnVirtualDevice, TheAudioDeviceVariableChoosesADeviceByName) {
    VirtualAudio& va = VirtualAudio::instance();
    va.addDevice(VirtualDeviceSpec::stereo("Second Card"));
    setenv("LUMETRA_AUDIO_DEVICE", "Second Card", 1);
    const int32_t opened = engineOpen(nullptr);
    unsetenv("LUMETRA_AUDIO_DEVICE");
    ASSERT_EQ(opened, 1);
    char name[33] = {};
    ASSERT_EQ(engineGetCurrentDriverName(name), 1);
    EXPECT_STREQ(name, "Second Card");
    engineClose();
}

TEST_F(EngineOnVirtualDevice, ScrubbingSoundsAroundTheTargetWhileTheTransportStands) {
    VirtualAudio& va = VirtualAudio::instance();
    const DeviceID device = va.devices().front();
    ASSERT_EQ(engineOpen(nullptr), 1);
    // Past the switch-on catch-up, which plays nothing.
    cycle(device, 1);
    for (int32_t i = 0; i < 2000 && busEngine()->catchingUp(); ++i) cycle(device, 1);
    ASSERT_FALSE(busEngine()->catchingUp());
    EXPECT_EQ(engineGetScrubDamping(), 0.125);
    // The scrub's requests come through the usual entry, from its segment callback.
    auto segment = [](int32_t from, int32_t to, uint32_t slot) -> int32_t {
        if (from >= kFrames || to <= 0) return 1;
        EnginePlayRequest r;
        r.channel = int32_t(slot);
        r.length = kFrames;
        r.kind = 2;
        r.memory = gSine.data();
        return engineQueuePlayRequest(r);
    };
    ASSERT_EQ(engineBeginScrub(0, 10000, segment), 1);
    EXPECT_EQ(engineBeginScrub(0, 0, segment), 0) << "one scrub at a time";
    EXPECT_EQ(channelPool()->channel(0)->events.count(), 0) << "its requests go to the scrub";
    va.enableCapture(device, true);
    cycle(device, 4);
    EXPECT_EQ(engineScrubTo(20000), 10000) << "still at the start";
    cycle(device, 60);
    const int32_t heard = engineScrubTo(20000);
    EXPECT_GT(heard, 15000);
    EXPECT_LE(heard, 20001);
    EXPECT_GT(engineGetChannelMeter(0), 0.1f) << "the scrub level shows on its meter slot";
    const std::vector<float> out = va.captured(device);
    float loudest = 0;
    for (float v : out) loudest = std::max(loudest, std::abs(v));
    EXPECT_GT(loudest, 0.1f);
    engineEndScrub();
    EXPECT_EQ(engineScrubTo(0), 0) << "no scrub";
    va.enableCapture(device, false);
    va.enableCapture(device, true);
    cycle(device, 4);
    for (float v : va.captured(device)) ASSERT_EQ(v, 0.0f) << "silent again";
    engineClose();
}

}} // namespace
} // namespace lumetra
