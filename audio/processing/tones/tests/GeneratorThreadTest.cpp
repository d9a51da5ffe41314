// A chord played while the engine's own thread runs the graph: every frame reaches the
// master once and in order, the same frames the generator plays when the blocks run on its
// own thread.
#include "audio/processing/tones/PGeneratorPlayer.h"
#include "zovhost/player/tests/PlayerTestSupport.h"
#include "zovhost/player/tests/ThreadedEngine.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The master's left input, block after block (only the engine's thread appends while it
// runs; the test reads after it stopped).
struct LeftCapture {
    std::vector<float> samples;
    static int16_t tap(int16_t c, float* s, int32_t bytes, uintptr_t user)
    {
        if (c == 0)
            reinterpret_cast<LeftCapture*>(user)->samples.insert(reinterpret_cast<LeftCapture*>(user)->samples.end(), s,
                                                                 s + bytes / 4);
        return 1;
    }
};

// The sounding frames: the free-running engine thread plays silent blocks whenever it runs
// ahead of the writer, so silence says nothing about order or loss.
std::vector<float> sounding(const std::vector<float>& v)
{
    std::vector<float> out;
    for (float s : v)
        if (s != 0.0f)
            out.push_back(s);
    return out;
}

// The capture stays installed until the caller has stopped the blocks and read it.
void playChord(LeftCapture& capture)
{
    PGeneratorPlayer g(48000.0);
    ASSERT_TRUE(g.hasPlayer());
    const int8_t keys[] = {57, 60, 64};
    const int32_t cents[] = {0, 3, -7};
    const float levels[] = {1.0f, 0.75f, 0.5f};
    g.setVoices(keys, cents, levels, 3);
    capture.samples.reserve(1 << 18);
    auto* master = dynamic_cast<AMasterBus*>(rootContainer()->findOperator("Master"));
    ASSERT_NE(master, nullptr);
    master->setTap(true, &LeftCapture::tap, reinterpret_cast<uintptr_t>(&capture));
    EXPECT_TRUE(g.play(250));
}

TEST(GeneratorThreadTest, AChordPlayedBesideTheEngineThreadArrivesWhole)
{
    std::vector<float> threaded;
    std::vector<float> inline_;
    {
        ThreadedGraph graph;
        ThreadedEngine& engine = graph.engine;
        EngineClock clock{&engine};
        const PlayerClock pc = clock.clock();
        ZOVAudioStreamPlayer::setDefaultClock(&pc);
        engine.start();
        LeftCapture first;
        playChord(first);
        engine.stop();
        threaded = first.samples;

        // The same chord with the blocks run by the waits on this thread.
        ManualClock manual;
        manual.onSleep = [] {
            for (int32_t i = 0; i < 80; ++i)
                graphProcessHook(nullptr, 64);
        };
        const PlayerClock mc = manual.clock();
        ZOVAudioStreamPlayer::setDefaultClock(&mc);
        LeftCapture second;
        playChord(second);
        inline_ = second.samples;
        dynamic_cast<AMasterBus*>(rootContainer()->findOperator("Master"))->setTap(false, nullptr, 0);
        ZOVAudioStreamPlayer::setDefaultClock(nullptr);
    }

    const std::vector<float> a = sounding(threaded);
    const std::vector<float> b = sounding(inline_);
    // 12000 frames, the first of them silent.
    EXPECT_EQ(b.size(), size_t(11999));
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k)
        ASSERT_EQ(a[k], b[k]) << k;
}

}} // namespace
} // namespace lumetra::testing
