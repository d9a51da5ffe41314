/*
 * Checks that an event's reference count holds up under concurrent releases: the main thread and
 * two senders each drop one reference to the same events, and whichever comes last destroys it.
 */
#include "model/playback/PEvent.h"
#include "model/playback/PParamEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

std::atomic<int> destroyedCount{0};

class CountedEvent : public PParamEvent {
public:
    ~CountedEvent() override { destroyedCount.fetch_add(1); }
};

TEST(PlaybackEventThreads, LastReleaseOnAnyThreadDestroysOnce)
{
    destroyedCount = 0;
    constexpr int kEvents = 2000;
    std::vector<PEvent*> events;
    for (int i = 0; i < kEvents; ++i) {
        // Odd indices get the counting class, so 1000 of the 2000 events reach the counter.
        PEvent* event = i % 2 ? static_cast<PEvent*>(new CountedEvent) : new PParamEvent;
        event->setTime(i * 0.001);
        event->retain();
        event->retain(); // one reference for each sender thread
        events.push_back(event);
    }
    auto sender = [&events] {
        for (PEvent* event : events)
            event->release();
    };
    std::thread first(sender);
    std::thread second(sender);
    // The producer drops its own references while the senders drop theirs.
    for (PEvent* event : events)
        event->release();
    // Both senders must finish before the count is read, since either may perform the last
    // release.
    first.join();
    second.join();
    EXPECT_EQ(destroyedCount.load(), kEvents / 2);
}

}} // namespace
} // namespace lumetra
