/*
 * Checks the arithmetic of video events and the segments the player makes from them, without
 * reading a movie. The fixture's clip gets its frame count and rate by hand, 250 frames at 25 fps
 * or 10 s, and one event shows seconds 2 to 6 of it at time 10 to 14. The expected limits all
 * follow from these numbers.
 */
#include "audio/clips/video/MVideoEvent.h"
#include "audio/clips/video/MVideoPlayer.h"
#include "audio/clips/video/PVideoClip.h"
#include "audio/files/video/tests/VideoTestSupport.h"

#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "model/MContext.h"
#include "model/tests/TestEvents.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

using namespace video_testing;

// A clip of `frames` frames at `rate` whose movie is not read (its information is given).
PVideoClip* clipWith(int32_t frames, float rate)
{
    FNPath* path = pathOf("/nowhere/given.mov");
    auto* clip = new PVideoClip(path);
    path->release();
    clip->getVideoFile()->setFrameCount(frames);
    clip->getVideoFile()->setRate(rate);
    return clip;
}

class VideoEventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startVideo();
        clip = clipWith(250, 25.0f);
        event.setNode(clip);
        event.setStart(10.0);
        event.setOffset(2.0);
        event.setLength(4.0);
    }
    void TearDown() override
    {
        // The event is a member and outlives TearDown, so it lets go of the clip before the
        // fixture gives up its own reference.
        event.setNode(nullptr);
        clip->release();
    }

    PVideoClip* clip = nullptr;
    MVideoEvent event;
    MContext context;
};

TEST_F(VideoEventTest, SizeLimitsKeepTheEventInsideTheClip)
{
    ASSERT_DOUBLE_EQ(event.getClipLength(), 10.0);
    // With flag 1 the start can go back by the offset, 10 - 2 = 8, and the end can reach the
    // clip's end, 10 + (10 - 2) = 18. With flag 0 the start can go back until the 8 s after the
    // offset are used, 14 - 8 = 6, and the end can grow by the 2 s of offset, 14 + 2 = 16. The
    // earliest end leaves one frame, 10 + 1/25 = 10.04.
    const struct {
        int32_t flag;
        double earliestStart, latestStart, earliestEnd, latestEnd;
    } cases[] = {
        {1, 8.0, 14.0, 10.04, 18.0}, // the content keeps its place
        {0, 6.0, 14.0, 10.04, 16.0}, // the content moves with the dragged edge
    };
    for (const auto& c : cases) {
        double earliestStart = -1, latestStart = -1, earliestEnd = -1, latestEnd = -1;
        ASSERT_TRUE(event.getSizeLimits(context, c.flag, earliestStart, latestStart, earliestEnd, latestEnd));
        EXPECT_DOUBLE_EQ(earliestStart, c.earliestStart) << "flag " << c.flag;
        EXPECT_DOUBLE_EQ(latestStart, c.latestStart) << "flag " << c.flag;
        EXPECT_NEAR(earliestEnd, c.earliestEnd, 1e-12) << "flag " << c.flag;
        EXPECT_DOUBLE_EQ(latestEnd, c.latestEnd) << "flag " << c.flag;
    }
}

TEST_F(VideoEventTest, OffsetLimitsAreZeroToTheClipLessTheEvent)
{
    double minimum = -1.0;
    double maximum = -1.0;
    ASSERT_TRUE(event.getValueLimits(context, minimum, maximum));
    EXPECT_DOUBLE_EQ(minimum, 0.0);
    // The 10 s clip less the 4 s event leaves 6 s to shift the content.
    EXPECT_DOUBLE_EQ(maximum, 6.0);
    event.setLength(10.0); // as long as the clip: no room left
    ASSERT_TRUE(event.getValueLimits(context, minimum, maximum));
    EXPECT_DOUBLE_EQ(maximum, 0.0);
}

TEST_F(VideoEventTest, CannotBeMutedAndCopiesShareTheClip)
{
    EXPECT_FALSE(event.canMute());
    EXPECT_EQ(event.getNode(), clip);
    auto* copy = static_cast<MVideoEvent*>(event.clone());
    EXPECT_EQ(copy->getClip(), clip);
    EXPECT_DOUBLE_EQ(copy->getStart(), 10.0);
    EXPECT_DOUBLE_EQ(copy->getLength(), 4.0);
    EXPECT_DOUBLE_EQ(copy->getOffset(), 2.0);
    EXPECT_FALSE(copy->canMute());
    // The copy has no parent even though it shares the clip: it belongs to no list until it is
    // added to one.
    EXPECT_EQ(copy->getParentNode(), nullptr);
    copy->release();

    MVideoEvent empty;
    EXPECT_EQ(empty.getClipLength(), 0.0);
    GAction open(nullptr, "Open");
    FMessage execute{uint32_t(kActionExecute)};
    execute.setObject("Action", &open, 0);
    EXPECT_FALSE(empty.handleMessage(&execute)) << "no clip to answer";
    EXPECT_TRUE(event.handleMessage(&execute)) << "answered by the clip";
}

TEST_F(VideoEventTest, ThePlayerMakesOneSegmentPerEventWithItsClipAndTimes)
{
    startVideo();
    MVideoPlayer* player = MVideoPlayer::getInstance();
    ASSERT_NE(player, nullptr);
    // One week in seconds, 7 * 24 * 3600.
    EXPECT_DOUBLE_EQ(player->getLookAhead(), 604800.0);
    EXPECT_DOUBLE_EQ(player->getInterval(), 0.0);
    EXPECT_TRUE(player->stop());
    EXPECT_TRUE(player->prepareLocate(TTime()));

    // A start 0.1 s before the end, at the end, and past it: the length never goes below 0.
    const struct {
        // The negative length is the case that needs the clamp; 0 must still give a segment and
        // not null.
        double length, expected;
    } cases[] = {{4.0, 4.0}, {0.1, 0.1}, {0.0, 0.0}, {-1.0, 0.0}};
    for (const auto& c : cases) {
        event.setLength(c.length);
        PEvent* made = player->createPlaybackEvent(context, &event);
        ASSERT_NE(made, nullptr);
        auto* segment = dynamic_cast<PVideoSegment*>(made);
        ASSERT_NE(segment, nullptr);
        EXPECT_EQ(segment->getSource(), clip);
        EXPECT_DOUBLE_EQ(segment->getTime(), 10.0);
        EXPECT_NEAR(segment->getLength(), c.expected, 1e-12) << c.length;
        EXPECT_DOUBLE_EQ(segment->getOffset(), 2.0);
        made->release();
    }
    // An event of another kind gives no segment, and neither it nor null is accepted as a track.
    test::TestEvent other(1.0, 1.0);
    EXPECT_EQ(player->createPlaybackEvent(context, &other), nullptr);
    EXPECT_FALSE(player->acceptsTrack(&other));
    EXPECT_FALSE(player->acceptsTrack(nullptr));
}

} // namespace
} // namespace lumetra
