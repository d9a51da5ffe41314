// The automation track and the automation player: immediate values and chasing, the
// playback queue, stored forms, and playback from the points to the device end to end.

#include "model/automation/tests/AutomationTestSupport.h"

#include "foundation/object/FInitializer.h"
#include "foundation/object/RealTimeGuard.h"
#include "model/MContext.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackList.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationPlayer.h"
#include "model/automation/MAutomationTrack.h"
#include "model/automation/PAutomation.h"
#include "model/playback/PParamEvent.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TGTransport.h"
#include "transport/TMonotonicClock.h"
#include "transport/TTime.h"

#include <cmath>
#include <string>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// These tests follow automation values from points or hand-made events to the calls a fake device
// records, with time driven by a manual clock. Activating the track event connects track, device
// and player. Values to be chased then wait on their lanes until chase sends them with time -1,
// while timed values wait in a queue until an audio block covers their start. The clock, the
// transport and the player are shared by the whole process, so the fixture resets the first two
// around each test. The last tests cover the player's start-up and shut-down hooks.
TTime seconds(double value) { return TTime(gSecondsDomain, value); }

// One block of 512 samples at 48 kHz, about 10.67 ms.
constexpr double kBlock = 512.0 / 48000.0;

// The automated project on a manual transport.
class AutomationPlaybackTest : public ::testing::Test, protected AutomatedProject {
protected:
    void SetUp() override
    {
        // The manual clock is installed before the transport is reset and started, so that the
        // transport runs on it from its first tick.
        TMonotonicClock::install(&clock);
        clock.setSeconds(100.0);
        TGTransport::resetForTesting();
        ASSERT_TRUE(gTransport().startClock());
        gTransport().tick();
        build();
    }
    void TearDown() override
    {
        // Taken down in reverse: the project first, then the transport, and the clock last. The
        // clock is a member of the fixture, so its pointer must be removed before the fixture is
        // destroyed.
        destroy();
        TGTransport::resetForTesting();
        TMonotonicClock::install(nullptr);
    }
    // The audio path's blocks from `from` to `to`.
    void play(double from, double to)
    {
        RealTimeSection section;
        // Blocks are half open, and the last one may reach past `to`. From 1.078125 to 1.2 the
        // loop runs 12 blocks and ends at about 1.206.
        for (double t = from; t < to; t += kBlock)
            automation().process(t, t + kBlock);
    }
    // A negative target means "same as the value", which gives a flat event; a target of 0 is
    // taken as given. The caller owns the returned reference and releases it after queuing.
    static PParamEvent* valueAt(int32_t tag, double time, float value, double length = 0.0, float target = -1.0f)
    {
        auto* event = new PParamEvent(nullptr, tag, time, value);
        event->setLength(length);
        event->setTarget(target < 0.0f ? value : target);
        return event;
    }

    TManualClock clock;
};

TEST_F(AutomationPlaybackTest, ConnectingAttachesTheDeviceAndJoinsThePlayer)
{
    automation().setReadEnabled(true);
    EXPECT_EQ(MAutomationPlayer::instance().getTrackCount(), 0);
    ASSERT_TRUE(trackEvent->activate());
    EXPECT_TRUE(track()->isConnected());
    EXPECT_EQ(track()->getDevice(), device);
    EXPECT_EQ(automation().getDevice(), device);
    EXPECT_EQ(device->getAutomation(), &automation());
    EXPECT_EQ(MAutomationPlayer::instance().getTrackCount(), 1);
    EXPECT_EQ(automation().getTrack(), track());

    // Switched on beforehand, so that the 0 expected after disconnecting is a real change.
    device->setWriteEnable(true);
    track()->disconnect();
    EXPECT_FALSE(track()->isConnected());
    EXPECT_EQ(device->getAutomation(), nullptr);
    EXPECT_EQ(automation().getDevice(), nullptr);
    EXPECT_EQ(device->getWriteEnableValue()->getValue(), 0) << "switched off on disconnect";
    EXPECT_EQ(MAutomationPlayer::instance().getTrackCount(), 0);
}

TEST_F(AutomationPlaybackTest, ImmediateValuesWaitForTheChaseAndTheLaterWins)
{
    automation().setReadEnabled(true);
    ASSERT_TRUE(trackEvent->activate());
    MAutomationTrackEvent* number = node->createTrackEvent(1);
    MAutomationTrackEvent* onOff = node->createTrackEvent(2);
    number->setInitialValue(0.1f);

    // Tag 1 gets two values to show which one wins, tag 9 has no lane to wait on, and tag 2 gets a
    // ramp from 1 to 0 although it is an on/off parameter.
    for (PParamEvent* event : {valueAt(1, 1.0, 0.3f), valueAt(1, 2.0, 0.5f), valueAt(9, 2.0, 0.9f),
                               valueAt(2, 1.5, 1.0f, 2.0, 0.0f)}) {
        // This mark sends the event to its lane as the pending chase value instead of into the
        // timed queue.
        event->setChase(PAutomation::kImmediate);
        track()->queuePlaybackEvent(event);
        event->release();
    }
    EXPECT_TRUE(device->calls.empty()) << "nothing goes out before the chase";
    ASSERT_NE(onOff->getChaseEvent(), nullptr);
    // The ramp of 2 s from 1.0 to 0.0 has lost its length, and its target is now its own start
    // value, 1.0.
    EXPECT_EQ(onOff->getChaseEvent()->getLength(), 0.0) << "an on/off value is a step";
    EXPECT_EQ(onOff->getChaseEvent()->getTarget(), 1.0f);

    // Chasing uses up the pending events and sends one value for each lane. For tag 1 the event at
    // 2.0 replaced the one at 1.0, so 0.5 goes out; time -1 marks a value without a place on the
    // timeline.
    track()->chase(3.0);
    EXPECT_EQ(device->played(), (std::vector<DeviceCall>{{"play", 1, -1.0, 0.5f}, {"play", 2, -1.0, 1.0f}}))
        << "the later value of tag 1; tag 9 has no lane";
    EXPECT_EQ(number->getChaseEvent(), nullptr);
    play(0.0, 10.0);
    EXPECT_EQ(device->played().size(), 2u) << "nothing was queued";

    // Without a pending value the chase sends the initial value.
    device->calls.clear();
    // The 0.1 was set above; the 0.0 of tag 2 was taken from the device when its lane was made.
    track()->chase(4.0);
    EXPECT_EQ(device->played(), (std::vector<DeviceCall>{{"play", 1, -1.0, 0.1f}, {"play", 2, -1.0, 0.0f}}));
    // A muted lane is not chased.
    device->calls.clear();
    number->setMuted(true);
    track()->chase(4.0);
    EXPECT_EQ(device->played(), (std::vector<DeviceCall>{{"play", 2, -1.0, 0.0f}}));
}

TEST_F(AutomationPlaybackTest, AChaseInsideARampSendsItsValueAndQueuesTheRest)
{
    automation().setReadEnabled(true);
    ASSERT_TRUE(trackEvent->activate());
    node->createTrackEvent(1);
    // The ramp runs from 4 s to 6 s. At 5 s half of it is done: 0.2 + 0.5 * (0.6 - 0.2) = 0.4. The
    // second half is queued as a shorter ramp from 0.4 to 0.6.
    PParamEvent* ramp = valueAt(1, 4.0, 0.2f, 2.0, 0.6f);
    ramp->setChase(PAutomation::kImmediate);
    track()->queuePlaybackEvent(ramp);
    ramp->release();

    track()->chase(5.0);
    ASSERT_EQ(device->played().size(), 1u);
    EXPECT_EQ(device->played()[0].time, -1.0);
    EXPECT_FLOAT_EQ(float(device->played()[0].value), 0.4f);
    device->calls.clear();
    play(5.0, 7.0);
    const std::vector<DeviceCall> rest = device->played();
    ASSERT_GE(rest.size(), 2u);
    EXPECT_NEAR(rest.front().time, 5.0, 1e-9) << "the rest from 5 s";
    EXPECT_FLOAT_EQ(float(rest.front().value), 0.4f);
    EXPECT_NEAR(rest.back().time, 6.0, 1e-9);
    EXPECT_FLOAT_EQ(float(rest.back().value), 0.6f);
}

TEST_F(AutomationPlaybackTest, QueuedValuesFlushAndCycleStarts)
{
    automation().setReadEnabled(true);
    ASSERT_TRUE(trackEvent->activate());
    MAutomationTrackEvent* onOff = node->createTrackEvent(2);
    onOff->setInitialValue(1.0f);
    node->createTrackEvent(1)->setInitialValue(0.25f);

    // These two events go in at 1.0 and 1.5 without the chase mark, so they land in the queue. The
    // blocks played later cover both times, so their absence proves the flush.
    PParamEvent* step = valueAt(2, 1.0, 0.0f, 1.0, 1.0f);
    track()->queuePlaybackEvent(step);
    step->release();
    PParamEvent* dropped = valueAt(1, 1.5, 0.5f);
    track()->queuePlaybackEvent(dropped);
    dropped->release();
    track()->flushQueue();
    // Must follow the flush, which would otherwise drop these values too. They carry the time 2.0
    // and play like other queued events.
    track()->queueInitialValues(2.0);
    play(0.0, 3.0);
    // The order follows the lanes: tag 2 was created first.
    EXPECT_EQ(device->played(), (std::vector<DeviceCall>{{"play", 2, 2.0, 1.0f}, {"play", 1, 2.0, 0.25f}}))
        << "the flushed values never play; the initial values at the pass start do";

    // The event asks for a ramp from 0 to 1 until 4.5 s. The blocks run past that end, yet one
    // call with the start value 0.0 is expected and the target is not sent.
    step = valueAt(2, 3.5, 0.0f, 1.0, 1.0f);
    track()->queuePlaybackEvent(step);
    step->release();
    device->calls.clear();
    play(3.0, 5.0);
    EXPECT_EQ(device->played(), (std::vector<DeviceCall>{{"play", 2, 3.5, 0.0f}})) << "a step, no ramp";

    // Stopping ends pending passes at the play time and flushes.
    track()->reset();
    EXPECT_TRUE(automation().isEndPending());
    EXPECT_FALSE(track()->isWriting());
    // Asks for the values of a write pass to be queued. None was running, so the blocks that
    // follow have nothing to play.
    track()->queueWrittenValues();
    device->calls.clear();
    play(5.0, 6.0);
    EXPECT_TRUE(device->played().empty()) << "no write pass, nothing written to hold";

    EXPECT_TRUE(track()->rechase());
    EXPECT_EQ(device->chased, 1);
}

TEST_F(AutomationPlaybackTest, DeviceThatGoesAwayIsLetGo)
{
    ASSERT_TRUE(trackEvent->activate());
    ASSERT_EQ(device->getAutomation(), &automation());
    // The hint decides: 7 leaves the device in place, while the removing hint clears the pointer
    // in both the track and its automation without a call to disconnect.
    track()->update(device, 7);
    EXPECT_EQ(track()->getDevice(), device) << "other hints are passed on";
    track()->update(device, MAutomationTrack::kHintRemoving);
    EXPECT_EQ(track()->getDevice(), nullptr);
    EXPECT_EQ(automation().getDevice(), nullptr);
}

TEST_F(AutomationPlaybackTest, StoredSwitchesAndTheOldInlineParameterList)
{
    automation().setReadEnabled(true);
    automation().setWriteEnabled(false);
    FAttributes attributes;
    // The attribute form takes both switches from the device, and this track is not activated, so
    // "Read" is 0 although reading is on. The binary form below uses the automation's switches and
    // keeps the 1.
    ASSERT_TRUE(track()->saveAttributes(attributes));
    EXPECT_EQ(attributes.getInt("Read"), 0) << "no device: 0";
    EXPECT_EQ(attributes.getInt("Write"), 0);

    const Bytes stored = store(track());
    const Bytes body = recordBody(stored, "MAutomationTrack");
    ASSERT_GE(body.size(), 4u);
    EXPECT_EQ(Bytes(body.begin(), body.begin() + 4), (Bytes{0, 1, 0, 0})) << "the automation's own switches";
    auto* read = static_cast<MAutomationTrack*>(load(stored, "MAutomationTrack"));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->getAutomation().isReadOn());
    EXPECT_EQ(read->getNode(), nullptr);
    read->release();

    // Changed by hand to 1, since the stored zeros could not be told from switches that were not
    // read at all.
    attributes.setInt("Read", 1);
    attributes.setInt("Write", 1);
    auto* loaded = new MAutomationTrack;
    ASSERT_TRUE(loaded->loadAttributes(attributes));
    EXPECT_TRUE(loaded->getAutomation().isReadOn());
    EXPECT_EQ(loaded->getAutomation().getWriteValue()->getValue(), 1);
    loaded->release();

    // Class versions 0 and 1 kept the parameters inline: count, then tag, initial value
    // and (from version 1) a flag word.
    for (const int16_t version : {int16_t(0), int16_t(1)}) {
        SCOPED_TRACE(version);
        // The old layout is put in front of the current body: a count of 2, then 8 bytes for each
        // parameter in version 0 or 10 in version 1. That adds 20 or 24 bytes.
        Bytes old;
        appendInt32(old, 2);
        appendInt32(old, 7);
        appendFloat(old, 0.5f);
        if (version > 0)
            appendInt16(old, 0x100);
        appendInt32(old, 8);
        appendFloat(old, 0.75f);
        if (version > 0)
            appendInt16(old, 0x40);
        old.insert(old.end(), body.begin(), body.end());
        auto* converted = static_cast<MAutomationTrack*>(load(withBody(stored, "MAutomationTrack", version, old),
                                                              "MAutomationTrack"));
        ASSERT_NE(converted, nullptr);
        // Parameters read inline have no node of their own in the record, so the track makes one
        // while loading and holds it as its read node until someone takes it.
        ASSERT_NE(converted->getNode(), nullptr);
        EXPECT_EQ(converted->getNode(), converted->getReadNode());
        ASSERT_EQ(converted->getNode()->getEventCount(), 2);
        MAutomationTrackEvent* seven = converted->getNode()->findTrackEvent(7);
        MAutomationTrackEvent* eight = converted->getNode()->findTrackEvent(8);
        ASSERT_NE(seven, nullptr);
        ASSERT_NE(eight, nullptr);
        EXPECT_EQ(seven->getInitialValue(), 0.5f);
        EXPECT_EQ(eight->getInitialValue(), 0.75f);
        // Old flag bits are translated and not copied: 0x100 becomes the lane flag 0x80, and 0x40
        // becomes 0x100. Version 0 has no flag word, so neither is set.
        EXPECT_EQ(bool(seven->getTrackFlags() & 0x80), version > 0);
        EXPECT_EQ(bool(eight->getTrackFlags() & 0x100), version > 0);
        EXPECT_TRUE(converted->getAutomation().isReadOn());
        if (version == 1) {
            // Taking the node hands its reference to the caller and links node, lanes and track.
            // After that the track can be released first, because the node holds on to it. In
            // version 0 the node is not taken and goes with the track.
            MAutomationNode* taken = converted->takeReadNode();
            ASSERT_NE(taken, nullptr);
            EXPECT_EQ(taken->getTrack(), converted);
            EXPECT_EQ(seven->getTrack(), converted) << "the lanes join the track";
            converted->release();
            EXPECT_EQ(taken->getTrack()->getNode(), taken) << "the node keeps its track";
            taken->release();
        } else {
            converted->release();
        }
    }

    // A count that the bytes cannot hold is refused before anything is made.
    Bytes damaged;
    // At 10 bytes each, a million entries would need about 10 MB, far more than follows here. The
    // load fails as a whole and gives null.
    appendInt32(damaged, 1000000);
    // A false -Wstringop-overflow of GCC 12 where an inlined std::vector grows.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    damaged.insert(damaged.end(), body.begin(), body.end());
#pragma GCC diagnostic pop
    EXPECT_EQ(load(withBody(stored, "MAutomationTrack", 1, damaged), "MAutomationTrack"), nullptr);
}

TEST_F(AutomationPlaybackTest, EventsForPointsAndWhatThePlayerPlays)
{
    MAutomationPlayer& player = MAutomationPlayer::instance();
    EXPECT_EQ(player.getLookAhead(), 5.0);
    EXPECT_EQ(player.getInterval(), 1.0);
    EXPECT_TRUE(player.acceptsTrack(node->createTrackEvent(1)));
    EXPECT_FALSE(player.acceptsTrack(trackEvent)) << "other kinds have their own players";
    auto* folderList = new MTrackList("Folder");
    // Differs from a plain track event in isFolder alone, which shows that the player goes by this
    // answer and not by the class.
    struct Folder : MTrackEvent {
        using MTrackEvent::MTrackEvent;
        bool isFolder() const override { return true; }
    };
    auto* folder = new Folder(folderList, nullptr);
    folderList->release();
    EXPECT_TRUE(player.acceptsTrack(folder));
    folder->release();

    MAutomationTrackEvent* lane = node->findTrackEvent(1);
    addPoints(lane->getNode(), {{1.0, 0.2f}, {3.0, 0.8f}});
    // Set on the first point alone, to show that the touch mark is carried over point by point.
    pointAt(lane->getNode(), 0)->setFlag(MParamEvent::kTouchFlag, true);
    MContext onRoot(root);
    MContext context(onRoot, lane);
    // The delay moves start times but not lengths. The first point goes from 1.0 to 1.5 and lasts
    // until the next point, 3.0 - 1.0 = 2.0, with that point's value 0.8 as its target.
    context.setDelay(seconds(0.5));
    auto* first = static_cast<PParamEvent*>(player.createPlaybackEvent(context, pointAt(lane->getNode(), 0)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getTag(), 1);
    EXPECT_EQ(first->getDevice(), nullptr);
    EXPECT_DOUBLE_EQ(first->getTime(), 1.5);
    EXPECT_DOUBLE_EQ(first->getLength(), 2.0);
    EXPECT_EQ(first->getValue(), 0.2f);
    EXPECT_EQ(first->getTarget(), 0.8f);
    EXPECT_TRUE(first->isTouched());
    first->release();
    auto* last = static_cast<PParamEvent*>(player.createPlaybackEvent(context, pointAt(lane->getNode(), 1)));
    ASSERT_NE(last, nullptr);
    EXPECT_DOUBLE_EQ(last->getTime(), 3.5);
    // With no next point to ramp to, the event gets a fixed far end, so its length is 604800 - 3.5
    // = 604796.5 s and its target equals its value.
    EXPECT_DOUBLE_EQ(last->getEnd(), 604800.0) << "the last value holds";
    EXPECT_EQ(last->getTarget(), 0.8f);
    EXPECT_FALSE(last->isTouched());
    last->release();
    EXPECT_EQ(player.createPlaybackEvent(context, trackEvent), nullptr);
}

// From the points to the device: locate, chase, collect, and the audio blocks.
TEST_F(AutomationPlaybackTest, PlaysTheCurveToTheDeviceEndToEnd)
{
    automation().setReadEnabled(true);
    ASSERT_TRUE(trackEvent->activate());
    MAutomationTrackEvent* number = node->createTrackEvent(1);
    MAutomationTrackEvent* onOff = node->createTrackEvent(2);
    // A ramp of 5/32 s: eight steps of exactly 5/256 s. The initial values follow the
    // first points.
    addPoints(number->getNode(), {{1.0, 0.2f}, {1.15625, 0.8f}});
    addPoints(onOff->getNode(), {{0.5, 1.0f}, {2.0, 0.0f}});
    ASSERT_EQ(onOff->getCurveKind(), 0) << "played in steps";
    MAutomationPlayer& player = MAutomationPlayer::instance();
    // Locating chases the lanes at once and prepares events up to the look-ahead, 0 + 5 s. It has
    // to come before the blocks, which play what is already queued.
    ASSERT_TRUE(player.prepareLocate(seconds(0.0)));
    EXPECT_DOUBLE_EQ(track()->getPreparedUntil(), 5.0) << "the first window";
    play(0.0, 3.0);

    std::vector<DeviceCall> expected = {{"play", 1, -1.0, 0.2f}, {"play", 2, -1.0, 1.0f}, {"play", 2, 0.5, 1.0f}};
    // Each step adds 0.6 / 8 = 0.075. The loop sums in float instead of multiplying by k, because
    // the calls are compared exactly and the rounding has to match.
    const float increment = (0.8f - 0.2f) / 8.0f;
    float value = 0.2f;
    for (int k = 0; k < 8; ++k) {
        expected.push_back({"play", 1, 1.0 + k * (5.0 / 256.0), value});
        value += increment;
    }
    // The ramp lands on its end, and the next point says the same.
    expected.push_back({"play", 1, 1.15625, 0.8f});
    // Both calls carry the exact 0.8 and not the sum of the steps: one ends the ramp, the other is
    // the start of the last point's own event.
    expected.push_back({"play", 1, 1.15625, 0.8f});
    expected.push_back({"play", 2, 2.0, 0.0f});
    EXPECT_EQ(device->played(), expected);

    // A locate into the ramp chases its value there and plays the rest.
    device->calls.clear();
    // 1.078125 is 1 + 5/64, the middle of the 5/32 s ramp, so tag 1 is chased to 0.5. Tag 2 was
    // switched on at 0.5 s and stays on until 2.0.
    ASSERT_TRUE(player.prepareLocate(seconds(1.078125)));
    const std::vector<DeviceCall> chased = device->played();
    ASSERT_EQ(chased.size(), 2u);
    EXPECT_EQ(chased[0].tag, 1);
    EXPECT_EQ(chased[0].time, -1.0);
    EXPECT_FLOAT_EQ(float(chased[0].value), 0.5f) << "half way";
    EXPECT_EQ(chased[1], (DeviceCall{"play", 2, -1.0, 1.0f}));
    device->calls.clear();
    // Ends before 2.0, where tag 2 switches off, so the last call belongs to the ramp.
    play(1.078125, 1.2);
    const std::vector<DeviceCall> rest = device->played();
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.front().time, 1.078125);
    EXPECT_FLOAT_EQ(float(rest.front().value), 0.5f);
    EXPECT_EQ(rest.back(), (DeviceCall{"play", 1, 1.15625, 0.8f}));

    // The controls follow on the main thread's idle pass.
    automation().processIdleQueue(10.0);
    EXPECT_FLOAT_EQ(device->number.getNormalized(), 0.8f);
}

}} // namespace
} // namespace lumetra::test

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

TEST_F(AutomationPlaybackTest, AMixersBlockInSamplesReachesTheDevicesAutomation)
{
    automation().setReadEnabled(true);
    // processBlock is given just a device, so the link from device to automation made by
    // activating is needed here.
    ASSERT_TRUE(trackEvent->activate());
    node->createTrackEvent(1);
    PParamEvent* event = valueAt(1, 1.0, 0.3f);
    track()->queuePlaybackEvent(event);
    event->release();
    {
        RealTimeSection section;
        // Sample positions are divided by the rate: 0 to 48000 is 0 to 1.0 s, with the end left
        // out. A value at exactly 1.0 s belongs to the next block.
        PAutomation::processBlock(device, 0, 48000, 48000.0);
        EXPECT_TRUE(device->played().empty()) << "the block ends at 1.0 s, where the value starts";
        // A rate of 0 or a null device makes the call do nothing. The event must stay in the
        // queue, because the valid call for the same sample plays it afterwards.
        PAutomation::processBlock(device, 48000, 48001, 0.0);
        PAutomation::processBlock(nullptr, 48000, 48001, 48000.0);
        EXPECT_TRUE(device->played().empty()) << "no rate, no device: nothing";
        PAutomation::processBlock(device, 48000, 48001, 48000.0);
    }
    EXPECT_EQ(device->played(), (std::vector<DeviceCall>{{"play", 1, 1.0, 0.3f}}));
}

TEST_F(AutomationPlaybackTest, TheShutDownHookStopsThePlayerAndLeavesItInPlace)
{
    automation().setReadEnabled(true);
    ASSERT_TRUE(trackEvent->activate());
    MAutomationPlayer* player = MAutomationPlayer::existing();
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->getTrackCount(), 1);
    // Shutting down keeps the player and its list of tracks, so the connected track can still
    // leave it when the fixture is torn down.
    EXPECT_TRUE(MAutomationPlayer::terminate());
    // The same object is still the process's player and still serves its track.
    EXPECT_EQ(MAutomationPlayer::existing(), player);
    EXPECT_EQ(&MAutomationPlayer::instance(), player);
    EXPECT_EQ(player->getTrackCount(), 1);
    EXPECT_TRUE(MAutomationPlayer::terminate()) << "a second shut-down is harmless";
    EXPECT_EQ(MAutomationPlayer::existing(), player);
}

// Runs without the fixture, so this test connects no track to the player it discards.
TEST(AutomationPlayerHooks, StartUpMakesThePlayerOnceAndShutDownMakesNone)
{
    MAutomationPlayer::resetForTesting();
    // With no player made yet, shutting down still succeeds and must not create one just to stop
    // it.
    EXPECT_TRUE(MAutomationPlayer::terminate());
    EXPECT_EQ(MAutomationPlayer::existing(), nullptr);
    EXPECT_TRUE(MAutomationPlayer::initialize());
    MAutomationPlayer* made = MAutomationPlayer::existing();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(MAutomationPlayer::initialize());
    EXPECT_EQ(MAutomationPlayer::existing(), made);
    // Discards the player again, so that it does not carry over into other tests.
    MAutomationPlayer::resetForTesting();
    EXPECT_EQ(MAutomationPlayer::existing(), nullptr);

    // Both hooks are listed under the player's name.
    auto named = [](const char* name) { return name && std::string(name) == "MAutomationPlayer"; };
    bool startup = false;
    // Name and function must match on the same hook; finding them on two different hooks would not
    // count.
    for (int32_t i = 0; i < FInitializer::getHookCount(); ++i)
        startup = startup || (named(FInitializer::getHook(i)->getName()) &&
                              FInitializer::getHook(i)->getFunction() == &MAutomationPlayer::initialize);
    bool shutdown = false;
    for (int32_t i = 0; i < FTerminator::getHookCount(); ++i)
        shutdown = shutdown || (named(FTerminator::getHook(i)->getName()) &&
                                FTerminator::getHook(i)->getFunction() == &MAutomationPlayer::terminate);
    EXPECT_TRUE(startup);
    EXPECT_TRUE(shutdown);
}

}} // namespace
} // namespace lumetra::test
