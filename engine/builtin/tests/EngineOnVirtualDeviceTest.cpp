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
#include "engine/automation/AutomationQueue.h"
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
int32_t gSineStart = kStart;

int32_t feedSine(int32_t from, int32_t to, uint32_t channel) {
    if (channel != 0 || from >= gSineStart + kFrames || to <= gSineStart) return 1;
    engineQueuePlayRequest(testing::sineRequest(gSine, gSineStart));
    return 1;
}

// One of the device's cycles, with the housekeeping and disk passes the threads would run.
void serveCycles(DeviceID device, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        VirtualAudio::instance().runCycles(1, {device});
        if (Recorder* recorder = audioRecorder()) recorder->serviceDisk();
        channelPool()->clusters().service();
        if (i % 16 == 0) channelPool()->housekeeping();
    }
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
        gSineStart = kStart;
    }
    void TearDown() override {
        engineSetChannelFeeder(nullptr);
        engineCallsReset();
        engineThreads().reset();
        bsioHostReset();
        releaseVirtualDeviceWorld();
    }
    static void cycle(DeviceID device, int32_t n) { serveCycles(device, n); }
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

// Where a start lands in its song: output frames from the start command to the sine's first
// frame and from there to the step of a volume change queued kStep frames into the sine. The
// command comes during the catch-up that follows switching the engine on, or after it; a start
// at a host time ahead of the command (the transport's lead) is asked for `lead` frames on, or
// at the end of the catch-up plus `lead` frames.
struct StartLanding {
    int64_t toSine = -1;
    int64_t toStep = -1;
    int64_t lead = 0;  // frames from the command to the start time
};

constexpr int32_t kStep = 20000;

StartLanding startAndListen(DeviceID device, bool duringTheCatchUp, int32_t sineAt, int32_t lead, bool leadPastTheCatchUp) {
    VirtualAudio& va = VirtualAudio::instance();
    StartLanding landing;
    gSineStart = sineAt;
    if (engineOpen(nullptr) != 1) return landing;
    serveCycles(device, 1);
    EXPECT_TRUE(busEngine()->catchingUp()) << "switching on is followed by a catch-up";
    if (!duringTheCatchUp)
        for (int32_t i = 0; i < 2000 && busEngine()->catchingUp(); ++i) serveCycles(device, 1);
    EXPECT_EQ(busEngine()->catchingUp(), duringTheCatchUp);
    engineSetChannelParameter(0, 1, 16384, 16384, 0);
    engineSetChannelFeeder(&feedSine);
    EXPECT_EQ(engineLocate(0), 1);
    // The mixer's feeder has nothing more to give: the one change is queued by hand.
    automationQueue()->setFeeder([](int32_t, int32_t, void*) -> int32_t { return 0; }, nullptr);
    engineFlushAutomation(0);
    EXPECT_EQ(engineQueueChannelParameter(sineAt + kStep, 0, 1, 8192, 8192, 0), 1);
    channelPool()->clusters().service();
    va.enableCapture(device, true);
    const double now = double(va.hostTime(device));
    const double at = (leadPastTheCatchUp ? engineCatchUpEnd() : now) + double(lead) * 1e9 / 44100.0;
    landing.lead = std::lround((at - now) * 44100.0 * 1e-9);
    if (at == now)
        EXPECT_EQ(engineStart(), 0);
    else
        EXPECT_EQ(engineStartAt(at), 0);
    for (int32_t i = 0; i < 4000 && engineGetPlayPosition() < sineAt + kStep + 8192; ++i) serveCycles(device, 1);
    engineStop();
    const std::vector<float> out = va.captured(device);
    va.enableCapture(device, false);
    engineSetChannelFeeder(nullptr);
    engineClose();
    const size_t frames = out.size() / 2;
    size_t first = 0;
    while (first < frames && out[2 * first] == 0.0f) ++first;
    if (first + 16 >= frames) return landing;
    landing.toSine = int64_t(first);
    const double gain = out[2 * (first + 10)] / (testing::sineAt(10) / 32768.0);
    for (size_t n = 0; first + n < frames && n < size_t(kFrames); ++n)
        if (std::abs(out[2 * (first + n)] - gain * testing::sineAt(int32_t(n)) / 32768.0) > 1e-4) {
            landing.toStep = int64_t(n);
            break;
        }
    return landing;
}

// A start commanded while the engine still catches up after being switched on plays its
// song on the frames a start after the catch-up does, its automation with it: the sine as far
// from the start time, the volume step as far into the sine. Whether the start is at once (the
// sine two seconds in, past the catch-up) or at a time ahead that lies past the catch-up's end
// (the sine on the song's first frame).
TEST_F(EngineOnVirtualDevice, AStartDuringTheSwitchOnsCatchUpKeepsItsSongAndAutomationOnTheirFrames) {
    const DeviceID device = VirtualAudio::instance().devices().front();
    struct Case {
        const char* what;
        int32_t sineAt;
        int32_t lead;
    };
    for (const Case& c : {Case{"at once", kStart, 0}, Case{"ahead", 0, 512}}) {
        SCOPED_TRACE(c.what);
        const StartLanding after = startAndListen(device, false, c.sineAt, c.lead, false);
        ASSERT_GE(after.toSine, 0) << "the sine sounded";
        ASSERT_GE(after.toStep, 0) << "the volume stepped";
        EXPECT_NEAR(double(after.toStep), double(kStep), 256.0) << "the step lies in the block it was queued for";
        const StartLanding during = startAndListen(device, true, c.sineAt, c.lead, c.sineAt == 0);
        ASSERT_GE(during.toSine, 0) << "the sine sounded";
        ASSERT_GE(during.toStep, 0) << "the volume stepped";
        EXPECT_EQ(during.toStep, after.toStep) << "the automation stays on the sine's frames";
        EXPECT_EQ(during.toSine - during.lead, after.toSine - after.lead) << "the sine sounds as far from the start time";
    }
}

// While the engine catches up after being switched on it says when it renders again: the
// host time of the first block it renders, counted in the device's periods; 0 once it renders.
TEST_F(EngineOnVirtualDevice, ACatchUpSaysTheHostTimeOfTheFirstBlockItRendersAgain) {
    const DeviceID device = VirtualAudio::instance().devices().front();
    EXPECT_EQ(engineCatchUpEnd(), 0.0) << "no engine";
    ASSERT_EQ(engineOpen(nullptr), 1);
    cycle(device, 1);
    ASSERT_TRUE(busEngine()->catchingUp());
    const double end = engineCatchUpEnd();
    const double period = 256 * 1e9 / 44100.0;
    EXPECT_NEAR(end - bsioHost().blockHostTime(), double(int32_t(1.5 * 44100.0 / 256)) * period, 1.0);
    cycle(device, 100);
    EXPECT_NEAR(engineCatchUpEnd(), end, 1.0) << "the same time, asked later";
    int32_t blocks = 0;
    while (busEngine()->catchingUp() && blocks < 2000) {
        EXPECT_LT(bsioHost().blockHostTime(), end - 1.0);
        cycle(device, 1);
        ++blocks;
    }
    EXPECT_NEAR(bsioHost().blockHostTime(), end, 1.0) << "the first block rendered";
    EXPECT_EQ(engineCatchUpEnd(), 0.0);
    engineClose();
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
