// Keys played into an instrument inside the program, on the engine over the virtual device
// stepped by hand: a key sounds on its own frame a period after it came, whether the transport
// plays or stands, and what a MIDI effect made of it (an echo, handed over ahead of its time)
// sounds on the frame of its own time, not where it was handed over.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "engine/EngineCalls.h"
#include "engine/bsio/BsioHost.h"
#include "engine/builtin/tests/VirtualDeviceWorld.h"
#include "engine/threads/EngineThreads.h"
#include "platform/audio/VirtualAudio.h"
#include "transport/TGTransport.h"
#include "zovhost/instruments/ZOVSynthDevice.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// What the plug-in was handed: the device frame of the block, and the event's frame in it.
struct Heard {
    int64_t blockFrame;
    int32_t delta;
    uint8_t status;
    uint8_t key;
};

// A plug-in that keeps every MIDI event it is handed with the block's device frame.
struct FrameRecordingSynth {
    ZovEffectRecord record{};
    std::vector<Heard> heard;

    FrameRecordingSynth()
    {
        heard.reserve(64);
        record.magic = kEffectMagic;
        record.dispatcher = &dispatch;
        record.numOutputs = 2;
        record.flags = effFlagsIsSynth | effFlagsCanReplacing;
        record.uniqueID = 0x4672526B;
        record.object = this;
    }
    static intptr_t dispatch(ZovEffectRecord* r, int32_t op, int32_t, intptr_t, void* ptr, float)
    {
        auto* self = static_cast<FrameRecordingSynth*>(r->object);
        if (op == effProcessEvents && ptr) {
            const auto* events = static_cast<ZovEvents*>(ptr);
            const auto frame = int64_t(std::llround(engineGetBlockDeviceFrame()));
            for (int32_t i = 0; i < events->numEvents; ++i) {
                const auto* midi = reinterpret_cast<const ZovMidiEvent*>(events->events[i]);
                self->heard.push_back(
                    {frame, midi->deltaFrames, uint8_t(midi->midiData[0]), uint8_t(midi->midiData[1])});
            }
        }
        return 0;
    }
};

class InstrumentLiveTiming : public ::testing::Test {
protected:
    void SetUp() override
    {
        freshVirtualDeviceWorld();
        engineCallsReset();
        bsioHostReset();
        // The blocks run on this thread, one device cycle at a time.
        engineThreads().setThreadsEnabled(false);
        TGTransport::instance().setSampleRate(44100.0f);
        ZOVSynthDevice::startup();
        device = ZOVSynthDevice::get();
        ASSERT_NE(device, nullptr);
        effect.attachEffect(&synth.record);
        effect.setKind(kInstrumentKind);
        effect.setSlot(0);
        effect.setActive(true);
        ASSERT_TRUE(device->addEffectPorts(&effect));
        ASSERT_EQ(engineOpen(nullptr), 1) << std::hex << engineTakeErrorFlags(nullptr);
        ZOVSynthDevice::installRenderHook();
        deviceId = audio::VirtualAudio::instance().devices().front();
        period = int64_t(bsioHost().blockSize()) * std::max(bsioHost().subBlocks(), 1);
        // Past the engine's first blocks, which it renders silent (about 1.5 s).
        cycle(int32_t(2 * 44100 / period));
    }
    void TearDown() override
    {
        engineStop();
        engineClose();
        device->removeEffectPorts(&effect);
        ZOVSynthDevice::shutdown();
        engineCallsReset();
        engineThreads().reset();
        bsioHostReset();
        releaseVirtualDeviceWorld();
        audio::resetBackends();
    }
    void cycle(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            audio::VirtualAudio::instance().runCycles(1, {deviceId});
    }
    // The host time (seconds) `frames` after the start of the block that ran last, and that
    // block's device frame.
    double secondsAfterLastBlock(int64_t frames, int64_t* blockFrame) const
    {
        double time = 0, position = 0;
        bsioHost().blockTimeAndPosition(&time, &position);
        *blockFrame = int64_t(std::llround(position));
        return (time + double(frames) * 1e9 / bsioHost().sampleRate()) / 1e9;
    }
    // A key as the thru hands it on: live, to be sent at once, with the moment it came.
    static PMidiEvent liveKey(uint8_t key, double arrival)
    {
        PMidiEvent note(0x90, key, 100);
        note.setFlags(uint16_t(note.getFlags() | PMidiEvent::kLiveInputFlag));
        note.setTime(-1.0);
        note.setArrival(arrival);
        return note;
    }
    const Heard* find(uint8_t key) const
    {
        for (const Heard& h : synth.heard)
            if (h.key == key)
                return &h;
        return nullptr;
    }

    ZOVSynthDevice* device = nullptr;
    FrameRecordingSynth synth;
    ANEffect effect{"Frames"};
    audio::DeviceID deviceId = 0;
    int64_t period = 0;
};

TEST_F(InstrumentLiveTiming, AKeySoundsOnItsOwnFrameAPeriodAfterItCameStandingOrPlaying)
{
    ASSERT_GT(period, 2);
    // Offsets from the start of the block under way when the key came: at it, one after, the
    // period's last frame, the next period's first and one after that.
    const int64_t offsets[] = {0, 1, period - 1, period, period + 1};
    for (bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "playing" : "standing");
        if (playing) {
            ASSERT_EQ(engineLocate(0), 1);
            ASSERT_EQ(engineStart(), 0);
            cycle(64);
        }
        uint8_t key = playing ? 80 : 40;
        for (int64_t offset : offsets) {
            SCOPED_TRACE(offset);
            synth.heard.clear();
            int64_t blockFrame = 0;
            PMidiEvent note = liveKey(key, secondsAfterLastBlock(offset, &blockFrame));
            ASSERT_TRUE(device->findInputForEffect(&effect)->receiveEvent(&note));
            cycle(4);
            const Heard* heard = find(key);
            ASSERT_NE(heard, nullptr) << "the key was not heard";
            EXPECT_EQ(heard->blockFrame, blockFrame + period + (offset / period) * period);
            EXPECT_EQ(heard->delta, int32_t(offset % period));
            EXPECT_EQ(heard->status, 0x90);
            ++key;
        }
    }
}

TEST_F(InstrumentLiveTiming, AnEchoHandedOverAheadSoundsOnTheFrameOfItsOwnTime)
{
    // The key, and echoes of it three periods and 27 frames later, which the effect's timer
    // hands over at once (ahead of their time, as its look-ahead does): one whose time is its
    // own moment, and one whose time holds the MIDI port's latency too (5 ms) and whose own
    // moment is its arrival.
    int64_t blockFrame = 0;
    const double came = secondsAfterLastBlock(10, &blockFrame);
    const double own = came + double(3 * period + 27) / bsioHost().sampleRate();
    PMidiEvent key = liveKey(60, came);
    PMidiEvent echo(0x90, 72, 90);
    echo.setFlags(uint16_t(echo.getFlags() | PMidiEvent::kLiveInputFlag));
    echo.setTime(own);
    PMidiEvent shifted(0x90, 73, 90);
    shifted.setFlags(uint16_t(shifted.getFlags() | PMidiEvent::kLiveInputFlag));
    shifted.setTime(own + 0.005);
    shifted.setArrival(own);
    ZOVSynthInput* input = device->findInputForEffect(&effect);
    ASSERT_TRUE(input->receiveEvent(&key));
    ASSERT_TRUE(input->receiveEvent(&echo));
    ASSERT_TRUE(input->receiveEvent(&shifted));
    cycle(8);
    const Heard* heardKey = find(60);
    ASSERT_NE(heardKey, nullptr);
    EXPECT_EQ(heardKey->blockFrame + heardKey->delta, blockFrame + period + 10);
    for (uint8_t k : {uint8_t(72), uint8_t(73)}) {
        SCOPED_TRACE(int(k));
        const Heard* heardEcho = find(k);
        ASSERT_NE(heardEcho, nullptr);
        // It keeps its distance from the key as heard.
        EXPECT_EQ(heardEcho->blockFrame + heardEcho->delta, blockFrame + period + 10 + 3 * period + 27);
        EXPECT_EQ(heardEcho->blockFrame, blockFrame + 4 * period);
    }
}

}} // namespace
} // namespace lumetra
