// The "Video Player" device on a project's video track: the segments it collects, the movie
// it builds from them and shows at the transport's place, its corrections while it plays
// (the transport driven from outside, so that every clock time is the test's), its display
// size, and the scrub of its window.
#include "audio/clips/video/tests/VideoTrackFixture.h"

#include "devices/transport/TransportDevice.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "platform/posix/TMonotonicClock.h"
#include "foundation/settings/FDefaultPool.h"
#include "model/MModelServices.h"
#include "project/tracks/video/QTVideoPlayer.h"
#include "project/tracks/video/QTVideoSetupView.h"
#include "project/tracks/video/QTVideoWindow.h"
#include "project/tracks/video/VideoMovie.h"
#include "transport/TGTransport.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/windows/UMenu.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace video_testing;

class VideoPlayer : public VideoTrackFixture {
protected:
    void SetUp() override
    {
        VideoTrackFixture::SetUp();
        FDefaultPool::resetForTesting();
        gTransport().setState(TTransport::kDrivenFromOutside);
        player = new QTVideoPlayer();
        studio->addDevice(player, 0);
    }
    void TearDown() override
    {
        VideoTrackFixture::TearDown();
        FDefaultPool::resetForTesting();
    }
    bool post(const char* name, CmObject* time = nullptr)
    {
        FMessage message(name);
        if (time)
            message.setObject("Time", time, 1);
        return player->handleMessage(&message);
    }
    void idle()
    {
        FMessage message(uint32_t(1000));
        player->handleMessage(&message);
    }
    // The track with an event at 0 s showing the movie from 0.5 s for 1 s, and one at 2 s
    // from its start for 1 s; the movie built and located at the transport.
    void playTwoEvents()
    {
        MVideoTrackEvent* track = addTrack();
        addEvent(track, 0.0, 1.0, 0.5);
        addEvent(track, 2.0, 1.0, 0.0);
        activate();
        idle();
        ASSERT_NE(player->getMovie(), nullptr);
        ASSERT_TRUE(player->isAttached());
    }
    static int64_t units(double seconds) { return int64_t(std::llround(seconds * VideoMovie::kTimeScale)); }
    // The transport moved on to the play time, as its ticks move it.
    static void advanceTo(double seconds) { gTransport().advanceTo(seconds); }
    // Started at the transport's place, the movie running from the next pass.
    void start()
    {
        post("QTStart");
        advanceTo(gTransport().getPlayTimeSeconds() + TGTransport::kStep);
        idle();
        ASSERT_TRUE(player->isPlaying());
    }

    QTVideoPlayer* player = nullptr; // the studio's
};

TEST_F(VideoPlayer, TheTracksSegmentsMakeTheMovieThatStopAndLocateLeave)
{
    EXPECT_EQ(player->getSegmentCount(), 0);
    URect box;
    player->getMovieRect(box);
    EXPECT_EQ(box, URect(0, 0, 320, 240)) << "without movie";
    playTwoEvents();
    ASSERT_EQ(player->getSegmentCount(), 2);
    PEvent* first = player->getSegment(0);
    VideoMovie* movie = player->getMovie();
    EXPECT_EQ(movie->getSegmentCount(), 2);
    EXPECT_EQ(movie->getNaturalBox(), URect(0, 0, 160, 120));
    player->getMovieRect(box);
    EXPECT_EQ(box, URect(0, 0, 640, 480)) << "160 wide at big size";
    // Located at 0: the first event shows the movie from 0.5 s, frame 12 of 25 fps.
    EXPECT_EQ(movie->getShownSegment(), 0);
    EXPECT_EQ(movie->getShownFrame(), 12);

    struct Case {
        double at;
        int32_t segment, frame;
    };
    // Through "QTLocate", as the transport's locate posts it: the frame due there, black
    // between the events and after them.
    for (const Case& c : {Case{0.999, 0, 37}, Case{1.0, -1, -1}, Case{1.999, -1, -1}, Case{2.0, 1, 0},
                          Case{2.2, 1, 5}, Case{3.0, -1, -1}}) {
        SCOPED_TRACE(c.at);
        gTransport().locate(TTime(gSecondsDomain, c.at));
        EXPECT_FALSE(post("QTLocate"));
        EXPECT_EQ(movie->getShownSegment(), c.segment);
        EXPECT_EQ(movie->getShownFrame(), c.frame);
    }
    EXPECT_TRUE(post("QTStop"));
    EXPECT_EQ(player->getSegmentCount(), 2);
    EXPECT_EQ(player->getSegment(0), first) << "stop and locate fetch nothing";
    EXPECT_FALSE(player->isRebuildPending());
    EXPECT_EQ(player->getMovie(), movie);
}

TEST_F(VideoPlayer, ClosingTheWindowKeepsTheMovieAndTheNextOpenMakesANewOne)
{
    playTwoEvents();
    QTVideoWindow* window = player->getWindow();
    ASSERT_NE(window, nullptr) << "the movie's window, hidden";
    EXPECT_FALSE(window->isShown());
    EXPECT_FALSE(window->isShowingBackground());
    VideoMovie* movie = player->getMovie();
    window->retain();
    window->close();
    EXPECT_EQ(player->getWindow(), nullptr);
    EXPECT_EQ(window->getDevice(), nullptr);
    window->release();
    EXPECT_EQ(player->getMovie(), movie);
    EXPECT_TRUE(player->isAttached()) << "attached again, without window";
    UView* again = player->createView(QTVideoPlayer::kWindowKind);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(player->getWindow(), again);
    EXPECT_EQ(player->createView(QTVideoPlayer::kWindowKind), again) << "one window at a time";
}

TEST_F(VideoPlayer, TheMovieFollowsTheTransportOnceWhileAttachedAndNotAfterDeactivation)
{
    playTwoEvents();
    const int32_t clients = gTransport().getClientCount();
    player->detachOutput();
    EXPECT_EQ(gTransport().getClientCount(), clients - 1);
    player->attachOutput();
    // Detached and attached again by the window's close and by the setup's Apply; attached
    // twice.
    player->getWindow()->close();
    player->attachOutput();
    EXPECT_EQ(gTransport().getClientCount(), clients);
    player->createView(QTVideoPlayer::kWindowKind);
    player->deactivatePorts(false);
    EXPECT_EQ(player->getWindow(), nullptr) << "closed";
    EXPECT_FALSE(player->isAttached());
    EXPECT_EQ(gTransport().getClientCount(), clients - 1);
}

TEST_F(VideoPlayer, DeviceLocateIsIgnoredWhilePlayingAndQTLocateIsAlwaysApplied)
{
    playTwoEvents();
    VideoMovie* movie = player->getMovie();
    // Stopped: the transport device's "Locate" carries its time.
    EXPECT_FALSE(post("Locate", new TTime(gSecondsDomain, 2.2)));
    EXPECT_EQ(movie->getTime(), units(2.2));
    start();
    const int64_t playing = movie->getTime();
    EXPECT_FALSE(post("Locate", new TTime(gSecondsDomain, 0.5)));
    EXPECT_EQ(movie->getTime(), playing) << "ignored while playing";
    gTransport().locate(TTime(gSecondsDomain, 0.5));
    EXPECT_FALSE(post("QTLocate"));
    EXPECT_EQ(movie->getTime(), units(0.5));
}

TEST_F(VideoPlayer, TheRateFollowsTheSongTimeAtTheScriptedClockTimes)
{
    playTwoEvents();
    VideoMovie* movie = player->getMovie();
    start();
    const double synced = player->getLastSyncTime();
    EXPECT_DOUBLE_EQ(player->getNominalRate(), 1.0);

    // 0.05 s behind, but within a second of the last correction: nothing yet.
    advanceTo(synced + 0.9);
    double now = gTransport().getCurrentTimeSeconds();
    movie->setTime(units(now - 0.05));
    idle();
    EXPECT_DOUBLE_EQ(movie->getRate(), 1.0);
    EXPECT_EQ(player->getLastSyncTime(), synced);

    // Past the second: nudged toward the song time.
    advanceTo(synced + 1.1);
    now = gTransport().getCurrentTimeSeconds();
    movie->setTime(units(now - 0.05));
    idle();
    EXPECT_EQ(player->getLastSyncTime(), now);
    EXPECT_NEAR(movie->getRate(), 1.0 + 0.05 / 1.5, 1e-3);
    EXPECT_NEAR(double(movie->getTime()) / VideoMovie::kTimeScale, now - 0.05, 1e-2) << "no jump";

    // 0.2 s behind a second later: the movie jumps to the song time at the nominal rate.
    advanceTo(now + 1.1);
    now = gTransport().getCurrentTimeSeconds();
    movie->setTime(units(now - 0.2));
    idle();
    EXPECT_DOUBLE_EQ(movie->getRate(), 1.0);
    EXPECT_NEAR(double(movie->getTime()) / VideoMovie::kTimeScale, now, 2.0 / VideoMovie::kTimeScale);

    EXPECT_TRUE(post("QTStop"));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_DOUBLE_EQ(movie->getRate(), 0.0);
}

TEST_F(VideoPlayer, ACycleWrapCorrectsAtOnce)
{
    playTwoEvents();
    gTransport().setLocators(TTime(gSecondsDomain, 0.0), TTime(gSecondsDomain, 0.5));
    gTransport().setCycleOn(true);
    gTransport().locate(TTime(gSecondsDomain, 0.0));
    ASSERT_TRUE(gTransport().isInsideCycle());
    VideoMovie* movie = player->getMovie();
    start();
    const double synced = player->getLastSyncTime();
    // Past the right locator within the second: the cycle wrapped and the movie jumps back.
    advanceTo(0.6);
    const double now = gTransport().getCurrentTimeSeconds();
    ASSERT_LT(now, synced + 1.0);
    movie->setTime(units(0.55));
    idle();
    EXPECT_EQ(player->getLastSyncTime(), now);
    EXPECT_NEAR(double(movie->getTime()) / VideoMovie::kTimeScale, gTransport().clockToCyclePosition(now),
                2.0 / VideoMovie::kTimeScale);
}

TEST(VideoPlayerCorrection, NudgesWithinATenthOfASecondAndJumpsBeyond)
{
    struct Case {
        double movie, target, nominal;
        bool forced;
        double rate, jumpTo;
    };
    const Case cases[] = {
        {1.0, 1.05, 1.0, false, 1.0 + 0.05 / 1.5, -1.0}, // 0.05 s behind
        {1.05, 1.0, 1.0, false, 1.0 - 0.05 / 1.5, -1.0}, // ahead: slowed
        {1.0, 1.2, 1.0, false, 1.0, 1.2},                // 0.2 s behind: jumps
        {0.0, 0.1, 1.0, false, 1.0 + 0.1 / 1.5, -1.0},   // at the limit
        {0.0, 0.0999, 1.0, false, 1.0 + 0.0999 / 1.5, -1.0},
        {0.0, 0.1001, 1.0, false, 1.0, 0.1001},
        {1.0, 1.05, 2.0, false, 2.0 * (1.0 + 0.05 / 1.5), -1.0}, // the nominal rate scales it
        {1.0, 1.05, 1.0, true, 1.0, 1.05},                       // a cycle wrap always jumps
        {3.0, -0.5, 1.0, false, 1.0, 0.0},                       // before the start: to 0
        {0.05, -0.5, 1.0, false, 1.0 - 0.05 / 1.5, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.movie << " -> " << c.target << (c.forced ? " forced" : ""));
        const QTVideoPlayer::Correction got = QTVideoPlayer::correctionFor(c.movie, c.target, c.nominal, c.forced);
        EXPECT_NEAR(got.rate, c.rate, 1e-12);
        EXPECT_NEAR(got.jumpTo, c.jumpTo, 1e-12);
    }
    // At most one a clock second, unless forced.
    EXPECT_FALSE(QTVideoPlayer::isCorrectionDue(11.0, 10.0, false));
    EXPECT_FALSE(QTVideoPlayer::isCorrectionDue(10.999, 10.0, false));
    EXPECT_TRUE(QTVideoPlayer::isCorrectionDue(11.001, 10.0, false));
    EXPECT_TRUE(QTVideoPlayer::isCorrectionDue(10.5, 10.0, true));
}

TEST(VideoPlayerSize, TheWindowSizeScalesByTheMoviesWidth)
{
    struct Case {
        int32_t width;
        double big, small, tiny;
    };
    for (const Case& c : {Case{1, 4.0, 2.0, 1.0}, Case{199, 4.0, 2.0, 1.0}, Case{200, 2.0, 1.0, 0.5},
                          Case{201, 2.0, 1.0, 0.5}, Case{399, 2.0, 1.0, 0.5}, Case{400, 1.0, 0.5, 0.25},
                          Case{401, 1.0, 0.5, 0.25}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(QTVideoPlayer::windowScale(c.width, 0), c.big);
        EXPECT_EQ(QTVideoPlayer::windowScale(c.width, 1), c.small);
        EXPECT_EQ(QTVideoPlayer::windowScale(c.width, 2), c.tiny);
    }
    // The shown widths of the usual cases.
    EXPECT_EQ(100 * QTVideoPlayer::windowScale(100, 0), 400);
    EXPECT_EQ(320 * QTVideoPlayer::windowScale(320, 2), 160);
    EXPECT_EQ(640 * QTVideoPlayer::windowScale(640, 1), 320);
}

// A window that would not fit the program's room is made smaller, keeping the movie's
// proportions: at the room's size, one pixel above it, in either direction.
TEST(VideoPlayerSize, AWindowLargerThanTheRoomIsMadeToFit)
{
    struct Case {
        double scale;
        int32_t width, height, roomWidth, roomHeight;
        double fitted;
    };
    for (const Case& c : {Case{1.0, 1280, 720, 1024, 748, 0.8}, Case{1.0, 1024, 576, 1024, 748, 1.0},
                          Case{1.0, 1025, 576, 1024, 748, 1024.0 / 1025}, Case{1.0, 960, 748, 1024, 748, 1.0},
                          Case{1.0, 960, 749, 1024, 748, 748.0 / 749}, Case{4.0, 160, 120, 1024, 748, 4.0},
                          Case{4.0, 199, 150, 640, 480, 3.2}, Case{1.0, 1280, 720, 0, 0, 1.0}}) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " in " << c.roomWidth << " x "
                                          << c.roomHeight);
        EXPECT_DOUBLE_EQ(QTVideoPlayer::fitScale(c.scale, c.width, c.height, c.roomWidth, c.roomHeight), c.fitted);
    }
}

TEST_F(VideoPlayer, TheDisplayFollowsTheWindowSizeSetting)
{
    playTwoEvents();
    struct Case {
        int32_t size;
        URect box;
    };
    for (const Case& c :
         {Case{0, URect(0, 0, 640, 480)}, Case{1, URect(0, 0, 320, 240)}, Case{2, URect(0, 0, 160, 120)}}) {
        SCOPED_TRACE(c.size);
        FDefaultPool::setInt(QTVideoPlayer::kSection, QTVideoPlayer::kWindowSizeKey, c.size);
        player->sizeDisplay();
        URect box;
        player->getMovieRect(box);
        EXPECT_EQ(box, c.box);
        EXPECT_EQ(player->getMovie()->getBox(), c.box);
    }
}

TEST_F(VideoPlayer, TheSetupPageShowsTheSettingsAndApplyPlaysWithThem)
{
    FDefaultPool::setInt(QTVideoPlayer::kSection, QTVideoPlayer::kWindowSizeKey, 1);
    FDefaultPool::setInt(QTVideoPlayer::kSection, QTVideoPlayer::kFrameOffsetKey, 7);
    // An output device of an earlier setup: the movie plays in the window all the same.
    FDefaultPool::setString(QTVideoPlayer::kSection, QTVideoPlayer::kOutputKey, "Studio Monitor Out");
    playTwoEvents();
    EXPECT_TRUE(player->isAttached());
    EXPECT_EQ(player->getFrameOffset().getValue(), 7.0);
    auto* page = dynamic_cast<QTVideoSetupView*>(player->createView(QTVideoPlayer::kSetupKind));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getWidth(), 250);
    EXPECT_EQ(page->getHeight(), 300);
    EXPECT_EQ(player->createView(7), nullptr) << "no other kinds";
    EXPECT_EQ(page->getSizeGroup()->getSelected(), 1);
    UMenu* outputs = page->getOutputsMenu()->getMenu();
    ASSERT_EQ(outputs->countItems(), 1);
    EXPECT_EQ(outputs->getItem(0)->getTitle(), "Onscreen Window");
    EXPECT_EQ(page->getFormatMenu(), nullptr);

    // The offset box's value, as its edits set it.
    UValue* offset = page->getFrameOffsetBox()->getValue();
    EXPECT_EQ(offset->getValue(), 7);
    for (const auto& [typed, kept] : {std::pair{-1, 0}, {0, 0}, {1, 1}, {99, 99}, {100, 100}, {101, 100}}) {
        SCOPED_TRACE(typed);
        offset->changeValue(typed);
        EXPECT_EQ(page->getFrameOffset(), kept);
    }
    offset->changeValue(12);
    page->getSizeGroup()->select(2);

    FMessage apply("Apply");
    EXPECT_TRUE(page->handleMessage(&apply));
    int32_t size = -1, frames = -1;
    EXPECT_TRUE(FDefaultPool::lookupInt(QTVideoPlayer::kSection, QTVideoPlayer::kWindowSizeKey, size));
    EXPECT_TRUE(FDefaultPool::lookupInt(QTVideoPlayer::kSection, QTVideoPlayer::kFrameOffsetKey, frames));
    EXPECT_EQ(size, 2);
    EXPECT_EQ(frames, 12);
    EXPECT_STREQ(FDefaultPool::getString(QTVideoPlayer::kSection, QTVideoPlayer::kOutputKey), "Onscreen Window");
    URect box;
    player->getMovieRect(box);
    EXPECT_EQ(box, URect(0, 0, 160, 120));
    EXPECT_TRUE(player->isAttached());
    EXPECT_EQ(player->getFrameOffset().getValue(), 12.0);
    EXPECT_EQ(player->getFrameOffset().getDomain().getId(), gTransport().getTimecodeDomain());
    page->release();
}

// The scrub's drag, sample by sample, on the transport device.
class VideoScrubbing : public VideoPlayer {
protected:
    void SetUp() override
    {
        TMonotonicClock::install(&clock);
        clock.setSeconds(10.0);
        VideoPlayer::SetUp();
        // Ticked by the test on its own clock, as the program's timer ticks it.
        gTransport().setState(0);
        device = new TransportDevice;
        MModelServices::instance().transportDevice = device;
        ASSERT_TRUE(device->activatePorts());
        gTransport().setFrameRate(25.0f);
        gTransport().setTimecodeDomain(kDomain25fps);
        locateTo(1.0);
    }
    void locateTo(double seconds)
    {
        device->locate(TTime(gSecondsDomain, seconds));
        pass();
        pass();
    }
    void TearDown() override
    {
        device->deactivatePorts(false);
        device->release();
        MModelServices::resetForTesting();
        VideoPlayer::TearDown();
        TMonotonicClock::install(nullptr);
    }
    // What the program's loop does between two samples of the drag.
    void pass()
    {
        clock.advanceSeconds(TGTransport::kStep);
        gTransport().tick();
        FDependencies::getTable().flushDeferred(nullptr);
        FMessage idle{uint32_t(1000)};
        device->handleMessage(&idle);
    }
    // Passes until the transport device runs or rests as asked; false after five seconds of
    // the test's clock.
    bool passUntilRunning(bool running)
    {
        for (int i = 0; i < 250 && device->isRunning() != running; ++i)
            pass();
        return device->isRunning() == running;
    }
    TManualClock clock;
    TransportDevice* device = nullptr;
};

TEST_F(VideoScrubbing, TenPixelsSidewaysAreOneFrame)
{
    struct Case {
        int32_t pixels;
        std::vector<int32_t> movedAt; // the samples at which a frame was added
        int64_t frames;
    };
    for (const Case& c : {Case{9, {}, 0}, Case{10, {10}, 1}, Case{11, {10}, 1}, Case{25, {10, 20}, 2},
                          Case{-25, {-10, -20}, -2}}) {
        SCOPED_TRACE(c.pixels);
        locateTo(1.0);
        VideoScrub scrub(device);
        scrub.begin(100);
        EXPECT_EQ(scrub.getFrame(), 25);
        std::vector<int32_t> movedAt;
        const int32_t step = c.pixels < 0 ? -1 : 1;
        for (int32_t x = step; x != c.pixels + step; x += step) {
            scrub.moveTo(100 + x);
            scrub.moveTo(100 + x); // a vertical move: the same x
            if (scrub.getFrame() != 25 + int64_t(movedAt.size()) * step)
                movedAt.push_back(x);
        }
        EXPECT_EQ(movedAt, c.movedAt);
        EXPECT_EQ(scrub.getFrame(), 25 + c.frames);
        scrub.end();
        pass();
        EXPECT_NEAR(gTransport().getPositionSeconds(), (25 + c.frames) / 25.0, 1e-9);
    }
}

TEST_F(VideoScrubbing, ARunningTransportStopsForTheDragAndStartsAgainAfterIt)
{
    device->start();
    ASSERT_TRUE(passUntilRunning(true));
    VideoScrub scrub(device);
    scrub.begin(0);
    EXPECT_TRUE(scrub.wasRunning());
    EXPECT_TRUE(passUntilRunning(false)) << "stopped while dragging";
    const int64_t from = scrub.getFrame();
    scrub.moveTo(30);
    scrub.end();
    EXPECT_TRUE(passUntilRunning(true)) << "started again";
    EXPECT_GE(gTransport().getPositionSeconds(), (from + 3) / 25.0) << "from the new place";

    device->stop();
    ASSERT_TRUE(passUntilRunning(false));
    VideoScrub still(device);
    still.begin(0);
    still.end();
    pass();
    EXPECT_FALSE(still.wasRunning());
    EXPECT_FALSE(device->isRunning());
}

} } // namespace LUMETRA_UNIT
} // namespace lumetra
