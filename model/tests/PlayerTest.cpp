/*
 * Lets a player run over small hand-built projects and checks which playback events come out, at
 * what times and with which trims and chase marks. A collecting player notes each event, wrap and
 * top-level walk in its overridden hooks, then passes the call on to the base class, so the real
 * path still runs to the track's queue. Tests enter either by collectWindow with a range of their
 * own or by the calls of the transport: locate, start, timer and stop. A cycle must be set on the
 * transport before computeCycle brings it into the player's window.
 */
#include "model/MPlayer.h"
#include "model/playback/PEvent.h"
#include "model/tests/ProjectTestSupport.h"
#include "transport/TTime.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::addTo;
using test::makePart;
using test::TestEvent;

// A copy of the values an event had when it was emitted, so the tests do not depend on how long
// the event lives. The origin is only compared, never followed.
struct Made {
    double time;
    double length;
    int32_t chase;
    bool followed;
    CmObject* origin;
};

// Plays every track and makes one playback event per event, at its global time.
class CollectingPlayer : public MPlayer {
public:
    bool acceptsTrack(MEvent* event) override { return event->isTrackEvent(); }
    bool isOwnTrackKind(MEvent* event) override { return event->isTrackEvent(); }
    // Gives the untrimmed global time and length. Cuts at a locator or a part's start happen
    // afterwards in the base class, so an event made here at 3.5 s may be emitted at 5.0 s.
    PEvent* createPlaybackEvent(const MContext& context, MEvent* event) override
    {
        auto* p = new PEvent;
        p->setTime(context.eventStartToGlobal(event));
        p->setLength(context.eventLengthToGlobal(event));
        return p;
    }
    void emitEvent(MPlayWindow& window, const MContext& context, PEvent* event) override
    {
        // Noted before the base class gets the event, so the entry shows the final times and flags
        // as they arrive at this step.
        made.push_back({event->getTime(), event->getLength(), event->getChase(),
                        event->hasFlag(PEvent::kFollowedFlag), event->getOrigin()});
        MPlayer::emitEvent(window, context, event);
    }
    void onCycleWrap(MPlayWindow& window) override
    {
        ++wraps;
        MPlayer::onCycleWrap(window);
    }
    bool walkEvents(MEvent* container, const MContext& context, double from, double to, MPlayWindow& window,
                    bool chase) override
    {
        // Walking goes down into tracks and parts through this same method. Keeping only the calls
        // for the root gives one entry for each stretch of time.
        if (container == context.getRoot())
            walks.push_back({from, to});
        return MPlayer::walkEvents(container, context, from, to, window, chase);
    }
    std::vector<Made> made;
    std::vector<std::pair<double, double>> walks;
    int wraps = 0;
};

class PlayerTest : public test::PlaybackFixture {
protected:
    static TTime seconds(double value) { return TTime(gSecondsDomain, value); }
    // The locators are set before the cycle is switched on. A failing ASSERT in here leaves only
    // this helper, not the test that called it.
    void cycle(double left, double right)
    {
        gTransport().setLocators(seconds(left), seconds(right));
        ASSERT_TRUE(gTransport().setCycleOn(true));
    }
    std::vector<std::pair<double, double>> timesOf(const CollectingPlayer& player)
    {
        std::vector<std::pair<double, double>> times;
        for (const Made& m : player.made)
            times.push_back({m.time, m.length});
        return times;
    }
    void expectTimes(const CollectingPlayer& player, const std::vector<std::pair<double, double>>& expected)
    {
        // The sizes are compared first and a mismatch ends the helper, so the loop cannot read
        // past the collected events.
        ASSERT_EQ(player.made.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(player.made[i].time, expected[i].first, 1e-9);
            EXPECT_NEAR(player.made[i].length, expected[i].second, 1e-9);
        }
    }
};

// The player is one client of the transport however many tracks it has. The first track brings it
// in with a timer period of 0.25 s, and only the removal of the last one takes it out again.
TEST_F(PlayerTest, RegistersWithTheTransportWhileItHasTracks)
{
    CollectingPlayer player;
    // Counts are compared with this starting value, so clients that were there before do no harm.
    const int32_t clients = gTransport().getClientCount();
    auto* other = new test::RecordingTrack;
    player.addTrack(track);
    EXPECT_EQ(gTransport().getClientCount(), clients + 1);
    ASSERT_NE(player.getCallbackHandle(), nullptr);
    EXPECT_DOUBLE_EQ(player.getCallbackHandle()->period.load(), 0.25);
    player.addTrack(other);
    player.addTrack(track);
    EXPECT_EQ(player.getTrackCount(), 2) << "a track is registered once";
    EXPECT_EQ(gTransport().getClientCount(), clients + 1) << "the player is one client";

    player.removeTrack(track);
    EXPECT_EQ(gTransport().getClientCount(), clients + 1);
    EXPECT_NE(player.getCallbackHandle(), nullptr);
    player.removeTrack(other);
    EXPECT_EQ(gTransport().getClientCount(), clients);
    EXPECT_EQ(player.getCallbackHandle(), nullptr);
    other->release();
}

TEST_F(PlayerTest, WithoutAPlayContextNothingIsProducedOrFlushed)
{
    addTo(trackNode, new TestEvent(1.0, 0.5));
    CollectingPlayer player;
    player.addTrack(track);
    auto* queued = new PEvent;
    queued->setTime(3.0);
    track->queuePlaybackEvent(queued);
    // The queue keeps the event alive, so the test can give up its own reference.
    queued->release();

    // Without a play context the player is no play target. A locate still reports success, but it
    // neither flushes the queue nor sends a chase to the track.
    MProject::instance().setPlayContext(nullptr, nullptr);
    EXPECT_FALSE(player.isPlayTarget());
    EXPECT_TRUE(player.prepareLocate(seconds(0.0)));
    gTransport().lock();
    player.onTimer();
    gTransport().unlock();
    EXPECT_TRUE(player.made.empty());
    EXPECT_EQ(track->getQueue().getCount(), 1) << "the queue is left alone";
    EXPECT_TRUE(track->chases.empty());
    player.removeTrack(track);
}

TEST_F(PlayerTest, StretchOverSeveralCyclePassesWalksEachPass)
{
    // Cycle 4–5 s; global 4.8–6.3 s with count 0 covers [4.8, 5), [4, 5), [4, 4.3).
    cycle(4.0, 5.0);
    addTo(trackNode, new TestEvent(4.1, 0.1));
    addTo(trackNode, new TestEvent(4.9, 0.05));
    CollectingPlayer player;
    player.addTrack(track);
    MPlayWindow& window = player.getWindow();
    // Reads the cycle into the window. Without this step collectWindow would know no locators to
    // fold the range at.
    player.computeCycle(4.8, window);
    ASSERT_TRUE(window.cycleActive);
    EXPECT_DOUBLE_EQ(window.cycleLength, 1.0);
    gTransport().lock();
    // The 1.5 s divide into 0.2 s up to the right locator, one full pass of 1.0 s and 0.3 s of a
    // third.
    player.collectWindow(4.8, 6.3, window, false);
    gTransport().unlock();

    ASSERT_EQ(player.walks.size(), 3u);
    const std::pair<double, double> walks[] = {{4.8, 5.0}, {4.0, 5.0}, {4.0, 4.3}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(player.walks[i].first, walks[i].first, 1e-9) << i;
        EXPECT_NEAR(player.walks[i].second, walks[i].second, 1e-9) << i;
    }
    EXPECT_EQ(window.cycleCount, 2);
    EXPECT_EQ(player.wraps, 2);
    ASSERT_EQ(track->passStarts.size(), 2u) << "the track hears of each new pass";
    EXPECT_NEAR(track->passStarts[0], 5.0, 1e-9) << "the left locator in play time, one cycle on";
    EXPECT_NEAR(track->passStarts[1], 6.0, 1e-9);
    EXPECT_FALSE(window.wrapped);
    // The position goes on in play time and is not folded back into the cycle. Events are shifted
    // the same way: 4.1 s plays at 5.1 and 6.1 s, 4.9 s at 4.9 and 5.9 s, while its third turn
    // lies behind the end at 4.3 s.
    EXPECT_DOUBLE_EQ(window.position, 6.3);
    // The second pass is shifted by one cycle, the third by two.
    expectTimes(player, {{4.9, 0.05}, {5.1, 0.1}, {5.9, 0.05}, {6.1, 0.1}});
    // These events lie directly on the track, so the track is their origin; for events inside a
    // part it is the part.
    for (const Made& m : player.made)
        EXPECT_EQ(m.origin, track);
    player.removeTrack(track);
}

TEST_F(PlayerTest, CycleTrimsEventsToThePass)
{
    // 3.5–4.5 s is played from the left locator in every stretch that begins at a wrap;
    // 4.8–5.3 s is cut at the right locator on every pass.
    cycle(4.0, 5.0);
    addTo(trackNode, new TestEvent(3.5, 1.0));
    addTo(trackNode, new TestEvent(4.8, 0.5));
    CollectingPlayer player;
    player.addTrack(track);
    MPlayWindow& window = player.getWindow();
    player.computeCycle(4.8, window);
    gTransport().lock();
    // The event at 4.8 s is cut to 0.2 s by the right locator. The one from 3.5 to 4.5 s has 0.5 s
    // left after the left locator and plays at 5.0 and 6.0 s. The third stretch ends at 4.3 s, yet
    // the event keeps its 0.5 s: only the cycle trims, not the end of the range.
    player.collectWindow(4.8, 6.3, window, false);
    gTransport().unlock();
    expectTimes(player, {{4.8, 0.2}, {5.0, 0.5}, {5.8, 0.2}, {6.0, 0.5}});
    EXPECT_FALSE(player.made[0].followed) << "the last event of its list";
    EXPECT_TRUE(player.made[1].followed);
}

TEST_F(PlayerTest, TimerProducesOnlyWhenMoreThanAnIntervalIsMissing)
{
    addTo(trackNode, new TestEvent(12.4, 0.1));
    // No track is added to the player. It finds its events by walking the project and asking
    // acceptsTrack; registering is needed for the timer and the queues, not for this.
    CollectingPlayer player;
    player.getWindow().position = 12.3;
    // The timer wants to be 0.5 s ahead of the transport, here up to 12.5 s. It acts only if that
    // is more than one period of 0.25 s beyond the window's position: 12.3 + 0.25 = 12.55.
    gTransport().advanceTo(12.0 - 1e-9);
    gTransport().lock();
    player.onTimer();
    gTransport().unlock();
    EXPECT_TRUE(player.walks.empty()) << "12.5 is not beyond 12.55";
    EXPECT_DOUBLE_EQ(player.getWindow().position, 12.3);

    // Now the goal is 12.6 s, beyond 12.55, so the missing stretch from 12.3 s is produced.
    gTransport().advanceTo(12.1 - 1e-9);
    gTransport().lock();
    player.onTimer();
    gTransport().unlock();
    ASSERT_EQ(player.walks.size(), 1u);
    EXPECT_DOUBLE_EQ(player.walks[0].first, 12.3);
    EXPECT_NEAR(player.walks[0].second, 12.6, 1e-6);
    expectTimes(player, {{12.4, 0.1}});
}

// A locate empties the queue, chases what is already sounding and then fills the first 0.5 s. At
// 10 s the note from 9 to 11 s comes from the chase, the one at 10.2 s from the stretch, and the
// one at 11 s is still too far ahead.
TEST_F(PlayerTest, LocateChasesThenFillsTheFirstStretch)
{
    MPartNode* content = nullptr;
    MPartEvent* part = makePart(0.0, 20.0, &content);
    addTo(content, new TestEvent(9.0, 2.0));
    addTo(content, new TestEvent(10.2, 0.1));
    addTo(content, new TestEvent(11.0, 1.0));
    addTo(trackNode, part);
    CollectingPlayer player;
    player.addTrack(track);
    auto* stale = new PEvent;
    stale->setTime(50.0);
    track->queuePlaybackEvent(stale);
    stale->release();

    gTransport().lock();
    EXPECT_TRUE(player.prepareLocate(seconds(10.0)));
    gTransport().unlock();
    ASSERT_EQ(player.made.size(), 2u);
    // The chased note keeps its full time and length; it is not cut at the locate position.
    EXPECT_EQ(player.made[0].time, 9.0);
    EXPECT_EQ(player.made[0].length, 2.0);
    EXPECT_EQ(player.made[0].chase, 1) << "the note sounding at 10 s comes from the chase pass";
    EXPECT_EQ(player.made[0].origin, part);
    EXPECT_EQ(player.made[1].time, 10.2);
    EXPECT_EQ(player.made[1].chase, 0);
    ASSERT_EQ(track->chases.size(), 1u);
    EXPECT_EQ(track->chases[0], 10.0);
    // The track noted how many events were queued when it heard the chase. One means that the
    // chased note was in already and the note at 10.2 s was not.
    EXPECT_EQ(track->queuedAtChase[0], 1) << "the chase is finished after the chase pass, before the first stretch";
    EXPECT_DOUBLE_EQ(player.getWindow().position, 10.5);
    EXPECT_DOUBLE_EQ(player.getWindow().locatePosition, 10.0);
    // The stale event went with the flush; the two new ones are queued in time order.
    ASSERT_EQ(track->getQueue().getCount(), 2);
    EXPECT_EQ(track->getQueue().getFirstEvent()->getTime(), 9.0);
    player.removeTrack(track);
}

// The transport stays where it is when told to locate there, and a locate made before the
// project was the play target produced nothing for it: the start fills the first stretch,
// before the transport's clock reaches its first event. Once only: a start after a locate
// that produced the stretch leaves it alone.
TEST_F(PlayerTest, AStartWhoseLocateProducedNothingFillsTheFirstStretchFirst)
{
    addTo(trackNode, new TestEvent(0.0, 0.25));
    addTo(trackNode, new TestEvent(0.4, 0.25));
    addTo(trackNode, new TestEvent(0.6, 0.25));
    CollectingPlayer player;
    player.addTrack(track);
    auto* context = new MContext(root);
    MProject::instance().setPlayContext(nullptr, nullptr);
    gTransport().lock();
    // The locate succeeds although it produced nothing, so its result does not tell whether the
    // first stretch is filled.
    EXPECT_TRUE(player.prepareLocate(seconds(0.0)));
    gTransport().unlock();
    EXPECT_TRUE(player.made.empty());
    MProject::instance().setPlayContext(context, root);
    context->release();

    gTransport().lock();
    EXPECT_TRUE(player.start());
    gTransport().unlock();
    expectTimes(player, {{0.0, 0.25}, {0.4, 0.25}});
    // The stretch ends at 0.5 s, which is why the event at 0.6 s is not among those made.
    EXPECT_DOUBLE_EQ(player.getWindow().position, 0.5);
    EXPECT_EQ(track->getQueue().getCount(), 2);

    gTransport().lock();
    EXPECT_TRUE(player.start());
    gTransport().unlock();
    EXPECT_EQ(player.made.size(), 2u) << "a prepared start produces nothing again";
    EXPECT_EQ(track->getQueue().getCount(), 2) << "nor flushes what the locate queued";
    player.removeTrack(track);
}

// A plain part answers false here; this one asks for its hanging notes to be played again when the
// cycle wraps.
class WrapChasingPart : public MPartEvent {
public:
    bool chasesAtCycleWrap() const override { return true; }
};

// The note from 3.5 to 4.5 s would still sound at the left locator. When the range wraps at 5.0 s,
// a part that chases there plays the remaining 0.5 s at 5.0 s; a plain part skips the note,
// because it began before the stretch.
TEST_F(PlayerTest, HangingNotesReplayAtAWrapOnlyForPartsThatChaseThere)
{
    cycle(4.0, 5.0);
    for (bool chases : {false, true}) {
        SCOPED_TRACE(chases);
        MPartEvent* part = chases ? new WrapChasingPart : new MPartEvent;
        part->setStart(0.0);
        part->setLength(20.0);
        auto* content = new MPartNode("part");
        part->setNode(content);
        content->release();
        addTo(content, new TestEvent(3.5, 1.0));
        addTo(trackNode, part);
        CollectingPlayer player;
        MPlayWindow& window = player.getWindow();
        player.computeCycle(4.8, window);
        gTransport().lock();
        player.collectWindow(4.8, 5.5, window, false);
        gTransport().unlock();
        if (chases) {
            expectTimes(player, {{5.0, 0.5}});
        } else {
            EXPECT_TRUE(player.made.empty()) << "the seek to the stretch start passes over it";
        }
        // The tree is changed under the write lock of the root. Taking the part out leaves the
        // track empty for the second round.
        root->getLock().lockWrite();
        trackNode->removeEvent(part);
        root->getLock().unlockWrite();
        part->release();
    }
}

// The note runs from 1 to 3 s and its part begins at 2 s. Clipped, it starts with the part and has
// 1.0 s left. With no-clip it keeps its start at 1 s, which lies before the range from 2.0 s, so
// nothing is made.
TEST_F(PlayerTest, NoteBeforeItsPartStartsWithThePartUnlessNoClipIsSet)
{
    MPartNode* content = nullptr;
    MPartEvent* part = makePart(2.0, 4.0, &content);
    // Local -1 s: global 1 s, a second before the part.
    addTo(content, new TestEvent(-1.0, 2.0));
    addTo(trackNode, part);
    for (bool noClip : {false, true}) {
        SCOPED_TRACE(noClip);
        trackEvent->setTrackFlags(noClip ? uint32_t(MTrackEvent::kNoClip) : 0u);
        CollectingPlayer player;
        gTransport().lock();
        player.collectWindow(2.0, 2.5, player.getWindow(), false);
        gTransport().unlock();
        if (noClip)
            EXPECT_TRUE(player.made.empty());
        else
            expectTimes(player, {{2.0, 1.0}});
    }
}

TEST_F(PlayerTest, EditorSoloPlaysOnlyMarkedContentUnlessTheOptionIgnoresIt)
{
    MPartNode* soloContent = nullptr;
    MPartNode* otherContent = nullptr;
    MPartEvent* solo = makePart(0.0, 10.0, &soloContent);
    MPartEvent* other = makePart(0.0, 10.0, &otherContent);
    addTo(soloContent, new TestEvent(1.0, 0.5));
    addTo(otherContent, new TestEvent(2.0, 0.5));
    addTo(trackNode, solo);
    addTo(trackNode, other);
    auto* editing = new MEditContext(root, soloContent);
    // Solo works through a mark on the content node being edited, so only events of parts showing
    // that node are played. A player with the ignoring option plays both parts.
    root->setEditorSolo(true, {editing});

    struct Case {
        uint32_t options;
        std::vector<double> times;
    };
    const Case cases[] = {{0, {1.0}}, {MPlayer::kIgnoresEditorSolo, {1.0, 2.0}}};
    for (const Case& c : cases) {
        CollectingPlayer player;
        player.setOptions(c.options);
        gTransport().lock();
        player.collectWindow(0.0, 5.0, player.getWindow(), false);
        gTransport().unlock();
        ASSERT_EQ(player.made.size(), c.times.size()) << c.options;
        for (size_t i = 0; i < c.times.size(); ++i)
            EXPECT_EQ(player.made[i].time, c.times[i]);
    }
    root->setEditorSolo(false, {});
    EXPECT_FALSE(soloContent->getStateFlags() & MDataNode::kEditorSolo) << "switching off clears the marks";
    // A new player without options now plays both parts, which shows that the solo really has
    // ended.
    CollectingPlayer player;
    gTransport().lock();
    player.collectWindow(0.0, 5.0, player.getWindow(), false);
    gTransport().unlock();
    EXPECT_EQ(player.made.size(), 2u);
    // Released only after the solo was switched off, since the root had been given this context.
    editing->release();
}

TEST_F(PlayerTest, TrackContextIsFoundOnlyForAConnectionInTheTree)
{
    CollectingPlayer player;
    MPlayContext* found = player.findTrackContext(track);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getTrackEvent(), trackEvent);
    found->release();
    // This track has the right root but no track event in the tree that leads to it, so there is
    // no context to find.
    auto* unused = new test::RecordingTrack;
    unused->setRoot(root);
    EXPECT_EQ(player.findTrackContext(unused), nullptr);
    unused->release();
}

TEST_F(PlayerTest, StopEmptiesTheQueuesAndChaseTrackCatchesOneTrackUp)
{
    addTo(trackNode, new TestEvent(1.0, 3.0));
    addTo(trackNode, new TestEvent(2.2, 0.1));
    CollectingPlayer player;
    player.addTrack(track);
    // The position set by hand is where catching up ends. The track is to be brought level with
    // what the player has already produced for the others.
    player.getWindow().position = 2.5;
    player.chaseTrack(track, 2.0);
    // Chase 0–2 s, then 2 s up to the window's position, for this track only.
    expectTimes(player, {{1.0, 3.0}, {2.2, 0.1}});
    // The event from 1.0 to 4.0 s is sounding at 2.0 s and comes from the chase; the one at 2.2 s
    // lies between there and 2.5 s and is an ordinary one.
    EXPECT_EQ(player.made[0].chase, 1);
    EXPECT_EQ(player.made[1].chase, 0);
    ASSERT_EQ(track->chases.size(), 1u);
    EXPECT_EQ(track->chases[0], 2.0) << "the transport is stopped: no half interval added";
    EXPECT_DOUBLE_EQ(player.getWindow().position, 2.5) << "the player's own window is untouched";
    EXPECT_EQ(track->getQueue().getCount(), 2);
    // The queue still holds both events at this point, so the stop is what empties it.
    player.stop();
    EXPECT_EQ(track->getQueue().getCount(), 0);
    player.removeTrack(track);
}

}} // namespace
} // namespace lumetra
