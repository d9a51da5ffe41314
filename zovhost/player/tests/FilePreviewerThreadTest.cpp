// The file previewer while the engine's thread runs the graph on its own: seeks, pauses and
// volume changes from the main thread race neither the reader thread nor the audio thread,
// and a mono file keeps reaching both sides alike.
#include "audio/clips/PAudioClip.h"
#include "devices/audio/tests/SoxTools.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"
#include "zovhost/player/AFileRenderer.h"
#include "zovhost/player/PAudioFilePreviewer.h"
#include "zovhost/player/tests/PlayerTestSupport.h"
#include "zovhost/player/tests/ThreadedEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Both sides of the master, kept up to a fixed size (the engine's thread writes, the test
// reads after it stopped).
struct SideCapture {
    static constexpr size_t kLimit = 1 << 18;
    std::vector<float> side[2];
    SideCapture()
    {
        side[0].reserve(kLimit);
        side[1].reserve(kLimit);
    }
    static int16_t tap(int16_t c, float* samples, int32_t bytes, uintptr_t user)
    {
        auto* self = reinterpret_cast<SideCapture*>(user);
        if (c >= 0 && c < 2 && self->side[c].size() + size_t(bytes / 4) <= kLimit)
            self->side[c].insert(self->side[c].end(), samples, samples + bytes / 4);
        return 1;
    }
};

TEST(FilePreviewerThreadTest, SeeksPausesAndVolumeWhileTheEngineRuns)
{
    if (!haveSox())
        GTEST_SKIP() << "sox is not installed";
    static const bool started = FInitializer::runAll();
    ASSERT_TRUE(started);
    TempFolder folder;
    const std::string in = folder / "tone.wav";
    ASSERT_TRUE(runSox("-r 44100 -n -c 1 -b 16 '" + in + "' synth 4410s sine 100 gain -6"));
    SideCapture capture;
    {
        ThreadedGraph graph;
        dynamic_cast<AMasterBus*>(rootContainer()->findOperator("Master"))
            ->setTap(true, &SideCapture::tap, reinterpret_cast<uintptr_t>(&capture));
        graph.engine.start();
        auto* where = new FNPath(in.c_str(), kPathFile);
        FReleasedPtr<PAudioClip> clip(new PAudioClip(where));
        where->release();
        FReleasedPtr<PAudioFilePreviewer> p(new PAudioFilePreviewer);
        ASSERT_TRUE(p->playClip(clip.get(), 0, 0, nullptr));
        for (int32_t round = 0; round < 200; ++round) {
            p->setPosition(double((round * 397) % 4410));
            if (round % 7 == 0)
                p->setPaused(round % 14 == 0);
            p->setVolume(round % 2 ? 0.5 : 1.0);
            const double at = p->getPosition();
            EXPECT_GE(at, 0.0);
            EXPECT_LT(at, 4410.0);
            // Let the engine take a few blocks of what the reader queued.
            const int64_t until = graph.engine.done() + 3;
            while (graph.engine.done() < until)
                std::this_thread::yield();
        }
        p->setPaused(false);
        EXPECT_TRUE(p->stop());
        EXPECT_EQ(p->getRenderer(), nullptr);
        graph.engine.stop();
    }
    ASSERT_EQ(capture.side[0].size(), capture.side[1].size());
    EXPECT_EQ(capture.side[0], capture.side[1]) << "a mono file sounds alike on both sides";
    float loudest = 0.0f;
    for (float v : capture.side[0])
        loudest = std::max(loudest, std::abs(v));
    EXPECT_GT(loudest, 0.25f) << "the tone reached the master";
    EXPECT_LE(loudest, 0.51f);
}

}} // namespace
} // namespace lumetra::testing
