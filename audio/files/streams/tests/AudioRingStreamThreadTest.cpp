// One writer and one reader on their own threads: every frame arrives once and in order,
// or is counted as dropped.
#include "audio/files/streams/AudioRingStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

void yieldOnce(void*, int32_t) { std::this_thread::yield(); }

TEST(AudioRingStreamThreads, SequenceNumberedFramesArriveOnceInOrderOrAreCountedDropped)
{
    AudioRingStream ring(4096); // 1024 frames of 16-bit stereo
    ring.setNumChannels(2);
    ring.setBitsPerSample(16);
    ring.setSleeper(&yieldOnce, nullptr);
    constexpr uint32_t kFrames = 200000;
    std::atomic<bool> written{false};

    std::thread writer([&] {
        std::vector<uint32_t> block(3000);
        uint32_t next = 0;
        while (next < kFrames) {
            // Blocks of changing sizes, some larger than the ring.
            const uint32_t count = std::min<uint32_t>(kFrames - next, 1 + (next * 7919u) % 3000u);
            for (uint32_t i = 0; i < count; ++i)
                block[i] = next + i;
            EXPECT_EQ(ring.writeFrames(count, block.data()), int64_t(count));
            next += count;
        }
        written.store(true, std::memory_order_release);
    });

    std::vector<uint32_t> out(700);
    int64_t received = 0;
    int64_t last = -1;
    bool ordered = true;
    for (;;) {
        // Read the flag first: a ring found empty after it was set is empty for good.
        const bool done = written.load(std::memory_order_acquire);
        const int64_t got = ring.readFrames(700, out.data());
        for (int64_t i = 0; i < got; ++i) {
            ordered = ordered && int64_t(out[size_t(i)]) > last;
            last = out[size_t(i)];
        }
        received += got;
        if (got == 0 && done)
            break;
        if (got == 0)
            std::this_thread::yield();
    }
    writer.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(ring.getLength(), int64_t(kFrames));
    EXPECT_EQ(received + ring.getDroppedFrames(), int64_t(kFrames));
    EXPECT_EQ(ring.getPosition(), received);
}

}} // namespace
} // namespace lumetra
