#include <gtest/gtest.h>

#include <vector>

#include "engine/EngineMemory.h"
#include "engine/EngineStatus.h"
#include "engine/channels/ChannelEventList.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class EventLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        engineErrorFlags().clear();
        engineFailAllocationsAfter(-1);
        engineFailAllocationsLargerThan(0);
        setEventRecordPool(&pool);
        ASSERT_TRUE(list.init(7, 48000.0));
        current() = this;
    }
    void TearDown() override
    {
        list.destroy();
        setEventRecordPool(nullptr);
        engineFailAllocationsLargerThan(0);
        current() = nullptr;
    }

    static PlayRequest silence(int32_t start, int32_t length, int32_t offset)
    {
        PlayRequest r;
        r.start = start;
        r.length = length;
        r.offset = offset;
        return r;
    }
    static PlayRequest file(int32_t start, int32_t length, const char* path = "/tmp/a.wav")
    {
        PlayRequest r;
        r.start = start;
        r.length = length;
        r.kind = 2;
        r.path = path;
        return r;
    }

    // The feeder: records its windows and appends what `script` holds for them.
    static int32_t feed(int32_t from, int32_t to, uint32_t context)
    {
        EventLists* self = current();
        self->windows.push_back({from, to});
        EXPECT_EQ(context, 7u);
        if (self->feederAnswer <= 0)
            return self->feederAnswer;
        for (const PlayRequest& r : self->script)
            if (r.start >= from && r.start < to)
                self->list.append(r);
        return self->feederAnswer;
    }
    static EventLists*& current()
    {
        static EventLists* fixture = nullptr;
        return fixture;
    }

    EventRecordPool pool{3};
    ChannelEventList list;
    std::vector<PlayRequest> script;
    std::vector<std::pair<int32_t, int32_t>> windows;
    int32_t feederAnswer = 1;
};

TEST_F(EventLists, TheRecordPoolHoldsSixtyFourPerChannelWithinItsBounds)
{
    struct Case {
        int32_t channels;
        int32_t records;
    } cases[] = {{3, 512}, {7, 512}, {8, 512}, {9, 576}, {63, 4032}, {64, 4096}, {65, 4096}, {100, 4096}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.channels);
        EventRecordPool sized(k.channels);
        EXPECT_EQ(sized.capacity(), k.records);
        EXPECT_EQ(sized.freeCount(), k.records);
    }
    // Grown and shrunk by the channel pool's changes.
    EventRecordPool changing(3);
    ASSERT_TRUE(changing.resize(10));
    EXPECT_EQ(changing.capacity(), 13 * 64);
    ASSERT_TRUE(changing.shrink(5));
    EXPECT_EQ(changing.capacity(), 512);
}

TEST_F(EventLists, AFailedAllocationHalvesThePoolDownTo512Records)
{
    const size_t record = sizeof(PlayEvent);
    // 4096 records cannot be had, 2048 can.
    engineFailAllocationsLargerThan(record * 2048);
    EventRecordPool halved(100);
    EXPECT_EQ(halved.capacity(), 2048);
    EXPECT_FALSE(engineOutOfMemory());
    engineFailAllocationsLargerThan(record * 512);
    EventRecordPool least(100);
    EXPECT_EQ(least.capacity(), 512);
    engineFailAllocationsLargerThan(record * 511);
    EventRecordPool none(100);
    EXPECT_EQ(none.capacity(), 0);
    EXPECT_EQ(none.take(), nullptr);
    // A failed resize keeps what the pool had.
    EXPECT_FALSE(least.resize(10));
    EXPECT_EQ(least.capacity(), 512);
    EXPECT_EQ(least.channels(), 100);
    EXPECT_NE(least.take(), nullptr);
    engineFailAllocationsLargerThan(0);
    EXPECT_TRUE(none.resize(100));
    EXPECT_EQ(none.capacity(), 4096);
}

TEST_F(EventLists, ContiguousSilenceMergesAndEverythingElseIsOrdered)
{
    list.append(silence(0, 1000, 0));
    list.append(silence(1000, 500, 1000));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.first()->length, 1500);
    EXPECT_EQ(list.endPosition, 1500);
    // Silence whose offset does not follow on is an event of its own.
    list.append(silence(1500, 100, 2000));
    EXPECT_EQ(list.count(), 2);
    // A file event after silence never merges; equal starts go behind the earlier one.
    list.append(file(3000, 10));
    list.append(file(2000, 10, "/tmp/b.wav"));
    list.append(file(2000, 20, "/tmp/c.wav"));
    std::vector<int32_t> lengths;
    for (PlayEvent* e = list.first(); e != list.tail(); e = e->next)
        lengths.push_back(e->length);
    EXPECT_EQ(lengths, (std::vector<int32_t>{1500, 100, 10, 20, 10}));
    EXPECT_EQ(list.endPosition, 2020); // the last request's end, not the latest end
    // A request of no length changes nothing.
    list.append(file(5000, 0));
    list.append(silence(5000, -4, 0));
    EXPECT_EQ(list.count(), 5);
    EXPECT_EQ(list.endPosition, 2020);
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(pool.freeCount(), 512);
}

TEST_F(EventLists, AnOffsetThatWouldCarryIntoTheHighWordDoesNotMerge)
{
    list.append(silence(0, 16, int32_t(0xfffffff0u)));
    list.append(silence(16, 16, 0)); // 0xfffffff0 + 16 wraps to 0
    EXPECT_EQ(list.count(), 2);
}

TEST_F(EventLists, RequestsCopyTheirSourceAndMemoryEventsTellTheirRelease)
{
    uint8_t data[64] = {};
    uint32_t notice = 0;
    PlayRequest r = file(0, 10);
    r.kind = 3; // stereo
    r.gainLeft = 0.5f;
    r.fade[2] = -7;
    list.append(r);
    const PlayEvent* e = list.first();
    EXPECT_STREQ(e->file.path, "/tmp/a.wav");
    EXPECT_EQ(e->channels, 2);
    EXPECT_EQ(e->gainLeft, 0.5f);
    EXPECT_EQ(e->fade[2], -7);
    EXPECT_EQ(e->noticeWord, nullptr);

    PlayRequest m;
    m.start = 100;
    m.length = 10;
    m.kind = 2;
    m.memory = data;
    m.memoryState = &notice;
    m.releaseMemory = 1;
    list.append(m);
    PlayRequest quiet = m;
    quiet.start = 200;
    quiet.releaseMemory = 0;
    list.append(quiet);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.first()->next->file.path[0], 0);
    list.remove(list.first()->next->next); // no notice wanted
    EXPECT_EQ(notice, 0u);
    list.remove(list.first()->next);
    EXPECT_EQ(notice, 1u);
    // An unknown kind plays as silence.
    PlayRequest odd = file(300, 10);
    odd.kind = 9;
    list.append(odd);
    EXPECT_EQ(list.first()->next->kind, 0);
}

TEST_F(EventLists, AnExhaustedPoolMarksTheListFullUntilTheNextSearch)
{
    for (int32_t i = 0; i < 512; ++i)
        list.append(file(i * 10, 5));
    EXPECT_EQ(list.count(), 512);
    EXPECT_EQ(engineErrorFlags().peek() & kEngineErrorNoEventRecord, 0u);
    list.append(file(6000, 5));
    EXPECT_TRUE(list.full);
    EXPECT_EQ(engineErrorFlags().peek() & kEngineErrorNoEventRecord, kEngineErrorNoEventRecord);
    list.append(silence(0, 5, 0)); // refused while full, whatever it is
    EXPECT_EQ(list.count(), 512);
    list.setFeeder(&feed);
    feederAnswer = 0;
    // A search the list covers leaves it full; one that must feed clears it.
    EXPECT_EQ(list.eventFor(100, 200)->start, 100); // drops the ten events that ended
    EXPECT_TRUE(list.full);
    EXPECT_EQ(list.eventFor(100, 100000), nullptr); // the feeder answers nothing
    EXPECT_FALSE(list.full);
    EXPECT_EQ(list.count(), 502);
}

TEST_F(EventLists, FindAtAnswersTheEventThatStartsAtOrBeforeThePosition)
{
    EXPECT_EQ(list.findAt(0), list.head()); // an empty list: the head
    list.append(file(100, 50));
    list.append(file(300, 50));
    EXPECT_EQ(list.findAt(99), list.head());
    EXPECT_EQ(list.findAt(100)->start, 100);
    EXPECT_EQ(list.findAt(299)->start, 100);
    EXPECT_EQ(list.findAt(5000)->start, 300);
    EXPECT_EQ(list.findAt(kEventListEnd - 1)->start, 300);
    EXPECT_EQ(list.findAt(kEventListEnd), nullptr);
    // Without a feeder eventFor is findAt.
    EXPECT_EQ(list.eventFor(120, 200)->start, 100);
}

TEST_F(EventLists, EventForFeedsThreeSecondsAheadAndDropsWhatEnded)
{
    list.setFeeder(&feed);
    script = {file(0, 48000), file(48000, 48000), file(96000, 48000), file(200000, 1000)};
    PlayEvent* e = list.eventFor(0, 1000);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->start, 0);
    // One window of 3 s from the end position; the events reach beyond 1000 after it.
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0], std::make_pair(0, 144000));
    EXPECT_EQ(list.count(), 3);
    // Covered: no feeding, the event before is dropped.
    e = list.eventFor(50000, 60000);
    EXPECT_EQ(e->start, 48000);
    EXPECT_EQ(windows.size(), 1u);
    EXPECT_EQ(list.count(), 2);
    // Past what was handed in: the next window from the end position.
    e = list.eventFor(150000, 160000);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1], std::make_pair(144000, 288000));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->start, 200000); // the next event after the gap
    // A feeder that cannot answer makes the block find nothing.
    feederAnswer = -1;
    EXPECT_EQ(list.eventFor(300000, 310000), nullptr);
}

TEST_F(EventLists, AFeederThatAddsNothingIsAskedOnce)
{
    list.setFeeder(&feed);
    EXPECT_EQ(list.eventFor(0, 1000), nullptr);
    EXPECT_EQ(windows.size(), 1u);
}

}} // namespace
} // namespace lumetra
