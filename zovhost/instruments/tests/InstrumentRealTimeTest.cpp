// The instrument device on the threaded engine: the engine's instrument hook hands two
// plug-ins their MIDI block by block, the plug-ins ask for the time information in their
// blocks, while the main thread plays MIDI into both inputs and moves the transport. The
// audio thread allocates nothing, frees nothing, takes no lock and waits for nothing, and
// every event played arrives.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "devices/core/PMidiEvent.h"
#include "engine/EngineCalls.h"
#include "engine/bsio/BsioHost.h"
#include "engine/builtin/tests/VirtualDeviceWorld.h"
#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "engine/tests/support/RealTimeInterposer.h"
#include "engine/threads/EngineThreads.h"
#include "platform/audio/VirtualAudio.h"
#include "transport/TGTransport.h"
#include "zovhost/instruments/ZOVSynthDevice.h"
#include "zovhost/plugins/AFxManagerHooks.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace std::chrono_literals;

std::atomic<int64_t> gBlocks{0};

// Counts the blocks that play.
void countBlock(void*, bool running)
{
    if (!running)
        return;
    if (gBlocks.fetch_add(1, std::memory_order_relaxed) == 0)
        watchCallingThread();
}

// A plug-in that counts the MIDI it is handed and asks the host for the time in every block,
// touching no memory of its own beyond its counters.
struct CountingSynth {
    ZovEffectRecord record{};
    std::atomic<int64_t> events{0};
    std::atomic<int64_t> timeAnswers{0};

    CountingSynth()
    {
        record.magic = kEffectMagic;
        record.dispatcher = &dispatch;
        record.numOutputs = 2;
        record.flags = effFlagsIsSynth | effFlagsCanReplacing;
        record.uniqueID = 0x436E7453;
        record.object = this;
    }
    static intptr_t dispatch(ZovEffectRecord* r, int32_t op, int32_t, intptr_t, void* ptr, float)
    {
        auto* self = static_cast<CountingSynth*>(r->object);
        if (op == effProcessEvents && ptr) {
            self->events.fetch_add(static_cast<ZovEvents*>(ptr)->numEvents, std::memory_order_relaxed);
            if (fxManagerHooks().getTimeInfo && fxManagerHooks().getTimeInfo(0))
                self->timeAnswers.fetch_add(1, std::memory_order_relaxed);
        }
        return 0;
    }
};

class InstrumentRealTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        gBlocks = 0;
        freshVirtualDeviceWorld();
        engineCallsReset();
        bsioHostReset();
        engineThreads().reset();
        setEngineHostClock(nullptr);
        audio::VirtualAudio::instance().setClockMode(audio::ClockMode::freewheel);
        TGTransport::instance().setSampleRate(44100.0f);
        ZOVSynthDevice::startup();
    }
    void TearDown() override
    {
        ZOVSynthDevice::shutdown();
        engineCallsReset();
        engineThreads().reset();
        bsioHostReset();
        releaseVirtualDeviceWorld();
        audio::resetBackends();
    }
    static bool waitBlocks(int64_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (gBlocks.load() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return gBlocks.load() >= count;
    }
};

TEST_F(InstrumentRealTime, TheBlockDeliveryTouchesNothingTheAudioThreadMustNot)
{
    ASSERT_TRUE(realTimeGuardCounts());
    ZOVSynthDevice* device = ZOVSynthDevice::get();
    ASSERT_NE(device, nullptr);
    CountingSynth plugIns[2];
    ANEffect first("First"), second("Second");
    ANEffect* effects[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        effects[i]->attachEffect(&plugIns[i].record);
        effects[i]->setKind(kInstrumentKind);
        effects[i]->setSlot(i);
        effects[i]->setActive(true);
        ASSERT_TRUE(device->addEffectPorts(effects[i]));
    }
    ZovTimeSnapshot snapshot;
    snapshot.hasTempoMap = true;
    device->publishTimeSnapshot(snapshot);

    ASSERT_EQ(engineOpen(nullptr), 1) << std::hex << engineTakeErrorFlags(nullptr);
    ASSERT_TRUE(engineThreads().threadsRunning());
    ZOVSynthDevice::installRenderHook();
    ASSERT_EQ(engineAddBusClient(&countBlock, nullptr), 1);
    ASSERT_EQ(engineLocate(0), 1);
    ASSERT_EQ(engineStart(), 0);
    ASSERT_TRUE(waitBlocks(50));

    resetRealTimeCounts();
    resetInterposedCounts();
    const int64_t from = gBlocks.load();
    int64_t sent = 0;
    for (int32_t round = 0; gBlocks.load() < from + 2000; ++round) {
        for (int i = 0; i < 2; ++i) {
            ZOVSynthInput* input = device->findInputForEffect(effects[i]);
            PMidiEvent note(uint8_t(0x90 | (round % 16)), uint8_t(36 + round % 60), 100);
            note.setTime(-1.0); // as soon as possible
            if (input->receiveEvent(&note))
                ++sent;
        }
        snapshot.playing = round % 2 == 0;
        snapshot.tempo = 100.0 + round % 40;
        device->publishTimeSnapshot(snapshot);
        if (!waitBlocks(gBlocks.load() + 1))
            break;
    }
    // What was sent last arrives within a few more blocks.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (plugIns[0].events + plugIns[1].events < sent && std::chrono::steady_clock::now() < deadline)
        waitBlocks(gBlocks.load() + 1);
    const RealTimeCounts counts = realTimeCounts();
    const InterposedCounts calls = interposedCounts();
    engineStop();
    engineRemoveBusClient(&countBlock, nullptr);
    engineClose();
    for (ANEffect* effect : effects)
        device->removeEffectPorts(effect);

    EXPECT_EQ(plugIns[0].events + plugIns[1].events, sent) << "every event played arrives";
    EXPECT_GT(plugIns[0].timeAnswers.load(), 0);
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.frees, 0u);
    EXPECT_EQ(counts.violations, 0u);
    EXPECT_EQ(counts.threadAllocations, 0u) << "the audio thread allocated between blocks";
    EXPECT_EQ(counts.threadFrees, 0u) << "the audio thread freed between blocks";
    EXPECT_EQ(calls.locks, 0u);
    EXPECT_EQ(calls.waits, 0u);
}

}} // namespace
} // namespace lumetra
