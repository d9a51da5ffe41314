// A sender thread drives events through a multi output while the main thread rewires it:
// every event reaches only ports that were connected at some time during its send, and no
// partner list is freed under a sender.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "devices/core/PDevice.h"
#include "devices/core/PPort.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class CountingInput : public PInput {
public:
    using PInput::PInput;
    intptr_t receiveEvent(CmObject*) override
    {
        received.fetch_add(1, std::memory_order_relaxed);
        return 1;
    }
    std::atomic<int64_t> received{0};
};

TEST(PortThreadTest, SendsRunWhileTheMainThreadConnectsAndDisconnects)
{
    PDevice device("D");
    PMultiOutput out(&device, "out");
    CountingInput steady(&device, "steady");
    constexpr int32_t kChurning = 4;
    CountingInput* churning[kChurning];
    for (auto& input : churning)
        input = new CountingInput(&device, "churning");
    out.connect(&steady);

    constexpr int64_t kEvents = 1000000;
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::atomic<int64_t> rounds{0};
    std::thread sender([&] {
        CmObject event;
        started.store(true);
        for (int64_t i = 0; i < kEvents; ++i) {
            // Sends are fast enough to end before the first change: halfway, they wait
            // for one whole round of changes, so that some surely run during sends.
            if (i == kEvents / 2)
                while (rounds.load() == 0)
                    std::this_thread::yield();
            out.sendEvent(&event);
        }
        done.store(true);
    });
    while (!started.load())
        std::this_thread::yield();
    while (!done.load()) {
        for (auto* input : churning)
            out.connect(input);
        for (auto* input : churning)
            out.disconnect(input);
        rounds.fetch_add(1);
    }
    sender.join();
    // One input, destroyed after leaving the list while sends still ran, must not be
    // reached afterwards; the steady one saw every event.
    EXPECT_EQ(steady.received.load(), kEvents);
    EXPECT_GT(rounds.load(), 0);
    for (auto* input : churning) {
        EXPECT_EQ(input->isConnected(), 0);
        input->release();
    }
    out.disconnectAll();
}

// Connects, disconnects and destroys `count` new inputs while a thread sends through `out`
// (at least once) without pause.
void churnWhileSending(PDevice& device, PMultiOutput& out, int32_t count)
{
    std::atomic<bool> stop{false};
    std::atomic<bool> started{false};
    std::thread sender([&] {
        CmObject event;
        started.store(true);
        do
            out.sendEvent(&event);
        while (!stop.load());
    });
    while (!started.load())
        std::this_thread::yield();
    for (int32_t i = 0; i < count; ++i) {
        auto* input = new CountingInput(&device, "in");
        out.connect(input);
        out.disconnect(input);
        // Destroyed at once: a send still walking an older list would touch freed memory.
        input->release();
    }
    stop.store(true);
    sender.join();
}

TEST(PortThreadTest, APortLeavingWhileSendsRunIsNotReachedAfterItsDisconnectReturns)
{
    PDevice device("D");
    PMultiOutput out(&device, "out");
    churnWhileSending(device, out, 2000);
    EXPECT_EQ(out.isConnected(), 0);
}

// Rewires the output that feeds it, and sends on through a second output, from inside the
// send that reached it.
class RewiringInput : public PInput {
public:
    using PInput::PInput;
    intptr_t receiveEvent(CmObject* event) override
    {
        ++received;
        if (feeder) {
            PMultiOutput* out = feeder;
            feeder = nullptr;
            out->disconnect(this);
            out->connect(replacement);
        }
        if (onward)
            onward->sendEvent(event);
        return 1;
    }
    PMultiOutput* feeder = nullptr;
    PPort* replacement = nullptr;
    PMultiOutput* onward = nullptr;
    int32_t received = 0;
};

TEST(PortSectionTest, AReceiverRewiresItsFeederWhileTheSendThatReachedItRuns)
{
    PDevice device("D");
    PMultiOutput out(&device, "out");
    PMultiOutput onward(&device, "onward");
    RewiringInput rewiring(&device, "rewiring");
    CountingInput after(&device, "after"), replacement(&device, "replacement"), far(&device, "far");
    out.connect(&rewiring);
    out.connect(&after);
    onward.connect(&far);
    rewiring.feeder = &out;
    rewiring.replacement = &replacement;
    rewiring.onward = &onward;
    CmObject event;
    // The send goes on over the list it began with, which stays alive under it.
    out.sendEvent(&event);
    EXPECT_EQ(rewiring.received, 1);
    EXPECT_EQ(after.received.load(), 1);
    EXPECT_EQ(replacement.received.load(), 0);
    EXPECT_EQ(far.received.load(), 1);
    // The next send sees the new list.
    out.sendEvent(&event);
    EXPECT_EQ(rewiring.received, 1);
    EXPECT_EQ(after.received.load(), 2);
    EXPECT_EQ(replacement.received.load(), 1);
    EXPECT_EQ(far.received.load(), 1);
    out.disconnectAll();
    onward.disconnectAll();
}

// After a receiver's own send (a nested section) has returned, the send around it still
// holds back a disconnect on another thread until it ends.
class HoldingInput : public PInput {
public:
    using PInput::PInput;
    intptr_t receiveEvent(CmObject* event) override
    {
        onward->sendEvent(event);
        nestedDone.store(true);
        // The disconnect must not return while this send runs; give it ample time to
        // show that it does.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (std::chrono::steady_clock::now() < until && !disconnected.load())
            std::this_thread::yield();
        sawDisconnect.store(disconnected.load());
        return 1;
    }
    PMultiOutput* onward = nullptr;
    std::atomic<bool> nestedDone{false};
    std::atomic<bool> disconnected{false};
    std::atomic<bool> sawDisconnect{false};
};

TEST(PortSectionTest, ANestedSendLeavesTheOuterSendHoldingBackChanges)
{
    PDevice device("D");
    PMultiOutput out(&device, "out");
    PMultiOutput onward(&device, "onward");
    HoldingInput holding(&device, "holding");
    CountingInput far(&device, "far");
    holding.onward = &onward;
    out.connect(&holding);
    onward.connect(&far);
    std::thread sender([&] {
        CmObject event;
        out.sendEvent(&event);
    });
    while (!holding.nestedDone.load())
        std::this_thread::yield();
    out.disconnect(&holding);
    holding.disconnected.store(true);
    sender.join();
    EXPECT_FALSE(holding.sawDisconnect.load());
    EXPECT_EQ(far.received.load(), 1);
    onward.disconnectAll();
}

// A thread's first send takes a slot of its own; one that ended gives its slot to the next.
TEST(PortSectionTest, ThreadsThatComeAndGoEachHoldBackChangesWhileTheySend)
{
    PDevice device("D");
    PMultiOutput out(&device, "out");
    CountingInput steady(&device, "steady");
    out.connect(&steady);
    constexpr int32_t kThreads = 16;
    for (int32_t round = 0; round < kThreads; ++round)
        churnWhileSending(device, out, 20);
    EXPECT_GE(steady.received.load(), kThreads);
    out.disconnectAll();
}

}} // namespace
} // namespace lumetra
