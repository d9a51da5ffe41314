// Other threads touch the controller only through its idle receivers, its deferred
// releases and the messenger, while the main thread runs idle passes.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "ui/windows/UController.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Counts its releases and the thread that made the last one.
class Tracked : public FThreadShared {
public:
    Tracked(std::atomic<int>& released, std::atomic<int>& offMain, std::thread::id main)
        : released_(released), offMain_(offMain), main_(main)
    {
    }
    ~Tracked() override
    {
        released_.fetch_add(1);
        if (std::this_thread::get_id() != main_)
            offMain_.fetch_add(1);
    }

private:
    std::atomic<int>& released_;
    std::atomic<int>& offMain_;
    std::thread::id main_;
};

TEST(ControllerThreads, ObjectsQueuedFromAnotherThreadAreReleasedOnTheMainThreadOnce)
{
    UController controller;
    constexpr int kObjects = 2000;
    std::atomic<int> released{0}, offMain{0};
    std::atomic<bool> done{false};
    const std::thread::id main = std::this_thread::get_id();
    std::thread producer([&] {
        for (int i = 0; i < kObjects; ++i)
            controller.releaseLater(new Tracked(released, offMain, main));
        done.store(true);
    });
    while (!done.load() || controller.countReleasesWaiting() > 0)
        controller.idle();
    producer.join();
    controller.idle();
    EXPECT_EQ(released.load(), kObjects);
    EXPECT_EQ(offMain.load(), 0);
}

// An idle receiver that queues a release while the pass holds the idle-receiver lock, and
// whose released objects take themselves out of the idle receivers: both locks, in both
// places, with other threads adding and removing receivers meanwhile.
class Unhooking : public FThreadShared {
public:
    Unhooking(UController& c, std::atomic<int>& count) : c_(c), count_(count) {}
    ~Unhooking() override
    {
        c_.removeIdleReceiver(this);
        count_.fetch_add(1);
    }

private:
    UController& c_;
    std::atomic<int>& count_;
};

class Queuer : public CmObject {
public:
    Queuer(UController& c, std::atomic<int>& count) : c_(c), count_(count) {}
    bool handleMessage(FMessage* m) override
    {
        if (m && m->isID(UController::kIdleMessage)) {
            c_.releaseLater(new Unhooking(c_, count_));
            ++passes;
        }
        return true;
    }
    int passes = 0;

private:
    UController& c_;
    std::atomic<int>& count_;
};

class Counter : public CmObject {
public:
    bool handleMessage(FMessage*) override
    {
        calls.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    std::atomic<int> calls{0};
};

TEST(ControllerThreads, ReceiversComeAndGoFromOtherThreadsWhileThePassesRun)
{
    UController controller;
    std::atomic<int> unhooked{0};
    Queuer queuer(controller, unhooked);
    controller.addIdleReceiver(&queuer);
    std::vector<Counter> counters(8);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 400; ++round) {
                Counter& c = counters[size_t((t * 3 + round) % 8)];
                controller.addIdleReceiver(&c);
                controller.removeIdleReceiver(&c);
                controller.addIdleReceiver(&c);
                if (round % 7 == 0)
                    controller.releaseLater(new Unhooking(controller, unhooked));
            }
            if (t == 0)
                stop.store(true);
        });
    int passes = 0;
    while (!stop.load() || passes < 50) {
        controller.idle();
        ++passes;
    }
    for (std::thread& t : threads)
        t.join();
    controller.idle();
    controller.idle();
    EXPECT_EQ(queuer.passes, passes + 2);
    EXPECT_EQ(controller.countReleasesWaiting(), 0);
    // Every queued object was released: one per pass, and one in seven rounds per thread.
    EXPECT_EQ(unhooked.load(), queuer.passes + 3 * ((400 + 6) / 7));
    for (Counter& c : counters)
        controller.removeIdleReceiver(&c);
    controller.removeIdleReceiver(&queuer);
    EXPECT_EQ(controller.countIdleReceivers(), 0);
}

TEST(ControllerThreads, NotificationsPostedFromAnotherThreadArriveInTheIdlePass)
{
    UController controller;
    class Receiver : public CmObject {
    public:
        bool handleMessage(FMessage* m) override
        {
            if (m && m->is("Notification"))
                ++count;
            return true;
        }
        int count = 0;
    } receiver;
    constexpr int kPosts = 500;
    std::thread poster([&] {
        for (int i = 0; i < kPosts; ++i)
            FMessenger::getMessenger()->post(&receiver, new FMessage("Notification"));
    });
    poster.join();
    controller.idle();
    EXPECT_EQ(receiver.count, kPosts);
}

}} // namespace
} // namespace lumetra
