// Where a dragged track may go: a project with folders A (holding C) and B, a device folder
// D at the top level, and an automation list holding a lane and its folder.
#include <gtest/gtest.h>

#include "editors/tracklist/rows/PTrackControlList.h"
#include "editors/tracklist/tests/FolderTracks.h"
#include "foundation/containers/CmLinkedList.h"
#include "model/MFolderTrack.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackList.h"
#include "model/automation/MAutomationNode.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Builds a small track tree afresh for each test and puts it to two static functions of
// PTrackControlList: one says whether a track may move into a given list, the other gathers a
// track together with its sub-tracks. No view or window takes part.
class TrackMoveRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        top = root->getTrackList();
        a = add("A", top);
        b = add("B", top);
        d = add("D", top);
        // This attribute alone sets D apart from A and B, which come from the same helper.
        d->getAttributes().setInt64(MFolderTrack::kDeviceFolderId, 1);
        c = add("C", a->getMemberList());
        // This list is not attached to the project's tree, so the fixture releases it itself in
        // TearDown.
        lanes = new MAutomationNode("lanes");
        lane = add("Lane", lanes);
    }
    void TearDown() override { lanes->release(); }
    MFolderTrack* add(const char* name, MDataNode* into) const { return song.add(name, into); }

    // Must stay declared before root, whose initializer reads song.root.
    testing::FolderTracks song;
    MRoot* root = song.root;
    MDataNode* top = nullptr;
    MFolderTrack *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *lane = nullptr;
    MAutomationNode* lanes = nullptr;
};

TEST_F(TrackMoveRulesTest, ATrackGoesOnlyWhereItsKindAndItsFolderAllow)
{
    // The destination matters as much as the track: D may stay at the top level but not enter A,
    // and the lane may stay in its own list but not go to the top level.
    struct Case {
        const char* what;
        MDataNode* destination;
        MEvent* track;
        bool allowed;
    } const cases[] = {
        {"a folder within its own list", top, a, true},
        {"a folder into another folder", b->getMemberList(), a, true},
        {"a folder out of its folder", top, c, true},
        {"a device folder into a folder", a->getMemberList(), d, false},
        {"a device folder within the top level", top, d, true},
        {"a track into a list of another kind", lanes, a, false},
        {"a lane within its own list", lanes, lane, true},
        {"a lane out of its list", top, lane, false},
        {"nowhere", nullptr, a, false},
    };
    // Inside the loop c is the current case and hides the fixture's folder c, which the table has
    // already used.
    for (const Case& c : cases)
        EXPECT_EQ(PTrackControlList::canMoveInto(c.destination, c.track), c.allowed) << c.what;
}

TEST_F(TrackMoveRulesTest, ATrackIsCollectedWithItsSubTracksInOrder)
{
    // Added after C, so the expected order is the folder itself, then its members as they stand in
    // its list: A, C, C2.
    add("C2", a->getMemberList());
    CmLinkedList collected;
    PTrackControlList::collectTrack(a, collected);
    ASSERT_EQ(collected.getCount(), 3);
    EXPECT_EQ(collected.at(0), a);
    EXPECT_EQ(collected.at(1), c);
    EXPECT_STREQ(static_cast<MEvent*>(collected.at(2))->getName(), "C2");
}

}} // namespace
} // namespace lumetra
