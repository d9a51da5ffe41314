// Parts: shared content, gluing with its tolerances and the no-clip option, splitting, and
// the warning a recording track gets before its content is written.
#include "model/MContext.h"
#include "model/tests/ProjectFixture.h"

#include "foundation/messaging/FMessage.h"

#include <cmath>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::TestEvent;

// A track event that counts the "WriteAccessInRecord" messages it hears.
class ListeningTrack : public MTrackEvent {
public:
    ListeningTrack(MDataNode* node, MTrack* track) : MTrackEvent(node, track) {}
    bool handleMessage(FMessage* message) override
    {
        if (message->is("WriteAccessInRecord")) {
            ++warnings;
            // The message counts as handled, so it ends here. All others go on to the base class,
            // which keeps the track's normal behaviour.
            return true;
        }
        return MTrackEvent::handleMessage(message);
    }
    int warnings = 0;
};

class PartTest : public test::ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        track = addTrack("Audio 1");
    }
    // The frame of the track's content, where parts are placed.
    MContext* trackFrame()
    {
        // The track's frame is built on the root's, so times in it are those of the track's
        // content. The caller releases the result.
        MContext onRoot(root);
        return new MContext(onRoot, track);
    }
    // The start is relative to the content of the part, so it may be negative or lie beyond the
    // part's end. The glue test depends on both.
    static TestEvent* child(MPartEvent* part, double start, double length)
    {
        auto* event = new TestEvent(start, length);
        part->getNode()->addEvent(event);
        return event;
    }
    // The starts and lengths of a part's events, in list order.
    static std::vector<std::pair<double, double>> content(MEvent* part)
    {
        std::vector<std::pair<double, double>> out;
        // A read accessor is used on purpose: asking for one to write would send the recording
        // warning.
        MAccessor* accessor = part->getNode()->createAccessor(MAccessor::kRead);
        while (MEvent* event = accessor->next())
            out.emplace_back(event->getStart(), event->getLength());
        accessor->release();
        return out;
    }

    MTrackEvent* track = nullptr;
};

using Content = std::vector<std::pair<double, double>>;

// Cloning a part copies its place but not its content. Each part showing a node counts once as a
// user and once as a reference, so both numbers go from 1 to 2 with the copy and back to 1 when it
// is released.
TEST_F(PartTest, CopySharesTheContentNode)
{
    MPartEvent* part = addPart(track, "Verse", 1.0, 4.0);
    MDataNode* node = part->getNode();
    EXPECT_EQ(node->getUserEvents().size(), 1u);
    auto* copy = static_cast<MPartEvent*>(part->clone());
    EXPECT_EQ(copy->getNode(), node);
    EXPECT_EQ(copy->getStart(), 1.0);
    EXPECT_EQ(copy->getLength(), 4.0);
    EXPECT_EQ(copy->getParentNode(), nullptr);
    EXPECT_EQ(node->getUserEvents().size(), 2u);
    EXPECT_EQ(node->getRetainCount(), 2);
    copy->release();
    EXPECT_EQ(node->getUserEvents().size(), 1u);
    EXPECT_EQ(node->getRetainCount(), 1);
    EXPECT_TRUE(part->isPartEvent());
    EXPECT_FALSE(part->chasesAtCycleWrap());
}

// The first part covers 0 to 4 and the second 6 to 8, so the result starts at 0 and is 8 long.
// Events of the second part move by 6: the one at 1.0 lands on 7.0, the one at -0.000005 on
// 5.999995.
TEST_F(PartTest, GlueJoinsTheFirstPartsContentWithTheSecondsAfterItsStart)
{
    for (bool noClip : {false, true}) {
        track->setTrackFlags(noClip ? uint32_t(MTrackEvent::kNoClip) : 0u);
        MPartEvent* first = addPart(track, "A", 0.0, 4.0);
        child(first, 1.0, 1.0);
        child(first, 3.5, 1.0);                 // crosses the first end
        child(first, 4.0 - 0.0000005, 1.0);     // at the end within 1e-6: dropped
        MPartEvent* second = addPart(track, "B", 6.0, 2.0);
        child(second, -0.000005, 0.5);          // just before the start, within 1e-5: taken
        child(second, -0.00002, 0.5);           // before the tolerance: left out
        child(second, 1.0, 0.5);

        MContext* frame = trackFrame();
        // Called on the later part with the earlier one as the argument: the starts decide which
        // part comes first, not the order of the call.
        MEvent* glued = second->glue(*frame, first);
        ASSERT_NE(glued, nullptr);
        EXPECT_DOUBLE_EQ(glued->getStart(), 0.0);
        EXPECT_DOUBLE_EQ(glued->getLength(), 8.0);
        const Content got = content(glued);
        ASSERT_EQ(got.size(), 4u) << noClip;
        EXPECT_DOUBLE_EQ(got[0].first, 1.0);
        EXPECT_DOUBLE_EQ(got[1].first, 3.5);
        // The event from 3.5 to 4.5 is cut at the part's end, which leaves 0.5. With the no-clip
        // option it keeps its full length of 1.0.
        EXPECT_DOUBLE_EQ(got[1].second, noClip ? 1.0 : 0.5);
        EXPECT_NEAR(got[2].first, 5.999995, 1e-9);
        EXPECT_DOUBLE_EQ(got[3].first, 7.0);
        EXPECT_NE(glued->getNode(), first->getNode());
        EXPECT_EQ(glued->getNode()->getRoot(), root);
        // The glued parts stay as they were.
        EXPECT_EQ(content(first).size(), 3u);
        // The shortened event in the result is a copy; the original in the first part must still
        // be 1.0 long.
        EXPECT_DOUBLE_EQ(content(first)[1].second, 1.0);
        EXPECT_EQ(content(second).size(), 3u);
        glued->release();
        frame->release();
        // Both parts leave the track before the next round builds its own pair in the same places.
        track->getNode()->removeEvent(first);
        track->getNode()->removeEvent(second);
        first->release();
        second->release();
    }
}

TEST_F(PartTest, GlueOfEqualStartsTakesThisPartFirst)
{
    MPartEvent* a = addPart(track, "A", 2.0, 1.0);
    child(a, 0.5, 1.0);
    MPartEvent* b = addPart(track, "B", 2.0, 3.0);
    child(b, 0.0, 0.25);
    MContext* frame = trackFrame();
    // With equal starts the part the call is made on comes first, which the name shows. The length
    // runs to the later of the two ends: from 2.0 to 5.0, so 3.0.
    MEvent* glued = a->glue(*frame, b);
    ASSERT_NE(glued, nullptr);
    EXPECT_STREQ(glued->getName(), "A");
    EXPECT_DOUBLE_EQ(glued->getLength(), 3.0);
    // a's event is cut at a's end (3.0 global); b's event from b's start comes along.
    const Content got = content(glued);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_DOUBLE_EQ(got[0].first, 0.0);
    EXPECT_DOUBLE_EQ(got[1].first, 0.5);
    EXPECT_DOUBLE_EQ(got[1].second, 0.5);
    glued->release();
    frame->release();
}

// Gluing needs two parts that both have content. Each refusal returns null and is tried alone:
// another class that does have a node, a part without a node on either side of the call, and no
// partner at all.
TEST_F(PartTest, GlueRefusesOtherClassesAndPartsWithoutContent)
{
    MPartEvent* part = addPart(track, "A", 0.0, 1.0);
    auto* other = new TestEvent(2.0, 1.0);
    auto* node = new MListNode("x");
    other->setNode(node);
    node->release();
    auto* empty = new MPartEvent;
    MContext* frame = trackFrame();
    EXPECT_EQ(part->glue(*frame, other), nullptr);
    EXPECT_EQ(part->glue(*frame, empty), nullptr);
    EXPECT_EQ(empty->glue(*frame, part), nullptr);
    EXPECT_EQ(part->glue(*frame, nullptr), nullptr);
    frame->release();
    empty->release();
    other->release();
}

TEST_F(PartTest, SplitDividesTheContent)
{
    MPartEvent* part = addPart(track, "A", 0.0, 4.0);
    child(part, 1.0, 2.0);
    child(part, 3.0, 0.5);
    MContext* frame = trackFrame();
    MEvent* left = nullptr;
    MEvent* right = nullptr;
    // The cut at 2.0 goes through the event from 1.0 to 3.0, so each half keeps a piece of it. The
    // event at 3.0 lies wholly on the right, which makes one event on the left and two on the
    // right.
    ASSERT_TRUE(part->split(*frame, 2.0, left, right));
    EXPECT_EQ(std::string(left->getClassName()), "MPartEvent");
    EXPECT_DOUBLE_EQ(left->getLength(), 2.0);
    EXPECT_DOUBLE_EQ(right->getStart(), 2.0);
    EXPECT_EQ(content(left).size(), 1u);
    EXPECT_EQ(content(right).size(), 2u) << "the crossing event is split too";
    left->release();
    right->release();
    frame->release();
}

// Asking for write access to a content node warns the track of each recording part that shows it.
// Parts that are not recording cause no warning, and a recording part on no track is passed over.
TEST_F(PartTest, WriteAccessWarnsEachRecordingPartsTrackOnce)
{
    auto* node = new MListNode("Second");
    auto* object = new MTrack(root, PortReference());
    auto* listening = new ListeningTrack(node, object);
    node->release();
    object->release();
    tracks->addEvent(listening);
    auto* firstNode = new MListNode("First");
    auto* firstObject = new MTrack(root, PortReference());
    auto* other = new ListeningTrack(firstNode, firstObject);
    firstNode->release();
    firstObject->release();
    tracks->addEvent(other);

    // One content shown by a recording part on each track, and a part that is not
    // recording.
    auto* content = new MPartNode("Take");
    auto* onFirst = new MPartEvent;
    auto* onSecond = new MPartEvent;
    auto* quiet = new MPartEvent;
    for (MPartEvent* part : {onFirst, onSecond, quiet})
        part->setNode(content);
    // The parts hold the node from here on, which is why it can still be used below.
    content->release();
    onFirst->setRecording(true);
    onSecond->setRecording(true);
    other->getNode()->addEvent(onFirst);
    listening->getNode()->addEvent(onSecond);
    listening->getNode()->addEvent(quiet);
    auto* loose = new MPartEvent; // recording, but on no track
    loose->setNode(content);
    loose->setRecording(true);

    // Reading must not warn anyone, so both counts are checked before a writer is asked for.
    MAccessor* reader = content->createAccessor(MAccessor::kRead);
    EXPECT_EQ(std::string(reader->getClassName()), "MPartAccessor");
    reader->release();
    EXPECT_EQ(listening->warnings + other->warnings, 0);
    // Creating the accessor is enough to send the warnings; nothing has to be written. They thus
    // reach the tracks before any content changes.
    MAccessor* writer = content->createAccessor(MAccessor::kWrite);
    writer->release();
    // This track shows the content twice, but only one of its two parts is recording, so it hears
    // a single warning.
    EXPECT_EQ(listening->warnings, 1);
    EXPECT_EQ(other->warnings, 1);
    loose->release();
}

}} // namespace
} // namespace lumetra
