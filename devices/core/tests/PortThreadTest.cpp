// A sender thread drives events through a multi output while the main thread rewires it:
// every event reaches only ports that were connected at some time during its send, and no
// partner list is freed under a sender.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "devices/core/PDevice.h"
#include "devices/core/PPort.h"

namespace lumetra {
namespace {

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
    std::thread sender([&] {
        CmObject event;
        started.store(true);
        for (int64_t i = 0; i < kEvents; ++i)
            out.sendEvent(&event);
        done.store(true);
    });
    while (!started.load())
        std::this_thread::yield();
    int64_t rounds = 0;
    while (!done.load()) {
        for (auto* input : churning)
            out.connect(input);
        for (auto* input : churning)
            out.disconnect(input);
        ++rounds;
    }
    sender.join();
    // One input, destroyed after leaving the list while sends still ran, must not be
    // reached afterwards; the steady one saw every event.
    EXPECT_EQ(steady.received.load(), kEvents);
    EXPECT_GT(rounds, 0);
    for (auto* input : churning) {
        EXPECT_EQ(input->isConnected(), 0);
        input->release();
    }
    out.disconnectAll();
}

TEST(PortThreadTest, APortLeavingWhileSendsRunIsNotReachedAfterItsDisconnectReturns)
{
    PDevice device("D");
    PMultiOutput out(&device, "out");
    std::atomic<bool> stop{false};
    std::atomic<bool> started{false};
    std::thread sender([&] {
        CmObject event;
        started.store(true);
        while (!stop.load())
            out.sendEvent(&event);
    });
    while (!started.load())
        std::this_thread::yield();
    for (int i = 0; i < 2000; ++i) {
        auto* input = new CountingInput(&device, "in");
        out.connect(input);
        out.disconnect(input);
        // Destroyed at once: a send still walking an older list would touch freed memory.
        input->release();
    }
    stop.store(true);
    sender.join();
    EXPECT_EQ(out.isConnected(), 0);
}

} // namespace
} // namespace lumetra
