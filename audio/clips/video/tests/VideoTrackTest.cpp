// The video track: its kind and creator, what dropping makes of clips, its connection to
// the studio's "Video Player", the segment list the device pulls and when it is rebuilt,
// and the output's cutting of overlapping segments.
#include "audio/clips/video/tests/VideoTrackFixture.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "model/MArchiveClasses.h"
#include "model/MEventClassFilter.h"
#include "model/PPool.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "transport/TTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace video_testing;

using VideoTrackTest = VideoTrackFixture;

// A new track is checked before any project holds it: its registration, its node, its refusal to
// be copied and its own connection. After that comes the reference counting between a track and
// its clone.
TEST_F(VideoTrackTest, TheKindMakesOneUncopyableTrackInSeconds)
{
    ASSERT_NE(FComponentManager::findComponent("Track Class", "Video"), nullptr);
    // Flags can only be asked for by index, so the loop first finds the index whose name is
    // "Video".
    for (int32_t i = 0; i < FComponentManager::countComponents("Track Class"); ++i) {
        if (std::string(FComponentManager::getComponentName("Track Class", i)) == "Video") {
            EXPECT_EQ(FComponentManager::getComponentFlags("Track Class", i), 1);
        }
    }
    CmObject* made = FComponentManager::createComponent(root, "Track Class", "Video");
    auto* track = dynamic_cast<MVideoTrackEvent*>(made);
    ASSERT_NE(track, nullptr);
    EXPECT_STREQ(track->getName(), "Video");
    auto* node = dynamic_cast<MListNode*>(track->getNode());
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->getDomain().isSameDomain(gSecondsDomain));
    EXPECT_TRUE(track->hasFlag(0x20)); // not copyable
    EXPECT_EQ(track->copy(0), nullptr);
    EXPECT_EQ(track->copy(1), nullptr);
    MEvent* first = nullptr;
    MEvent* second = nullptr;
    EXPECT_FALSE(track->duplicate(first, second));
    // The connection and its output exist as soon as the track is made, with no project or device
    // involved. The output has no owner at this stage.
    MVideoTrack* connection = track->getVideoTrack();
    ASSERT_NE(connection, nullptr);
    ASSERT_NE(connection->getVideoOutput(), nullptr);
    EXPECT_STREQ(connection->getVideoOutput()->getPortName().text(), "Video Out");
    EXPECT_EQ(connection->getVideoOutput()->getOwner(), nullptr);

    // A clone shares node, connection and the extra object, which each holds.
    auto* extra = new MListNode("extra");
    track->setExtraObject(extra);
    // The copy constructor is called directly because copy() refuses on this kind of track. It
    // shares what the original holds instead of duplicating it.
    auto* clone = static_cast<MVideoTrackEvent*>(new MVideoTrackEvent(*track));
    EXPECT_EQ(clone->getTrack(), track->getTrack());
    EXPECT_EQ(clone->getNode(), track->getNode());
    EXPECT_EQ(clone->getExtraObject(), extra);
    // Three references: the test's own from new, the track's and the clone's. Releasing both
    // tracks must bring the count back to the test's one.
    EXPECT_EQ(extra->getRetainCount(), 3);
    clone->release();
    track->release();
    EXPECT_EQ(extra->getRetainCount(), 1);
    extra->release();
}

// The same two objects are offered before and after a video track enters the track list. The
// answers turn from true to false although the objects and the context stay the same, so the
// creator must look at the project's present state on each call.
TEST_F(VideoTrackTest, TheCreatorMakesATrackOnlyWhileTheProjectHasNone)
{
    MVideoTrackCreator& creator = MVideoTrackCreator::instance();
    const MContext context(root, root->getNode());
    auto* withClip = new MVideoEvent();
    withClip->setNode(clip);
    auto* other = new test::TestEvent(0.0, 1.0);
    // A bare clip and an event that carries one are both accepted; another kind of event and null
    // are refused without a failure.
    EXPECT_TRUE(creator.accepts(context, clip));
    EXPECT_TRUE(creator.accepts(context, withClip));
    EXPECT_FALSE(creator.accepts(context, other));
    EXPECT_FALSE(creator.accepts(context, nullptr));

    // Dropped video finds the creator through the track classes.
    MEvent* made = MTrackEvent::createTrackEvent(context, clip);
    ASSERT_NE(dynamic_cast<MVideoTrackEvent*>(made), nullptr);
    EXPECT_STREQ(made->getName(), "Video");
    // The list takes over the new track's reference, so the test afterwards releases only the two
    // events it still holds.
    ASSERT_TRUE(root->getTrackList()->addEvent(made));

    EXPECT_FALSE(creator.accepts(context, clip));
    EXPECT_FALSE(creator.accepts(context, withClip));
    // The general entry point gives null as well: with a video track present, no other track class
    // takes the clip instead.
    EXPECT_EQ(MTrackEvent::createTrackEvent(context, clip), nullptr);
    withClip->release();
    other->release();
}

TEST_F(VideoTrackTest, DroppedClipsBecomeEventsOverThePoolsOwnItem)
{
    MVideoTrackEvent* track = addTrack();
    // The contexts are nested, project first and then track, so that a position on the track can
    // be converted to and from global time.
    const MContext context(MContext(root, root->getNode()), track);
    MVideoEventOperations& operations = MVideoEventOperations::instance();

    auto* empty = new MVideoEvent();
    auto* withClip = new MVideoEvent();
    withClip->setNode(clip);
    auto* other = new test::TestEvent(0.0, 1.0);
    // The third row matters most: an event of the right type is still refused when it carries no
    // clip.
    const struct {
        CmObject* object;
        bool accepted;
    } cases[] = {{clip, true}, {withClip, true}, {empty, false}, {other, false}, {nullptr, false}};
    // The class name is printed with a failure to tell the rows apart; the null row has no class
    // to ask and prints "none".
    for (const auto& c : cases)
        EXPECT_EQ(operations.accepts(c.object), c.accepted) << (c.object ? c.object->getClassName() : "none");

    // placeEvent only builds the event and does not put it on the track. The caller owns the
    // result and releases it, or gets null when the clip is refused.
    MEvent* placed = operations.placeEvent(&context, clip, 3.5);
    auto* event = dynamic_cast<MVideoEvent*>(placed);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->getClip(), clip);
    EXPECT_NE(root->getPool()->findEntry(clip), nullptr); // adopted by the project's pool
    // The start is compared in global time, the form in which the position was passed in, and not
    // as the event's raw start.
    EXPECT_DOUBLE_EQ(context.eventStartToGlobal(event), 3.5);
    EXPECT_DOUBLE_EQ(event->getOffset(), 0.0);
    EXPECT_NEAR(event->getLength(), 2.0, 1e-9); // 50 frames at 25 fps
    EXPECT_TRUE(event->hasFlag(0x100));         // cannot be muted
    event->release();

    // Placed a second time, the pool keeps one item.
    const int32_t items = root->getPool()->countMedia("PVideoClip");
    MEvent* again = operations.placeEvent(&context, clip, 0.0);
    ASSERT_NE(again, nullptr);
    // The count is compared with the one taken just before, so the check does not depend on what
    // else the pool holds.
    EXPECT_EQ(root->getPool()->countMedia("PVideoClip"), items);
    again->release();

    // A clip in the trash, and one whose file is missing, are refused.
    ASSERT_TRUE(root->getPool()->moveToTrash(clip));
    EXPECT_EQ(operations.placeEvent(&context, clip, 0.0), nullptr);
    FNPath* nowhere = pathOf("/nowhere/missing.mov");
    auto* missing = new PVideoClip(nowhere);
    nowhere->release();
    EXPECT_EQ(operations.placeEvent(&context, missing, 0.0), nullptr);
    // A refusal must leave no trace: the clip with the missing file was not added to the pool on
    // the way.
    EXPECT_EQ(root->getPool()->findEntry(missing), nullptr);
    missing->release();
    empty->release();
    withClip->release();
    other->release();
}

// One connection is taken through a device's whole life: found when the project is activated,
// renamed, removed, replaced and finally disconnected. The track is connected only once; every
// later change of device has to be noticed by the connection itself.
TEST_F(VideoTrackTest, TheOutputFollowsWhateverDeviceIsNamedVideoPlayer)
{
    VideoDevice* device = addDevice();
    MVideoTrackEvent* track = addTrack();
    // The arguments are start, length and offset, in the order in which they come back in the
    // segment list below.
    addEvent(track, 1.0, 1.5, 0.5);
    activate();
    MVideoTrack* connection = track->getVideoTrack();
    ASSERT_TRUE(connection->isConnected());
    EXPECT_EQ(connection->getVideoDevice(), device);
    EXPECT_TRUE(connection->getVideoOutput()->isConnectedTo(device->input));
    ASSERT_NE(MVideoPlayer::getInstance(), nullptr);
    // Being connected has three sides that disconnect() must undo again: the output's link to the
    // device, the entry in the video player, and the place among the root's play context
    // receivers.
    EXPECT_TRUE(MVideoPlayer::getInstance()->hasTrack(connection));
    EXPECT_TRUE(root->isPlayContextReceiver(connection));
    // The connection refreshed: the device holds the event's segment.
    expectPieces(device->input->list, {{1.0, 1.5, 0.5, clip}});
    ASSERT_EQ(device->input->list.size(), 1u);
    EXPECT_EQ(device->input->list[0].source, clip);
    // A second connect() on a connected track changes nothing and reports false.
    EXPECT_FALSE(connection->connect()); // once

    // Renamed away from "Video Player" and back: let go of, then connected again.
    studio->renameDevice(device, "Projector");
    EXPECT_EQ(connection->getVideoDevice(), nullptr);
    EXPECT_FALSE(connection->getVideoOutput()->isConnectedTo(device->input));
    studio->renameDevice(device, MVideoTrack::kDeviceName);
    EXPECT_EQ(connection->getVideoDevice(), device);
    EXPECT_TRUE(connection->getVideoOutput()->isConnectedTo(device->input));

    // The device leaves the studio: the output is connected to nothing.
    ASSERT_TRUE(studio->removeDevice(device));
    EXPECT_EQ(connection->getVideoDevice(), nullptr);
    EXPECT_EQ(connection->getVideoOutput()->isConnected(), 0);

    // A device of another name is not the video device.
    VideoDevice* stranger = addDevice("Another Player");
    EXPECT_EQ(connection->getVideoDevice(), nullptr);
    EXPECT_FALSE(connection->getVideoOutput()->isConnectedTo(stranger->input));
    VideoDevice* back = addDevice();
    // No call to connect() is needed here: while connected, the track picks up a suitable device
    // that is added later.
    EXPECT_EQ(connection->getVideoDevice(), back);
    EXPECT_TRUE(connection->getVideoOutput()->isConnectedTo(back->input));

    // Disconnected, the device is left with an empty list and the track lets go.
    MProject::instance().removeRoot(root);
    connection->disconnect();
    EXPECT_FALSE(connection->isConnected());
    EXPECT_TRUE(back->input->list.empty());
    EXPECT_EQ(connection->getVideoOutput()->isConnected(), 0);
    EXPECT_FALSE(MVideoPlayer::getInstance()->hasTrack(connection));
    EXPECT_FALSE(root->isPlayContextReceiver(connection));
    ASSERT_TRUE(studio->removeDevice(back)); // no longer followed
    EXPECT_EQ(connection->getVideoDevice(), nullptr);
}

// Being connected and having a device are separate states: the track joins the project either way,
// and only the device pointer and the output's link stay empty.
TEST_F(VideoTrackTest, WithoutTheDeviceTheTrackConnectsAndDeliversNothing)
{
    MVideoTrackEvent* track = addTrack();
    addEvent(track, 1.0, 1.0, 0.0);
    activate();
    MVideoTrack* connection = track->getVideoTrack();
    EXPECT_TRUE(connection->isConnected());
    EXPECT_EQ(connection->getVideoDevice(), nullptr);
    EXPECT_EQ(connection->getVideoOutput()->isConnected(), 0);
    // The list waits in the track for a device that pulls it.
    EXPECT_EQ(connection->getQueue().getCount(), 1);
}

// The transport's calls are made straight on the player, without a clock thread, so that each
// effect on the list can be counted exactly.
TEST_F(VideoTrackTest, TheListSurvivesTheTransportAndIsRebuiltOnAPlayContextChange)
{
    VideoDevice* device = addDevice();
    MVideoTrackEvent* track = addTrack();
    addEvent(track, 2.0, 1.0, 0.0);
    activate();
    ASSERT_EQ(device->input->list.size(), 1u);
    // Activating has already filled the list, so the later checks count from this number and not
    // from zero.
    const int refills = device->input->refills;

    MVideoPlayer* player = MVideoPlayer::getInstance();
    const TTime at(gSecondsDomain, 30.0);
    // Stop, locate, start and new locators must all leave the list alone: the refill count stays
    // the same, not just the contents.
    EXPECT_TRUE(player->stop());
    EXPECT_TRUE(player->prepareLocate(at));
    EXPECT_TRUE(player->locate(at));
    EXPECT_TRUE(player->start());
    player->setLocators(at, TTime(gSecondsDomain, 40.0));
    EXPECT_EQ(device->input->refills, refills);
    ASSERT_EQ(device->input->list.size(), 1u);

    // A new event is seen at the next rebuild, which the play context's change brings.
    addEvent(track, 5.0, 1.0, 0.25);
    FMessage changed("PlayContextChanged");
    // The message goes to the root, which passes it on to its play context receivers, the track's
    // connection among them. One message brings exactly one refill.
    EXPECT_TRUE(root->handleMessage(&changed));
    EXPECT_EQ(device->input->refills, refills + 1);
    expectPieces(device->input->list, {{2.0, 1.0, 0.0, clip}, {5.0, 1.0, 0.25, clip}});

    // The device's rewind rebuilds it too.
    PSegmentQuery seek;
    seek.kind = PSegmentQuery::kSeek;
    // The query travels as an integer holding the address of the local object, so it has to be
    // answered before the call returns. A result of 1 means that it was handled.
    EXPECT_EQ(track->getVideoTrack()->getVideoOutput()->queryWith(reinterpret_cast<intptr_t>(&seek)), 1);
    EXPECT_EQ(device->input->refills, refills + 2);
    // Two pieces and not four: a refill replaces the list instead of adding to it.
    EXPECT_EQ(device->input->list.size(), 2u);
}

// The window is half open: with the play time at 10, an event belongs to it when it ends after 10
// and starts before 10 plus the week. An event starting exactly at the end is left out, one
// starting a millisecond earlier is in.
TEST_F(VideoTrackTest, TheListCoversAWeekFromThePlayTime)
{
    VideoDevice* device = addDevice();
    MVideoTrackEvent* track = addTrack();
    const double week = MVideoPlayer::kWindowLength;
    addEvent(track, 0.0, 1.0, 0.0);              // over before the play time
    addEvent(track, 5.0, 10.0, 0.0);             // still running at the play time
    addEvent(track, 10.0 + week - 0.001, 1.0, 0.0); // last moment of the week
    addEvent(track, 10.0 + week, 1.0, 0.0);      // the week's end: not yet
    addEvent(track, 10.0 + week + 0.001, 1.0, 0.0);
    addEvent(track, 20.0, -3.0, 0.0);            // ends before it starts
    // locate() only queues the move; processCommands() carries it out on this thread. Both must
    // come before activate(), because the list is built from the play time at that moment.
    gTransport().locate(TTime(gSecondsDomain, 10.0));
    gTransport().processCommands();
    ASSERT_DOUBLE_EQ(gTransport().getPlayTimeSeconds(), 10.0);
    activate();
    // The event running at 10 is listed whole from 5, not cut to the play time. The one with
    // length -3 appears with length 0. The list is in time order, although the event at 20 was
    // added last.
    expectPieces(device->input->list,
                 {{5.0, 10.0, 0.0, clip}, {20.0, 0.0, 0.0, clip}, {10.0 + week - 0.001, 1.0, 0.0, clip}});
}

// A project's file holds the video track, its events and the clips they place: the tree is
// read back through the project's own classes.
TEST_F(VideoTrackTest, TheTrackItsEventsAndTheirClipsReadBackFromTheProjectsArchive)
{
    MVideoTrackEvent* track = addTrack();
    // The clip enters the pool before events use it, so that the file holds the pool's item and
    // both events refer to that one.
    ASSERT_NE(root->getPool()->addMedia(clip), nullptr);
    addEvent(track, 1.0, 1.5, 0.5);
    addEvent(track, 4.0, 2.0, 0.0);
    auto* stream = new FMemoryStream;
    {
        // The inner block ends the writing archive before the stream is rewound and read.
        FBinaryArchive out(stream, true);
        ASSERT_TRUE(out.writeSharedObject(root));
    }
    stream->rewind();
    FBinaryArchive in(stream, false);
    in.setClassFilter(&modelArchiveClasses());
    CmObject* pool = in.readSharedObject("MRoot");
    EXPECT_EQ(in.getError(), kArchiveNoError) << in.getFailure();
    auto* readRoot = dynamic_cast<MRoot*>(pool);
    ASSERT_NE(readRoot, nullptr);
    MEventClassFilter videoTracks("MVideoTrackEvent");
    CmObject* read = readRoot->findEvent(videoTracks, true);
    ASSERT_NE(read, nullptr);
    // The test takes its own reference to the track it found inside the tree, and gives it back
    // before releasing the root that was read.
    read->retain();
    auto* again = dynamic_cast<MVideoTrackEvent*>(read);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(dynamic_cast<MVideoTrack*>(again->getTrack()), nullptr);
    MDataNode* node = again->getNode();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->getEventCount(), 2);
    auto* first = dynamic_cast<MVideoEvent*>(node->getEvent(0));
    ASSERT_NE(first, nullptr);
    EXPECT_DOUBLE_EQ(first->getStart(), 1.0);
    EXPECT_DOUBLE_EQ(first->getLength(), 1.5);
    EXPECT_DOUBLE_EQ(first->getOffset(), 0.5);
    ASSERT_NE(first->getClip(), nullptr);
    // The frame count comes from the clip made by the fixture, 50 frames, so the clip's own data
    // was restored and not just an empty object.
    EXPECT_EQ(first->getClip()->getFrameCount(), 50);
    EXPECT_EQ(first->getClip(), static_cast<MVideoEvent*>(node->getEvent(1))->getClip()) << "one clip, shared";
    read->release();
    if (pool)
        pool->release();
    stream->release();
}

// ---- The output's segment queue

struct ListSource : PSegmentSource {
    // Hands out the segments one by one in the order of the vector, ignoring the argument, and
    // null once they are used up. Each reference passes to the caller; the source does not release
    // what it gave away.
    PEvent* nextSegment(PEvent*) override
    {
        if (next >= segments.size())
            return nullptr;
        return segments[next++];
    }
    std::vector<PEvent*> segments;
    // Only moves forward: a used-up source stays empty, which the last check on the queue's reset
    // relies on.
    size_t next = 0;
};

// Makes a segment without a source clip, since the cutting is judged by time, length and offset
// alone. The caller owns it.
PEvent* segment(double time, double length, double offset)
{
    auto* s = new PVideoSegment();
    s->setTime(time);
    s->setLength(length);
    s->setOffset(offset);
    return s;
}

// Takes everything the queue has to give. The values are copied out before the release, because
// each segment handed out belongs to the caller and may be gone afterwards.
std::vector<Piece> drain(MVideoSegmentQueue& queue)
{
    std::vector<Piece> pieces;
    while (PEvent* s = queue.next(nullptr)) {
        pieces.push_back({s->getTime(), s->getLength(), s->getOffset(), s->getSource()});
        s->release();
    }
    return pieces;
}

// A later start wins while it lasts, and the covered segment resumes afterwards with its offset
// moved on by the time passed. For "inside", the first runs from 0 to 4 with offset 1 and the
// second from 1 to 3. The first shows from 0 to 1, and its rest starts at 3 with length 1 and
// offset 1 + 3 = 4.
TEST_F(VideoTrackTest, OverlappingSegmentsAreCutSoThatTheLaterOneShows)
{
    const struct {
        const char* name;
        // Each piece is time, length and offset. The inputs are listed by rising start time, and
        // the source passes them on in that order.
        std::vector<Piece> in;
        // Rests can be nested: in "three deep" the middle segment resumes at 5 with offset 3, and
        // the outer one at 8 with offset 8. In "covered whole" the first segment would have run on
        // from 0.5 to 2, but the second lasts until 5.5, so no rest of the first appears.
        std::vector<Piece> out;
    } cases[] = {
        {"apart", {{0, 2, 0}, {3, 1, 5}}, {{0, 2, 0}, {3, 1, 5}}},
        {"touching", {{0, 2, 0}, {2, 1, 5}}, {{0, 2, 0}, {2, 1, 5}}},
        {"inside: the earlier one goes on after", {{0, 4, 1}, {1, 2, 7}}, {{0, 1, 1}, {1, 2, 7}, {3, 1, 4}}},
        {"across the end", {{0, 4, 0}, {2, 4, 0}}, {{0, 2, 0}, {2, 4, 0}}},
        {"same start: the first queued plays, the other's rest after it", {{0, 1, 0}, {0, 3, 0}},
         {{0, 1, 0}, {1, 2, 1}}},
        {"three deep", {{0, 10, 0}, {2, 6, 0}, {4, 1, 0}},
         {{0, 2, 0}, {2, 2, 0}, {4, 1, 0}, {5, 3, 3}, {8, 2, 8}}},
        {"covered whole by a later longer one", {{0, 2, 0}, {0.5, 5, 0}, {1, 0.5, 0}},
         {{0, 0.5, 0}, {0.5, 0.5, 0}, {1, 0.5, 0}, {1.5, 4, 1}}},
        {"zero length", {{1, 0, 0}, {1, 2, 0}}, {{1, 0, 0}, {1, 2, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh source, as it can be read only once. It is declared before the
        // queue that points to it and is therefore destroyed after it.
        ListSource source;
        for (const Piece& p : c.in)
            source.segments.push_back(segment(p.time, p.length, p.offset));
        MVideoSegmentQueue queue(&source);
        const std::vector<Piece> pieces = drain(queue);
        expectPieces(pieces, c.out);
        // Checks the rule itself, apart from the expected values: no piece starts before the
        // previous one has ended. The tolerance allows for rounding when lengths are added up.
        for (size_t i = 1; i < pieces.size(); ++i)
            EXPECT_LE(pieces[i - 1].time + pieces[i - 1].length, pieces[i].time + 1e-12);
    }
}

// With the time set to 3, the segment from 0 to 1 is dropped, and the one from 2 to 5 loses its
// first second, giving start 3, length 2 and offset 1. The one at 6 is untouched.
TEST_F(VideoTrackTest, NothingBeforeTheQueuesTimeIsAnsweredAgain)
{
    ListSource source;
    for (const Piece& p : std::vector<Piece>{{0, 1, 0}, {2, 3, 0}, {6, 1, 0}})
        source.segments.push_back(segment(p.time, p.length, p.offset));
    MVideoSegmentQueue queue(&source);
    queue.setTime(3.0);
    // Over before the time: dropped; across it: from the time on.
    expectPieces(drain(queue), {{3, 2, 1}, {6, 1, 0}});
    // Handing out a piece moves the queue's time on to the end of that piece, here 6 + 1.
    EXPECT_DOUBLE_EQ(queue.getTime(), 7.0);
    queue.reset();
    EXPECT_DOUBLE_EQ(queue.getTime(), -1.0);
    // reset() sets the time back but does not bring back segments already handed out, and the
    // source has none left.
    EXPECT_TRUE(drain(queue).empty());
}

} } // namespace LUMETRA_UNIT
} // namespace lumetra
