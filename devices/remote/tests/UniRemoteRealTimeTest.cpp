// The thread that delivers a surface's MIDI to the remote only copies each message into the
// remote's ring: no allocation, no lock, no wait, no system call. The main thread's next pass
// then applies them in order.
#include <gtest/gtest.h>

#include "devices/remote/tests/RemoteTestSupport.h"
#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "engine/tests/support/RealTimeInterposer.h"
#include "foundation/object/RealTimeGuard.h"

#include <thread>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

TEST_F(RemoteTest, TheDeliveringThreadNeitherAllocatesNorLocks)
{
    makeRemote();
    // 200 messages: the sixteen faders walking, and a system-exclusive message among them.
    std::vector<PMidiEvent*> events;
    for (int32_t i = 0; i < 199; ++i)
        events.push_back(new PMidiEvent(uint8_t(0xB0 | (i & 15)), 7, uint8_t(i & 0x7F)));
    const uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    events.insert(events.begin() + 100, new PSysexEvent(sysex, int32_t(sizeof sysex)));
    RealTimeCounts counts;
    InterposedCounts calls;
    std::thread midi([&] {
        resetRealTimeCounts();
        resetInterposedCounts();
        {
            RealTimeSection section;
            for (PMidiEvent* event : events)
                remote->handleMidiEvent(0, event);
        }
        counts = realTimeCounts();
        calls = interposedCounts();
    });
    midi.join();
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.frees, 0u);
    EXPECT_EQ(counts.violations, 0u);
    EXPECT_EQ(calls.locks, 0u);
    EXPECT_EQ(calls.waits, 0u);
    EXPECT_EQ(calls.systemCalls, 0u);
    idle();
    // The last message of each channel decides its fader (message i is on channel i % 16).
    for (int32_t channel = 0; channel < 16; ++channel) {
        const int32_t last = 192 + channel <= 198 ? 192 + channel : 176 + channel;
        EXPECT_EQ(mixer->channel(channel)->queryParameterKind5(1025)->getValue(), last & 0x7F) << channel;
    }
    EXPECT_EQ(remote->getDroppedEvents(), 0);
    for (PMidiEvent* event : events)
        event->release();
}

}} // namespace
} // namespace lumetra::test
