// The folder summary lane: how member parts merge into folder parts, their mute states,
// and what makes the lane rebuild.

#include "foundation/messaging/FMessenger.h"
#include "model/MEditTransaction.h"
#include "model/MTempoTrackEvent.h"
#include "model/tests/FolderTestSupport.h"
#include "transport/TGTransport.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// A marker-like event: it marks a time and spans nothing.
class PointEvent : public TestEvent {
public:
    using TestEvent::TestEvent;
    bool isPointEvent() const override { return true; }
};

class FolderLaneTest : public FolderFixture {
protected:
    // A folder with one member per part (start, end); the lane over it.
    MFolderDataTrack* laneWithParts(const std::vector<std::pair<double, double>>& spans)
    {
        folder = addFolderTrack("Band");
        for (const auto& [start, end] : spans) {
            MTrackEvent* member = addTrack("M", folder->getMemberList());
            members.push_back(member);
            memberParts.push_back(addPart(member, "p", start, end - start));
        }
        return laneOf(folder);
    }

    // The next case of a table starts without the last one's folder.
    void startOver()
    {
        if (folder) {
            tracks->removeEvent(folder);
            folder->release();
            folder = nullptr;
        }
        members.clear();
        memberParts.clear();
    }

    MFolderTrack* folder = nullptr;
    std::vector<MTrackEvent*> members;
    std::vector<MPartEvent*> memberParts;
};

// Parts merge when their overlap is longer than the distance between their starts or
// between their ends, or when one holds the other; parts that only touch stay apart.
TEST_F(FolderLaneTest, MemberPartsMergeByTheirOverlap)
{
    struct Case {
        std::vector<std::pair<double, double>> spans;
        const char* parts;
    };
    const Case cases[] = {
        {{{0, 10}, {8, 20}}, "0-10[1] 8-20[1]"},         // overlap 2, distances 8 and 10
        {{{0, 10}, {2, 12}}, "0-12[2]"},                 // overlap 8
        {{{0, 10}, {10, 20}}, "0-10[1] 10-20[1]"},       // touching
        {{{0, 5}, {5, 9}}, "0-5[1] 5-9[1]"},
        {{{0, 10}, {5, 15}}, "0-10[1] 5-15[1]"},         // overlap 5 equals both distances
        {{{0, 10}, {4.5, 15}}, "0-15[2]"},               // overlap 5.5 above the start distance 4.5
        {{{0, 10}, {5.5, 15}}, "0-10[1] 5.5-15[1]"},     // overlap 4.5, distances 5.5 and 5
        {{{0, 10}, {3, 7}}, "0-10[2]"},                  // contained
        {{{3, 7}, {0, 10}}, "0-10[2]"},                  // containing
        {{{0, 10}, {12, 22}, {2, 20}}, "0-22[3]"},       // R joins P, then takes Q in
        {{{0, 10}, {20, 30}, {5, 25}}, "0-10[1] 5-25[1] 20-30[1]"}, // R overlaps each by 5
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parts);
        startOver();
        MFolderDataTrack* lane = laneWithParts(c.spans);
        EXPECT_EQ(parts(lane), c.parts);
    }
}

// The merge rule as written, range by range in the order made, over plain spans: the
// lane's indexed merge must give the same folder parts for any layout.
using Spans = std::vector<std::pair<double, double>>;

Spans mergedAsWritten(const std::vector<Spans>& members)
{
    std::vector<std::pair<double, double>> ranges;
    for (const auto& parts : members) {
        for (const auto& [s, e] : parts) {
            int merged = -1;
            std::vector<size_t> removed;
            for (size_t i = 0; i < ranges.size(); ++i) {
                const double rs = ranges[i].first, re = ranges[i].second;
                double overlap = -1.0;
                if (re >= s && rs <= e)
                    overlap = rs < s ? re - s : e - rs;
                if (overlap <= 0.0)
                    continue;
                const bool contained = (rs >= s && re <= e) || (s >= rs && e <= re);
                if (!contained && !(overlap > std::fabs(rs - s)) && !(overlap > std::fabs(re - e)))
                    continue;
                if (merged < 0) {
                    ranges[i] = {std::min(s, rs), std::max(e, re)};
                    merged = int(i);
                    continue;
                }
                auto& into = ranges[size_t(merged)];
                into = {std::min(rs, into.first), std::max(re, into.second)};
                removed.push_back(i);
            }
            if (merged < 0)
                ranges.emplace_back(s, e);
            for (auto at = removed.rbegin(); at != removed.rend(); ++at)
                ranges.erase(ranges.begin() + std::ptrdiff_t(*at));
        }
    }
    std::sort(ranges.begin(), ranges.end());
    return ranges;
}

TEST_F(FolderLaneTest, RandomLayoutsMergeAsTheRuleIsWritten)
{
    std::mt19937 random(1637);
    std::uniform_int_distribution<int> start(0, 400);
    std::uniform_int_distribution<int> length(1, 60);
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        startOver();
        folder = addFolderTrack("Random");
        std::vector<std::vector<std::pair<double, double>>> layout(6);
        for (auto& parts : layout) {
            MTrackEvent* member = addTrack("M", folder->getMemberList());
            // Quarter steps make touching and equal edges common.
            for (int p = 0; p < 30; ++p) {
                const double s = start(random) / 4.0;
                const double e = s + length(random) / 4.0;
                addPart(member, "p", s, e - s);
            }
            // The lane reads each member's parts in start order, as the node keeps them.
            for (int32_t i = 0; i < member->getNode()->getEventCount(); ++i) {
                MEvent* part = member->getNode()->getEvent(i);
                parts.emplace_back(part->getStart(), part->getStart() + part->getLength());
            }
        }
        MFolderDataTrack* lane = laneOf(folder);
        std::vector<std::pair<double, double>> made;
        for (int32_t i = 0; i < lane->getNode()->getEventCount(); ++i) {
            MEvent* part = lane->getNode()->getEvent(i);
            made.emplace_back(part->getStart(), part->getStart() + part->getLength());
        }
        std::sort(made.begin(), made.end());
        EXPECT_EQ(made, mergedAsWritten(layout));
    }
}

TEST_F(FolderLaneTest, AMergedPartListsItsMemberPartsWithTheirContexts)
{
    MFolderDataTrack* lane = laneWithParts({{0, 10}, {12, 22}, {2, 20}});
    ASSERT_EQ(lane->getNode()->getEventCount(), 1);
    MFolderDataEvent* part = partAt(lane, 0);
    MEditCandidateList* list = part->getSubList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getMode(), MEditCandidateList::kRetainContexts);
    std::vector<CmObject*> held;
    for (int32_t i = 0; i < list->getCount(); ++i) {
        held.push_back(list->getObject(i));
        EXPECT_EQ(list->getContext(i)->getEvent(), members[size_t(std::find(memberParts.begin(), memberParts.end(),
                                                                              list->getObject(i)) -
                                                                    memberParts.begin())]);
    }
    std::sort(held.begin(), held.end());
    std::vector<CmObject*> expected(memberParts.begin(), memberParts.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(held, expected);
    EXPECT_EQ(part->getLane(), lane);
    EXPECT_STREQ(part->getName(), "Band");
    EXPECT_EQ(part->clone(), nullptr);
    EXPECT_EQ(lane->clone(), nullptr);
    EXPECT_EQ(lane->copy(0), nullptr);
}

TEST_F(FolderLaneTest, PointEventsAndNestedFoldersAreReadThrough)
{
    folder = addFolderTrack("Outer");
    MTrackEvent* markers = addTrack("Markers", folder->getMemberList());
    ASSERT_TRUE(markers->getNode()->addEvent(new PointEvent(5.0, 0.0)));
    MFolderTrack* inner = addFolderTrack("Inner", folder->getMemberList());
    MTrackEvent* deep = addTrack("Deep", inner->getMemberList());
    addPart(deep, "d", 30.0, 5.0);
    MFolderDataTrack* lane = laneOf(folder);
    EXPECT_EQ(parts(lane), "30-35[1]");
}

TEST_F(FolderLaneTest, APartShowsMutedWhenMostOfItsMemberPartsAre)
{
    struct Case {
        int muted;
        int open;
        bool shows;
    };
    for (const Case& c : {Case{3, 2, true}, Case{2, 2, false}, Case{2, 3, false}, Case{1, 0, true}}) {
        SCOPED_TRACE(c.muted * 10 + c.open);
        startOver();
        folder = addFolderTrack("F");
        for (int i = 0; i < c.muted + c.open; ++i) {
            MTrackEvent* member = addTrack("M", folder->getMemberList());
            addPart(member, "p", 0.0, 10.0)->setMuted(i < c.muted);
        }
        MFolderDataTrack* lane = laneOf(folder);
        ASSERT_EQ(lane->getNode()->getEventCount(), 1);
        EXPECT_EQ(partAt(lane, 0)->isMuted(), c.shows);
    }
}

TEST_F(FolderLaneTest, MemberChangesRebuildOnceDeliveredAndAMuteMarkOnlyRefreshes)
{
    MFolderDataTrack* lane = laneWithParts({{0, 10}, {20, 30}});
    deliver();
    ASSERT_EQ(parts(lane), "0-10[1] 20-30[1]");
    {
        auto* late = new MPartEvent;
        late->setStart(40.0);
        late->setLength(5.0);
        MContext context(*folderContexts[0], members[0]);
        MEditTransaction transaction(root);
        transaction.insertEvent(late, context, false);
        ASSERT_TRUE(transaction.commit("Insert"));
    }
    EXPECT_EQ(parts(lane), "0-10[1] 20-30[1]") << "nothing before the delivery";
    deliver();
    EXPECT_EQ(parts(lane), "0-10[1] 20-30[1] 40-45[1]");

    deliver(); // the lane's own node announces its new parts
    // With the mute mark the part objects survive and only their flags follow.
    MFolderDataEvent* first = partAt(lane, 0);
    memberParts[0]->setMuted(true);
    members[0]->getNode()->eventChanged(memberParts[0], false);
    members[0]->getNode()->changed(1);
    lane->getNode()->setChangeFlags(MFolderDataTrack::kMuteOnlyChange);
    deliver();
    EXPECT_EQ(partAt(lane, 0), first);
    EXPECT_EQ(parts(lane), "0-10m[1] 20-30[1] 40-45[1]");
}

TEST_F(FolderLaneTest, RenamingTheFolderRedrawsWithoutARebuild)
{
    MFolderDataTrack* lane = laneWithParts({{0, 10}});
    deliver();
    MFolderDataEvent* part = partAt(lane, 0);
    folder->getMemberList()->setName("Renamed");
    deliver();
    EXPECT_EQ(partAt(lane, 0), part);
    EXPECT_STREQ(part->getName(), "Renamed");
}

TEST_F(FolderLaneTest, ATempoChangeRebuildsOnlyWithAMemberInBarsAndBeats)
{
    for (bool musical : {false, true}) {
        SCOPED_TRACE(musical);
        startOver();
        folder = addFolderTrack("F");
        MTrackEvent* linear = addTrack("Linear", folder->getMemberList());
        MTrackEvent* other = addTrack("Other", folder->getMemberList());
        if (musical)
            other->setDomain(TTimeDomain(root->getTempoMap(), root->getSignatureMap()));
        addPart(linear, "p", 0.0, 10.0);
        MFolderDataTrack* lane = laneOf(folder);
        EXPECT_EQ((lane->getTrackFlags() & MFolderDataTrack::kFollowsTempo) != 0, musical);
        // A part the lane has not heard of; the tempo notice is what could bring it.
        auto* unseen = new MPartEvent;
        unseen->setStart(50.0);
        unseen->setLength(5.0);
        ASSERT_TRUE(static_cast<MListNode*>(linear->getNode())->addEvent(unseen));
        deliver();
        // A real tempo change, delivered as the idle loop does.
        ASSERT_TRUE(root->getTempoTrack()->setTempo(0.0, musical ? 90.0f : 100.0f, 0));
        deliver();
        EXPECT_EQ(parts(lane), musical ? "0-10[1] 50-55[1]" : "0-10[1]");
        lane->getNode()->didChange();
        linear->getNode()->didChange();
    }
}

// While a member part is recorded the lane keeps its parts; after the punch-out one full
// rebuild follows from the idle loop. Two folders recording together both hear it.
TEST_F(FolderLaneTest, RecordingLanesWaitForThePunchOutThenRebuildOnce)
{
    MFolderDataTrack* lane = laneWithParts({{0, 10}});
    MFolderTrack* second = addFolderTrack("Second");
    MTrackEvent* other = addTrack("O", second->getMemberList());
    addPart(other, "o", 50.0, 5.0);
    MFolderDataTrack* otherLane = laneOf(second);
    MPartEvent* take = addPart(members[0], "take", 20.0, 5.0);
    MPartEvent* otherTake = addPart(other, "take", 60.0, 5.0);
    take->setRecording(true);
    otherTake->setRecording(true);
    lane->rebuild(true);
    otherLane->rebuild(true);
    EXPECT_TRUE(lane->isRecording() && otherLane->isRecording());
    EXPECT_EQ(parts(lane), "0-10[1]");
    EXPECT_FALSE(partAt(lane, 0)->isEditable());
    addPart(members[0], "more", 40.0, 5.0);
    lane->rebuild(true);
    EXPECT_EQ(parts(lane), "0-10[1]") << "no rebuild while waiting";

    take->setRecording(false);
    otherTake->setRecording(false);
    FMessenger* messenger = FMessenger::getMessenger();
    ASSERT_NE(messenger, nullptr);
    messenger->dispatch();
    gTransport().punchOut(30.0);
    gTransport().punchOut(30.5); // once is enough
    EXPECT_EQ(messenger->getPostedCount(), 2);
    EXPECT_TRUE(messenger->isPosted(lane));
    EXPECT_TRUE(messenger->isPosted(otherLane));
    EXPECT_EQ(parts(lane), "0-10[1]") << "the rebuild comes from the idle loop";
    messenger->dispatch();
    EXPECT_FALSE(lane->isRecording());
    EXPECT_FALSE(otherLane->isRecording());
    EXPECT_EQ(parts(lane), "0-10[1] 20-25[1] 40-45[1]");
    EXPECT_EQ(parts(otherLane), "50-55[1] 60-65[1]");
    EXPECT_TRUE(partAt(lane, 0)->isEditable());
    // The listeners are gone: a later punch-out posts nothing.
    messenger->dispatch(); // the record state notices of the rebuild
    gTransport().punchOut(31.0);
    EXPECT_FALSE(messenger->isPosted(lane));
    EXPECT_FALSE(messenger->isPosted(otherLane));
    messenger->dispatch();
}

TEST_F(FolderLaneTest, TheLaneTakesItsFoldersPlaceAndLeavesItWhenItGoes)
{
    MFolderDataTrack* lane = laneWithParts({{0, 10}});
    EXPECT_EQ(folder->getAttributes().getObject(MFolderTrack::kLaneId), lane);
    EXPECT_EQ(lane->getParentNode(), tracks);
    EXPECT_EQ(lane->getFolderTrack(), folder);
    EXPECT_TRUE(lane->isFolderTrack());
    EXPECT_STREQ(lane->getNode()->getName().text(), "Band");
    lanes.clear();
    lane->release();
    EXPECT_EQ(folder->getAttributes().getObject(MFolderTrack::kLaneId), nullptr);
}

}} // namespace
} // namespace lumetra::test
