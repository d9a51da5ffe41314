// Audio track recording: plain takes, cycle takes by the pass table, drops (disarming, an
// abort, "Domain Changed"), several tracks sharing one "Record" step, the file start the
// device reports, and the live waveform fed before and after the take's event exists.
#include "project/tracks/audio/tests/AudioTestSupport.h"

#include "audio/files/streams/AudioCluster.h"
#include "audio/images/AudioImage.h"
#include "audio/images/AudioImageWriter.h"
#include "audio/files/streams/PAudioSegment.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/PPool.h"
#include "project/tracks/audio/MAudioTrack.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "transport/TGTransport.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

constexpr double kRate = 44100.0;

// A growing record file in memory: mono 16-bit, `seconds` long.
AudioMemoryStream* recordStream(double seconds)
{
    // The caller owns the returned stream and has to release it; start() does so once the segment
    // has been built over it.
    auto* stream = new AudioMemoryStream;
    stream->setNumChannels(1);
    stream->setBitsPerSample(16);
    stream->setSampleRate(kRate);
    const auto frames = int64_t(seconds * kRate);
    // Two bytes per mono frame, so the default 30 s file holds 1323000 frames in 2646000 bytes.
    // The vector starts zeroed and the loop sets just the first byte of each pair.
    std::vector<uint8_t> bytes(size_t(frames) * 2);
    for (int64_t i = 0; i < frames; ++i)
        bytes[size_t(i) * 2] = uint8_t(i % 101);
    stream->writeFrames(frames, bytes.data());
    return stream;
}

// Modes snapToSeconds was asked for, in call order. It lives outside the fixture because the hook
// is a free function, so a test has to clear it before each case it compares.
std::vector<int32_t> snapModes;

// One event in global seconds. The end is a position on the timeline, not a length, while the
// offset counts from the start of the record file: {4.0, 12.0, 6.9} plays file seconds 12.0 to
// 14.9.
struct Placed {
    double start;
    double offset;
    double end;
    std::string description;
};

class AudioRecordingTest : public test::AudioFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first because root is used right below.
        AudioFixture::SetUp();
        TGTransport::resetForTesting();
        auto* context = new MContext(root);
        MProject::instance().setPlayContext(context, root);
        // Gives up this function's own reference once the project has been handed the context.
        context->release();
    }
    void TearDown() override
    {
        // The tracks leave the list while root is still usable, and each release pairs with the
        // retain in addArmedTrack. The base TearDown therefore comes last.
        for (MAudioTrackEvent* track : tracks) {
            root->getTrackList()->removeEvent(track);
            track->release();
        }
        root->getActionProcessor()->clear();
        TGTransport::resetForTesting();
        AudioFixture::TearDown();
    }

    // Arms the track by sending "RecordEnable" to its input port rather than by setting state
    // directly. The checks are EXPECT because googletest's ASSERT macros cannot return from a
    // function that yields a value.
    MAudioTrack* addArmedTrack(const char* name)
    {
        auto* event = new MAudioTrackEvent(root, PortReference(), name);
        EXPECT_TRUE(root->getTrackList()->addEvent(event));
        // The reference kept in the tracks vector, so the pointer stays valid until TearDown
        // releases it.
        event->retain();
        tracks.push_back(event);
        MAudioTrack* track = event->getAudioTrack();
        FMessage enable("RecordEnable");
        EXPECT_TRUE(track->getInputPort()->handleMessage(&enable));
        EXPECT_TRUE(track->isRecordPrepared());
        return track;
    }
    // The device's segment over a new record file, sent as the take's start.
    PAudioSegment* start(MAudioTrack* track, double seconds, double fileSeconds = 30.0)
    {
        AudioMemoryStream* file = recordStream(fileSeconds);
        auto* segment = new PAudioSegment(file);
        file->release();
        segment->setStart(seconds);
        // The flag marks this delivery as a start. stop() sends the same object with the flag
        // cleared, so flag and start time must be set before receiveEvent.
        segment->setFlag(MAudioTrack::kRecordSegment, true);
        track->getInputPort()->receiveEvent(segment);
        // The caller now holds the segment's reference and must end with stop(), which releases
        // it, or release it directly if no end is to be sent.
        return segment;
    }
    // The same segment, ended, with its offset into the file, sent as the take's end.
    static void stop(MAudioTrack* track, PAudioSegment* segment, double end, double offset)
    {
        // Offset, end and flag are all in place before the segment is delivered, since the track
        // reads them from there. The pointer must not be used after this call returns.
        segment->setOffset(offset);
        segment->setEnd(end);
        segment->setFlag(MAudioTrack::kRecordSegment, false);
        track->getInputPort()->receiveEvent(segment);
        segment->release();
    }
    // Reads the events back in the order the node lists them, skipping those that are not audio
    // events. The context must be the one for the track's own node, as trackFrame builds it, for
    // the global times to be right.
    static std::vector<Placed> placed(MAudioTrack* track, const MContext& context)
    {
        std::vector<Placed> out;
        MDataNode* node = context.getNode();
        for (int32_t i = 0; i < node->getEventCount(); ++i) {
            auto* event = dynamic_cast<MAudioEvent*>(node->getEvent(i));
            if (!event)
                continue;
            // A null description is stored as an empty string, so an unnumbered take compares
            // equal to "".
            const char* description = event->getDescription();
            out.push_back({context.eventStartToGlobal(event), context.eventOffsetToGlobal(event),
                           context.eventEndToGlobal(event), description ? description : ""});
        }
        (void)track;
        return out;
    }
    // The index follows the order of the addArmedTrack calls.
    MContext trackFrame(size_t index) const { return MContext(root, tracks[index]->getNode()); }
    void cycle(double left, double right, double at)
    {
        TGTransport& transport = gTransport();
        transport.setLocators(TTime(gSecondsDomain, left), TTime(gSecondsDomain, right));
        transport.setCycleOn(true);
        // The position may lie ahead of the left locator: the pass table calls cycle(4.0, 8.0,
        // 2.0) and still expects isInsideCycle() to hold, which is what allows a pre-roll.
        transport.locate(TTime(gSecondsDomain, at));
        // Carries out the requested locate now, so the check below and the take that follows see
        // the new position.
        transport.processCommands();
        // A failure here leaves this helper only; the calling test goes on.
        ASSERT_TRUE(transport.isInsideCycle());
    }
    int32_t undoCount() const { return root->getActionProcessor()->countUndoActions(); }

    std::vector<MAudioTrackEvent*> tracks; // one reference each
};

void expectPlaced(const std::vector<Placed>& got, const std::vector<Placed>& want)
{
    // Stops before the loop on a size mismatch, as the loop indexes both vectors by want's size.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].start, want[i].start, 1e-6);
        // Offset and end get a tolerance of about four frames, which leaves room for rounding to
        // whole samples; a start has to match far more closely.
        EXPECT_NEAR(got[i].offset, want[i].offset, 1e-4);
        EXPECT_NEAR(got[i].end, want[i].end, 1e-4);
        EXPECT_EQ(got[i].description, want[i].description);
    }
}

TEST_F(AudioRecordingTest, APlainTakeIsOneEventOverANewClipInThePoolAndOneRecordStep)
{
    MAudioTrack* track = addArmedTrack("Vox");
    PAudioSegment* segment = start(track, 10.0);
    MAudioEvent* growing = track->getRecordEvent();
    ASSERT_NE(growing, nullptr);
    EXPECT_TRUE(growing->isRecording());
    EXPECT_TRUE(tracks[0]->isRecording());
    PAudioClip* clip = growing->getClip();
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->hasMediaFlag(PMediaDescriptor::kRecorded));
    EXPECT_EQ(root->getPool()->countMedia(), 1);
    // The refusal must leave the running take alone, which the single event expected after the
    // stop confirms.
    EXPECT_FALSE(track->recordStarted(segment)) << "a second start while a take runs";

    stop(track, segment, 14.0, 0.5);
    EXPECT_EQ(track->getRecordEvent(), nullptr);
    expectPlaced(placed(track, trackFrame(0)), {{10.0, 0.5, 14.0, ""}});
    // The clip's origin is where the file begins, not where the event does: start 10.0 less offset
    // 0.5 gives 9.5, then the transport's time offset is added.
    EXPECT_DOUBLE_EQ(clip->getOriginTime(), 9.5 + gTransport().getTimeOffset().getValue());
    // ASSERT, because the next line dereferences the undo action.
    ASSERT_EQ(undoCount(), 1);
    EXPECT_STREQ(root->getActionProcessor()->getUndoAction()->getDescription().text(), "Record");

    root->getActionProcessor()->undo();
    EXPECT_EQ(tracks[0]->getNode()->getEventCount(), 0);
    root->getActionProcessor()->redo();
    EXPECT_EQ(tracks[0]->getNode()->getEventCount(), 1);
}

TEST_F(AudioRecordingTest, CycleTakesFollowThePassTable)
{
    // Both times run on without wrapping at the right locator. With a cycle of 4 to 8, from 4.0 to
    // 17.0 is 13 s of file: three passes of 4 s and 1 s left over. Each pass lands on 4.0 to 8.0
    // again, with its offset 4 s further into the file.
    struct Case {
        double from, to;
        std::vector<Placed> events;
    };
    // The rows bracket the share a partial pass needs to become a take: 67.5 % is dropped and 72.5
    // % kept. The same holds at the front, where starting at 4.5 records 3.5 s (87.5 %) and
    // starting at 6.0 only 2 s (50 %). The dropped front part still counts in the file, so the
    // next take there has offset 2.0.
    const Case cases[] = {
        // From the left locator: three passes; the last second (25 %) leaves nothing.
        {4.0, 17.0, {{4.0, 0.0, 8.0, "Take 1"}, {4.0, 4.0, 8.0, "Take 2"}, {4.0, 8.0, 8.0, "Take 3"}}},
        // A fourth pass of 2.9 s (72.5 %) is a take.
        {4.0, 18.9, {{4.0, 0.0, 8.0, "Take 1"}, {4.0, 4.0, 8.0, "Take 2"}, {4.0, 8.0, 8.0, "Take 3"},
                     {4.0, 12.0, 6.9, "Take 4"}}},
        // A pass of 2.7 s (67.5 %) is not.
        {4.0, 18.7, {{4.0, 0.0, 8.0, "Take 1"}, {4.0, 4.0, 8.0, "Take 2"}, {4.0, 8.0, 8.0, "Take 3"}}},
        // Half a second after L: the partial pass is take 1; 2 s (50 %) at the end leave nothing.
        {4.5, 14.0, {{4.0, 3.5, 8.0, "Take 2"}, {4.5, 0.0, 8.0, "Take 1"}}},
        // Two seconds after L: the partial pass leaves nothing.
        {6.0, 17.0, {{4.0, 2.0, 8.0, "Take 1"}, {4.0, 6.0, 8.0, "Take 2"}}},
        // Less than a pass after the partial one: both parts, unnumbered.
        {6.0, 9.0, {{4.0, 2.0, 5.0, ""}, {6.0, 0.0, 8.0, ""}}},
        // One take alone stays unnumbered.
        {4.0, 9.0, {{4.0, 0.0, 8.0, ""}}},
        // A pre-roll from 2.0 s, then takes from the left locator.
        {2.0, 13.0, {{2.0, 0.0, 4.0, ""}, {4.0, 2.0, 8.0, "Take 1"}, {4.0, 6.0, 8.0, "Take 2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        cycle(4.0, 8.0, 2.0);
        // A new track per case keeps the events of earlier cases out of the comparison; the
        // earlier tracks stay in the list until TearDown.
        MAudioTrack* track = addArmedTrack("Cycle");
        PAudioSegment* segment = start(track, c.from);
        stop(track, segment, c.to, 0.0);
        auto got = placed(track, trackFrame(tracks.size() - 1));
        // The list is in start order; ties keep no promised order: sort by offset.
        std::stable_sort(got.begin(), got.end(), [](const Placed& a, const Placed& b) {
            return a.start != b.start ? a.start < b.start : a.offset < b.offset;
        });
        expectPlaced(got, c.events);
        // One more undo step per case, however many events the take was split into.
        EXPECT_EQ(undoCount(), int32_t(tracks.size()));
    }
}

TEST_F(AudioRecordingTest, DroppedTakesLeaveNoEventAndNoInsertCommand)
{
    MAudioTrack* track = addArmedTrack("Drop");
    // Disarming during a take.
    PAudioSegment* segment = start(track, 1.0);
    PAudioClip* clip = track->getRecordEvent()->getClip();
    FMessage disable("RecordDisable");
    // No end is sent for this take: disarming alone has to remove the growing event.
    track->getInputPort()->handleMessage(&disable);
    EXPECT_FALSE(track->isRecordPrepared());
    EXPECT_EQ(tracks[0]->getNode()->getEventCount(), 0);
    EXPECT_EQ(undoCount(), 0);
    EXPECT_EQ(root->getPool()->countMedia(), 1) << "the file's clip stays in the pool";
    (void)clip;
    // Released by hand, since stop() would also deliver an end to the track.
    segment->release();

    // An abort with nothing stored, then a take that ends before it began.
    FMessage enable("RecordEnable");
    track->getInputPort()->handleMessage(&enable);
    segment = start(track, 5.0);
    // The end at 4.0 lies before the start at 5.0, so there is no length to keep and the event
    // goes away without an undo step.
    stop(track, segment, 4.0, 0.0);
    EXPECT_EQ(tracks[0]->getNode()->getEventCount(), 0);
    EXPECT_EQ(undoCount(), 0);
    EXPECT_FALSE(track->recordStopped(nullptr)) << "nothing to abort";

    // "Domain Changed" while punched in drops the take and arms again; outside a take it
    // only rebuilds the context.
    segment = start(track, 2.0);
    // Puts the transport into the punched-in state that the message handler is to react to.
    gTransport().punchIn(2.0);
    FMessage domain("Domain Changed");
    EXPECT_TRUE(track->handleMessage(&domain));
    EXPECT_TRUE(track->isRecordPrepared());
    EXPECT_EQ(track->getRecordEvent(), nullptr);
    EXPECT_EQ(tracks[0]->getNode()->getEventCount(), 0);
    gTransport().punchOut(3.0);
    // Still called although the take is gone: it delivers the late end and releases the segment.
    stop(track, segment, 3.0, 0.0);
    EXPECT_EQ(tracks[0]->getNode()->getEventCount(), 0) << "the dropped take's end changes nothing";
    // The same message after the punch-out, with no take running: the track has to remain armed.
    EXPECT_TRUE(track->handleMessage(&domain));
    EXPECT_TRUE(track->isRecordPrepared());
    EXPECT_EQ(undoCount(), 0);

    // Unarmed, a take only keeps its segment.
    track->getInputPort()->handleMessage(&disable);
    segment = start(track, 1.0);
    EXPECT_EQ(track->getRecordEvent(), nullptr);
    stop(track, segment, 2.0, 0.0);
    EXPECT_EQ(tracks[0]->getNode()->getEventCount(), 0);
}

// A take the device discarded (its file could not be written) leaves no event, no record
// step and no clip in the pool; the take before it stays.
TEST_F(AudioRecordingTest, ADiscardedTakeLeavesNoEventNoStepAndNoClip)
{
    MAudioTrack* track = addArmedTrack("Vox");
    PAudioSegment* segment = start(track, 1.0);
    stop(track, segment, 3.0, 0.0);
    ASSERT_EQ(root->getPool()->countMedia(), 1);
    ASSERT_EQ(undoCount(), 1);

    segment = start(track, 5.0);
    ASSERT_NE(track->getRecordEvent(), nullptr);
    // The clip enters the pool when the take starts, so the count is 2 here and has to fall back
    // to 1. This differs from disarming, where the clip stays.
    EXPECT_EQ(root->getPool()->countMedia(), 2);
    // Set before stop(), because the track sees the flag when the segment is delivered.
    segment->setFlag(MAudioTrack::kDiscardedSegment, true);
    stop(track, segment, 9.0, 0.0);
    EXPECT_EQ(track->getRecordEvent(), nullptr);
    expectPlaced(placed(track, trackFrame(0)), {{1.0, 0.0, 3.0, ""}});
    EXPECT_EQ(root->getPool()->countMedia(), 1) << "the discarded take's clip left the pool";
    EXPECT_EQ(undoCount(), 1) << "no record step for the discarded take";
    EXPECT_FALSE(tracks[0]->isRecording());
}

TEST_F(AudioRecordingTest, TracksRecordingTogetherShareOneRecordStep)
{
    MAudioTrack* first = addArmedTrack("Left");
    MAudioTrack* second = addArmedTrack("Right");
    MAudioTrack* third = addArmedTrack("Room");
    PAudioSegment* a = start(first, 1.0);
    PAudioSegment* b = start(second, 1.0);
    PAudioSegment* c = start(third, 1.0);
    // The tracks end in a different order from their starts, so the step has to wait for the last
    // one to finish, whichever that is. No undo step exists until then.
    stop(first, a, 3.0, 0.0);
    EXPECT_EQ(undoCount(), 0) << "others still hold the macro";
    stop(third, c, 3.0, 0.0);
    stop(second, b, 3.0, 0.0);
    ASSERT_EQ(undoCount(), 1);
    for (MAudioTrackEvent* track : tracks)
        EXPECT_EQ(track->getNode()->getEventCount(), 1);
    // One undo empties all three tracks and one redo refills them, which shows that the three
    // events sit in the same step.
    root->getActionProcessor()->undo();
    for (MAudioTrackEvent* track : tracks)
        EXPECT_EQ(track->getNode()->getEventCount(), 0);
    root->getActionProcessor()->redo();
    for (MAudioTrackEvent* track : tracks)
        EXPECT_EQ(track->getNode()->getEventCount(), 1);
}

TEST_F(AudioRecordingTest, TheIdlePassGrowsTheEventWithThePlayTimeAndShowsTheCyclePass)
{
    TGTransport& transport = gTransport();
    MAudioTrack* track = addArmedTrack("Grow");
    transport.locate(TTime(gSecondsDomain, 10.0));
    transport.processCommands();
    PAudioSegment* segment = start(track, 10.0);
    MAudioEvent* take = track->getRecordEvent();
    transport.advanceTo(11.5);
    FMessage idle(uint32_t(1000));
    EXPECT_TRUE(track->handleMessage(&idle));
    const MContext frame = trackFrame(0);
    // Read back from the transport instead of assuming 11.5, so the checks follow the position it
    // really reports.
    const double now = transport.getPlayTimeSeconds();
    EXPECT_NEAR(frame.eventEndToGlobal(take), now, 1e-6);
    // The event's length is counted in frames of the clip, and both have to grow together.
    EXPECT_EQ(take->getClip()->getLength(), int64_t(take->getLength()));
    EXPECT_NEAR(double(take->getClip()->getLength()), (now - 10.0) * kRate, 1.0);
    stop(track, segment, now, 0.0);

    // In a cycle the growing event shows the pass the play time is in.
    cycle(4.0, 8.0, 4.0);
    track = addArmedTrack("Passes");
    segment = start(track, 4.0);
    take = track->getRecordEvent();
    // Five seconds into the take: the first pass used 4 s, so the play time is 1 s into the
    // second. The event already spans the whole pass, 4.0 to 8.0, with offset 4.0.
    transport.advanceTo(9.0);
    track->handleMessage(&idle);
    const MContext passes = trackFrame(1);
    EXPECT_STREQ(take->getDescription(), "Take 2");
    EXPECT_NEAR(passes.eventStartToGlobal(take), 4.0, 1e-6);
    EXPECT_NEAR(passes.eventEndToGlobal(take), 8.0, 1e-4);
    EXPECT_NEAR(passes.eventOffsetToGlobal(take), 4.0, 1e-4) << "the second pass of the file";
    stop(track, segment, transport.getPlayTimeSeconds(), 0.0);
    // At the stop the pass table replaces the live display. The 1 s of the second pass (25 %) is
    // dropped, and the single take left loses its number and goes back to offset 0.
    expectPlaced(placed(track, passes), {{4.0, 0.0, 8.0, ""}});
}

TEST_F(AudioRecordingTest, TheFileStartTheDeviceReportsBecomesTheOffsetAtTheNextIdlePass)
{
    MAudioTrack* track = addArmedTrack("Bass");
    EXPECT_FALSE(track->setRecordFileStart(9.75)) << "no take yet";
    PAudioSegment* segment = start(track, 10.0);
    // The call only reports that the value was accepted; the offset is checked after the idle
    // message. The file begins 0.25 s before the event, 10.0 less 9.75, and that becomes the
    // offset.
    EXPECT_TRUE(track->setRecordFileStart(9.75));
    FMessage idle(uint32_t(1000));
    EXPECT_TRUE(track->handleMessage(&idle));
    const MContext frame = trackFrame(0);
    EXPECT_NEAR(frame.eventOffsetToGlobal(track->getRecordEvent()), 0.25, 1e-4);
    // Passes the same 0.25 as the final offset, so the finished event has to agree with the one
    // shown while recording.
    stop(track, segment, 12.0, 0.25);
    expectPlaced(placed(track, frame), {{10.0, 0.25, 12.0, ""}});
}

// The application's grid of whole seconds: mode 0 snaps to the nearest, mode 2 to the next.
int32_t snapToSeconds(FMessage* message)
{
    // The answer is written back into the message's own time object, where the sender finds it.
    // Returning 0 means the request was not handled, here for lack of a time or a root.
    auto* time = dynamic_cast<TTime*>(message->getObject("Time"));
    if (!time || !message->getObject("Root"))
        return 0;
    snapModes.push_back(message->getInt("Mode"));
    const double t = time->getValue();
    *time = TTime(gSecondsDomain, message->getInt("Mode") == 2 ? std::ceil(t) : std::round(t));
    return 1;
}

TEST_F(AudioRecordingTest, ATakesStartSnapsToTheGridAtOrAfterIt)
{
    struct Case {
        double start;
        std::vector<int32_t> modes;
        double snap; // seconds after the start
    };
    // 10.7 rounds to 11, which is not before the start, so one query is enough and the snap point
    // is 0.3 s, or 13230 frames. 10.2 rounds down to 10, so mode 2 is asked next and gives 11, 0.8
    // s or 35280 frames later. 11.0 is on the grid already.
    const Case cases[] = {{10.7, {0}, 0.3}, {10.2, {0, 2}, 0.8}, {11.0, {0}, 0.0}};
    audioEditHooks().sendToApplication = &snapToSeconds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // Cleared before the take starts, so queries made at any point of this take are counted.
        snapModes.clear();
        MAudioTrack* track = addArmedTrack("Snap");
        PAudioSegment* segment = start(track, c.start);
        MAudioEvent* take = track->getRecordEvent();
        PAudioClip* clip = take->getClip();
        // Taken before the stop, to show that a take on the grid leaves the marker as it was.
        const int64_t before = clip->getMarkerPosition(PAudioClip::kSyncPoint);
        stop(track, segment, 14.0, 0.0);
        EXPECT_EQ(snapModes, c.modes);
        const auto samples = int64_t(std::llround(c.snap * kRate));
        if (c.snap > 0.0) {
            EXPECT_NEAR(take->getSnapPoint(), double(samples), 1.0);
            EXPECT_NEAR(double(clip->getMarkerPosition(PAudioClip::kSyncPoint)), double(samples), 1.0);
        } else {
            EXPECT_EQ(clip->getMarkerPosition(PAudioClip::kSyncPoint), before) << "on the grid: nothing to snap";
        }
    }
    // The hook is shared state beyond this fixture, so it has to be reset or later tests would
    // snap as well.
    audioEditHooks().sendToApplication = nullptr;
}

TEST_F(AudioRecordingTest, BlocksBeforeTheTakesEventWaitInThePendingBufferAndReachTheImage)
{
    MAudioTrack* track = addArmedTrack("Keys");
    // Arming alone creates the record image, so blocks can be taken in before any event exists.
    EXPECT_TRUE(track->hasRecordImage());
    std::vector<uint8_t> block(512 * 2);
    // Steps by whole samples and fills the high byte with even values from 0 to 118, which keeps
    // all samples non-negative.
    for (size_t i = 0; i < block.size(); i += 2)
        block[i] = uint8_t(i % 120); // big-endian 16-bit
    for (int i = 0; i < 3; ++i)
        track->feedRecordedAudio(block.data(), 512, nullptr);
    PAudioSegment* segment = start(track, 0.0, 1.0);
    PAudioImage* image = track->getRecordEvent()->getClip()->getCurrentImage();
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->getWriter(), nullptr);
    for (int i = 0; i < 5; ++i)
        track->feedRecordedAudio(block.data(), 512, nullptr);
    // Three pending blocks and five live ones make 4096 frames. Losing the pending blocks would
    // leave the position at 2560.
    EXPECT_EQ(image->getWriter()->getPosition(), 8 * 512) << "the pending blocks came first";
    FMessage idle(uint32_t(1000));
    track->handleMessage(&idle);
    // Coverage is checked after an idle message, not straight after the feeding.
    EXPECT_GT(image->getWriter()->getFramesCovered(), 0);
    stop(track, segment, 1.0, 0.0);
    EXPECT_FALSE(image->hasWriter()) << "the finished take let its writer go";
    FMessage disable("RecordDisable");
    track->getInputPort()->handleMessage(&disable);
    EXPECT_FALSE(track->hasRecordImage());
    track->feedRecordedAudio(block.data(), 512, nullptr); // nowhere to go: ignored
}

}} // namespace
} // namespace lumetra
