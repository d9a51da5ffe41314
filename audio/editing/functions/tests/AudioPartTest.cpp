// Audio parts: their defaults and both stored forms, the three copy modes (a crossfaded
// pair copied keeps its crossfade, one event alone drops it), joining an audio event into
// a part, gluing events of two clips into a real audio part, and which of overlapping
// events answers at a position.
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/editing/MAudioPartEvent.h"
#include "audio/fades/MCrossFade.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/commands/MMoveCommand.h"
#include "foundation/object/FAutoRelease.h"
#include "model/MAccessor.h"
#include "model/MArchiveClasses.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "persistence/attributes/FAttributes.h"
#include "project/tracks/audio/MAudioEditHooks.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"
#include "transport/TTimeDomain.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Builds audio parts on a track, puts events of two 60 s clips into them, and checks how the parts
// are stored, copied, glued, searched and corrected. The fixture supplies the clips, the track
// node and the frame context, and its helpers place a part on the track or an event inside a part.
// Positions count in seconds, while event lengths and fades count in samples at 44100 per second.
// Results that are new objects are held in releasing pointers, and their content is listed through
// a read accessor that must be released after use. The listed event pointers are borrowed, so they
// are valid only while their node keeps the events.
std::vector<MEvent*> eventsOf(MDataNode* node)
{
    std::vector<MEvent*> events;
    MAccessor* reader = node ? node->createAccessor(MAccessor::kRead) : nullptr;
    while (MEvent* event = reader ? reader->next() : nullptr)
        events.push_back(event);
    if (reader)
        reader->release();
    return events;
}

// The clips are made after the base set-up and released before the base tear-down, so they live
// entirely within the base fixture's lifetime. The fixture holds one reference to each.
class AudioPartTest : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        installAudioPartMaker();
        clip = makeClip("clip", 44100.0, 44100 * 60);
        other = makeClip("other", 44100.0, 44100 * 60);
    }
    void TearDown() override
    {
        clip->release();
        other->release();
        AudioFixture::TearDown();
    }
    // A part on the track at `start` seconds, `length` seconds long.
    MAudioPartEvent* placePart(double start, double length)
    {
        auto* part = new MAudioPartEvent("Part", TTimeDomain(kDomainSeconds));
        part->setStart(start);
        part->setLength(length);
        // The node takes over the creation reference, so callers do not release the part while it
        // is on the track. A test that removes the part again gets that reference back and has to
        // release it.
        EXPECT_TRUE(node->addEvent(part));
        return part;
    }
    // An event of the clip inside the part, at `start` seconds into the part, `seconds` long.
    MAudioEvent* inside(MAudioPartEvent* part, double start, double seconds, int32_t lane = 0, int32_t order = 0)
    {
        // The start stays in seconds but the length is converted to samples: 2 s becomes 88200.
        MAudioEvent* event = makeEvent(clip, start, 0.0, seconds * 44100.0);
        event->setVertical(lane);
        event->setPriority(order);
        EXPECT_TRUE(part->getNode()->addEvent(event));
        return event;
    }

    PAudioClip* clip = nullptr;
    PAudioClip* other = nullptr;
};

TEST_F(AudioPartTest, ANewPartAndBothStoredFormsKeepOffsetAndZOrder)
{
    MAudioPartEvent* part = placePart(4.0, 8.0);
    // Read before any setter runs, because a wrong default would be hidden afterwards.
    EXPECT_EQ(part->getOffset(), 0.0);
    EXPECT_EQ(part->getZOrder(), -1);
    ASSERT_NE(dynamic_cast<MAudioPart*>(part->getNode()), nullptr);
    EXPECT_STREQ(part->getName(), "Part");
    EXPECT_EQ(part->getNode()->getDomain(), TTimeDomain(kDomainSeconds));
    EXPECT_TRUE(part->getOperations()->accepts(clip));
    EXPECT_FALSE(part->getOperations()->accepts(part)) << "a part is not dropped onto a part";
    inside(part, 1.0, 2.0);
    // Both values differ from the defaults of -1 and 0.0, so a field lost in storing cannot pass
    // by falling back to its default.
    part->setZOrder(7);
    part->setOffset(0.5);

    const Bytes bytes = write(part);
    // The class table is passed in so that the reader can make the objects named in the record,
    // including the event stored inside the part.
    FReleasedPtr<CmObject> back(read(bytes, "MAudioPartEvent", &MAudioEvent::archiveClasses()));
    auto* loaded = dynamic_cast<MAudioPartEvent*>(back.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getZOrder(), 7);
    EXPECT_EQ(loaded->getOffset(), 0.5);
    EXPECT_EQ(loaded->getStart(), 4.0);
    EXPECT_EQ(loaded->getLength(), 8.0);
    ASSERT_NE(dynamic_cast<MAudioPart*>(loaded->getNode()), nullptr);
    EXPECT_EQ(eventsOf(loaded->getNode()).size(), 1u);

    // A record cut before the z-order is refused.
    Bytes cut(bytes.begin(), bytes.end() - 4);
    FReleasedPtr<CmObject> damaged(read(cut, "MAudioPartEvent", &MAudioEvent::archiveClasses()));
    // The cast gives null both when nothing was read and when the object is of another class, so
    // either form of refusal passes.
    EXPECT_EQ(dynamic_cast<MAudioPartEvent*>(damaged.get()), nullptr);

    // Covers both ends of the int32 range. The attribute is read as 64 bits, so the sign must
    // survive the widening: -1 has to be stored as -1, not as 4294967295.
    for (int64_t order : {int64_t(-1), int64_t(0), int64_t(2147483647), int64_t(-2147483647 - 1)}) {
        part->setZOrder(int32_t(order));
        FAttributes attributes;
        ASSERT_TRUE(part->saveAttributes(attributes));
        int64_t stored = 0;
        ASSERT_TRUE(attributes.getInt64("Z-Order", stored));
        EXPECT_EQ(stored, order);
        // A new part for each order, so that no value can carry over from the round before.
        FReleasedPtr<MAudioPartEvent> fresh(new MAudioPartEvent);
        ASSERT_TRUE(fresh->loadAttributes(attributes));
        EXPECT_EQ(fresh->getZOrder(), int32_t(order));
    }
}

// Mode 0 duplicates the part with its content, mode 1 makes an empty part that keeps only the name
// and time domain of what is checked here, and mode 2 makes a second placement of the same node.
TEST_F(AudioPartTest, TheThreeCopyModes)
{
    MAudioPartEvent* part = placePart(3.0, 5.0);
    MAudioEvent* event = inside(part, 0.0, 1.0);
    part->setOffset(0.25);
    part->setZOrder(4);
    // Selected, recording and group member describe the original's present state and must not
    // reach a copy. Muted and position locked do reach it in modes 0 and 2, so both kinds are set
    // together.
    part->setFlags(uint16_t(MEvent::kSelected | MEvent::kRecording | MEvent::kGroupMember | MEvent::kMuted |
                            MEvent::kPositionLocked));
    struct Case {
        int32_t mode;
        bool sameNode;
        size_t events;
        double start, length, offset;
        int32_t order;
        uint16_t flags;
    };
    const uint16_t kept = MEvent::kMuted | MEvent::kPositionLocked;
    const Case cases[] = {
        {0, false, 1, 3.0, 5.0, 0.25, 4, kept},
        {1, false, 0, 0.0, 0.0, 0.0, -1, 0},
        {2, true, 1, 3.0, 5.0, 0.25, 4, kept},
    };
    for (const Case& c : cases) {
        FReleasedPtr<MEvent> made(part->copy(c.mode));
        auto* copy = dynamic_cast<MAudioPartEvent*>(made.get());
        ASSERT_NE(copy, nullptr) << c.mode;
        ASSERT_NE(dynamic_cast<MAudioPart*>(copy->getNode()), nullptr) << c.mode;
        EXPECT_EQ(copy->getNode() == part->getNode(), c.sameNode) << c.mode;
        const std::vector<MEvent*> events = eventsOf(copy->getNode());
        EXPECT_EQ(events.size(), c.events) << c.mode;
        // Only mode 0 gets this far: mode 1 has no events to compare, and in mode 2 the event is
        // the same object because the node is shared.
        if (!c.sameNode && !events.empty()) {
            EXPECT_NE(events[0], event) << "a duplicate of the content";
        }
        EXPECT_EQ(copy->getStart(), c.start) << c.mode;
        EXPECT_EQ(copy->getLength(), c.length) << c.mode;
        EXPECT_EQ(copy->getOffset(), c.offset) << c.mode;
        EXPECT_EQ(copy->getZOrder(), c.order) << c.mode;
        EXPECT_EQ(copy->getFlags(), c.flags) << c.mode;
        EXPECT_STREQ(copy->getName(), "Part") << c.mode;
        EXPECT_EQ(copy->getNode()->getDomain(), part->getNode()->getDomain()) << c.mode;
    }
    EXPECT_EQ(part->copy(3), nullptr);
    EXPECT_EQ(part->copy(-1), nullptr);

    // Shared content: an event added through one placement shows in the other.
    FReleasedPtr<MEvent> shared(part->copy(2));
    inside(part, 2.0, 1.0);
    EXPECT_EQ(eventsOf(shared->getNode()).size(), 2u);
}

TEST_F(AudioPartTest, CopyingACrossfadedPairKeepsTheCrossfadeAndOneEventDropsIt)
{
    MAudioPartEvent* part = placePart(0.0, 10.0);
    MAudioEvent* first = inside(part, 0.0, 2.0);
    MAudioEvent* second = inside(part, 1.5, 2.0);
    // The crossfade names the event it leads to and is set on the earlier one. The events overlap
    // from 1.5 s to 2 s. The event keeps its own reference, so the creation reference is released
    // right after.
    auto* crossfade = new MCrossFade(second);
    first->setCrossFade(crossfade);
    crossfade->release();
    ASSERT_EQ(first->getCrossFadeNext(), second);

    FReleasedPtr<MEvent> copy(part->copy(0));
    const std::vector<MEvent*> copies = eventsOf(copy->getNode());
    ASSERT_EQ(copies.size(), 2u);
    // Relies on the accessor returning events in order of start: the copy from 0 s comes before
    // the copy from 1.5 s.
    auto* head = dynamic_cast<MAudioEvent*>(copies[0]);
    auto* tail = dynamic_cast<MAudioEvent*>(copies[1]);
    ASSERT_TRUE(head && tail);
    ASSERT_TRUE(head->hasCrossFade());
    EXPECT_EQ(head->getCrossFadeNext(), tail) << "joined to the copy, not the original";
    // The copy needs a crossfade object of its own, otherwise redirecting it to the copied tail
    // would redirect the original as well.
    EXPECT_NE(head->getCrossFade(), first->getCrossFade());
    EXPECT_EQ(first->getCrossFadeNext(), second) << "the original keeps its own";

    // The operations copy what they are given: the pair keeps it, either event alone not.
    MEventOperations* operations = part->getOperations();
    struct Case {
        std::vector<MAudioEvent*> sources;
        bool crossfaded;
    };
    // In the third case the target of the crossfade is listed before the event that holds it, so
    // the joining must not depend on the order of the sources.
    for (const Case& c : {Case{{first, second}, true}, Case{{first}, false}, Case{{second, first}, true}}) {
        CmLinkedList sources;
        for (MAudioEvent* source : c.sources)
            sources.add(source);
        CmLinkedList target;
        // The target owns the copies, so they go away with the list at the end of each case. The
        // sources still belong to the part and are only listed.
        target.setOwnershipMode(CmContainer::kModeOwned);
        ASSERT_TRUE(operations->copyEvents(root, sources, target, 0));
        sources.removeAll();
        bool any = false;
        std::unique_ptr<CmIterator> it(target.newIterator());
        while (!it->isDone()) {
            auto* made = dynamic_cast<MAudioEvent*>(it->next());
            if (made && made->hasCrossFade()) {
                any = true;
                EXPECT_NE(made->getCrossFadeNext(), second);
            }
        }
        EXPECT_EQ(any, c.crossfaded) << c.sources.size();
    }
}

// The lane decides first, then the z-order, then the later start; on a full tie the earlier entry
// stays. Both ends of an event count as covered.
TEST_F(AudioPartTest, TheTopmostCoveringEventAnswersAPositionQuery)
{
    struct Spec {
        double start, seconds;
        int32_t lane, order;
    };
    struct Case {
        const char* what;
        std::vector<Spec> events;
        double t; // seconds into the part
        int32_t answer; // index into events, -1 none
    };
    // In the last case all three events cover 2.0 s and the lanes are 0, 4 and 2, so index 1 wins
    // although both others have z-order 9. The step past an end, 0.0001 s, is about four samples,
    // enough to leave the event.
    const Case cases[] = {
        {"a higher lane stays over a later, higher-ordered one", {{0, 4, 1, 0}, {1, 4, 0, 9}}, 2.0, 0},
        {"a later event on a higher lane replaces", {{0, 4, 1, 0}, {1, 4, 2, 0}}, 2.0, 1},
        {"equal lanes: the higher z-order, first", {{0, 4, 0, 3}, {1, 4, 0, 1}}, 2.0, 0},
        {"equal lanes: the higher z-order, later", {{0, 4, 0, 1}, {1, 4, 0, 3}}, 2.0, 1},
        {"equal lanes and z-orders: the later start", {{0, 4, 0, 0}, {1, 4, 0, 0}}, 2.0, 1},
        {"all equal: the first stays", {{1, 4, 0, 0}, {1, 4, 0, 0}}, 2.0, 0},
        {"at an event's end it still covers", {{0, 1, 5, 0}, {0.5, 4, 0, 0}}, 1.0, 0},
        {"just past its end it does not", {{0, 1, 5, 0}, {0.5, 4, 0, 0}}, 1.0001, 1},
        {"at an event's start it covers", {{0, 4, 0, 0}, {2, 1, 3, 0}}, 2.0, 1},
        {"just before its start it does not", {{0, 4, 0, 0}, {2, 1, 3, 0}}, 1.9999, 0},
        {"nothing covers a gap", {{0, 1, 0, 0}, {3, 1, 0, 0}}, 2.0, -1},
        {"nothing before the first", {{1, 1, 0, 0}}, 0.5, -1},
        {"three: the highest lane among them", {{0, 4, 0, 9}, {0.5, 4, 4, 0}, {1, 4, 2, 9}}, 2.0, 1},
    };
    for (const Case& c : cases) {
        // Each case gets its own part, so events of an earlier case cannot answer the query.
        MAudioPartEvent* part = placePart(10.0, 20.0);
        std::vector<MEvent*> made;
        for (const Spec& s : c.events)
            made.push_back(inside(part, s.start, s.seconds, s.lane, s.order));
        // The query takes a track position, not one inside the part: with the part at 10 s and no
        // offset, 2.0 s into it is asked for as 12.0.
        MEvent* found = part->findEventAt(frame(), 10.0 + c.t);
        EXPECT_EQ(found, c.answer < 0 ? nullptr : made[size_t(c.answer)]) << c.what;
        node->removeEvent(part);
        part->release();
    }

    // A nested audio part answers from inside it.
    MAudioPartEvent* outer = placePart(10.0, 20.0);
    auto* nested = new MAudioPartEvent("Nested", TTimeDomain(kDomainSeconds));
    nested->setStart(2.0);
    nested->setLength(5.0);
    nested->setVertical(0);
    ASSERT_TRUE(outer->getNode()->addEvent(nested));
    // The starts add up: 10 + 2 + 1 puts this event at 13 s to 15 s on the track. At 13.5 the
    // search reaches it through both parts. At 12.5 only the nested part covers the position, and
    // a part without a covering event does not answer with itself.
    MAudioEvent* deep = inside(nested, 1.0, 2.0);
    EXPECT_EQ(outer->findEventAt(frame(), 13.5), deep);
    EXPECT_EQ(outer->findEventAt(frame(), 12.5), nullptr) << "the nested part's content starts later";
}

TEST_F(AudioPartTest, AnAudioEventJoinsAPartAndKeepsTheContentInPlace)
{
    MAudioPartEvent* part = placePart(10.0, 4.0);
    part->setOffset(1.0);
    MAudioEvent* member = inside(part, 2.0, 1.0); // at 10 + 2 - 1 = 11 s on the track
    const double memberAt = MContext(frame(), part).eventStartToGlobal(member);
    ASSERT_DOUBLE_EQ(memberAt, 11.0);

    struct Case {
        const char* what;
        double start, seconds;
        double partStart, partEnd, offset;
    };
    // The result spans from the earlier start to the later end, and the offset drops by as much as
    // the start moves left. For the first case the start goes from 10 to 8, so the offset goes
    // from 1 to -1, and the member stays at 8 + 2 + 1 = 11 s. For the last one, 9 + 2 - 0 is 11
    // again.
    const Case cases[] = {
        {"2 s before the part", 8.0, 1.0, 8.0, 14.0, -1.0},
        {"inside the part", 11.0, 1.0, 10.0, 14.0, 1.0},
        {"past the part's end", 13.0, 3.0, 10.0, 16.0, 1.0},
        {"over the whole part", 9.0, 7.0, 9.0, 16.0, 0.0},
    };
    for (const Case& c : cases) {
        MAudioEvent* audio = place(makeEvent(other, c.start, 0.0, c.seconds * 44100.0));
        for (int direction = 0; direction < 2; ++direction) {
            // Glued from either side, the pair must give the same part, so both receivers run
            // through the same checks.
            FReleasedPtr<MEvent> joined(direction == 0 ? part->glue(frame(), audio) : audio->glue(frame(), part));
            auto* result = dynamic_cast<MAudioPartEvent*>(joined.get());
            ASSERT_NE(result, nullptr) << c.what;
            EXPECT_DOUBLE_EQ(frame().eventStartToGlobal(result), c.partStart) << c.what;
            EXPECT_DOUBLE_EQ(frame().eventEndToGlobal(result), c.partEnd) << c.what;
            EXPECT_DOUBLE_EQ(result->getOffset(), c.offset) << c.what;
            // Built on the result rather than on the original part, so that the result's own start
            // and offset are what place the events.
            MContext within(frame(), result);
            const std::vector<MEvent*> events = eventsOf(result->getNode());
            ASSERT_EQ(events.size(), 2u) << c.what;
            bool sawMember = false, sawAdded = false;
            for (MEvent* event : events) {
                auto* a = static_cast<MAudioEvent*>(event);
                // Glued events are copies with new addresses, so the clip is what tells the member
                // from the added event.
                if (a->getClip() == clip) {
                    sawMember = true;
                    EXPECT_DOUBLE_EQ(within.eventStartToGlobal(a), 11.0) << c.what << ": the content stays";
                } else {
                    sawAdded = true;
                    EXPECT_DOUBLE_EQ(within.eventStartToGlobal(a), c.start) << c.what;
                }
            }
            EXPECT_TRUE(sawMember && sawAdded) << c.what;
        }
        EXPECT_EQ(eventsOf(part->getNode()).size(), 1u) << "the part itself is unchanged";
        EXPECT_EQ(part->getStart(), 10.0);
        // Taken off the track before the next case, with the returned reference released.
        node->removeEvent(audio);
        audio->release();
    }

    // Anything else joins nothing.
    FReleasedPtr<MRoot> stranger(new MRoot(nullptr, "Other"));
    EXPECT_EQ(part->glue(frame(), stranger.get()), nullptr);
    EXPECT_EQ(part->glue(frame(), nullptr), nullptr);
}

TEST_F(AudioPartTest, GluingEventsOfTwoClipsMakesAnAudioPart)
{
    MAudioEvent* a = place(makeEvent(clip, 0.0, 0.0, 44100.0));
    MAudioEvent* b = place(makeEvent(other, 2.0, 0.0, 44100.0));
    a->setDescription("Take");
    // The later event receives the call and the earlier one is the argument, yet the part is named
    // after the earlier one and its events come out in time order.
    FReleasedPtr<MEvent> glued(b->glue(frame(), a));
    auto* part = dynamic_cast<MAudioPartEvent*>(glued.get());
    ASSERT_NE(part, nullptr);
    EXPECT_STREQ(part->getName(), "Take");
    EXPECT_EQ(part->getZOrder(), -1);
    // Events at 0 to 1 s and 2 to 3 s give a part of 3 s, with the gap between them included.
    EXPECT_DOUBLE_EQ(part->getLength(), 3.0);
    const std::vector<MEvent*> events = eventsOf(part->getNode());
    ASSERT_EQ(events.size(), 2u);
    MContext within(frame(), part);
    EXPECT_DOUBLE_EQ(within.eventStartToGlobal(events[0]), 0.0);
    EXPECT_DOUBLE_EQ(within.eventStartToGlobal(events[1]), 2.0);

    // The part answers at positions through its events.
    EXPECT_EQ(static_cast<MAudioEvent*>(part->findEventAt(frame(), 2.5))->getClip(), other);
    // 1.5 s lies in the gap, so nothing answers there although the part itself covers it.
    EXPECT_EQ(part->findEventAt(frame(), 1.5), nullptr);
}

// After an edit inside the part, the project's constraint test corrects the fades of the
// part's events, and one undo takes back the edit and the correction.
TEST_F(AudioPartTest, ThePartCorrectsItsFadesOnTestConstraints)
{
    MAudioPartEvent* part = placePart(0.0, 10.0);
    MAudioEvent* event = inside(part, 0.0, 1.0);
    // The two fades add up to 60000 samples, already more than the event's 44100. They stay that
    // way until the constraint test runs, which lets the checks below tell a correction from no
    // correction.
    event->setFadeInLength(30000.0);
    event->setFadeOutLength(30000.0);

    auto* action = new GAction("Edit", "Command");
    auto* command = new MLengthCommand(event, part->getNode(), 40000.0);
    command->attachToAction(action, "Edit", root);
    command->release();
    ASSERT_TRUE(root->getActionProcessor()->perform(action));
    // Carries a valid action under another name, while the next message has the right name but no
    // action, so each condition is tested alone. The local name hides the fixture's second clip in
    // this test.
    FMessage other("SomethingElse");
    other.setObject("Action", action, 0);
    part->handleMessage(&other);
    EXPECT_DOUBLE_EQ(event->getFadeOutLength(), 30000.0) << "other messages change nothing";
    FMessage missing("TestConstraints");
    part->handleMessage(&missing);
    EXPECT_DOUBLE_EQ(event->getFadeOutLength(), 30000.0) << "nothing without an action";

    FMessage test("TestConstraints");
    test.setObject("Action", action, 0);
    EXPECT_TRUE(part->handleMessage(&test));
    EXPECT_DOUBLE_EQ(event->getLength(), 40000.0);
    // Only the sum is checked, so the way the reduction is divided between the two fades stays
    // open.
    EXPECT_LE(event->getFadeInLength() + event->getFadeOutLength(), 40000.0);
    root->getActionProcessor()->undo();
    EXPECT_DOUBLE_EQ(event->getLength(), 44100.0);
    EXPECT_DOUBLE_EQ(event->getFadeOutLength(), 30000.0);
    // The test keeps its reference until here because the messages above carry the action after it
    // was performed.
    action->release();
    root->getActionProcessor()->clear();
}

}} // namespace
} // namespace lumetra::test
