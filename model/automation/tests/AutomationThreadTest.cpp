// The automation's hand-over between threads: a producer (the player's thread) queues
// events and clears, the audio path processes blocks, and the main thread takes back
// what the audio path is done with and shows values, all at once.

#include "devices/core/PDeviceNode.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/threads/FLock.h"
#include "model/automation/PAutomation.h"
#include "model/playback/PParamEvent.h"
#include "transport/TGTransport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class CountingDevice : public PDeviceNode {
public:
    CountingDevice() : PDeviceNode("Counting", nullptr) {}
    void playAutomation(int32_t, double, double) override { played.fetch_add(1, std::memory_order_relaxed); }
    void setParameterNormalized(int32_t, double) override { ++shown; }
    std::atomic<int64_t> played{0};
    int64_t shown = 0; // main thread only
};

TEST(AutomationThreads, ProducerAudioPathAndMainThreadRunTogether)
{
    // The one transport exists before any thread asks for it, as it does in the program.
    gTransport();
    auto* device = new CountingDevice;
    auto* automation = new MAutomation;
    automation->setDevice(device);
    device->setAutomation(automation);
    automation->setReadEnabled(true);
    FLock producerLock;
    constexpr int kEvents = 20000;
    constexpr double kBlock = 512.0 / 48000.0;
    std::atomic<bool> produced{false};
    std::atomic<bool> audioDone{false};
    std::atomic<double> audioTime{0.0};
    std::atomic<double> queuedUpTo{-1.0};

    std::thread producer([&] {
        for (int i = 0; i < kEvents; ++i) {
            auto* event = new PParamEvent(nullptr, i % 16, i * 0.0005, float(i % 100) / 100.0f);
            if (i % 3 == 0) {
                event->setTarget(1.0f);
                event->setLength(0.05);
            }
            {
                std::lock_guard<FLock> hold(producerLock);
                automation->pushPlayback(event);
                // A clear drops whatever is queued before it, so none comes last: the
                // events after the final clear must play however far the audio path lags.
                if (i % 5000 == 2499)
                    automation->pushClear();
            }
            queuedUpTo.store(i * 0.0005, std::memory_order_release);
            event->release();
        }
        // Whatever waited for room goes in as the audio path makes room.
        for (;;) {
            std::lock_guard<FLock> hold(producerLock);
            automation->topUpPlayback();
            if (automation->getWaitingCount() == 0)
                break;
        }
        produced.store(true, std::memory_order_release);
    });
    std::thread audio([&] {
        double t = 0.0;
        const double last = kEvents * 0.0005 + 1.0;
        while (!produced.load(std::memory_order_acquire) || t < last) {
            automation->process(t, t + kBlock);
            // The blocks follow the producer, not a clock: no block runs ahead of what
            // could have been queued for it.
            if (t < last && (produced.load(std::memory_order_acquire) ||
                             t + kBlock <= queuedUpTo.load(std::memory_order_acquire)))
                t += kBlock;
            audioTime.store(t, std::memory_order_release);
        }
        automation->process(t, t + kBlock);
        audioDone.store(true, std::memory_order_release);
    });
    auto* idle = new FMessage(PAutomation::kIdleMessage);
    while (!audioDone.load(std::memory_order_acquire)) {
        automation->takeReturns();
        automation->processIdleQueue(audioTime.load(std::memory_order_acquire));
        automation->handleMessage(idle);
    }
    producer.join();
    audio.join();
    idle->release();
    automation->takeReturns();
    automation->processIdleQueue(1e9);
    EXPECT_GT(device->played.load(), 0);
    EXPECT_GT(device->shown, 0);
    device->setAutomation(nullptr);
    automation->release();
    device->release();
}

// The transport's stop asks for the end of the write passes on its own thread while the
// main thread's idle passes take that end.
TEST(AutomationThreads, TheStopsEndReachesTheIdlePass)
{
    gTransport();
    auto* automation = new MAutomation;
    automation->setWriteEnabled(true);
    constexpr int kStops = 2000;
    std::atomic<bool> stopped{false};
    std::thread transport([&] {
        for (int i = 0; i < kStops; ++i)
            automation->setEndTime(double(i), true);
        stopped.store(true, std::memory_order_release);
    });
    auto* idle = new FMessage(PAutomation::kIdleMessage);
    while (!stopped.load(std::memory_order_acquire))
        automation->handleMessage(idle);
    transport.join();
    automation->handleMessage(idle);
    EXPECT_FALSE(automation->isEndPending()) << "taken by the idle pass";
    EXPECT_EQ(automation->getEndTime(), double(kStops - 1));
    idle->release();
    automation->setWriteEnabled(false);
    automation->release();
}

}} // namespace
} // namespace lumetra
