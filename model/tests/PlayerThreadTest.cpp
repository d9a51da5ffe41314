// A player produces on its own thread, as on the timer thread, while the main thread edits
// the part it plays through write accessors.
#include "model/MPlayer.h"
#include "model/playback/PEvent.h"
#include "model/tests/ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::TestEvent;

// A producer thread fills the track's queue from the player and checks its time order, while the
// main thread inserts and removes events in the same part. The queue is walked under the track's
// lock, and three atomics link the threads: passes shows the producer's progress, stop ends it and
// disorder carries a failure back to the main thread.
class CountingPlayer : public MPlayer {
public:
    bool acceptsTrack(MEvent* event) override { return event->isTrackEvent(); }
    PEvent* createPlaybackEvent(const MContext& context, MEvent* event) override
    {
        auto* p = new PEvent;
        p->setTime(context.eventStartToGlobal(event));
        p->setLength(context.eventLengthToGlobal(event));
        return p;
    }
};

class PlayerThreadTest : public test::PlaybackFixture {};

TEST_F(PlayerThreadTest, ProductionReadsWholeListsWhileTheMainThreadEdits)
{
    MPartNode* content = nullptr;
    MPartEvent* part = test::makePart(0.0, 500.0, &content);
    for (int i = 0; i < 200; ++i)
        test::addTo(content, new TestEvent(i * 0.5, 0.25));
    test::addTo(trackNode, part);
    CountingPlayer player;
    player.addTrack(track);

    std::atomic<bool> stop{false};
    std::atomic<int> passes{0};
    std::atomic<bool> disorder{false};
    std::thread producer([&] {
        double time = 0.0;
        // At least one pass, however the threads were scheduled.
        while (!stop.load() || passes.load() == 0) {
            player.collectUpTo(time);
            time += 0.5;
            // A sweep collects up to 0.0, 0.5 and so on to 90.0; at 90.5 the player is located
            // back to zero under the transport lock.
            if (time > 90.0) {
                gTransport().lock();
                player.prepareLocate(TTime(gSecondsDomain, 0.0));
                gTransport().unlock();
                time = 0.0;
            }
            std::lock_guard<FLock> hold(track->getLock());
            // Starts below the first possible time, 0.0. Equal times pass, as an insert at 11.0
            // meets the event already there from i = 22.
            double last = -1.0;
            for (PEvent* e = track->getQueue().getFirstEvent(); e; e = e->getNextEvent()) {
                if (e->getTime() < last)
                    disorder = true;
                last = e->getTime();
            }
            passes.fetch_add(1);
        }
    });

    // Runs at least 200 rounds, then stops at 100 producer passes or at 2000 rounds.
    for (int round = 0; round < 2000 && (round < 200 || passes.load() < 100); ++round) {
        MAccessor* writer = content->createAccessor(MAccessor::kWrite);
        writer->insert(new TestEvent(10.0 + (round % 80), 0.1));
        if (round % 2) {
            writer->seekTime(10.0 + (round % 80));
            MEvent* victim = writer->current();
            writer->remove(victim);
            victim->release();
        }
        writer->release();
        if (round % 50 == 0)
            track->flushQueue();
    }
    stop = true;
    // The lambda uses player and track by reference, so the thread must end before the track is
    // removed.
    producer.join();
    EXPECT_FALSE(disorder.load());
    EXPECT_GT(passes.load(), 0);
    player.removeTrack(track);
}

}} // namespace
} // namespace lumetra
