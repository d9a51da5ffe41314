// The file previewer on the real root graph: what reaches the master, block after block,
// equals sox's decoding of the file (both sides for mono) times the volume, across the loop
// wrap and at another file rate; the master inserts are off while it plays; the requests it
// refuses leave nothing in the graph.
#include "audio/clips/PAudioClip.h"
#include "devices/audio/tests/SoxTools.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"
#include "zovhost/player/AFileRenderer.h"
#include "zovhost/player/PAudioFilePreviewer.h"
#include "zovhost/player/tests/FilePreviewerFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The first wrap comes 40 frames into the sixteenth block, since fifteen blocks of 64 make 960
// frames.
TEST_F(FilePreviewer, AMonoFileSoundsOnBothSidesTimesTheVolumeAndLoops)
{
    const std::string in = folder / "mono é.wav";
    // 1000 frames: not a whole number of 64-frame blocks, so the wrap falls inside a block.
    ASSERT_TRUE(runSox("-n -r 48000 -c 1 -b 16 '" + in + "' synth 1000s sine 300 gain -2"));
    const std::vector<float> source = soxFloats(folder, in);
    ASSERT_EQ(source.size(), 1000u);

    Ref<PAudioClip> clip(clipOf(in));
    Ref<PAudioFilePreviewer> p(new PAudioFilePreviewer);
    EXPECT_EQ(p->getPosition(), -1.0);
    p->setVolume(0.5);
    ASSERT_TRUE(p->playClip(clip.get(), 0, 0, nullptr));
    EXPECT_TRUE(p->isPlaying());
    EXPECT_EQ(p->getLength(), 1000);
    EXPECT_EQ(p->getRenderer()->getNumOutputs(), 2);
    play(*p, 40); // 2560 frames: two wraps
    ASSERT_EQ(capture.channel[0].size(), 2560u);
    expectLooped(capture.channel[0], source, 1, 0, 0.5f);
    // Compared exactly, without a tolerance: both sides must carry the very same samples of the
    // one channel.
    EXPECT_EQ(capture.channel[0], capture.channel[1]);
    EXPECT_EQ(p->getPosition(), 2560.0 - 2000.0);
    // play() waits for a queued block before it runs one, so a slow reader thread can't cause an
    // underrun here.
    EXPECT_EQ(p->getRenderer()->getUnderruns(), 0);
    EXPECT_TRUE(p->stop());
    EXPECT_EQ(p->getRenderer(), nullptr);
    EXPECT_EQ(p->getPosition(), -1.0);
    EXPECT_EQ(rootContainer()->findOperator("AFileRenderer"), nullptr);
}

// Different tones per side would show swapped or mixed channels; the second half checks that
// setVolume() reaches a renderer that is already playing.
TEST_F(FilePreviewer, AStereoFileKeepsItsSidesAndAVolumeChangeTakesEffect)
{
    const std::string in = folder / "stereo.wav";
    ASSERT_TRUE(runSox("-n -r 48000 -c 2 -b 16 '" + in + "' synth 700s sine 300 sine 500 gain -3"));
    const std::vector<float> source = soxFloats(folder, in);
    ASSERT_EQ(source.size(), 1400u);
    Ref<PAudioClip> clip(clipOf(in));
    Ref<PAudioFilePreviewer> p(new PAudioFilePreviewer);
    ASSERT_TRUE(p->playClip(clip.get(), 0, 0, nullptr));
    play(*p, 20);
    // 20 blocks are 1280 frames, past the wrap at 700. The volume has not been set here, so the
    // expected gain is 1.
    for (int32_t side = 0; side < 2; ++side)
        expectLooped(capture.channel[side], source, 2, side, 1.0f);
    capture.channel[0].clear();
    capture.channel[1].clear();
    EXPECT_TRUE(p->setVolume(0.25));
    EXPECT_EQ(p->getVolume(), 0.25);
    play(*p, 10);
    // The captures were cleared but playback went on: the comparison starts at frame 1280, which
    // is source frame 580 after the wrap at 700. The new gain must hold from the first frame, so
    // blocks queued before the change may not sound at the old one.
    for (int32_t side = 0; side < 2; ++side)
        expectLooped(capture.channel[side], source, 2, side, 0.25f, 20 * kBlock);
    p->stop();
}

// Three channels give three outputs; the master takes the first two, each its own.
TEST_F(FilePreviewer, EveryChannelOfAWiderFileGetsAnOutput)
{
    const std::string in = folder / "three.wav";
    ASSERT_TRUE(runSox("-r 48000 -n -c 3 -b 16 '" + in + "' synth 333s sine 300 sine 500 sine 700"));
    const std::vector<float> source = soxFloats(folder, in);
    ASSERT_EQ(source.size(), 999u);
    Ref<PAudioClip> clip(clipOf(in));
    Ref<PAudioFilePreviewer> p(new PAudioFilePreviewer);
    ASSERT_TRUE(p->playClip(clip.get(), 0, 0, nullptr));
    EXPECT_EQ(p->getRenderer()->getNumOutputs(), 3);
    play(*p, 12);
    // The slot wires only as many outputs as the gain has inputs, so the third tone must not show
    // up on either side.
    for (int32_t side = 0; side < 2; ++side)
        expectLooped(capture.channel[side], source, 3, side, 1.0f);
    p->stop();
}

// The engine runs at 48 kHz: a 24 kHz file lasts twice its frames, and its loop wraps there.
TEST_F(FilePreviewer, AFileAtAnotherRateKeepsItsDuration)
{
    const std::string in = folder / "slow.wav";
    ASSERT_TRUE(runSox("-r 24000 -n -c 1 -b 16 '" + in + "' synth 500s sine 200"));
    // Only the frame count is taken from sox. The samples are resampled on their way, so the test
    // counts zero crossings instead of comparing values.
    const size_t frames = soxFloats(folder, in).size();
    ASSERT_EQ(frames, 500u);
    Ref<PAudioClip> clip(clipOf(in));
    Ref<PAudioFilePreviewer> p(new PAudioFilePreviewer);
    ASSERT_TRUE(p->playClip(clip.get(), 0, 0, nullptr));
    // 500 × 48000 / 24000. This length comes from playClip()'s own sum and the loop length from
    // the renderer, so the two must agree.
    EXPECT_EQ(p->getLength(), 1000);
    EXPECT_EQ(p->getRenderer()->getLoopFrames(), 1000);
    play(*p, 16); // 1024 frames: one pass and 24 frames
    EXPECT_EQ(p->getPosition(), 24.0);
    ASSERT_EQ(capture.channel[0].size(), 1024u);
    // A 200 Hz tone at 48 kHz crosses zero upwards every 240 frames (at 240, 480 and 720
    // between frames 120 and 840), whatever the file's rate.
    int32_t rising = 0;
    // The window is three periods of 240 frames, and its ends lie half a period from the nearest
    // upward crossing, so a small shift from resampling doesn't change the count.
    for (size_t k = 120; k < 840; ++k)
        rising += capture.channel[0][k - 1] < 0.0f && capture.channel[0][k] >= 0.0f;
    EXPECT_EQ(rising, 3);
    p->stop();
}

TEST_F(FilePreviewer, ASeekPlaysOnFromTheNewFrame)
{
    const std::string in = folder / "seek.wav";
    ASSERT_TRUE(runSox("-n -r 48000 -c 1 -b 16 '" + in + "' synth 3000s sine 300"));
    const std::vector<float> source = soxFloats(folder, in);
    Ref<PAudioClip> clip(clipOf(in));
    Ref<PAudioFilePreviewer> p(new PAudioFilePreviewer);
    ASSERT_TRUE(p->playClip(clip.get(), 0, 0, nullptr));
    play(*p, 4);
    capture.channel[0].clear();
    p->setPosition(2000.7); // truncated
    EXPECT_EQ(p->getPosition(), 2000.0);
    play(*p, 20);
    // The very first frame after the seek must be source frame 2000, so nothing queued for the old
    // position may be heard.
    expectLooped(capture.channel[0], source, 1, 0, 1.0f, 2000);
    // 2000 + 1280 = 3280 wraps to 280: a seek moves within the loop and doesn't shift its ends.
    EXPECT_EQ(p->getPosition(), double((2000 + 20 * kBlock) % 3000));
    p->stop();
}

TEST_F(FilePreviewer, PausedItPlaysNothingNewAndGoesOnWhereItWas)
{
    const std::string in = folder / "pause.wav";
    ASSERT_TRUE(runSox("-n -r 48000 -c 1 -b 16 '" + in + "' synth 3000s sine 300"));
    const std::vector<float> source = soxFloats(folder, in);
    Ref<PAudioClip> clip(clipOf(in));
    Ref<PAudioFilePreviewer> p(new PAudioFilePreviewer);
    EXPECT_FALSE(p->setPaused(true)) << "nothing plays";
    ASSERT_TRUE(p->playClip(clip.get(), 0, 0, nullptr));
    play(*p, 2);
    EXPECT_TRUE(p->setPaused(true));
    EXPECT_TRUE(p->isPaused());
    const double at = p->getPosition();
    capture.channel[0].clear();
    // runBlocks() and not play(): the blocks run straight away, without waiting on the reader's
    // queue while paused.
    runBlocks(5);
    EXPECT_EQ(p->getPosition(), at);
    EXPECT_EQ(capture.channel[0], std::vector<float>(5 * kBlock, 0.0f)) << "silence, not the last block again";
    EXPECT_TRUE(p->setPaused(false));
    capture.channel[0].clear();
    play(*p, 3);
    // Starts at frame 128, right after the two blocks played before the pause; the five silent
    // blocks used up no source frames.
    expectLooped(capture.channel[0], source, 1, 0, 1.0f, 2 * kBlock);
    p->stop();
}

TEST_F(FilePreviewer, MasterInsertsAreOffWhilePlayingAndComeBackAfter)
{
    const std::string in = folder / "fx.wav";
    ASSERT_TRUE(runSox("-n -r 48000 -c 1 -b 16 '" + in + "' synth 500s sine 300"));
    Ref<PAudioClip> clip(clipOf(in));
    // All four on/off pairs. With both off nothing is switched, so switchedEffectsOff() stays
    // false; in the mixed pairs the insert that was off must still be off after stop().
    for (const auto& c : {std::pair<uint8_t, uint8_t>{1, 1}, {1, 0}, {0, 1}, {0, 0}}) {
        SCOPED_TRACE(::testing::Message() << int(c.first) << int(c.second));
        FakeProcessor p0(2, 2), p1(2, 2);
        FakeEffect first(p0), second(p1);
        first.on = c.first;
        second.on = c.second;
        manager.slots[4] = &first;
        manager.slots[5] = &second;
        Ref<PAudioFilePreviewer> p(new PAudioFilePreviewer);
        ASSERT_TRUE(p->playClip(clip.get(), 0, 0, nullptr));
        EXPECT_EQ(p->switchedEffectsOff(), c.first || c.second);
        EXPECT_EQ(first.on, 0);
        EXPECT_EQ(second.on, 0);
        p->stop();
        EXPECT_EQ(first.on, c.first);
        EXPECT_EQ(second.on, c.second);
        // The effects end with this pass of the loop, so the manager's slots must not keep
        // pointers to them.
        manager.slots[4] = manager.slots[5] = nullptr;
    }
}

TEST_F(FilePreviewer, OnlyWholeReadableClipsPlay)
{
    const std::string in = folder / "whole.wav";
    ASSERT_TRUE(runSox("-n -r 48000 -c 1 -b 16 '" + in + "' synth 500s sine 300"));
    Ref<PAudioClip> clip(clipOf(in));
    Ref<PAudioFilePreviewer> p(new PAudioFilePreviewer);
    // 500 is refused although it is the file's full length: playClip() looks at the number alone,
    // and a negative one passes.
    const struct {
        int32_t start, length;
        bool plays;
    } ranges[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}, {-1, -1, true}, {0, 500, false}};
    for (const auto& r : ranges) {
        EXPECT_EQ(p->playClip(clip.get(), r.start, r.length, nullptr), r.plays) << r.start << " " << r.length;
        EXPECT_EQ(p->getRenderer() != nullptr, r.plays);
        p->stop();
    }
    // A null item fails the cast to a clip, so no file is looked up.
    EXPECT_FALSE(p->playClip(nullptr, 0, 0, nullptr));
    EXPECT_FALSE(p->startRender(clip.get()));
    // Not audio: the bytes of a text file.
    const std::string junk = folder / "junk.wav";
    writeFile(junk, "not audio at all");
    Ref<PAudioClip> bad(clipOf(junk));
    // The name ends in .wav, so it is the content that must get the file refused, before a
    // renderer stays in the graph.
    EXPECT_FALSE(p->playClip(bad.get(), 0, 0, nullptr));
    EXPECT_EQ(p->getRenderer(), nullptr);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_EQ(rootContainer()->findOperator("AFileRenderer"), nullptr);
}

}} // namespace
} // namespace lumetra::testing
