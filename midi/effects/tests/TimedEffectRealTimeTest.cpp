// The timed MIDI effects on the player's thread: a test pattern stepped over a cycle, with
// played notes held and passed on, allocates nothing and takes no lock.
#include "midi/effects/tests/TimedEffectSupport.h"

#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "engine/tests/support/RealTimeInterposer.h"
#include "foundation/object/FBlockPool.h"
#include "foundation/object/RealTimeGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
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

// Keeps what it hears until told to let go, as an output port holds events until their time.
class Holder : public PMidiInput {
public:
    Holder() : PMidiInput(nullptr, "Holder") { held.reserve(1024); }
    intptr_t receiveEvent(CmObject* event) override
    {
        if (held.size() < held.capacity()) {
            event->retain();
            held.push_back(static_cast<PMidiEvent*>(event));
        }
        return 1;
    }
    void letGo()
    {
        for (PMidiEvent* event : held)
            event->release();
        held.clear();
    }
    std::vector<PMidiEvent*> held;
};

// An effect's output that feeds two inputs hands each a copy of its own: from the store made
// when the second was connected, past it from the event pool's reserve made then too, and
// past both the copy is counted lost. Neither allocates, locks or waits on the thread.
TEST(TimedEffectRealTimeTest, AnOutputFeedingTwoInputsCopiesFromItsStoreThenTheReserveAndCountsWhatItCannot)
{
    ASSERT_TRUE(realTimeGuardCounts());
    ASSERT_TRUE(interposerCounts());
    PDuplicator output(nullptr, "Output");
    Holder first;
    Holder second;
    ASSERT_TRUE(output.connect(&first));
    EXPECT_EQ(output.getOverflowCount(), 0);
    ASSERT_TRUE(output.connect(&second));
    constexpr int32_t kStored = PDuplicator::kStoredCopies / 2;         // events the store copies
    constexpr int32_t kReserved = PMidiEvent::kPoolReserveCapacity / 2; // and the reserve past it
    std::vector<PMidiEvent*> played;
    for (int32_t k = 0; k < kStored + kReserved + 1; ++k) {
        auto* event = new PMidiEvent(uint8_t(0x90 | (k % 16)), uint8_t(k % 128), 100);
        event->setTime(k * 0.01);
        event->setLength(0.25);
        played.push_back(event);
    }
    struct Case {
        int32_t sent;     // events sent, each copied twice
        int64_t overflow; // copies past the store
        int64_t lost;     // copies past the store and the reserve
    };
    // One short of each bound, at it, one past it.
    for (const Case c : {Case{kStored - 1, 0, 0}, Case{kStored, 0, 0}, Case{kStored + 1, 2, 0},
                         Case{kStored + kReserved - 1, 2 * kReserved - 2, 0},
                         Case{kStored + kReserved, 2 * kReserved, 0},
                         Case{kStored + kReserved + 1, 2 * kReserved + 2, 2}}) {
        SCOPED_TRACE(c.sent);
        // Copies let go of go back to the reserve: it is whole again for every case.
        ASSERT_EQ(PMidiEvent::pool().getReservedCount(), PMidiEvent::kPoolReserveCapacity);
        const int64_t before = output.getOverflowCount();
        const int64_t lostBefore = output.getLostCopyCount();
        const int64_t exhaustedBefore = PMidiEvent::pool().getExhaustedCount();
        resetRealTimeCounts();
        resetInterposedCounts();
        {
            RealTimeSection section;
            for (int32_t k = 0; k < c.sent; ++k)
                output.sendEvent(played[size_t(k)]);
        }
        const RealTimeCounts counts = realTimeCounts();
        const InterposedCounts calls = interposedCounts();
        EXPECT_EQ(counts.allocations, 0u);
        EXPECT_EQ(counts.frees, 0u);
        EXPECT_EQ(counts.violations, 0u);
        EXPECT_EQ(calls.locks, 0u);
        EXPECT_EQ(calls.waits, 0u);
        EXPECT_EQ(output.getOverflowCount() - before, c.overflow);
        EXPECT_EQ(output.getLostCopyCount() - lostBefore, c.lost);
        EXPECT_EQ(PMidiEvent::pool().getExhaustedCount() - exhaustedBefore, c.lost);
        // The inputs took turns: the last event's copies are the ones lost.
        const size_t kept = size_t(c.sent) - size_t(c.lost / 2);
        ASSERT_EQ(first.held.size(), kept);
        ASSERT_EQ(second.held.size(), kept);
        for (size_t k = 0; k < kept; ++k) {
            const PMidiEvent* sent = played[k];
            for (const PMidiEvent* copy : {first.held[k], second.held[k]}) {
                EXPECT_NE(copy, sent) << "a copy of its own";
                EXPECT_EQ(copy->getRawStatus(), sent->getRawStatus());
                EXPECT_EQ(copy->getData1(), sent->getData1());
                EXPECT_EQ(copy->getData2(), sent->getData2());
                EXPECT_DOUBLE_EQ(copy->getTime(), sent->getTime());
                EXPECT_DOUBLE_EQ(copy->getLength(), sent->getLength());
            }
            EXPECT_NE(first.held[k], second.held[k]);
        }
        // Let go, the copies are free to be handed out again.
        first.letGo();
        second.letGo();
    }
    for (PMidiEvent* event : played)
        event->release();
    output.disconnectAll();
}

// Two threads take from one store and give back at once: no event is handed to both.
TEST(TimedEffectRealTimeTest, TwoThreadsTakingFromOneStoreNeverShareAnEvent)
{
    PEventStore store(PEventStore::kMidi, 8);
    std::atomic<int32_t> shared{0};
    std::atomic<bool> go{false};
    auto work = [&](uint8_t mark) {
        while (!go.load(std::memory_order_acquire)) {
        }
        for (int32_t k = 0; k < 20000; ++k) {
            auto* event = static_cast<PMidiEvent*>(store.take());
            if (!event)
                continue;
            event->setData1(mark);
            event->setData2(mark);
            if (event->getData1() != mark || event->getData2() != mark || event->getRetainCount() != 2)
                shared.fetch_add(1, std::memory_order_relaxed);
            event->release();
        }
    };
    std::thread one(work, uint8_t(1));
    std::thread two(work, uint8_t(2));
    go.store(true, std::memory_order_release);
    one.join();
    two.join();
    EXPECT_EQ(shared.load(), 0);
}

} } // namespace
} // namespace lumetra::test
