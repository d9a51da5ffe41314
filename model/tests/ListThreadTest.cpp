// A player-like reader walks a list through read accessors on its own thread while the
// main thread inserts and removes events through write accessors.
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/tests/TestEvents.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::TestEvent;

TEST(ListThreadTest, ReadersSeeWholeSortedListsWhileTheMainThreadEdits)
{
    test::registerTestEvents();
    // Unattached (never activated), so node changes are dropped rather than queued.
    MRoot root(nullptr, "root");
    auto* node = new MListNode("busy");
    node->setRoot(&root);
    for (int i = 0; i < 250; ++i)
        node->addEvent(new TestEvent(i));

    std::atomic<bool> stop{false};
    std::atomic<int> passes{0};
    std::atomic<bool> disorder{false};
    auto read = [&] {
        while (!stop.load() || passes.load() == 0) { // at least one pass, however scheduled
            MAccessor* a = node->createAccessor(MAccessor::kRead);
            a->seekTime(100.5);
            if (MEvent* e = a->current(); e && e->getStart() > 100.5)
                disorder = true;
            a->first();
            double last = -1.0;
            int seen = 0;
            while (MEvent* e = a->next()) {
                if (e->getStart() < last)
                    disorder = true;
                last = e->getStart();
                ++seen;
            }
            if (seen != a->count())
                disorder = true;
            a->release();
            passes.fetch_add(1);
        }
    };
    // Two readers, so that both seek (and may rebuild the position index) at once.
    std::thread reader(read);
    std::thread second(read);

    // Edit until the reader has been through many times, with a generous bound.
    for (int round = 0; round < 2000 && (round < 200 || passes.load() < 50); ++round) {
        MAccessor* w = node->createAccessor(MAccessor::kWrite);
        auto* e = new TestEvent(50.0 + (round % 150));
        w->insert(e);
        // The writer may read its own list inside the write section.
        EXPECT_EQ(node->getEvent(0)->getStart(), 0.0);
        if (round % 2) {
            w->first();
            w->seekTime(50.0 + (round % 150));
            MEvent* victim = w->current();
            w->remove(victim);
            victim->release();
        }
        w->release();
    }
    stop = true;
    reader.join();
    second.join();
    EXPECT_FALSE(disorder.load());
    EXPECT_GT(passes.load(), 0);
    node->setRoot(nullptr);
    node->release();
}

}} // namespace
} // namespace lumetra
