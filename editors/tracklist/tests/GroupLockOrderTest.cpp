// Group, Ungroup, Lock, Unlock, Move to Front, Move to Back and Colour on the selected
// objects of the track view list, each one undoable action.

#include "editors/tracklist/tests/TrackViewListFixture.h"

#include <algorithm>

#include "editors/timeview/PColorController.h"
#include "framework/GActionProcessor.h"
#include "model/MVirtualGroup.h"
#include "model/commands/MAttributeCommand.h"
#include "persistence/attributes/FAttributeList.h"
#include "ui/draw/UColorSet.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The lock dialog answers as the test says and notes the mask it was opened with.
class LockList : public RecordingList {
public:
    using RecordingList::RecordingList;
    // The mask goes both ways: it arrives with the locks found on the selected events and leaves
    // with the chosen ones. On a cancel it is left as it came.
    bool askLockAttributes(int32_t& mask) override
    {
        offeredMasks.push_back(mask);
        if (!confirm)
            return false;
        mask = chosen;
        return true;
    }
    std::vector<int32_t> offeredMasks;
    bool confirm = true;
    int32_t chosen = 0;
};

class LockUnit : public RecordingUnit {
public:
    using RecordingUnit::RecordingUnit;
    // The list has to be a LockList, because the fixture's SetUp casts the view to that type
    // without a check.
    PTrackViewList* makeList() override { return new LockList(list_, context_); }
};

class GroupLockOrderTest : public TrackViewListTest {
protected:
    RecordingUnit* makeUnit() override { return new LockUnit(list, context); }
    void SetUp() override
    {
        TrackViewListTest::SetUp();
        addRowsAndSelection(3);
        // The view is made by the base set-up through makeUnit, so this cast has to come after it.
        locks = static_cast<LockList*>(view);
    }
    // Sends one action to the list and gives back its answer: in these tests 1 when it was taken
    // and -1 when it was not. With `query` set the action is only asked about. A colour index of
    // -2 means that no colour is attached; -1 is left free, as colorOf uses it for an event
    // without a colour.
    int32_t perform(const char* category, const char* name, bool query = false,
                    int32_t colorIndex = -2)
    {
        auto* action = new GAction(category, name);
        if (colorIndex != -2) {
            action->addAttribute("ColorSet", static_cast<CmObject*>(PColorController::getEventColors(root)), false);
            action->addIntAttribute("ColorIndex", colorIndex);
        }
        const int32_t answer = act(action, query);
        // The description is copied before the action is released, because the text belongs to the
        // action. Tests read it after the call.
        description = action->getDescription().text();
        action->release();
        return answer;
    }
    // Copies the members of each group into plain vectors, in the order the root keeps them, so a
    // test can compare all groups with one expected value.
    std::vector<std::vector<MEvent*>> groups() const
    {
        std::vector<std::vector<MEvent*>> out;
        const CmIDLinkedList& all = root->getVirtualGroups();
        for (int32_t g = 0; g < all.getCount(); ++g) {
            const CmLinkedList& members = static_cast<MVirtualGroupEvent*>(all.at(g))->getGroup()->getMembers();
            std::vector<MEvent*> list;
            for (int32_t i = 0; i < members.getCount(); ++i)
                list.push_back(static_cast<MEvent*>(members.at(i)));
            out.push_back(list);
        }
        return out;
    }
    static int64_t colorOf(MEvent* event)
    {
        int64_t index = -1;
        // Not having the attribute reads as -1, so an uncoloured event or track can be told from
        // one with index 0.
        return event->getAttributes().getInt64(MColorCommand::kIndexId, index) ? index : -1;
    }
    void undo() { root->getActionProcessor()->undo(); }

    LockList* locks = nullptr;
    std::string description;
};

TEST_F(GroupLockOrderTest, GroupTakesTheSelectedEventsNotInAGroupYet)
{
    MEvent* a = addEvent(tracks[0], 1.0, 1.0);
    MEvent* b = addEvent(tracks[1], 2.0, 1.0);
    MEvent* c = addEvent(tracks[1], 4.0, 1.0);
    MEvent* kind = addEvent(tracks[2], 4.0, 1.0);
    kind->setFlag(MEvent::kKindFlag, true);
    makeGroup({a, c});
    selection->add(a);
    // One element is not enough to ask for a group.
    EXPECT_EQ(perform("Edit", "Group", true), -1);
    selection->add(b);
    selection->add(kind);
    EXPECT_EQ(perform("Edit", "Group", true), 1);
    EXPECT_EQ(perform("Edit", "Group"), 1);
    EXPECT_EQ(description, "Create Group");
    // The event a is in a group already and `kind` carries the kind flag, so both are passed over.
    // That leaves b, which gets a group of its own; the group of a and c is unchanged.
    EXPECT_EQ(groups(), (std::vector<std::vector<MEvent*>>{{a, c}, {b}}));
    EXPECT_TRUE(b->hasFlag(MEvent::kGroupMember));
    EXPECT_FALSE(kind->hasFlag(MEvent::kGroupMember));
    undo();
    EXPECT_EQ(groups().size(), 1u);
    EXPECT_FALSE(b->hasFlag(MEvent::kGroupMember));
}

TEST_F(GroupLockOrderTest, UngroupGoesByTheGroupsFirstMembers)
{
    MEvent* a = addEvent(tracks[0], 1.0, 1.0);
    MEvent* b = addEvent(tracks[1], 2.0, 1.0);
    MEvent* c = addEvent(tracks[2], 2.0, 1.0);
    MEvent* d = addEvent(tracks[2], 6.0, 1.0);
    makeGroup({a, b});
    makeGroup({c, d});
    // Adding a member selects its whole group: the first members are then unselected.
    selection->add(b);
    selection->add(d);
    a->setSelected(false);
    c->setSelected(false);
    EXPECT_EQ(perform("Edit", "Ungroup", true), -1); // no first member selected
    c->setSelected(true);
    EXPECT_EQ(perform("Edit", "Ungroup", true), 1);
    EXPECT_EQ(perform("Edit", "Ungroup"), 1);
    EXPECT_EQ(description, "Remove Group");
    // Just the group whose first member is selected goes. The event b is still selected, but it is
    // the second member of its group, so that group stays.
    EXPECT_EQ(groups(), (std::vector<std::vector<MEvent*>>{{a, b}}));
    EXPECT_FALSE(c->hasFlag(MEvent::kGroupMember));
    undo();
    EXPECT_EQ(groups().size(), 2u);
}

TEST_F(GroupLockOrderTest, LockOpensTheDialogWithTheLocksFoundAndSetsTheChosenOnes)
{
    MEvent* a = addEvent(tracks[0], 1.0, 1.0);
    MEvent* b = addEvent(tracks[1], 2.0, 1.0);
    a->setFlag(MEvent::kSizeLocked, true);
    EXPECT_EQ(perform("Edit", "Lock", true), -1); // nothing selected
    selection->add(a);
    selection->add(b);
    EXPECT_EQ(perform("Edit", "Lock", true), 1);
    // A query must not open the dialog, so no mask has been noted yet.
    EXPECT_TRUE(locks->offeredMasks.empty());
    locks->chosen = MEditLockCommand::kPosition | MEditLockCommand::kOther;
    EXPECT_EQ(perform("Edit", "Lock"), 1);
    // One of the two events is size locked, and that is enough for the size bit to be offered. The
    // single entry also shows that the dialog came up once for both events.
    EXPECT_EQ(locks->offeredMasks, std::vector<int32_t>{MEditLockCommand::kSize});
    EXPECT_EQ(description, "Lock Events");
    for (MEvent* e : {a, b}) {
        EXPECT_TRUE(e->hasFlag(MEvent::kPositionLocked));
        EXPECT_TRUE(e->hasFlag(MEvent::kOtherLocked));
        // The chosen mask replaces the old locks and is not added to them: a loses its size lock
        // because that bit was not chosen.
        EXPECT_FALSE(e->hasFlag(MEvent::kSizeLocked));
    }
    undo();
    EXPECT_TRUE(a->hasFlag(MEvent::kSizeLocked));
    EXPECT_FALSE(b->isLocked());
    // Cancel changes nothing; every box cleared reads as an unlock.
    locks->confirm = false;
    // A cancelled dialog answers -1, the same as an action that was not taken.
    EXPECT_EQ(perform("Edit", "Lock"), -1);
    EXPECT_TRUE(a->hasFlag(MEvent::kSizeLocked));
    locks->confirm = true;
    locks->chosen = 0;
    EXPECT_EQ(perform("Edit", "Lock"), 1);
    EXPECT_EQ(description, "Unlock Events");
    EXPECT_FALSE(a->isLocked());
}

TEST_F(GroupLockOrderTest, UnlockTakesLockedEventsAndLeavesTempoLikeTracksAlone)
{
    MEvent* a = addEvent(tracks[0], 1.0, 1.0);
    MEvent* b = addEvent(tracks[1], 2.0, 1.0);
    MEvent* tempo = addEvent(tracks[2], 2.0, 1.0);
    tracks[2]->options = 0x2;
    tempo->setFlag(MEvent::kPositionLocked, true);
    selection->add(a);
    selection->add(tempo);
    EXPECT_EQ(perform("Edit", "Unlock", true), -1); // only the tempo-like track's event is locked
    a->setFlag(MEvent::kOtherLocked, true);
    selection->add(b);
    // One locked event outside the tempo-like track is enough. The event b has no lock and does
    // not get in the way.
    EXPECT_EQ(perform("Edit", "Unlock", true), 1);
    EXPECT_EQ(perform("Edit", "Unlock"), 1);
    EXPECT_EQ(description, "Unlock Events");
    EXPECT_FALSE(a->isLocked());
    EXPECT_TRUE(tempo->hasFlag(MEvent::kPositionLocked));
    // Unlocking clears all locks without asking, so the dialog is never opened.
    EXPECT_TRUE(locks->offeredMasks.empty());
}

TEST_F(GroupLockOrderTest, MoveToFrontMovesTheLastOfStackedCopies)
{
    MEvent* first = addEvent(tracks[0], 1.0, 2.0);
    MEvent* copy = addEvent(tracks[0], 1.005, 2.0); // within 0.01 s at both ends
    MEvent* other = addEvent(tracks[0], 5.0, 1.0);
    MEvent* locked = addEvent(tracks[1], 1.0, 1.0);
    // Priorities as the tracks hand them out.
    for (MEvent* e : {first, copy, other})
        e->setPriority(tracks[0]->nextPriority());
    locked->setPriority(tracks[1]->nextPriority());
    const int32_t p1 = first->getPriority(), p2 = copy->getPriority(), p3 = other->getPriority();
    const int32_t pLocked = locked->getPriority();
    // The checks below depend on this order: the copy lies above the first event, and `other` lies
    // above both.
    ASSERT_TRUE(p1 < p2 && p2 < p3);
    locked->setFlag(MEvent::kOtherLocked, true);
    EXPECT_EQ(perform("Edit", "Move to Front", true), -1); // empty selection
    for (MEvent* e : {first, copy, locked})
        selection->add(e);
    EXPECT_EQ(perform("Edit", "Move to Front", true), 1);
    EXPECT_EQ(perform("Edit", "Move to Front"), 1);
    EXPECT_EQ(description, "To Front");
    // The first event and its copy count as one stack, and the later one moves for both. The copy
    // therefore has to end up above p3, which was the highest on its track, while the locked event
    // on the second track is passed over.
    EXPECT_EQ(first->getPriority(), p1);
    EXPECT_GT(copy->getPriority(), p3);
    EXPECT_EQ(other->getPriority(), p3);
    EXPECT_EQ(locked->getPriority(), pLocked);
    undo();
    EXPECT_EQ(copy->getPriority(), p2);
}

TEST_F(GroupLockOrderTest, EventsCountAsStackedWithinAHundredthOfASecondAtBothEnds)
{
    struct Case {
        double startOffset, endOffset;
        bool stacked;
    };
    const Case cases[] = {{0.009, 0.0, true}, {0.011, 0.0, false}, {0.0, 0.009, true}, {0.0, 0.011, false},
                          {-0.009, -0.009, true}, {-0.011, 0.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.startOffset) + " " + std::to_string(c.endOffset));
        MEvent* first = addEvent(tracks[0], 1.0, 2.0);
        // The length is worked out so that the two offsets act separately: the end comes to 3.0 +
        // endOffset whatever the start offset is. With 0.009 and 0.0 the event starts at 1.009, is
        // 1.991 long and ends at 3.0, like the first.
        MEvent* second = addEvent(tracks[0], 1.0 + c.startOffset, 2.0 - c.startOffset + c.endOffset);
        first->setPriority(tracks[0]->nextPriority());
        second->setPriority(tracks[0]->nextPriority());
        const int32_t firstBefore = first->getPriority(), secondBefore = second->getPriority();
        selection->add(first);
        selection->add(second);
        ASSERT_EQ(perform("Edit", "Move to Front"), 1);
        // Stacked: only the later one in the list moves; else both do.
        const int32_t unmoved = (first->getPriority() == firstBefore) + (second->getPriority() == secondBefore);
        // The comparisons count as 0 or 1, so the sum is the number of events that kept their
        // priority.
        EXPECT_EQ(unmoved, c.stacked ? 1 : 0);
        // Of stacked events the one listed first (the earlier start) keeps its place.
        if (c.stacked) {
            // With a negative start offset the second event starts earlier and is listed first, so
            // it is the one that stays.
            EXPECT_TRUE(c.startOffset < 0 ? second->getPriority() == secondBefore
                                          : first->getPriority() == firstBefore);
        }
        // The selection is emptied before its events are removed and released, so that it holds
        // none of them when the next case adds its own.
        selection->removeAll();
        for (MEvent* e : eventsOf(tracks[0])) {
            tracks[0]->getNode()->removeEvent(e);
            e->release();
        }
    }
}

TEST_F(GroupLockOrderTest, MoveToBackGoesBelowEverythingAndSelectsWhatShowsThrough)
{
    MEvent* below = addEvent(tracks[0], 0.0, 10.0);
    MEvent* lower = addEvent(tracks[0], 1.0, 8.0);
    MEvent* top = addEvent(tracks[0], 2.0, 2.0);
    MEvent* touching = addEvent(tracks[0], 4.0, 3.0); // meets top's end only
    MEvent* high = addEvent(tracks[0], 3.0, 0.5);     // above top: never shows through
    below->setPriority(5);
    lower->setPriority(6);
    top->setPriority(8);
    touching->setPriority(7);
    high->setPriority(9);
    selection->add(top);
    EXPECT_EQ(perform("Edit", "Move to Back"), 1);
    EXPECT_EQ(description, "Move to Back");
    // The lowest priority on the track is 5 and the highest among the moved events is 8. As top is
    // the one event moved, it is itself the highest and lands directly below the lowest.
    EXPECT_EQ(top->getPriority(), 4); // lowest 5 - 1 - (8 - 8)
    std::vector<CmObject*> selected;
    CmIterator* it = selection->newIterator();
    while (CmObject* o = it->next())
        selected.push_back(o);
    delete it;
    // Both `below` and `lower` lie under the span 2 to 4 that top covered, and `lower` has the
    // higher priority, 6 against 5, so it is what shows there now.
    EXPECT_EQ(selected, std::vector<CmObject*>{lower});
    // The selection is changed within the command, and its notifying has to be on again
    // afterwards.
    EXPECT_TRUE(selection->isNotifying());
}

TEST_F(GroupLockOrderTest, MoveToBackKeepsTheOrderOfTheMovedEvents)
{
    MEvent* a = addEvent(tracks[0], 0.0, 2.0);
    MEvent* b = addEvent(tracks[0], 3.0, 2.0);
    MEvent* c = addEvent(tracks[0], 6.0, 2.0);
    a->setPriority(10);
    b->setPriority(12);
    c->setPriority(3);
    selection->add(a);
    selection->add(b);
    EXPECT_EQ(perform("Edit", "Move to Back"), 1);
    // lowest 3, highest 12: 3 - 1 - 2 and 3 - 1 - 0.
    EXPECT_EQ(a->getPriority(), 0);
    EXPECT_EQ(b->getPriority(), 2);
}

TEST_F(GroupLockOrderTest, ColourGoesToTheSelectedEventsOrElseToTheSelectedTracks)
{
    MEvent* a = addEvent(tracks[0], 1.0, 1.0);
    MEvent* b = addEvent(tracks[1], 1.0, 1.0);
    selection->add(a);
    perform("Color", "Apply", false, 4);
    EXPECT_EQ(description, "Colorize Events");
    EXPECT_EQ(colorOf(a), 4);
    EXPECT_EQ(colorOf(b), -1);
    // A query colours nothing.
    selection->add(b);
    perform("Color", "Apply", true, 6);
    EXPECT_EQ(colorOf(b), -1);
    // Selected events come before selected tracks, so the events have to be deselected for the
    // colour to reach the tracks.
    selection->removeAll();
    list->getEntry(0)->setSelected(true);
    list->getEntry(2)->setSelected(true);
    perform("Color", "Apply", false, 2);
    EXPECT_EQ(colorOf(tracks[0]), 2);
    EXPECT_EQ(colorOf(tracks[1]), -1);
    EXPECT_EQ(colorOf(tracks[2]), 2);
    // Colouring a track does not touch the colours of the events on it.
    EXPECT_EQ(colorOf(a), 4);
    undo();
    EXPECT_EQ(colorOf(tracks[0]), -1);
}

}} // namespace
} // namespace lumetra::testing
