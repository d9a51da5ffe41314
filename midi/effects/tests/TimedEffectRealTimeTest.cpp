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
    // Room for every copy a lone input can be handed: the store's and the reserve's.
    Holder() : PMidiInput(nullptr, "Holder")
    {
        held.reserve(PDuplicator::kStoredCopies + PMidiEvent::kPoolReserveCapacity);
    }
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

// Hands `sent` events to `output` as `send` does, each case one short of, at and one past
// the store's and the event pool's reserve's bounds: every input gets a copy of its own (in
// `channel` unless it is -1), from the store, past it from the reserve, and past both the
// copy is counted lost. Nothing allocates, frees, locks or waits on the way.
void expectCopiesFromTheStoreThenTheReserve(PDuplicator& output, const std::vector<Holder*>& inputs,
                                            int32_t channel, void (*send)(PDuplicator&, PMidiEvent*))
{
    const auto n = int32_t(inputs.size());
    const int32_t stored = PDuplicator::kStoredCopies / n;           // events the store copies
    const int32_t reserved = PMidiEvent::kPoolReserveCapacity / n; // and the reserve past it
    // The thread takes its place with the ports first, as the player's thread does.
    PPort::enrolCallingThread();
    std::vector<PMidiEvent*> played;
    for (int32_t k = 0; k < stored + reserved + 1; ++k) {
        auto* event = new PMidiEvent(uint8_t(0x90 | (k % 16)), uint8_t(k % 128), 100);
        event->setTime(k * 0.01);
        event->setLength(0.25);
        played.push_back(event);
    }
    struct Case {
        int32_t sent;     // events sent, each copied once per input
        int64_t overflow; // copies past the store
        int64_t lost;     // copies past the store and the reserve
    };
    for (const Case c : {Case{stored - 1, 0, 0}, Case{stored, 0, 0}, Case{stored + 1, n, 0},
                         Case{stored + reserved - 1, n * (reserved - 1), 0}, Case{stored + reserved, n * reserved, 0},
                         Case{stored + reserved + 1, n * (reserved + 1), n}}) {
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
                send(output, played[size_t(k)]);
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
        const size_t kept = size_t(c.sent) - size_t(c.lost / n);
        for (const Holder* input : inputs) {
            ASSERT_EQ(input->held.size(), kept);
            for (size_t k = 0; k < kept; ++k) {
                const PMidiEvent* sent = played[k];
                const PMidiEvent* copy = input->held[k];
                EXPECT_NE(copy, sent) << "a copy of its own";
                const uint8_t status = channel < 0 ? sent->getRawStatus() : uint8_t(0x90 | channel);
                EXPECT_EQ(copy->getRawStatus(), status);
                EXPECT_EQ(copy->getData1(), sent->getData1());
                EXPECT_EQ(copy->getData2(), sent->getData2());
                EXPECT_DOUBLE_EQ(copy->getTime(), sent->getTime());
                EXPECT_DOUBLE_EQ(copy->getLength(), sent->getLength());
                if (input != inputs.front()) {
                    EXPECT_NE(copy, inputs.front()->held[k]);
                }
            }
        }
        // Let go, the copies are free to be handed out again.
        for (Holder* input : inputs)
            input->letGo();
    }
    for (PMidiEvent* event : played) {
        EXPECT_EQ(event->getRawStatus(), uint8_t(0x90 | (event->getData1() % 16))) << "the sender's stays as it was";
        event->release();
    }
}

// An effect's output that feeds two inputs hands each a copy of its own: from the store made
// when the second was connected, past it from the event pool's reserve made then too, and
// past both the copy is counted lost.
TEST(TimedEffectRealTimeTest, AnOutputFeedingTwoInputsCopiesFromItsStoreThenTheReserveAndCountsWhatItCannot)
{
    ASSERT_TRUE(realTimeGuardCounts());
    ASSERT_TRUE(interposerCounts());
    PDuplicator output(nullptr, "Output");
    Holder first;
    Holder second;
    ASSERT_TRUE(output.connect(&first));
    EXPECT_EQ(output.getOverflowCount(), 0);
    ASSERT_TRUE(second.connect(&output)) << "an input that connects itself counts as well";
    expectCopiesFromTheStoreThenTheReserve(output, {&first, &second}, -1,
                                           [](PDuplicator& to, PMidiEvent* event) { to.sendEvent(event); });
    output.disconnectAll();
}

// A send's output hands even a lone input a copy, in the send's channel, from the store made
// when the input was connected, then from the reserve; past both it is counted lost.
TEST(TimedEffectRealTimeTest, ASendsLoneInputGetsCopiesInTheSendsChannelFromTheStoreThenTheReserve)
{
    ASSERT_TRUE(realTimeGuardCounts());
    ASSERT_TRUE(interposerCounts());
    SwitchHost host;
    host.sends[1] = true;
    host.channels[1] = 9;
    auto* send = new PMidiEffectBase(PMidiEffectBase::kNoEffect, &host, 1, false, true);
    send->activate();
    Holder input;
    PDuplicator& output = *send->getEffectOutput();
    ASSERT_TRUE(output.connect(&input));
    expectCopiesFromTheStoreThenTheReserve(output, {&input}, 9, [](PDuplicator& to, PMidiEvent* event) {
        to.getOwnerEffect()->getEffectInput()->receiveEvent(event);
    });
    output.disconnectAll();
    send->release();
}

// Two threads take from one store and give back at once, by a release or by handing the
// event straight back to the store: no event is handed to both.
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
            if (k % 2 == 0 || !event->returnToStore())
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
