// The timed MIDI effects on the player's thread: a test pattern stepped over a cycle, with
// played notes held and passed on, allocates nothing and takes no lock.
#include "midi/effects/tests/TimedEffectSupport.h"

#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "foundation/object/RealTimeGuard.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

TEST(TimedEffectRealTimeTest, TheTestPatternStepsOverACycleWithoutAllocatingOrLocking)
{
    ASSERT_TRUE(realTimeGuardCounts()) << "the guard must see what it counts";
    FakeClock clock;
    SwitchHost host;
    host.inserts[2] = true;
    Listener ear;
    auto* effect = new PTestEffect;
    effect->setClock(&clock);
    effect->bind(&host, 2, true, false);
    effect->getEffectOutput()->connect(&ear);
    effect->activate();
    // Played notes made before the thread's work, one for each step.
    std::vector<PMidiEvent*> played;
    for (int32_t k = 0; k < 200; ++k) {
        auto* event = new PMidiEvent(0x90, uint8_t(40 + k % 20), 100);
        event->setTime(k * 0.05);
        played.push_back(event);
    }
    // A thread's first send through a port registers it with the ports once, as the
    // player's thread does at its first event.
    auto* first = new PMidiEvent(0xB0, 1, 1);
    effect->processEvent(first);
    first->release();
    ear.heard.clear();
    resetRealTimeCounts();
    {
        RealTimeSection section;
        for (int32_t k = 0; k < 200; ++k) {
            PMidiPlayerState state;
            state.active = true;
            state.cycleOn = true;
            state.passes = k / 40;
            state.cycleLength = 2.0;
            state.now = k * 0.05;
            effect->processEvent(played[size_t(k)]);
            effect->advance(state);
        }
    }
    const RealTimeCounts counts = realTimeCounts();
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.frees, 0u);
    EXPECT_EQ(counts.violations, 0u);
    EXPECT_EQ(effect->getCyclePass(), 4);
    // 200 played notes passed on and five passes of fourteen pattern notes, less the last
    // window's.
    EXPECT_GT(ear.heard.size(), 200u + 4 * 14);
    EXPECT_EQ(effect->getLostEventCount(), 0);
    for (PMidiEvent* event : played)
        event->release();
    effect->getEffectOutput()->disconnectAll();
    effect->release();
}

} } // namespace
} // namespace lumetra::test
