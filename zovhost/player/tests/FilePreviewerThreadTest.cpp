// The file previewer while the engine's thread runs the graph on its own: seeks, pauses and
// volume changes from the main thread race neither the reader thread nor the audio thread,
// and a mono file keeps reaching both sides alike; a CD track's grab stream plays the same way.
#include "audio/clips/PAudioClip.h"
#include "audio/files/cd/AudioGrabStream.h"
#include "audio/files/cd/LinuxAudioCDGrabber.h"
#include "audio/files/cd/tests/CDImageFixture.h"
#include "devices/audio/tests/SoxTools.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"
#include "zovhost/player/AFileRenderer.h"
#include "zovhost/player/PAudioFilePreviewer.h"
#include "zovhost/player/tests/PlayerTestSupport.h"
#include "zovhost/player/tests/ThreadedEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Both sides of the master, kept up to a fixed size (the engine's thread writes, the test
// reads after it stopped).
struct SideCapture {
    static constexpr size_t kLimit = 1 << 18;
    std::vector<float> side[2];
    std::atomic<float> loudest{0.0f}; // of the left side so far, read while the engine runs
    SideCapture()
    {
        side[0].reserve(kLimit);
        side[1].reserve(kLimit);
    }
    static int16_t tap(int16_t c, float* samples, int32_t bytes, uintptr_t user)
    {
        auto* self = reinterpret_cast<SideCapture*>(user);
        if (c == 0) {
            float peak = self->loudest.load(std::memory_order_relaxed);
            for (int32_t i = 0; i < bytes / 4; ++i)
                peak = std::max(peak, std::abs(samples[i]));
            self->loudest.store(peak, std::memory_order_relaxed);
        }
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
        // The block thread runs as fast as it can: on a loaded machine the reader may have
        // refilled after none of the seeks above before the blocks went on. So the file plays
        // from its start at full volume, again from its start whenever it ends, until the
        // master has heard the tone (bounded generously).
        p->setPaused(false);
        p->setVolume(1.0);
        p->setPosition(0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (capture.loudest.load(std::memory_order_relaxed) <= 0.25f && std::chrono::steady_clock::now() < deadline) {
            if (p->getPosition() >= 4000.0)
                p->setPosition(0);
            const int64_t until = graph.engine.done() + 3;
            while (graph.engine.done() < until)
                std::this_thread::yield();
        }
        EXPECT_TRUE(p->stop());
        EXPECT_EQ(p->getRenderer(), nullptr);
        graph.engine.stop();
    }
    ASSERT_EQ(capture.side[0].size(), capture.side[1].size());
    EXPECT_EQ(capture.side[0], capture.side[1]) << "a mono file sounds alike on both sides";
    const float loudest = capture.loudest.load();
    EXPECT_GT(loudest, 0.25f) << "the tone reached the master";
    EXPECT_LE(loudest, 0.51f);
}

// A track of a CD image grabbed into a grab stream plays through the stream player while the
// engine's thread runs the graph: the grabber's worker fills the stream's ring, the test's
// thread moves it on to the player, and the master hears the track's frames in order on
// their own sides (at least its first second).
TEST(FilePreviewerThreadTest, AGrabStreamsTrackPlaysThroughTheStreamPlayerWhileTheEngineRuns)
{
    static const bool started = FInitializer::runAll();
    ASSERT_TRUE(started);
    TempFolder folder;
    const std::string image = cd_testing::writeImage(std::filesystem::path(folder.path()));
    LinuxAudioCDGrabber grabber(&openCdioDisc, {image});
    SideCapture capture;
    int64_t moved = 0;
    {
        ThreadedGraph graph;
        dynamic_cast<AMasterBus*>(rootContainer()->findOperator("Master"))
            ->setTap(true, &SideCapture::tap, reinterpret_cast<uintptr_t>(&capture));
        graph.engine.start();
        EngineClock clock{&graph.engine};
        FReleasedPtr<AudioGrabStream> stream(new AudioGrabStream);
        stream->setDriveName("0");
        stream->setTrackIndex(1);
        ASSERT_TRUE(stream->openInMode(0));
        const int64_t frames = stream->getLength();
        ASSERT_EQ(frames, 225 * 588);
        ZOVAudioStreamPlayer player(44100, 2);
        player.setClock(clock.clock());
        ASSERT_TRUE(player.openInMode(3));
        std::vector<uint8_t> bytes(4096 * 4);
        std::vector<float> planar(4096 * 2);
        while (moved < frames) {
            const int64_t got = stream->readFrames(std::min<int64_t>(4096, frames - moved), bytes.data());
            if (got <= 0) {
                std::this_thread::yield();
                continue;
            }
            for (int64_t f = 0; f < got; ++f)
                for (int64_t c = 0; c < 2; ++c) {
                    const uint8_t* at = &bytes[size_t((f * 2 + c) * 2)];
                    planar[size_t(c * got + f)] = float(int16_t(uint16_t(at[0] << 8 | at[1]))) / 32768.0f;
                }
            ASSERT_GE(player.writeFrames(got, planar.data()), 0) << "the player stayed full";
            moved += got;
        }
        player.drain();
        player.close();
        graph.engine.stop();
        grabber.waitForRun();
    }
    EXPECT_EQ(moved, 225 * 588);
    ASSERT_EQ(capture.side[0].size(), capture.side[1].size());
    // The test's engine runs blocks as fast as it can, so the player runs dry between writes,
    // and the stream pads a read the grab has not caught up with by silence (so the frames
    // moved include silence and the track's end is not reached): the frames that sound are
    // the track's, in order, on their own sides (frames silent on both sides are left out).
    std::vector<std::pair<float, float>> heard, track;
    for (size_t f = 0; f < capture.side[0].size(); ++f)
        if (capture.side[0][f] != 0.0f || capture.side[1][f] != 0.0f)
            heard.emplace_back(capture.side[0][f], capture.side[1][f]);
    for (int64_t f = 0; f < moved; ++f) {
        const float left = float(cd_testing::imageSample(660.0, f, 0)) / 32768.0f;
        const float right = float(cd_testing::imageSample(660.0, f, 1)) / 32768.0f;
        if (left != 0.0f || right != 0.0f)
            track.emplace_back(left, right);
    }
    EXPECT_GT(heard.size(), 44100u) << "the track hardly reached the master";
    EXPECT_LE(heard.size(), track.size()) << "frames were played twice";
    int64_t wrong = 0;
    for (size_t f = 0; f < std::min(heard.size(), track.size()); ++f)
        wrong += std::abs(heard[f].first - track[f].first) > 1e-6f || std::abs(heard[f].second - track[f].second) > 1e-6f;
    EXPECT_EQ(wrong, 0) << "the master did not hear the track's frames in order";
}

}} // namespace
} // namespace lumetra::testing
