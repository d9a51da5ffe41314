// Inserting, removing and moving tracks with undo and redo, and the numbering that follows.
#include "model/commands/MInsertCommand.h"
#include "model/tests/ProjectFixture.h"

#include "framework/GActionProcessor.h"

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class TrackCommandTest : public test::ProjectFixture {
protected:
    GActionProcessor& history() { return *root->getActionProcessor(); }
    // Joins the names with single spaces, so one string comparison checks both membership and
    // order. A null list means the project's own track list.
    std::string order(MTrackList* list = nullptr) const
    {
        std::string names;
        MTrackList* l = list ? list : tracks;
        for (int32_t i = 0; i < l->getEventCount(); ++i)
            names += std::string(i ? " " : "") + l->getEvent(i)->getName();
        return names;
    }
    // Returns an event with one reference, which belongs to the caller. The event holds the node
    // and the track, so the references from new are dropped here.
    MTrackEvent* newTrack(const char* name)
    {
        auto* node = new MListNode(name);
        auto* track = new MTrack(root, PortReference());
        auto* event = new MTrackEvent(node, track);
        node->release();
        track->release();
        return event;
    }
};

TEST_F(TrackCommandTest, InsertPutsTheTrackBeforeTheIndexOrLast)
{
    addTrack("A");
    addTrack("B");
    struct Case {
        int32_t index;
        const char* expected;
    };
    // With two tracks listed, index 2, an index past the end and -1 all append.
    const Case cases[] = {{0, "N A B"}, {1, "A N B"}, {2, "A B N"}, {3, "A B N"}, {-1, "A B N"}};
    for (const Case& c : cases) {
        MTrackEvent* track = newTrack("N");
        auto* insert = new MInsertTrackCommand(track, tracks, c.index);
        insert->perform("Add Track", root);
        EXPECT_EQ(order(), c.expected) << c.index;
        EXPECT_EQ(track->getParentNode(), tracks);
        // Names are one letter and one space apart, so the position in the string gives the track
        // number: in "A N B" the N is at 2, and 2 / 2 + 1 is 2. Numbers start at 1.
        EXPECT_EQ(track->getTrack()->getNumber(), tracks->getEventCount() == 3 ? std::string(c.expected).find('N') / 2 + 1 : 0u);
        history().undo();
        EXPECT_EQ(order(), "A B") << c.index;
        EXPECT_EQ(track->getParentNode(), nullptr);
        // The history lets go of the command first, so that the release below drops the last
        // reference.
        history().clear();
        insert->release(); // undone: the track goes with the command
    }
}

TEST_F(TrackCommandTest, RemovedTrackComesBackAtItsPlace)
{
    for (const char* name : {"1", "2", "3", "4", "5"})
        addTrack(name);
    MTrackEvent* third = trackAt(2);
    auto* remove = new MRemoveTrackCommand(third, tracks);
    // The index is unknown until the command runs. perform() looks it up and keeps it, and undo
    // needs it to put the track back between 2 and 4.
    EXPECT_EQ(remove->getIndex(), -1);
    remove->perform("Delete Track", root);
    EXPECT_EQ(order(), "1 2 4 5");
    EXPECT_EQ(remove->getIndex(), 2);
    history().undo();
    EXPECT_EQ(order(), "1 2 3 4 5");
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(trackAt(i)->getTrack()->getNumber(), i + 1);
    history().redo();
    EXPECT_EQ(order(), "1 2 4 5");
    // The command is in its done state after the redo, so dropping it also destroys the removed
    // track and must leave the list alone.
    history().clear();
    remove->release(); // done: the command owned the track
    EXPECT_EQ(order(), "1 2 4 5");
}

TEST_F(TrackCommandTest, RemovingATrackOfAnotherListChangesNothing)
{
    addTrack("A");
    MTrackEvent* loose = newTrack("Loose");
    auto* remove = new MRemoveTrackCommand(loose, tracks);
    remove->perform("Delete Track", root);
    // The track's parent is not this list, so perform() changes nothing and the history gets no
    // entry that could be undone.
    EXPECT_FALSE(remove->hasFlag(MCommand::kChanged));
    EXPECT_EQ(history().countUndoActions(), 0);
    remove->release();
    // The command has given back whatever reference it took, and the test's own is left.
    EXPECT_EQ(loose->getRetainCount(), 1);
    loose->release();
}

TEST_F(TrackCommandTest, MoveSwapsBackOnUndoAndAgainOnRedo)
{
    addTrack("A");
    MTrackList* folderList = nullptr;
    addFolder("F", folderList);
    addTrack("x", folderList);
    MTrackEvent* moved = addTrack("y", folderList);
    addTrack("z", folderList);
    // The one command covers two lists: it takes y from index 1 of the folder and puts it at index
    // 0 of the project's list. Undo has to restore both the list and the place in it.
    auto* move = new MMoveTrackCommand(moved, tracks, 0);
    move->perform("Move Track", root);
    EXPECT_EQ(order(), "y A F");
    EXPECT_EQ(order(folderList), "x z");
    EXPECT_EQ(moved->getParentNode(), tracks);
    history().undo();
    EXPECT_EQ(order(), "A F");
    EXPECT_EQ(order(folderList), "x y z");
    EXPECT_EQ(moved->getParentNode(), folderList);
    history().redo();
    EXPECT_EQ(order(), "y A F");
    // Back to "A F", which the second move below starts from.
    history().undo();
    EXPECT_EQ(order(folderList), "x y z");

    // Within one list, and past its end.
    auto* last = new MMoveTrackCommand(trackAt(0), tracks, 9);
    // Index 9 lies past the two entries, so A goes last.
    last->perform("Move Track", root);
    EXPECT_EQ(order(), "F A");
    history().undo();
    EXPECT_EQ(order(), "A F");
    history().clear();
    last->release();
    move->release();
}

TEST_F(TrackCommandTest, InsertedTrackGetsANumberedNameOnce)
{
    addTrack("Audio");
    MTrackEvent* track = newTrack("Audio");
    auto* insert = new MInsertTrackCommand(track, tracks, 9);
    // "Audio" is taken, so the first perform renames the new track to "Audio 02". A redo that
    // numbered again would change a name that is already unique.
    insert->setFlag(MInsertTrackCommand::kMakeUniqueName, true);
    insert->perform("Add Track", root);
    EXPECT_STREQ(track->getName(), "Audio 02");
    history().undo();
    history().redo();
    EXPECT_STREQ(track->getName(), "Audio 02");
    history().clear();
    insert->release();
}

TEST_F(TrackCommandTest, ActiveRootActivatesInsertedTracks)
{
    makeActive();
    MTrackEvent* track = newTrack("A");
    auto* insert = new MInsertTrackCommand(track, tracks, 0);
    insert->perform("Add Track", root);
    // Inserting under an active root both connects the track and enters it as a play context
    // receiver. Undo must take back both, or the root would keep a track that is no longer listed.
    EXPECT_TRUE(track->getTrack()->isConnected());
    EXPECT_TRUE(root->isPlayContextReceiver(track->getTrack()));
    history().undo();
    EXPECT_FALSE(track->getTrack()->isConnected());
    EXPECT_FALSE(root->isPlayContextReceiver(track->getTrack()));
    history().clear();
    insert->release();
}

}} // namespace
} // namespace lumetra
