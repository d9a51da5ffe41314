// Readers convert times through the tempo and signature maps on their own threads, as the
// timer, the players and the engine's clients do, while the main thread changes the tempo
// and signature events. The readers see whole published snapshots: every answer is one of
// the maps the main thread made, and a replaced snapshot is freed only when nobody holds it.
#include "foundation/threads/FEpochReclaimer.h"
#include "model/MRoot.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(MapThreadTest, ReadersSeeWholeMapsWhileTheMainThreadEdits)
{
    MRoot root(nullptr, "root");
    MTempoTrackEvent* tempo = root.getTempoTrack();
    MSignatureTrackEvent* signature = root.getSignatureTrack();
    // The map alternates between 120 BPM throughout and 120 BPM with a jump to 60 BPM at
    // 1920: 3840 ticks are 4 s or 6 s, and nothing in between.
    std::atomic<bool> stop{false};
    std::atomic<int> passes{0};
    std::atomic<bool> torn{false};
    auto read = [&] {
        TTempoMap* map = tempo->getTempoMap();
        TSignatureMap* bars = signature->getSignatureMap();
        while (!stop.load() || passes.load() == 0) { // at least one pass, however scheduled
            const double seconds = map->ticksToSeconds(3840.0);
            if (seconds != 4.0 && seconds != 6.0 && !torn.exchange(true))
                ADD_FAILURE() << "seconds " << seconds;
            // 5 s are 4800 ticks at 120 BPM, or 1920 + 3 s at 60 BPM.
            const double ticks = map->secondsToTicks(5.0);
            if (ticks != 4800.0 && ticks != 3360.0 && !torn.exchange(true))
                ADD_FAILURE() << "ticks " << ticks;
            TBarPosition position;
            if ((!bars->getBarPosition(5000, position) || (position.bar != 2 && position.bar != 3)) &&
                !torn.exchange(true))
                ADD_FAILURE() << "bar " << position.bar;
            passes.fetch_add(1);
        }
    };
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back(read);

    for (int round = 0; round < 4000 && (round < 200 || passes.load() < 300); ++round) {
        {
            MTempoTrackAccessor writer(tempo->getTempoNode(), MAccessor::kWrite);
            if (writer.count() == 1) {
                writer.insert(new MTempoEvent(1920.0, 60.0f, MTempoEvent::kJump));
            } else {
                MEvent* second = writer.at(1);
                writer.remove(second);
                second->release();
            }
        }
        signature->setSignature(0, round % 2 ? 3 : 4, 4);
    }
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_FALSE(torn.load());
    EXPECT_GT(passes.load(), 0);
    // With every reader gone (and this thread's holds let go), each replaced snapshot can
    // be freed.
    EXPECT_EQ(FEpochReclaimer::reclaim(), 0);
    FPublished::releaseThreadHolds();
    EXPECT_EQ(FPublished::reclaim(), 0);
}

// A long map is searched through its snapshot's tree: readers see one of the two maps as
// the main thread moves it across the tree's bound (1,023 events, then one more).
TEST(MapThreadTest, ReadersSeeWholeLongMapsAcrossTheSearchTreesBound)
{
    MRoot root(nullptr, "root");
    MTempoTrackEvent* tempo = root.getTempoTrack();
    {
        MTempoTrackAccessor writer(tempo->getTempoNode(), MAccessor::kWrite);
        for (int i = 1; i < 1023; ++i)
            writer.insert(new MTempoEvent(480.0 * i, 120.0f, MTempoEvent::kJump));
    }
    ASSERT_EQ(tempo->getTempoNode()->getEventCount(), 1023);
    const auto toggle = [tempo] {
        MTempoTrackAccessor writer(tempo->getTempoNode(), MAccessor::kWrite);
        if (writer.count() == 1023) {
            writer.insert(new MTempoEvent(200.0, 60.0f, MTempoEvent::kJump));
        } else {
            MEvent* added = writer.at(1);
            writer.remove(added);
            added->release();
        }
    };
    // 100,000 ticks are 104.1666... s, or 0.291666... s more with 280 ticks at 60 BPM.
    TTempoMap* map = tempo->getTempoMap();
    const double without = map->ticksToSeconds(100000.0);
    toggle();
    const double with = map->ticksToSeconds(100000.0);
    ASSERT_NE(with, without);
    std::atomic<bool> stop{false};
    std::atomic<int> passes{0};
    std::atomic<bool> torn{false};
    auto read = [&] {
        while (!stop.load() || passes.load() == 0) {
            const double seconds = map->ticksToSeconds(100000.0);
            if (seconds != with && seconds != without && !torn.exchange(true))
                ADD_FAILURE() << "seconds " << seconds;
            passes.fetch_add(1);
        }
    };
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back(read);
    for (int round = 0; round < 2000 && (round < 50 || passes.load() < 300); ++round)
        toggle();
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_FALSE(torn.load());
    EXPECT_EQ(FEpochReclaimer::reclaim(), 0);
    FPublished::releaseThreadHolds();
    EXPECT_EQ(FPublished::reclaim(), 0);
}

TEST(MapThreadTest, ARetiredRecordWaitsForTheReaderThatHoldsIt)
{
    static std::atomic<int> destroyed{0};
    destroyed = 0;
    std::atomic<int> stage{0};
    std::thread reader([&] {
        FEpochReclaimer::ReadSection section;
        stage = 1;
        while (stage.load() != 2)
            std::this_thread::yield();
    });
    while (stage.load() != 1)
        std::this_thread::yield();
    FEpochReclaimer::retire(new int(5), [](const void* record) {
        delete static_cast<const int*>(record);
        ++destroyed;
    });
    EXPECT_EQ(destroyed.load(), 0) << "the reader entered before the record was retired";
    EXPECT_GE(FEpochReclaimer::getPendingCount(), 1);
    stage = 2;
    reader.join();
    FEpochReclaimer::reclaim();
    EXPECT_EQ(destroyed.load(), 1);
}

}} // namespace
} // namespace lumetra
