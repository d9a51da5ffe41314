// Two players written from their own threads while the engine's thread runs the graph block
// after block: every frame of both streams reaches the master, once, and nothing races.
#include "zovhost/player/tests/PlayerTestSupport.h"
#include "zovhost/player/tests/ThreadedEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The sums of the master's samples per channel (the engine's thread adds, the test reads after
// it stopped).
struct MasterSums {
    // Doubles hold these totals exactly, since the samples are multiples of 0.125; silent blocks
    // add nothing, so idle time between writes does not matter.
    double sum[2] = {0, 0};
    static int16_t tap(int16_t c, float* samples, int32_t bytes, uintptr_t user)
    {
        auto* self = reinterpret_cast<MasterSums*>(user);
        for (int32_t k = 0; c >= 0 && c < 2 && k < bytes / 4; ++k)
            self->sum[c] += samples[k];
        return 1;
    }
};

TEST(StreamPlayerThreadTest, TwoStreamsFromTwoWritersReachTheMasterWhole)
{
    {
        ThreadedGraph graph;
        ThreadedEngine& engine = graph.engine;
        MasterSums sums;
        dynamic_cast<AMasterBus*>(rootContainer()->findOperator("Master"))->setTap(true, &MasterSums::tap, reinterpret_cast<uintptr_t>(&sums));
        EngineClock clock{&engine};
        const PlayerClock pc = clock.clock();
        // The default clock points at a local, so it is cleared again before this scope ends.
        ZOVAudioStreamPlayer::setDefaultClock(&pc);
        engine.start();

        auto* mono = static_cast<ZOVAudioStreamPlayer*>(createStreamPlayer(48000, 1));
        auto* stereo = static_cast<ZOVAudioStreamPlayer*>(createStreamPlayer(48000, 2));
        ASSERT_TRUE(mono->openInMode(kAudioOpenReadWrite));
        ASSERT_TRUE(stereo->openInMode(kAudioOpenReadWrite));
        constexpr int32_t kMonoFrames = 48000 + 17;
        constexpr int32_t kStereoFrames = 40000 + 5;
        // Runs on each writer's thread with one constant value per channel. A failed assertion
        // returns from this lambda only, skipping the drain, while the test itself goes on to the
        // joins.
        auto writer = [](ZOVAudioStreamPlayer* player, int32_t frames, int32_t chunk, std::vector<float> values) {
            const int32_t channels = player->getNumChannels();
            std::vector<float> block(size_t(channels) * size_t(chunk));
            for (int32_t done = 0; done < frames;) {
                const int32_t n = std::min(chunk, frames - done);
                // Channels are packed n apart, not chunk apart: the last stereo write has 40005 -
                // 13 * 3000 = 1005 frames, so its second channel starts at 1005.
                for (int32_t c = 0; c < channels; ++c)
                    std::fill_n(block.begin() + c * n, n, values[size_t(c)]);
                ASSERT_EQ(player->writeFrames(n, block.data()), n);
                done += n;
            }
            player->drain();
        };
        std::thread a(writer, mono, kMonoFrames, 1000, std::vector<float>{0.5f});
        std::thread b(writer, stereo, kStereoFrames, 3000, std::vector<float>{0.25f, 0.125f});
        a.join();
        b.join();
        // The position may pass the frames written, because draining counts silent slices too.
        EXPECT_GE(mono->getPosition(), kMonoFrames);
        EXPECT_GE(stereo->getPosition(), kStereoFrames);
        mono->release();   // closes
        stereo->release(); // closes
        EXPECT_EQ(rootContainer()->findOperator("Previewer"), nullptr);
        // The sums are plain doubles, so the engine's thread must have ended before they are read.
        engine.stop();
        ZOVAudioStreamPlayer::setDefaultClock(nullptr);

        // Left is 24008.5 + 10001.25 = 34009.75 and right 24008.5 + 5000.625 = 29009.125; a lost
        // or repeated frame would shift a sum by at least 0.125.
        EXPECT_DOUBLE_EQ(sums.sum[0], 0.5 * kMonoFrames + 0.25 * kStereoFrames);
        EXPECT_DOUBLE_EQ(sums.sum[1], 0.5 * kMonoFrames + 0.125 * kStereoFrames);
    }
}

}} // namespace
} // namespace lumetra::testing
