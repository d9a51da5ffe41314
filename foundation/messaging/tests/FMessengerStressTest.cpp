// Several threads post while one dispatcher delivers; run under ThreadSanitizer.

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

constexpr int kPosters = 4;
constexpr int kPerPoster = 20000;

std::atomic<int> gReleased{0};

// Carries its poster and its number in that poster's sequence; poster kPosters is the
// thread that cancels.
class Numbered : public FMessage {
public:
    Numbered(int poster, int number) : FMessage(uint32_t(1 + poster)), poster(poster), number(number) {}
    ~Numbered() override { gReleased.fetch_add(1, std::memory_order_relaxed); }
    const int poster;
    const int number;
};

// Counts deliveries per poster and checks that each poster's messages come in order.
// Only the dispatching thread touches it.
class Sink : public CmObject {
public:
    bool handleMessage(FMessage* message) override
    {
        const auto* numbered = static_cast<Numbered*>(message);
        if (numbered->number != next[numbered->poster])
            ++outOfOrder;
        next[numbered->poster] = numbered->number + 1;
        ++delivered;
        return true;
    }
    int next[kPosters] = {};
    int outOfOrder = 0;
    int delivered = 0;
};

// The posters signal here, so that the dispatcher waits for work instead of spinning.
struct Progress {
    std::mutex mutex;
    std::condition_variable posted;
    int count = 0;
    void add()
    {
        {
            std::lock_guard lock(mutex);
            ++count;
        }
        posted.notify_one();
    }
};

TEST(MessengerStress, ConcurrentPostsArriveInPerThreadOrderAndAllAreReleased)
{
    gReleased = 0;
    FMessenger messenger;
    Sink sink;
    // Posted to by a thread that keeps cancelling them: each ends delivered or cancelled,
    // and released either way.
    class Counted : public CmObject {
    public:
        bool handleMessage(FMessage*) override
        {
            ++delivered;
            return true;
        }
        int delivered = 0;
    } cancelled;
    Progress progress;
    constexpr int kCancellerPosts = 5000;

    std::vector<std::thread> threads;
    for (int poster = 0; poster < kPosters; ++poster)
        threads.emplace_back([&, poster] {
            for (int i = 0; i < kPerPoster; ++i) {
                messenger.post(&sink, new Numbered(poster, i));
                if (i % 64 == 63)
                    progress.add();
            }
            progress.add();
        });
    threads.emplace_back([&] {
        for (int i = 0; i < kCancellerPosts; ++i) {
            messenger.post(&cancelled, new Numbered(kPosters, i));
            if (i % 7 == 0)
                messenger.cancelPosted(&cancelled, nullptr);
            (void)messenger.isPosted(&cancelled);
        }
        messenger.cancelPosted(&cancelled, nullptr);
        progress.add();
    });

    // Generous bound: the machine may be loaded, and ThreadSanitizer is slow.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int seen = 0;
    while (sink.delivered < kPosters * kPerPoster && std::chrono::steady_clock::now() < deadline) {
        messenger.dispatch();
        std::unique_lock lock(progress.mutex);
        progress.posted.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)),
                                   [&] { return progress.count != seen; });
        seen = progress.count;
    }
    for (auto& thread : threads)
        thread.join();
    messenger.dispatch(); // whatever the canceller posted last

    EXPECT_EQ(sink.delivered, kPosters * kPerPoster);
    EXPECT_EQ(sink.outOfOrder, 0);
    for (int poster = 0; poster < kPosters; ++poster)
        EXPECT_EQ(sink.next[poster], kPerPoster) << "poster " << poster;
    EXPECT_EQ(messenger.getPostedCount(), 0);
    EXPECT_LE(cancelled.delivered, kCancellerPosts);
    EXPECT_EQ(gReleased.load(), kPosters * kPerPoster + kCancellerPosts);
}

}} // namespace
} // namespace lumetra
