/*
 * Checks the ring's arithmetic, waiting and dropping on a single thread by replacing the sleep
 * with a callback. When a write has to wait, the ring calls Waits::sleep, which counts the wait
 * and then runs the test's onWait; that hook plays the reader or the stopper from inside the write
 * itself. The fixture makes frames of 4 bytes, so 65536 bytes hold 16384 frames and half full
 * means 8192. The format and the sleeper have to be set before the first write, since the expected
 * waits, lengths and drop counts all rest on them.
 */
#include "audio/files/streams/AudioRingStream.h"
#include "foundation/object/FClassRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Counts the waits and runs what the test asks for in place of sleeping.
struct Waits {
    int32_t count = 0;
    // Called after count goes up, so the first wait passes 1. Left empty, a wait only counts and
    // frees no room.
    std::function<void(int32_t)> onWait;
    static void sleep(void* context, int32_t milliseconds)
    {
        auto* self = static_cast<Waits*>(context);
        EXPECT_EQ(milliseconds, 50);
        self->count += 1;
        if (self->onWait)
            self->onWait(self->count);
    }
};

struct RingFixture : ::testing::Test {
    RingFixture()
    {
        ring.setNumChannels(2);
        ring.setBitsPerSample(16);
        ring.setSleeper(&Waits::sleep, &waits);
    }
    std::vector<uint8_t> frames(int64_t count, uint8_t fill = 0x11) { return std::vector<uint8_t>(size_t(count * 4), fill); }
    AudioRingStream ring{65536};
    Waits waits;
};

TEST_F(RingFixture, CapacityFollowsTheFormatAndLargeWritesGoInCapacityPieces)
{
    EXPECT_EQ(ring.getCapacity(), 16384);
    EXPECT_EQ(ring.getBytesPerFrame(), 4);
    AudioRingStream other(65536);
    EXPECT_EQ(other.getCapacity(), 32768); // 16-bit mono
    other.setBitsPerSample(24);
    other.setNumChannels(2);
    // 65536 / 6 is 10922.67, and a part of a frame does not count as capacity.
    EXPECT_EQ(other.getCapacity(), 10922);

    // The reader empties the ring whenever the writer waits: the pieces show.
    std::vector<int64_t> pieces;
    std::vector<uint8_t> sink(65536);
    // The ring takes 16384 frames and then waits; this read empties it, twice over. 40000 - 2 *
    // 16384 leaves 7232 frames, which go in without a further wait and stay in the ring for the
    // read after the write.
    waits.onWait = [&](int32_t) { pieces.push_back(ring.readFrames(16384, sink.data())); };
    const std::vector<uint8_t> block = frames(40000);
    EXPECT_EQ(ring.writeFrames(40000, block.data()), 40000);
    pieces.push_back(ring.readFrames(16384, sink.data()));
    EXPECT_EQ(pieces, (std::vector<int64_t>{16384, 16384, 7232}));
    EXPECT_EQ(ring.getLength(), 40000);
    EXPECT_EQ(ring.getPosition(), 40000);
    EXPECT_EQ(ring.getDroppedFrames(), 0);
}

TEST_F(RingFixture, ReadsNeverWaitAndZeroFillAnswersTheCount)
{
    std::vector<uint8_t> out(4000, 0xAB);
    EXPECT_EQ(ring.readFrames(1000, out.data()), 0);
    EXPECT_EQ(out[0], 0xAB);
    ring.setZeroFill(true);
    EXPECT_EQ(ring.readFrames(1000, out.data()), 1000);
    EXPECT_EQ(out, std::vector<uint8_t>(4000, 0));
    // Frames of filled-in silence do not move the position; it counts frames taken from the ring.
    EXPECT_EQ(ring.getPosition(), 0);
    // A short read: what the ring held, then zeros.
    const std::vector<uint8_t> in = frames(10, 0x5C);
    ring.writeFrames(10, in.data());
    std::fill(out.begin(), out.end(), 0xAB);
    EXPECT_EQ(ring.readFrames(1000, out.data()), 1000);
    // 10 frames * 4 bytes: byte 39 is the last from the ring and byte 40 the first zero.
    EXPECT_EQ(out[39], 0x5C);
    EXPECT_EQ(out[40], 0);
    EXPECT_EQ(ring.getPosition(), 10);
    EXPECT_EQ(waits.count, 0);
}

TEST_F(RingFixture, AWriteWaitsOnceWhileMoreThanHalfFull)
{
    // Exactly half full: no wait; one frame over half: a wait before every write.
    struct Case {
        int64_t held;
        int32_t waits;
    } cases[] = {{8191, 0}, {8192, 0}, {8193, 1}};
    for (const Case& c : cases) {
        ring.reset();
        waits.count = 0;
        const std::vector<uint8_t> fill = frames(c.held);
        ASSERT_EQ(ring.writeFrames(c.held, fill.data()), c.held);
        ASSERT_EQ(waits.count, 0);
        const std::vector<uint8_t> one = frames(1);
        EXPECT_EQ(ring.writeFrames(1, one.data()), 1);
        // The hook is empty, so nothing drains the ring, yet the write goes ahead after one wait:
        // being over half full delays a write but does not refuse it.
        EXPECT_EQ(waits.count, c.waits) << c.held;
        EXPECT_EQ(ring.getLength(), c.held + 1);
        EXPECT_EQ(ring.getDroppedFrames(), 0);
    }
}

TEST_F(RingFixture, AFullRingDropsTheBlockAfterTwentyOneWaitsAndStillCountsIt)
{
    const std::vector<uint8_t> fill = frames(16384);
    ASSERT_EQ(ring.writeFrames(16384, fill.data()), 16384);
    const std::vector<uint8_t> more = frames(100, 0x77);
    EXPECT_EQ(ring.writeFrames(100, more.data()), 100);
    // No reader frees room, so the block is given up. The caller still gets 100 back, and only
    // getDroppedFrames tells of the loss.
    EXPECT_EQ(waits.count, 21);
    EXPECT_EQ(ring.getLength(), 16484);
    EXPECT_EQ(ring.getDroppedFrames(), 100);
    std::vector<uint8_t> out(65536 + 400);
    EXPECT_EQ(ring.readFrames(16484, out.data()), 16384);
    EXPECT_EQ(out[65535], 0x11); // only the first block arrived

    // Room that appears on the 21st wait still takes the block.
    waits.count = 0;
    ASSERT_EQ(ring.writeFrames(16384, fill.data()), 16384);
    waits.onWait = [&](int32_t n) {
        // Frees exactly the 100 frames the block needs, leaving 16284 held, which is still over
        // half.
        if (n == 21)
            ring.readFrames(100, out.data());
    };
    EXPECT_EQ(ring.writeFrames(100, more.data()), 100);
    EXPECT_EQ(waits.count, 22); // 21 for room, then the half-full wait
    EXPECT_EQ(ring.getDroppedFrames(), 100);
}

TEST_F(RingFixture, StopEndsAWaitingWriteWithoutStoringOrCounting)
{
    const std::vector<uint8_t> fill = frames(16384);
    ASSERT_EQ(ring.writeFrames(16384, fill.data()), 16384);
    waits.onWait = [&](int32_t n) {
        if (n == 3)
            ring.setStop(true);
    };
    const std::vector<uint8_t> more = frames(50000);
    // A stopped write answers the full count too, so the return value does not show that nothing
    // was stored.
    EXPECT_EQ(ring.writeFrames(50000, more.data()), 50000);
    EXPECT_EQ(waits.count, 3);
    EXPECT_EQ(ring.getLength(), 16384);
    EXPECT_EQ(ring.getDroppedFrames(), 0);
    // Stopped: later writes return at once.
    EXPECT_EQ(ring.writeFrames(1, more.data()), 1);
    EXPECT_EQ(waits.count, 3);
    EXPECT_EQ(ring.getLength(), 16384);
}

TEST_F(RingFixture, ResetPositionAndAFormatOfNoBytes)
{
    const std::vector<uint8_t> in = frames(300);
    ring.writeFrames(300, in.data());
    std::vector<uint8_t> out(1200);
    ring.readFrames(100, out.data());
    EXPECT_EQ(ring.setPosition(5000), 5000);
    EXPECT_EQ(ring.getPosition(), 5000);
    ring.reset();
    EXPECT_EQ(ring.getLength(), 0);
    EXPECT_EQ(ring.getPosition(), 0);
    // 200 of the 300 frames were still unread; the reset discarded them.
    EXPECT_EQ(ring.readFrames(300, out.data()), 0);

    // Four-bit samples make frames of no bytes: nothing fits and nothing loops.
    ring.setBitsPerSample(4);
    EXPECT_EQ(ring.getCapacity(), 0);
    // The answer is 0 here, unlike for a dropped or stopped block, which answers its full count.
    EXPECT_EQ(ring.writeFrames(10, in.data()), 0);
    EXPECT_EQ(ring.readFrames(10, out.data()), 0);
    EXPECT_EQ(waits.count, 0);
}

TEST(AudioRingStream, TheClassFactoryMakesA65536ByteRingWithTheStreamsAnswers)
{
    CmObject* made = FClassRegistry::getRegistry().createObject("AudioRingStream");
    ASSERT_NE(made, nullptr);
    // The cast is unchecked, so it relies on the registered name making this very class.
    auto* ring = static_cast<AudioRingStream*>(made);
    EXPECT_EQ(ring->getRingBytes(), 65536);
    EXPECT_EQ(ring->isBigEndian(), 1);
    EXPECT_EQ(ring->getFormatTag(), 0);
    EXPECT_EQ(ring->getSampleRate(), 44100.0);
    EXPECT_EQ(ring->getSampleType(), kSampleSigned);
    EXPECT_EQ(ring->getBitsPerSample(), 16);
    EXPECT_EQ(ring->asAudioFile(), nullptr);
    EXPECT_FALSE(ring->setLength(10));
    EXPECT_TRUE(ring->openInMode(0) && ring->create() && ring->close());
    ring->release();
}

}} // namespace
} // namespace lumetra
