// A reader streams a cluster through an accessor while the main thread edits it: every
// read sees the segment list before or after an edit, never half changed.
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioCluster.h"
#include "support/ClusterTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::testing;

TEST(ClusterThreadTest, ReadsNeverSeeAHalfEditedCluster)
{
    startFormats();
    TempFolder folder;
    constexpr int64_t kFrames = 2000;
    constexpr int64_t kFrom = 500, kCount = 100;
    AudioCluster* cluster = rampCluster(folder / "a.wav", 0, kFrames);
    AudioCluster* original = cluster->copyRange(kFrom, kCount);
    ASSERT_NE(original, nullptr);
    const std::vector<int16_t> ramp = rampOf(0, kFrames);

    // Made on this thread: the cluster is described before the reader starts.
    AudioAccessor accessor(cluster, 0, 0);
    ASSERT_TRUE(accessor.isOpen());
    accessor.setBigEndian(cluster->isBigEndian()); // the Wave file's own order, as the test compares
    std::atomic<bool> done{false};
    std::atomic<int32_t> reads{0};
    std::atomic<int32_t> torn{0};
    std::thread reader([&] {
        std::vector<int16_t> frames(kFrames);
        while (!done.load() || reads.load() == 0) {
            accessor.setPosition(0);
            if (accessor.readFrames(kFrames, frames.data()) != kFrames) {
                torn.fetch_add(1);
                continue;
            }
            // Outside the edited range the ramp; inside it all ramp or all silence.
            const bool silent = frames[kFrom] == 0;
            for (int64_t i = 0; i < kFrames; ++i) {
                const bool inside = i >= kFrom && i < kFrom + kCount;
                const int16_t expected = inside && silent ? int16_t(0) : ramp[size_t(i)];
                if (frames[size_t(i)] != expected) {
                    torn.fetch_add(1);
                    break;
                }
            }
            reads.fetch_add(1);
        }
    });
    for (int32_t round = 0; round < 200; ++round) {
        AudioCluster* cut = cluster->cutToSilence(kFrom, kCount);
        ASSERT_NE(cut, nullptr);
        cut->release();
        ASSERT_TRUE(cluster->replaceRange(kFrom, kCount, original));
        ASSERT_EQ(cluster->countSegments(), 1);
    }
    done.store(true);
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    original->release();
    cluster->release();
}

}} // namespace
} // namespace lumetra
