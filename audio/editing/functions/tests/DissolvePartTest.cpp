// "Dissolve Part" on a project of two audio tracks: what survives of a part's events (cut at its
// borders, dropped when they only touch them), lanes turned into stacking order, a crossfade
// carried over to the copies, virtual groups kept whole or removed when emptied, locked tracks
// skipped, and the one undo step restoring every event's bytes.
#include "audio/editing/functions/tests/ArrangeTestSupport.h"
#include "audio/fades/MCrossFade.h"
#include "model/MVirtualGroup.h"

namespace lumetra::test {
namespace {

class DissolvePartTest : public ArrangeFixture {
protected:
    void SetUp() override
    {
        ArrangeFixture::SetUp();
        drums = addTrack("Drums");
        perc = addTrack("Perc");
        take = clip("Take", 60.0);
    }
    MVirtualGroupEvent* group(std::initializer_list<MEvent*> members)
    {
        MVirtualGroupEvent* made = root->createVirtualGroup("Group");
        for (MEvent* member : members)
            EXPECT_TRUE(made->getNode()->addEvent(member));
        return made;
    }
    bool registered(MVirtualGroupEvent* made) const { return root->indexOfVirtualGroup(made) >= 0; }
    std::vector<MAudioEvent*> audioOn(MEvent* track) const
    {
        std::vector<MAudioEvent*> events;
        for (MEvent* event : eventsOf(track->getNode()))
            if (auto* audio = dynamic_cast<MAudioEvent*>(event))
                events.push_back(audio);
        return events;
    }

    MAudioTrackEvent* drums = nullptr;
    MAudioTrackEvent* perc = nullptr;
    PAudioClip* take = nullptr;
};

} // namespace

// The worked part from 10 s to 20 s: an event from 8 s to 12 s becomes 10-12 s with 2 s more
// offset, one from 18 s to 25 s becomes 18-20 s; events ending at the part's start or starting at
// its end are dropped, those a frame inside are kept. A part on the other track goes in the same
// step.
TEST_F(DissolvePartTest, OnlyWhatThePartShowsSurvives)
{
    const double frame = 1.0 / kArrangeRate;
    MAudioPartEvent* part = putPart(drums, 10.0, 20.0);
    putInPart(part, take, -2.0, 2.0, 5.0);     // 8-12 s
    putInPart(part, take, 8.0, 15.0, 1.0);     // 18-25 s
    putInPart(part, take, -3.0, 0.0);          // ends at the part's start
    putInPart(part, take, 10.0, 12.0);         // starts at its end
    putInPart(part, take, -3.0, frame);        // a frame inside the start
    putInPart(part, take, 10.0 - frame, 12.0); // a frame inside the end
    MAudioPartEvent* other = putPart(perc, 30.0, 34.0);
    putInPart(other, take, 1.0, 2.0);
    const TrackState before = stateOf({drums, perc});
    editor->select({part, other});

    EXPECT_EQ(send("Audio", "Dissolve Part", true), 1);
    EXPECT_EQ(send("Audio", "Dissolve Part"), 1);
    ASSERT_EQ(history()->countUndoActions(), 1);
    EXPECT_STREQ(history()->getUndoAction()->getDescription().text(), "Dissolve Audio Parts");
    EXPECT_EQ(part->getParentNode(), nullptr);

    struct Expected {
        double start, end, offsetSeconds;
    };
    const Expected expected[] = {
        {10.0, 10.0 + frame, 3.0}, {10.0, 12.0, 7.0}, {18.0, 20.0, 1.0}, {20.0 - frame, 20.0, 0.0}};
    const std::vector<MAudioEvent*> events = audioOn(drums);
    ASSERT_EQ(events.size(), 4u);
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(span(drums, events[i]).first, expected[i].start, 1e-9);
        EXPECT_NEAR(span(drums, events[i]).second, expected[i].end, 1e-9);
        EXPECT_NEAR(events[i]->getOffset(), expected[i].offsetSeconds * kArrangeRate, 1e-6);
        EXPECT_TRUE(events[i]->isSelected());
    }
    ASSERT_EQ(audioOn(perc).size(), 1u);
    EXPECT_NEAR(span(perc, audioOn(perc).front()).first, 31.0, 1e-9);

    history()->undo();
    EXPECT_EQ(stateOf({drums, perc}), before);
    history()->redo();
    EXPECT_EQ(audioOn(drums).size(), 4u);
}

// Lanes 0 and 2 under a highest stacking order of 5 become stacking orders 5 and 7 on lane 0.
TEST_F(DissolvePartTest, LanesBecomeStackingOrder)
{
    MAudioPartEvent* part = putPart(drums, 0.0, 10.0);
    MAudioEvent* low = putInPart(part, take, 1.0, 3.0);
    MAudioEvent* high = putInPart(part, take, 2.0, 4.0);
    low->setVertical(0);
    low->setPriority(5);
    high->setVertical(2);
    high->setPriority(1);
    editor->select({part});
    ASSERT_EQ(send("Audio", "Dissolve Part"), 1);
    const std::vector<MAudioEvent*> events = audioOn(drums);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->getPriority(), 5);
    EXPECT_EQ(events[1]->getPriority(), 7);
    EXPECT_EQ(events[0]->getVertical(), 0);
    EXPECT_EQ(events[1]->getVertical(), 0);
}

// A crossfade between two events of the part joins their copies on the track.
TEST_F(DissolvePartTest, ACrossfadeGoesWithTheCopies)
{
    MAudioPartEvent* part = putPart(drums, 0.0, 10.0);
    MAudioEvent* first = putInPart(part, take, 1.0, 4.0);
    MAudioEvent* second = putInPart(part, take, 3.0, 6.0);
    auto* fade = new MCrossFade(second);
    ASSERT_TRUE(first->setCrossFade(fade));
    fade->release();
    editor->select({part});
    ASSERT_EQ(send("Audio", "Dissolve Part"), 1);
    const std::vector<MAudioEvent*> events = audioOn(drums);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->getCrossFadeNext(), events[1]);
    EXPECT_NE(events[0], first);
    history()->undo();
    EXPECT_EQ(first->getCrossFadeNext(), second);
}

TEST_F(DissolvePartTest, VirtualGroupsStayWhole)
{
    // The only member of a group, and empty: the part and the group go.
    {
        MAudioPartEvent* part = putPart(drums, 0.0, 4.0);
        MVirtualGroupEvent* made = group({part});
        editor->select({part});
        ASSERT_EQ(send("Audio", "Dissolve Part"), 1);
        EXPECT_TRUE(drums->getNode()->getEventCount() == 0);
        EXPECT_FALSE(registered(made));
        history()->undo();
        EXPECT_TRUE(registered(made));
        EXPECT_TRUE(static_cast<MVirtualGroup*>(made->getNode())->contains(part));
        EXPECT_TRUE(part->hasFlag(MEvent::kGroupMember));
    }
    // Two parts of one group with an event each: the copies join the group, the parts leave.
    {
        MAudioTrackEvent* a = addTrack("A");
        MAudioTrackEvent* b = addTrack("B");
        MAudioPartEvent* first = putPart(a, 0.0, 4.0);
        putInPart(first, take, 1.0, 2.0);
        MAudioPartEvent* second = putPart(b, 0.0, 4.0);
        putInPart(second, take, 1.0, 2.0);
        MAudioEvent* bystander = put(b, take, 10.0, 12.0);
        MVirtualGroupEvent* made = group({first, second, bystander});
        editor->select({first, second});
        ASSERT_EQ(send("Audio", "Dissolve Part"), 1);
        EXPECT_TRUE(registered(made));
        auto* members = dynamic_cast<MVirtualGroup*>(made->getNode());
        ASSERT_NE(members, nullptr);
        EXPECT_EQ(members->getEventCount(), 3);
        EXPECT_FALSE(members->contains(first));
        EXPECT_TRUE(members->contains(audioOn(a).front()));
        EXPECT_TRUE(audioOn(a).front()->hasFlag(MEvent::kGroupMember));
        history()->undo();
        EXPECT_TRUE(members->contains(first));
        EXPECT_TRUE(members->contains(second));
        EXPECT_EQ(members->getEventCount(), 3);
    }
    // An ungrouped part dissolved with a grouped one touches no group.
    {
        MAudioTrackEvent* a = addTrack("C");
        MAudioPartEvent* grouped = putPart(a, 0.0, 4.0);
        putInPart(grouped, take, 1.0, 2.0);
        MAudioEvent* mate = put(a, take, 10.0, 12.0);
        MVirtualGroupEvent* made = group({grouped, mate});
        MAudioPartEvent* loose = putPart(a, 20.0, 24.0);
        putInPart(loose, take, 1.0, 2.0);
        editor->select({grouped, loose});
        ASSERT_EQ(send("Audio", "Dissolve Part"), 1);
        auto* members = static_cast<MVirtualGroup*>(made->getNode());
        EXPECT_EQ(members->getEventCount(), 2) << "the grouped part's copy and the mate";
        for (MAudioEvent* event : audioOn(a))
            EXPECT_EQ(members->contains(event), span(a, event).first < 20.0) << span(a, event).first;
    }
}

// An event that refuses to be copied, as a damaged or foreign one may.
class UncopyableEvent : public MAudioEvent {
public:
    using MAudioEvent::MAudioEvent;
    MEvent* copy(int32_t) const override { return nullptr; }
};

// A part whose events cannot be copied is not dissolved (its events would be lost); the other
// selected part still is.
TEST_F(DissolvePartTest, APartWhoseEventsCannotBeCopiedStays)
{
    MAudioPartEvent* stuck = putPart(drums, 0.0, 4.0);
    auto* odd = new UncopyableEvent(take);
    odd->setStart(1.0);
    odd->setLength(kArrangeRate);
    ASSERT_TRUE(stuck->getNode()->addEvent(odd));
    MAudioPartEvent* fine = putPart(perc, 0.0, 4.0);
    putInPart(fine, take, 1.0, 2.0);
    editor->select({stuck, fine});
    ASSERT_EQ(send("Audio", "Dissolve Part"), 1);
    EXPECT_EQ(eventsOf(drums->getNode()), std::vector<MEvent*>{stuck});
    EXPECT_EQ(eventsOf(stuck->getNode()), std::vector<MEvent*>{odd});
    ASSERT_EQ(audioOn(perc).size(), 1u);
    EXPECT_EQ(fine->getParentNode(), nullptr);
}

// A part on a locked track stays; with no audio part selected the command is disabled.
TEST_F(DissolvePartTest, LockedTracksAndOtherSelectionsAreLeftAlone)
{
    MAudioPartEvent* part = putPart(drums, 0.0, 4.0);
    putInPart(part, take, 1.0, 2.0);
    MAudioEvent* plain = put(perc, take, 0.0, 1.0);
    drums->setFlag(MEvent::kPositionLocked, true);
    editor->select({part});
    EXPECT_EQ(send("Audio", "Dissolve Part", true), 1);
    EXPECT_EQ(send("Audio", "Dissolve Part"), 1);
    EXPECT_EQ(part->getParentNode(), drums->getNode());
    EXPECT_EQ(history()->countUndoActions(), 0);
    editor->select({plain});
    EXPECT_EQ(send("Audio", "Dissolve Part", true), 0) << "not an audio part: the next receiver's";
    editor->select({});
    EXPECT_EQ(send("Audio", "Dissolve Part", true), 0);
}

} // namespace lumetra::test
