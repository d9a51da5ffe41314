// A published record is read on other threads while its writer replaces it: a reader sees
// whole records, a record a thread still holds (or reads in a nested reader) stays alive,
// and every replaced record is freed once the threads that held it let go.
#include "foundation/threads/FEpochReclaimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

std::atomic<int> alive{0};

struct Record : FPublishedRecord {
    explicit Record(int v) : first(v), second(v) { alive.fetch_add(1); }
    ~Record() override { alive.fetch_sub(1); }
    int first;
    int second;
};

int valueOf(const FPublished& published)
{
    const FPublished::Reader reader(published);
    const auto* record = static_cast<const Record*>(reader.get());
    return record ? record->first : -1;
}

class FPublishedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FPublished::releaseThreadHolds();
        FPublished::reclaim();
        base = alive.load();
    }
    int base = 0;
};

TEST_F(FPublishedTest, ReadersOnOtherThreadsSeeWholeRecordsWhileTheWriterReplacesThem)
{
    {
        FPublished published;
        EXPECT_EQ(valueOf(published), -1) << "nothing published yet";
        published.publish(new Record(0));
        std::atomic<bool> stop{false};
        std::atomic<bool> torn{false};
        std::atomic<int> reads{0};
        std::vector<std::thread> readers;
        for (int i = 0; i < 3; ++i)
            readers.emplace_back([&] {
                int last = 0;
                while (!stop.load()) {
                    const FPublished::Reader reader(published);
                    const auto* record = static_cast<const Record*>(reader.get());
                    // Values only grow, and both halves were written before publishing.
                    if (record->first != record->second || record->first < last)
                        torn = true;
                    last = record->first;
                    reads.fetch_add(1);
                }
            });
        for (int v = 1; v <= 3000 || reads.load() < 3000; ++v)
            published.publish(new Record(v));
        stop = true;
        for (std::thread& reader : readers)
            reader.join();
        EXPECT_FALSE(torn.load());
        // The readers' holds went with their threads: only the current record is left.
        EXPECT_EQ(FPublished::reclaim(), 0);
        EXPECT_EQ(alive.load(), base + 1);
    }
    FPublished::reclaim();
    EXPECT_EQ(alive.load(), base) << "the last record goes with its publisher";
}

TEST_F(FPublishedTest, ARecordAThreadHoldsOutlivesItsReplacementUntilTheThreadLetsGo)
{
    FPublished published;
    published.publish(new Record(1));
    std::atomic<int> stage{0};
    std::thread reader([&] {
        EXPECT_EQ(valueOf(published), 1);
        stage = 1;
        while (stage.load() != 2)
            std::this_thread::yield();
        // The thread still holds record 1; reading again takes record 2 instead.
        EXPECT_EQ(valueOf(published), 2);
        FPublished::releaseThreadHolds();
        stage = 3;
        while (stage.load() != 4)
            std::this_thread::yield();
    });
    while (stage.load() != 1)
        std::this_thread::yield();
    published.publish(new Record(2));
    EXPECT_EQ(FPublished::reclaim(), 1) << "record 1 is held";
    EXPECT_EQ(alive.load(), base + 2);
    stage = 2;
    while (stage.load() != 3)
        std::this_thread::yield();
    EXPECT_EQ(FPublished::reclaim(), 0);
    EXPECT_EQ(alive.load(), base + 1);
    stage = 4;
    reader.join();
}

TEST_F(FPublishedTest, ANestedReaderNeverLetsGoOfTheRecordAnOuterReaderUses)
{
    // More slots than a thread holds: the inner readers cannot take the outer's place.
    constexpr int kSlots = detail::FHeldRecords::kCount + 2;
    std::vector<FPublished> published(kSlots);
    for (int i = 0; i < kSlots; ++i)
        published[size_t(i)].publish(new Record(i));
    const FPublished::Reader outer(published[0]);
    const auto* held = static_cast<const Record*>(outer.get());
    for (int round = 0; round < 3; ++round)
        for (int i = 1; i < kSlots; ++i) {
            EXPECT_EQ(valueOf(published[size_t(i)]), i);
            // Replaced while the outer reader lasts: it must stay alive for it.
            published[0].publish(new Record(100 + round * kSlots + i));
            FPublished::reclaim();
        }
    EXPECT_EQ(held->first, 0);
    EXPECT_EQ(held->second, 0);
}

TEST_F(FPublishedTest, EveryReplacedRecordIsFreedOnceNoThreadHoldsIt)
{
    {
        FPublished first;
        FPublished second;
        for (int v = 0; v < 10; ++v) {
            first.publish(new Record(v));
            second.publish(new Record(v));
            EXPECT_EQ(valueOf(first), v);
            EXPECT_EQ(valueOf(second), v);
        }
    }
    // This thread still holds the last records it read, of two gone publishers.
    EXPECT_EQ(FPublished::reclaim(), detail::FHeldRecords::kCount);
    FPublished::releaseThreadHolds();
    EXPECT_EQ(FPublished::reclaim(), 0);
    EXPECT_EQ(alive.load(), base);
}

}} // namespace
} // namespace lumetra
