// The thread that delivers a surface's MIDI only copies each message into the remote's ring,
// for both surfaces: no allocation, no lock, no wait, no system call. The main thread's next
// pass applies them in order.
#include <gtest/gtest.h>

#include "devices/remote/surfaces/PHuiRemote.h"
#include "devices/remote/surfaces/PKestraneRemote.h"
#include "devices/remote/surfaces/PMackieRemote.h"
#include "devices/remote/surfaces/PUS428Remote.h"
#include "devices/remote/tests/RemoteTestSupport.h"
#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "engine/tests/support/RealTimeInterposer.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/RealTimeGuard.h"

#include <thread>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Both tallies are taken on the delivering thread and handed to the main thread, where the
// expectations run.
struct Delivered {
    RealTimeCounts counts;
    InterposedCounts calls;
};

// Plays the events in order on a thread of its own and returns what that thread did meanwhile. The
// caller keeps its references to the events, and levels are to be read only after pass(), because
// until then the messages just wait in the ring.
Delivered deliverOnAThread(PMidiRemote* remote, const std::vector<PMidiEvent*>& events)
{
    Delivered out;
    std::thread midi([&] {
        // The counters are reset inside the thread, so starting it is not part of the result.
        resetRealTimeCounts();
        resetInterposedCounts();
        {
            // The inner block ends the section before the tallies are copied out.
            RealTimeSection section;
            for (PMidiEvent* event : events)
                remote->handleMidiEvent(0, event);
        }
        out.counts = realTimeCounts();
        out.calls = interposedCounts();
    });
    // The lambda writes to a local by reference, so the thread has to end before that local is
    // returned.
    midi.join();
    return out;
}

void expectQuiet(const Delivered& d)
{
    EXPECT_EQ(d.counts.allocations, 0u);
    EXPECT_EQ(d.counts.frees, 0u);
    EXPECT_EQ(d.counts.violations, 0u);
    EXPECT_EQ(d.calls.locks, 0u);
    EXPECT_EQ(d.calls.waits, 0u);
    EXPECT_EQ(d.calls.systemCalls, 0u);
}

class SurfaceRealTimeTest : public RemoteTest {
protected:
    // Stands in for the main thread's turn: the idle message makes the remote work off its ring,
    // and the levels may be checked after it.
    void pass(PMidiRemote* remote)
    {
        FMessage message(PRemote::kIdleMessage);
        remote->handleMessage(&message);
        flush();
    }
};

TEST_F(SurfaceRealTimeTest, TheMackieControlsDeliveringThreadNeitherAllocatesNorLocks)
{
    auto* track = new ValueMixer("Mixer", 8);
    studio->addDevice(track, 0);
    auto* mackie = new PMackieRemote;
    mackie->activatePorts();
    mackie->resetBanks();
    // A model report among 200 fader and V-pot messages.
    std::vector<PMidiEvent*> events;
    // Odd steps move faders and even steps turn V-pots. Step 197 gives (197 / 2) & 7 = 2 and 197 &
    // 0x7F = 69, so strip 2 gets the data bytes 0 and 69.
    for (int32_t i = 0; i < 199; ++i)
        events.push_back(i % 2 ? new PMidiEvent(uint8_t(0xE0 | ((i / 2) & 7)), 0, uint8_t(i & 0x7F))
                               : new PMidiEvent(0xB0, uint8_t(0x10 + (i & 7)), 0x01));
    const uint8_t report[] = {0xF0, 0x00, 0x00, 0x66, 0x15, 0x1B, 0x00, 0xF7};
    // Placed mid-stream, the report makes the thread carry a longer message between short ones.
    // Its fifth byte, 0x15, is the model expected after the pass.
    events.insert(events.begin() + 100, new PSysexEvent(report, int32_t(sizeof report)));
    expectQuiet(deliverOnAThread(mackie, events));
    pass(mackie);
    EXPECT_EQ(mackie->getModel(), 0x15);
    // The last fader message of each strip decides its level: 14 bits, MSB the data.
    for (int32_t strip = 0; strip < 8; ++strip) {
        int32_t last = -1;
        for (int32_t i = 1; i < 199; i += 2)
            if (((i / 2) & 7) == strip)
                last = i;
        ASSERT_GE(last, 0);
        // For strip 0 the last step is 193: 193 & 0x7F = 65, 65 << 7 = 8320, and 8320 * 128 /
        // 16384 = 65.
        EXPECT_EQ(track->channel(strip)->queryParameterKind5(1025)->getValue(), ((last & 0x7F) << 7) * 128 / 16384)
            << strip;
    }
    EXPECT_EQ(mackie->getDroppedEvents(), 0);
    // The test drops its own references only now, after the thread has ended and the pass is done.
    for (PMidiEvent* event : events)
        event->release();
    mackie->deactivatePorts(false);
    mackie->release();
}

TEST_F(SurfaceRealTimeTest, TheHuisDeliveringThreadNeitherAllocatesNorLocks)
{
    for (int32_t i = 0; i < 8; ++i)
        mixer->channel(i)->add(1025, 0, 32767);
    auto* hui = new PHuiRemote;
    hui->activatePorts();
    std::vector<PMidiEvent*> events{new PMidiEvent(0x90, 0, 0x7F)}; // the ping's answer binds
    for (int32_t i = 0; i < 99; ++i) {
        // A fader position takes two messages, the high part on controllers 0 to 7 and the low
        // part on 0x20 to 0x27. The low part stays zero here, so the step number alone decides the
        // level.
        events.push_back(new PMidiEvent(0xB0, uint8_t(i & 7), uint8_t(i & 0x7F)));
        events.push_back(new PMidiEvent(0xB0, uint8_t(0x20 + (i & 7)), 0x00));
    }
    const uint8_t stray[] = {0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0xF7};
    events.push_back(new PSysexEvent(stray, int32_t(sizeof stray)));
    expectQuiet(deliverOnAThread(hui, events));
    pass(hui);
    for (int32_t strip = 0; strip < 8; ++strip) {
        // The steps end at 98, so strips 0 to 2 are last moved in 96 to 98 and strips 3 to 7 in 91
        // to 95. Strip 3, for example, ends at 91, a position of 91 << 2 = 364.
        const int32_t last = 96 + strip <= 98 ? 96 + strip : 88 + strip;
        EXPECT_EQ(mixer->channel(strip)->queryParameterKind5(1025)->getValue(), PHuiFader::valueOf((last & 0x7F) << 2))
            << strip;
    }
    EXPECT_EQ(hui->getDroppedEvents(), 0);
    for (PMidiEvent* event : events)
        event->release();
    hui->deactivatePorts(false);
    hui->release();
}

TEST_F(SurfaceRealTimeTest, TheEightFaderSurfacesDeliveringThreadNeitherAllocatesNorLocks)
{
    auto* us428 = new PUS428Remote;
    us428->activatePorts();
    us428->resetBanks();
    // 200 fader messages on channel 16, the eight faders in turn.
    std::vector<PMidiEvent*> events;
    for (int32_t i = 0; i < 200; ++i)
        events.push_back(new PMidiEvent(0xBF, uint8_t(64 + (i & 7)), uint8_t(i & 0x7F)));
    expectQuiet(deliverOnAThread(us428, events));
    pass(us428);
    // The last round of eight is steps 192 to 199, which leaves 64 on the first fader and 71 on
    // the last.
    for (int32_t fader = 0; fader < 8; ++fader)
        EXPECT_EQ(mixer->channel(fader)->queryParameterKind5(1025)->getValue(), (192 + fader) & 0x7F) << fader;
    EXPECT_EQ(us428->getDroppedEvents(), 0);
    for (PMidiEvent* event : events)
        event->release();
    us428->deactivatePorts(false);
    us428->release();
}

TEST_F(SurfaceRealTimeTest, TheMakersControllersDeliveringThreadNeitherAllocatesNorLocks)
{
    // The card's bank: its strips need no kind filter.
    auto* card = new ValueMixer("Yamaha DS2416", 24);
    for (int32_t i = 0; i < 24; ++i)
        card->channel(i)->add(9, 0, 127);
    studio->addDevice(card, 0);
    auto* kestrane = new PKestraneRemote;
    kestrane->activatePorts();
    kestrane->resetBanks();
    // The bank is chosen before any dial moves, since the dials are expected to reach the card's
    // channels.
    kestrane->selectBankByName("DS2416");
    // 100 dial positions in pairs, the eight dials in turn, and a key.
    std::vector<PMidiEvent*> events;
    for (int32_t i = 0; i < 100; ++i) {
        // The first message of a pair is zero and the second carries the step number. Dial 1 is
        // moved whenever i & 7 is 0, for the last time at step 96, hence the 96 expected below.
        events.push_back(new PMidiEvent(0xB0, uint8_t(10 + (i & 7)), 0));
        events.push_back(new PMidiEvent(0xB0, uint8_t(42 + (i & 7)), uint8_t(i & 0x7F)));
    }
    events.push_back(new PMidiEvent(0xB0, 0x17, 0x21)); // "WindowSets"
    expectQuiet(deliverOnAThread(kestrane, events));
    pass(kestrane);
    // The last position of dial 1 is the first channel's pan.
    EXPECT_EQ(card->channel(0)->queryParameterKind5(9)->getValue(), 96);
    EXPECT_EQ(kestrane->getMode(), 0);
    EXPECT_EQ(kestrane->getDroppedEvents(), 0);
    for (PMidiEvent* event : events)
        event->release();
    kestrane->deactivatePorts(false);
    kestrane->release();
}

}} // namespace
} // namespace lumetra::test
